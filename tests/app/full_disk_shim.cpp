// Preloaded into a program run whole: while the file named by
// DALMORA_FULL_DISK_FLAG exists, every write into a file under the folder
// DALMORA_FULL_DISK_FOLDER fails with ENOSPC, as on a full disk. Opening,
// renaming and reading go on as there. Without the variables it changes
// nothing.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

bool Refused(int fd)
{
    const char* flag = std::getenv("DALMORA_FULL_DISK_FLAG");
    const char* folder = std::getenv("DALMORA_FULL_DISK_FOLDER");
    if (flag == nullptr || folder == nullptr || access(flag, F_OK) != 0)
        return false;
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    return std::strncmp(path, folder, std::strlen(folder)) == 0;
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
    if (Refused(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset)
{
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    if (Refused(fd)) {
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

} // extern "C"
