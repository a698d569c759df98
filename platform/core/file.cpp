/*
 * Wraps POSIX descriptors for the program's file work. File does positioned reads and writes,
 * AppendingFile keeps a log open across appends, and free functions read whole files, create
 * exclusively, copy, and replace through temporary file, fsync and rename. ReplaceFileBelowFolder
 * walks its path with openat from folder descriptor to folder descriptor, refusing links, then
 * replaces the file inside the last one. Writes that may need space pass through WriteFully or
 * PositionedWrite, which consult the shared fault seams once per 64 KiB piece, and File reports
 * writes, truncations and syncs to the installed recorder.
 */
#include "platform/core/file.h"

#include "platform/core/fault_countdown.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>

namespace plat {
namespace {

// These are shared by every thread and every file. FailNthWrite arms one countdown for the whole
// process, and the flags stay on until a test turns them off.
FaultCountdown failingWrite;
std::atomic<bool> allWritesFail{false};
std::atomic<bool> inPlaceWritesFail{false};
// It is atomic so that installing or removing a recorder does not tear. PositionedWrite loads it
// once per call, so a single write reports to a single recorder.
std::atomic<WriteRecorder*> writeRecorder{nullptr};

// Writes go out in pieces of this size, so a fault can hit a file halfway.
constexpr size_t kWriteChunk = 64 * 1024;

// The seam is asked once per piece, not once per call. Example: after FailNthWrite(2), a 100 KiB
// WriteFully writes its first 64 KiB piece while the countdown goes from 2 to 1. The second piece
// takes the countdown to 0 and fails with ENOSPC, leaving 64 KiB written.
bool TakeInjectedFailure()
{
    return allWritesFail.load() || failingWrite.Take();
}

std::string FolderOf(const std::string& path)
{
    // Returns the folder with its trailing slash: "a/b/c" gives "a/b/" and "/c" gives "/". A bare
    // "c" gives "." for the current folder.
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

bool SyncFolder(const std::string& folder)
{
    // Opening the folder and fsyncing it makes a rename inside it reach the disk. The function
    // returns false when the folder cannot be opened or synced.
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

// The folder of `descriptor`'s entry `name`, made when missing and opened
// without following a link; -1 when it cannot be.
int OpenFolderBelow(int descriptor, const std::string& name)
{
    // ".." would step out of the folder being walked. Empty and "." parts never reach this point,
    // because the caller skips them.
    if (name == "..")
        return -1;
    // An existing entry is accepted here. The openat below then fails for anything that is not a
    // real folder, a link included, because of O_DIRECTORY and O_NOFOLLOW.
    if (mkdirat(descriptor, name.c_str(), 0755) != 0 && errno != EEXIST)
        return -1;
    return openat(descriptor, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A new temporary file beside `name` in the folder, never a link's target.
int CreateTemporaryBelow(int folder, const std::string& name, std::string& temporary)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<uint64_t> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The counter is shared by all threads and changes on every attempt, so two attempts
        // within the same second still get different seeds.
        uint64_t seed = (static_cast<uint64_t>(getpid()) << 32) ^ counter.fetch_add(1) ^
                        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&temporary)) ^
                        static_cast<uint64_t>(time(nullptr)) * 2654435761u;
        temporary = name + ".";
        // Appends six characters chosen from the 62 letters and digits, reading the seed in base
        // 62. "notes" might become "notes.k3Zq9a", which is the shape RemoveStaleTemporaries looks
        // for.
        for (int i = 0; i < 6; ++i, seed /= 62)
            temporary += kLetters[seed % 62];
        // O_EXCL and O_NOFOLLOW never open an existing entry or follow a link. The 0600 mode is
        // also what RemoveStaleTemporaries requires before it removes a leftover.
        int fd = openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // A name that is already taken is retried with a fresh one. Any other error returns -1 at
        // once, and after 100 taken names the function gives up.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Writes the file in the open folder as WriteFileAtomically does.
bool ReplaceFileIn(int folder, const std::string& name, std::string_view contents, unsigned newFileMode)
{
    struct stat old {};
    unsigned mode = newFileMode;
    // AT_SYMLINK_NOFOLLOW looks at the entry itself. A link, folder or other non-regular entry
    // refuses the write, and an existing regular file passes its permission bits on to the new
    // one.
    if (fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(old.st_mode))
            return false;
        mode = old.st_mode & 07777;
    }
    std::string temporary;
    int fd = CreateTemporaryBelow(folder, name, temporary);
    if (fd < 0)
        return false;
    // The mode is set on the temporary before any byte goes in. fsync comes before the rename, so
    // the name never points at data still held only in memory.
    bool ok = fchmod(fd, static_cast<mode_t>(mode)) == 0 && WriteFully(fd, contents.data(), contents.size()) &&
              fsync(fd) == 0;
    // Close runs even after a failure so the descriptor is released, and a failing close also
    // fails the write.
    ok = close(fd) == 0 && ok;
    if (ok)
        ok = renameat(folder, temporary.c_str(), folder, name.c_str()) == 0;
    if (!ok) {
        // On any failure only the temporary is removed; the old file was never touched.
        unlinkat(folder, temporary.c_str(), 0);
        return false;
    }
    // Syncing the folder makes the rename itself survive a crash. Its result does not affect the
    // return value.
    fsync(folder);
    return true;
}

} // namespace

bool ReplaceFileBelowFolder(const std::string& folder, const std::string& relativePath, std::string_view contents,
                            unsigned newFileMode)
{
    // A trailing slash would make open() follow a link named by the folder.
    std::string base = folder;
    // A lone "/" is kept, but any other trailing slashes are stripped: "data//" becomes "data".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    // Only the last part of `folder` is checked for a link here; the walk below checks every part
    // of `relativePath`.
    int descriptor = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    size_t start = 0;
    // Each folder part before the last slash is opened below the previous one, and the previous
    // descriptor is closed, so only one is held at a time. Example: "x//./y/z.txt" opens x, skips
    // the empty and "." parts, opens y, and leaves start at "z.txt". A failed step sets descriptor
    // to -1, which ends the loop.
    for (size_t slash; descriptor >= 0 && (slash = relativePath.find('/', start)) != std::string::npos;
         start = slash + 1) {
        std::string part = relativePath.substr(start, slash - start);
        if (part.empty() || part == ".")
            continue;
        int next = OpenFolderBelow(descriptor, part);
        close(descriptor);
        descriptor = next;
    }
    if (descriptor < 0)
        return false;
    std::string name = relativePath.substr(start);
    // The part after the last slash is the file name. A path ending in a slash leaves it empty and
    // fails, as do "." and "..".
    bool ok = !name.empty() && name != "." && name != ".." && ReplaceFileIn(descriptor, name, contents, newFileMode);
    close(descriptor);
    return ok;
}

File::~File()
{
    Close();
}

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_))
{
    // The moved-from object gets -1, so its destructor does not close the descriptor now owned
    // here.
    other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept
{
    // Without this check, a self-move would close the descriptor and then copy -1 into itself.
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

bool File::Open(const std::string& path, Mode mode)
{
    // Any previous file is closed first, so a failed Open leaves the object closed with an empty
    // path.
    Close();
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read:
        flags |= O_RDONLY;
        break;
    case Mode::ReadWrite:
        flags |= O_RDWR;
        break;
    case Mode::ReadWriteCreate:
        flags |= O_RDWR | O_CREAT;
        break;
    }
    fd_ = open(path.c_str(), flags, 0600);
    // path_ is kept only for a file that opened, and the recorder reports writes under this path.
    if (fd_ >= 0)
        path_ = path;
    return fd_ >= 0;
}

void File::Close()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    path_.clear();
}

