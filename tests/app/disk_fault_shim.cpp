// Preloaded into a program run whole, it makes the disk of one folder fail
// or lag, each way set by its own variables; without them it changes
// nothing.
// - Full disk: while the file named by DALMORA_FULL_DISK_FLAG exists, every
//   write into a file under the folder DALMORA_FULL_DISK_FOLDER fails with
//   ENOSPC. Opening, renaming and reading go on as there. With
//   DALMORA_FULL_DISK_OVERWRITES set, a positioned write within a file's
//   size goes on too, as a real full disk takes it: it needs no new space.
// - Slow disk: every fdatasync of a file under the folder
//   DALMORA_SLOW_SYNC_FOLDER (the record file's and its index's flush)
//   first sleeps DALMORA_SLOW_SYNC_MS milliseconds, as on a disk that takes
//   its time to flush. The whole-file writes' fsync stays as fast as ever.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

namespace {

// Whether the open file lies under `folder`.
bool Under(int fd, const char* folder)
{
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    return std::strncmp(path, folder, std::strlen(folder)) == 0;
}

bool Refused(int fd)
{
    const char* flag = std::getenv("DALMORA_FULL_DISK_FLAG");
    const char* folder = std::getenv("DALMORA_FULL_DISK_FOLDER");
    if (flag == nullptr || folder == nullptr || access(flag, F_OK) != 0)
        return false;
    return Under(fd, folder);
}

// A positioned write that a full disk refuses: one that grows the file, or
// any unless overwrites are let through.
bool RefusedAt(int fd, size_t size, off_t offset)
{
    if (!Refused(fd))
        return false;
    struct stat info {};
    return std::getenv("DALMORA_FULL_DISK_OVERWRITES") == nullptr || fstat(fd, &info) != 0 ||
           static_cast<off_t>(offset + size) > info.st_size;
}

// Sleeps out the lag of a sync of the file, if it has one.
void LagSync(int fd)
{
    const char* folder = std::getenv("DALMORA_SLOW_SYNC_FOLDER");
    const char* ms = std::getenv("DALMORA_SLOW_SYNC_MS");
    if (folder == nullptr || ms == nullptr || !Under(fd, folder))
        return;
    const long lag = std::strtol(ms, nullptr, 10);
    if (lag <= 0)
        return;
    timespec left{lag / 1000, (lag % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

template <class Function> Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size)
{
    static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (Refused(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (RefusedAt(fd, size, offset)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset)
{
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    if (RefusedAt(fd, size, offset)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, data, size, offset);
}

ssize_t writev(int fd, const struct iovec* pieces, int count)
{
    static const auto next = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    if (Refused(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, pieces, count);
}

int fdatasync(int fd)
{
    static const auto next = Next<int (*)(int)>("fdatasync");
    LagSync(fd);
    return next(fd);
}

} // extern "C"