bool File::ReadAt(uint64_t offset, void* data, size_t size) const
{
    auto* bytes = static_cast<char*>(data);
    // pread may return fewer bytes than asked, and the loop continues from there. EINTR retries; a
    // return of 0 means the file ended before the range did, which fails the read.
    while (size > 0) {
        ssize_t got = pread(fd_, bytes, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool File::WriteAt(uint64_t offset, const void* data, size_t size)
{
    return fd_ >= 0 && PositionedWrite(offset, data, size, true);
}

bool File::OverwriteAt(uint64_t offset, const void* data, size_t size)
{
    uint64_t held = 0;
    // The range must end at or before the current size. Example: a 100-byte file accepts 10 bytes
    // at offset 90, but 11 bytes there fail before anything is written.
    return fd_ >= 0 && Size(held) && offset + size <= held && PositionedWrite(offset, data, size, false);
}

bool File::PositionedWrite(uint64_t offset, const void* data, size_t size, bool mayNeedSpace)
{
    const auto* bytes = static_cast<const char*>(data);
    WriteRecorder* recorder = writeRecorder.load();
    while (size > 0) {
        // Each pwrite gets at most 64 KiB, and each piece asks the seam again, so an injected
        // fault can leave the earlier pieces written.
        size_t piece = size < kWriteChunk ? size : kWriteChunk;
        // A full disk still takes bytes written over ones the file holds.
        if (mayNeedSpace && TakeInjectedFailure()) {
            errno = ENOSPC;
            return false;
        }
        // Overwrites skip the full-disk seams and fail only while FailWritesInPlace is on.
        if (!mayNeedSpace && inPlaceWritesFail.load()) {
            errno = EIO;
            return false;
        }
        ssize_t written = pwrite(fd_, bytes, piece, static_cast<off_t>(offset));
        // EINTR retries the same piece. A return of 0 or an error ends the write as failed, with
        // errno as pwrite left it.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        // The recorder sees only the bytes pwrite actually took, at the offset where they landed,
        // so a short write is reported as short.
        if (recorder != nullptr)
            recorder->OnWrite(path_, offset, std::string_view(bytes, static_cast<size_t>(written)));
        bytes += written;
        offset += static_cast<uint64_t>(written);
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool File::Size(uint64_t& size) const
{
    struct stat info {};
    if (fd_ < 0 || fstat(fd_, &info) != 0)
        return false;
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool File::Truncate(uint64_t size)
{
    if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(size)) != 0)
        return false;
    // The recorder hears of a truncation only after it succeeded, so its log follows the order in
    // which the disk changed.
    if (WriteRecorder* recorder = writeRecorder.load())
        recorder->OnTruncate(path_, size);
    return true;
}

bool File::Sync()
{
    // fdatasync skips metadata that is not needed to read the data back, such as times, but
    // includes a changed size.
    if (fd_ < 0 || fdatasync(fd_) != 0)
        return false;
    if (WriteRecorder* recorder = writeRecorder.load())
        recorder->OnSync(path_);
    return true;
}

void SetWriteRecorder(WriteRecorder* recorder)
{
    writeRecorder.store(recorder);
}

bool WriteFully(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    // Writes from the descriptor's current position with write(), not pwrite. Each piece,
    // including a retried one, takes one step of the countdown.
    while (size > 0) {
        size_t piece = size < kWriteChunk ? size : kWriteChunk;
        if (TakeInjectedFailure()) {
            errno = ENOSPC;
            return false;
        }
        ssize_t written = write(fd, bytes, piece);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

void FailNthWrite(int n)
{
    failingWrite.Arm(n);
}

void FailAllWrites(bool on)
{
    allWritesFail.store(on);
}

void FailWritesInPlace(bool on)
{
    inPlaceWritesFail.store(on);
}

bool ReadWholeFile(const std::string& path, std::string& contents, uint64_t maxSize)
{
    File file;
    uint64_t size = 0;
    // The size is read once, right after opening. If the file shrinks before the read, ReadAt hits
    // the end and fails, and contents changes only on success.
    if (!file.Open(path, File::Mode::Read) || !file.Size(size) || size > maxSize)
        return false;
    std::string buffer(static_cast<size_t>(size), '\0');
    if (size > 0 && !file.ReadAt(0, buffer.data(), buffer.size()))
        return false;
    contents = std::move(buffer);
    return true;
}

bool ReadRegularFile(const std::string& path, std::string& contents, size_t maxSize)
{
    // O_NONBLOCK keeps the open from waiting on a named pipe that has no writer. fstat then turns
    // away anything that is not a regular file.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    std::string buffer;
    if (ok)
        buffer.resize(std::min<uint64_t>(static_cast<uint64_t>(info.st_size), maxSize));
    size_t got = 0;
    // The file may have shrunk since fstat: what is there counts.
    while (ok && got < buffer.size()) {
        ssize_t n = read(fd, buffer.data() + got, buffer.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Reaching end of file before the buffer is full still succeeds with what was read; a
            // read error fails.
            ok = n == 0;
            break;
        }
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (!ok)
        return false;
    buffer.resize(got);
    contents = std::move(buffer);
    return true;
}

AppendingFile::~AppendingFile()
{
    Close();
}

void AppendingFile::Close()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    path_.clear();
}

bool AppendingFile::OpenAt(const std::string& path)
{
    Close();
    // Size and identity are taken from the descriptor right after opening, so size_ starts at the
    // point where the next append lands.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    device_ = static_cast<uint64_t>(info.st_dev);
    inode_ = static_cast<uint64_t>(info.st_ino);
    size_ = static_cast<uint64_t>(info.st_size);
    return true;
}

bool AppendingFile::StillAt(const std::string& path) const
{
    // A different path string reopens even if it names the same file. The same string reopens when
    // stat now finds another device or inode, or nothing at all.
    if (fd_ < 0 || path != path_)
        return false;
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && static_cast<uint64_t>(info.st_dev) == device_ &&
           static_cast<uint64_t>(info.st_ino) == inode_;
}

bool AppendingFile::Append(const std::string& path, std::string_view bytes)
{
    // OpenAt closes the old descriptor first, so a file that was moved away is left as it stood.
    if (!StillAt(path) && !OpenAt(path))
        return false;
    if (WriteFully(fd_, bytes.data(), bytes.size())) {
        // size_ counts only what this object has appended since it opened the file.
        size_ += bytes.size();
        return true;
    }
    // Only this object appends to the file while it is open, so the size it
    // counted is where the failed piece began.
    if (ftruncate(fd_, static_cast<off_t>(size_)) != 0)
        Close();
    return false;
}

// Opens and closes the file on each call. Unlike AppendingFile, a write that fails halfway leaves
// its bytes in the file.
bool AppendToFile(const std::string& path, std::string_view bytes)
{
    // Never appends through a link planted where the file should be.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    bool ok = WriteFully(fd, bytes.data(), bytes.size());
    return close(fd) == 0 && ok;
}

CreateResult CreateFileExclusively(const std::string& path)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // EEXIST is told apart from other errors, so a caller can see that the name was already taken.
    if (fd < 0)
        return errno == EEXIST ? CreateResult::AlreadyExists : CreateResult::Failed;
    close(fd);
    return CreateResult::Created;
}

bool CopyFile(const std::string& source, const std::string& target)
{
    File in;
    if (!in.Open(source, File::Mode::Read))
        return false;
    // O_TRUNC empties an existing target at once, before any byte is copied.
    int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0)
        return false;
    bool ok = true;
    char buffer[65536];
    for (;;) {
        // read() returns 0 at the end of the source, which ends the loop with ok still true. An
        // error other than EINTR ends it with ok false.
        ssize_t got = read(in.Descriptor(), buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ok = false;
        if (got <= 0)
            break;
        if (!WriteFully(out, buffer, static_cast<size_t>(got))) {
            ok = false;
            break;
        }
    }
    ok = close(out) == 0 && ok;
    // The target is removed on failure even if it existed before the copy, since O_TRUNC has
    // already emptied it.
    if (!ok)
        unlink(target.c_str());
    return ok;
}

bool WriteFileAtomically(const std::string& path, std::string_view contents, unsigned mode)
{
    // mkostemp replaces the six X's and creates the file with mode 0600 beside path, so the rename
    // stays within one folder. These are the leftovers RemoveStaleTemporaries looks for.
    std::string temporary = path + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // These are the same steps as in ReplaceFileIn: mode, then data, then fsync, all before the
    // rename. Here the file always gets `mode`.
    bool ok = fchmod(fd, static_cast<mode_t>(mode)) == 0 && WriteFully(fd, contents.data(), contents.size()) &&
              fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok)
        ok = rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    // The folder sync's result does not affect the return value.
    SyncFolder(FolderOf(path));
    return true;
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    // stat follows links, so a link to a regular file counts as existing, while a folder does not.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

int64_t RegularFileSize(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<int64_t>(info.st_size);
}

unsigned FilePermissions(const std::string& path, unsigned missing)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return missing;
    // Returns only the permission, set-id and sticky bits; the file type bits are masked off.
    return info.st_mode & 07777;
}

bool FileReadable(const std::string& path)
{
    return access(path.c_str(), R_OK) == 0;
}

bool FolderTakesNewFiles(const std::string& folder)
{
    // A folder that is a symbolic link takes nothing: the probe would go through it.
    std::string base = folder;
    // Trailing slashes are stripped because lstat on "link/" would follow the link. Example:
    // "data/" is checked as "data" and probed as "data/.probe-XXXXXX".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    struct stat info {};
    if (lstat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    std::string probe = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + ".probe-XXXXXX";
    // The probe gets a fresh name, is created exclusively, and is removed at once; only whether it
    // could be created counts.
    int fd = mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

bool ModificationTime(const std::string& path, int64_t& unixSeconds)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    // Returns whole seconds only, and stat follows a link to its target.
    unixSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    return true;
}

int RemoveStaleTemporaries(const std::string& path)
{
    size_t slash = path.rfind('/');
    // Unlike FolderOf, a bare name gives an empty folder, so `full` below stays relative and
    // opendir scans ".". Example: "/d/notes.db" scans "/d/" for "notes.db." followed by six
    // characters, such as "notes.db.a1B2c3".
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string prefix = path.substr(folder.size()) + ".";
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return 0;
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // Requires exactly six characters after the prefix, so the file itself and longer names
        // sharing the prefix are skipped.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        bool temporary = true;
        // Each of the six characters must be an ASCII letter or digit.
        for (size_t i = prefix.size(); i < name.size(); ++i) {
            char ch = name[i];
            temporary = temporary && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'));
        }
        std::string full = folder + name;
        struct stat info {};
        // The writer creates its temporaries 0600 and regular; anything else
        // is not ours.
        if (temporary && lstat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 07777) == 0600 &&
            unlink(full.c_str()) == 0)
            ++removed;
    }
    closedir(dir);
    return removed;
}

bool RemoveFile(const std::string& path)
{
    // unlink removes the directory entry itself; for a link, the link is removed, not its target.
    return unlink(path.c_str()) == 0;
}

} // namespace plat
