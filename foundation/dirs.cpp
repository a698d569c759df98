/*
 * Resolves the program, users, update and temp folders into absolute paths ending in '/', creates
 * them, and records the chosen one as the calling thread's entered folder instead of changing the
 * process's current folder. Relative names then resolve against that folder through
 * PathInEnteredFolder. TNDirs path fields are read and set under mutex_, and each public operation
 * runs inside Guarded with a fallback result. The same class keeps "instid.dat": an id followed by
 * (type, mark) pairs, padded with zero pairs so that a later raise can overwrite bytes in place.
 * instIdMutex_ spans each read of that file and the write that follows it.
 */
#include "foundation/dirs.h"

#include "foundation/app_info.h"
#include "foundation/globals.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "platform/core/bytes.h"
#include "platform/core/disk.h"
#include "platform/core/file.h"
#include "platform/core/paths.h"

#include <algorithm>
#include <vector>

namespace {

// One value per thread, empty until that thread enters a folder; threads never see each other's
// folder.
thread_local std::string enteredFolder;

std::string WithSlash(std::string path)
{
    // An empty path becomes "/", so callers must reject empty folders before entering them.
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::string ToStd(const TNString& text)
{
    return std::string(text.View());
}

// "instid.dat": the id, then (type, mark) pairs.
constexpr size_t kIdBytes = 4;
constexpr size_t kPairBytes = 8;
// With 16 pairs this is 4 + 8 * 16 = 132 bytes.
constexpr size_t kInstIdFileSize = kIdBytes + kPairBytes * TNDirs::kTemporaryIdMarkRoom;

// Reads four bytes little-endian, lowest byte first; the caller must keep at + 4 within the
// string.
uint32_t UInt32At(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

void PutUInt32At(std::string& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Writes over the whole file, of the same size, and waits for the disk.
bool WriteOverInPlace(const std::string& path, const std::string& bytes)
{
    // Opens an existing file for read and write, so it fails when the file is missing. Because the
    // bytes are as long as the file, its size never changes.
    plat::File file;
    return file.Open(path, plat::File::Mode::ReadWrite) && file.OverwriteAt(0, bytes.data(), bytes.size()) &&
           file.Sync();
}

} // namespace

std::string EnteredFolderOfThread()
{
    return enteredFolder;
}

void EnterFolderForThread(const std::string& folder)
{
    enteredFolder = WithSlash(folder);
}

std::string PathInEnteredFolder(const std::string& name)
{
    // Absolute names pass through unchanged and ignore the entered folder.
    if (!name.empty() && name[0] == '/')
        return name;
    std::string folder = enteredFolder;
    if (folder.empty())
        folder = plat::WorkingFolder();
    return folder + name;
}

TNDirs::TNDirs()
{
    ProducerDirName.Set(App.DirProducer);
    ProductDirName.Set(App.DirName);
}

TNDirs::~TNDirs()
{
    LogText("[TNDirs::Destroy][BEGIN]");
    LogText("[TNDirs::Destroy][END]");
}

bool TNDirs::IsSafeFolderName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// The folder is created first, so a failed creation leaves both the store and the thread's folder
// untouched. The store is set only when its value differs, under mutex_. Callers must therefore
// call this outside their own mutex_ scope.
bool TNDirs::Enter(const std::string& folder, TNString* store)
{
    std::string path = WithSlash(folder);
    if (!plat::CreateFolders(path))
        return false;
    if (store != nullptr) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (store->View() != path && !store->Set(path))
            return false;
    }
    EnterFolderForThread(path);
    return true;
}

std::string TNDirs::ProgramFolder()
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Filled only once. An empty result from the platform leaves AppDir empty, so the lookup is
    // retried on the next call.
    if (AppDir.IsEmpty()) {
        AppDir.Set(plat::ProgramFolder());
        std::string file = plat::ProgramFile();
        AppFile.Set(file);
        int64_t modified = 0;
        if (!file.empty() && plat::ModificationTime(file, modified))
            AppFileTime.SetTimestamp(modified);
    }
    std::string folder = ToStd(AppDir);
    // An empty or relative program folder reads as unknown (empty), which every GoTo caller treats
    // as failure.
    return !folder.empty() && folder[0] == '/' ? WithSlash(folder) : std::string();
}

bool TNDirs::GoToAppDir()
{
    return Guarded("[TNDirs::GoToAppDir]", false, [&] {
        std::string folder = ProgramFolder();
        if (folder.empty())
            return false;
        EnterFolderForThread(folder);
        return true;
    });
}

bool TNDirs::GoToRootDir()
{
    return Guarded("[TNDirs::GoToRootDir]", false, [&] {
        std::string folder = ProgramFolder();
        if (folder.empty())
            return false;
        // Enters the mount point that holds the program folder, not the program folder itself.
        EnterFolderForThread(plat::MountPointOf(folder));
        return true;
    });
}

// Does not lock; every caller holds mutex_ around it. The portable form reads AppDir as cached, so
// callers run ProgramFolder first.
std::string TNDirs::UsersFolder(bool portable) const
{
    if (portable) {
        std::string program = ToStd(AppDir);
        return program.empty() ? std::string() : program + "Users/";
    }
    std::string producer = ToStd(ProducerDirName);
    // An unsafe producer name yields an empty folder, which callers refuse.
    if (!IsSafeFolderName(producer))
        return {};
    return plat::AppDataFolder() + producer + "/";
}

bool TNDirs::GoToUsersDir(bool portable, bool withUser, bool withProduct)
{
    return Guarded("[TNDirs::GoToUsersDir]", false, [&] {
        // ProgramFolder takes mutex_ itself, so it must run before the scoped lock below; calling
        // it inside would deadlock.
        if (portable && ProgramFolder().empty())
            return false;
        std::string folder;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            AppData.Set(plat::AppDataFolder());
            folder = UsersFolder(portable);
            if (withUser) {
                std::string user = ToStd(UserDirName);
                if (!IsSafeFolderName(user))
                    return false;
                folder += user + "/";
            }
            if (withProduct) {
                std::string product = ToStd(ProductDirName);
                if (!IsSafeFolderName(product))
                    return false;
                folder += product + "/";
            }
        }
        // Enter runs after the lock scope closes because it may lock mutex_. No store is passed,
        // so no field records this folder.
        return !folder.empty() && Enter(folder, nullptr);
    });
}

bool TNDirs::UsersDirIsWritable(bool portable, std::string& folder)
{
    return Guarded("[TNDirs::UsersDirIsWritable]", false, [&] {
        if (portable && ProgramFolder().empty())
            return false;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            folder = UsersFolder(portable);
        }
        // The folder is created even when the check then reports it unwritable.
        return !folder.empty() && plat::CreateFolders(folder) && plat::IsWritableFolder(folder);
    });
}

bool TNDirs::GoToUserDir(bool portable)
{
    return Guarded("[TNDirs::GoToUserDir]", false, [&] {
        if (portable && ProgramFolder().empty())
            return false;
        std::string folder;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            std::string user = ToStd(UserDirName);
            if (!IsSafeFolderName(user))
                return false;
            folder = UsersFolder(portable);
            if (folder.empty())
                return false;
            folder += user + "/";
        }
        // Records the entered path in UserDir.
        return Enter(folder, &UserDir);
    });
}

bool TNDirs::GoToUpdateDir(bool portable)
{
    return Guarded("[TNDirs::GoToUpdateDir]", false, [&] {
        if (portable && ProgramFolder().empty())
            return false;
        std::string folder;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            std::string product = ToStd(ProductDirName);
            if (!IsSafeFolderName(product))
                return false;
            if (portable) {
                folder = ToStd(AppDir) + "Users/All Users/" + product + "/Update/";
            } else {
                std::string producer = ToStd(ProducerDirName);
                if (!IsSafeFolderName(producer))
                    return false;
                folder = plat::AppDataFolder() + producer + "/" + product + "/Update/";
            }
        }
        // Records the entered path in UpdateDir.
        return Enter(folder, &UpdateDir);
    });
}

bool TNDirs::GoToTempDir()
{
    return Guarded("[TNDirs::GoToTempDir]", false, [&] {
        std::string folder;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            folder = ToStd(UserTempDir);
        }
        // Rejects relative paths and paths under six characters. For example, "/tmp/" (5) is
        // refused and "/tmp/a/" is accepted. The lock is released while the folder is created and
        // taken again to store it. The thread's entered folder is not changed.
        if (folder.size() < 6 || folder[0] != '/' || !plat::CreateFolders(folder))
            return false;
        std::lock_guard<std::mutex> guard(mutex_);
        return TempDir.View() == folder || TempDir.Set(folder);
    });
}

bool TNDirs::CreatePath(const char* path)
{
    return Guarded("[TNDirs::CreatePath]", false, [&] {
        if (path == nullptr || path[0] == '\0')
            return false;
        return plat::CreateFolders(PathInEnteredFolder(path));
    });
}

bool TNDirs::GetCurrentDir(TNString& out)
{
    return Guarded("[TNDirs::GetCurrentDir]", false, [&] {
        std::string folder = PathInEnteredFolder("");
        return !folder.empty() && out.Set(folder);
    });
}

bool TNDirs::GetFileTime(const char* path, TNTime& out)
{
    return Guarded("[TNDirs::GetFileTime]", false, [&] {
        int64_t modified = 0;
        if (path == nullptr || path[0] == '\0' || !plat::ModificationTime(PathInEnteredFolder(path), modified))
            return false;
        out.SetTimestamp(modified);
        return true;
    });
}

bool TNDirs::DeleteDirTree(const char* folder, const char* pattern)
{
    return Guarded("[TNDirs::DeleteDirTree]", false, [&] {
        // Only absolute folders and a non-empty pattern are accepted.
        if (folder == nullptr || folder[0] != '/' || pattern == nullptr || pattern[0] == '\0') {
            LogWrite("[TNDirs::DeleteDirTree][ERROR] Refused folder: ", folder, false);
            return false;
        }
        // The top folder itself must be a real folder, not a link to one.
        if (!plat::IsRealFolder(folder))
            return false;
        // Comparing canonical forms catches a protected root spelled differently or reached
        // through links. Only exact matches are refused, so sub-folders of those roots can still
        // be cleared.
        std::string canonical = plat::CanonicalFolder(folder);
        std::vector<std::string> refused = {"/", plat::CanonicalFolder(plat::HomeFolder()),
                                            plat::CanonicalFolder(plat::DataHomeFolder()),
                                            plat::CanonicalFolder(plat::AppDataFolder())};
        {
            std::lock_guard<std::mutex> guard(mutex_);
            refused.push_back(plat::CanonicalFolder(ToStd(DataRootFolder)));
            refused.push_back(plat::CanonicalFolder(UsersFolder(false)));
            refused.push_back(plat::CanonicalFolder(UsersFolder(true)));
            refused.push_back(plat::CanonicalFolder(ToStd(AppDir)));
        }
        for (const std::string& root : refused) {
            // A folder that cannot be canonicalized is refused as well.
            if (canonical.empty() || canonical == root) {
                LogWrite("[TNDirs::DeleteDirTree][ERROR] Refused folder: ", folder, false);
                return false;
            }
        }
        // "*.*" becomes "*" so that files without a dot also match.
        std::string match = std::string(pattern) == "*.*" ? std::string("*") : std::string(pattern);
        return plat::RemoveFolderContents(canonical, match);
    });
}

std::string TNDirs::InstIdPath()
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::string common = plat::CommonAppDataFolder();
    CommonAppData.Set(common);
    std::string producer = ToStd(ProducerDirName);
    std::string product = ToStd(ProductDirName);
    // A root-like common folder is no place for the id.
    if (common.size() <= 3 || !IsSafeFolderName(producer) || !IsSafeFolderName(product))
        return {};
    // Also refreshes CommonAppData on each call.
    return common + producer + "/" + product + "/instid.dat";
}

uint32_t TNDirs::LoadInstID()
{
    return Guarded("[TNDirs::LoadInstID]", 0u, [&] {
        std::string path = InstIdPath();
        std::lock_guard<std::mutex> guard(instIdMutex_);
        std::map<int32_t, uint32_t> marks;
        // The marks are read only to parse the file and are then discarded.
        return path.empty() ? 0u : ReadInstIdFile(path, marks);
    });
}

bool TNDirs::SaveInstID(uint32_t id)
{
    return Guarded("[TNDirs::SaveInstID]", false, [&] {
        std::string path = InstIdPath();
        // Creates the file's folder: everything up to and including the last '/'.
        if (path.empty() || !plat::CreateFolders(path.substr(0, path.rfind('/') + 1)))
            return false;
        std::lock_guard<std::mutex> guard(instIdMutex_);
        std::map<int32_t, uint32_t> marks;
        // The existing marks are read first so that rewriting the id carries them over.
        ReadInstIdFile(path, marks);
        return WriteInstIdFile(path, id, marks);
    });
}

std::map<int32_t, uint32_t> TNDirs::LoadTemporaryIdMarks()
{
    std::map<int32_t, uint32_t> marks;
    Guarded("[TNDirs::LoadTemporaryIdMarks]", [&] {
        std::string path = InstIdPath();
        std::lock_guard<std::mutex> guard(instIdMutex_);
        if (!path.empty())
            ReadInstIdFile(path, marks);
    });
    return marks;
}

bool TNDirs::RaiseTemporaryIdMarks(const std::map<int32_t, uint32_t>& marks)
{
    return Guarded("[TNDirs::RaiseTemporaryIdMarks]", false, [&] {
        std::string path = InstIdPath();
        // No id file can be kept, which the header treats as success.
        if (path.empty())
            return true;
        std::lock_guard<std::mutex> guard(instIdMutex_);
        // A file that is there but cannot be read now is not written over:
        // its id would go, and with it the installation's ids on the service.
        std::string contents;
        const bool exists = plat::FileExists(path);
        if (exists && !plat::ReadWholeFile(path, contents, 1024)) {
            LogWrite("[TNDirs::RaiseTemporaryIdMarks][ERROR] not readable: ", path.c_str(), false);
            return false;
        }
        std::map<int32_t, uint32_t> kept;
        // A file without an id keeps 0: the next run asks for a new one.
        const uint32_t id = InstIdFromBytes(contents, kept);
        bool raised = false;
        for (const auto& [type, mark] : marks) {
            if (type == 0)
                continue;
            // A type not yet in the file starts at 0. For example, kept {3:10} and marks {3:7,
            // 5:2} give {3:10, 5:2}, and raised becomes true because 2 > 0.
            uint32_t& highest = kept[type];
            raised = raised || mark > highest;
            highest = std::max(highest, mark);
        }
        // Nothing rose and the file is either missing or already full size. Nothing is written, so
        // a missing file is not created just to hold zero marks.
        if (!raised && (!exists || contents.size() >= kInstIdFileSize))
            return true;
        if (raised) {
            // Overwriting in place comes first because it needs no new disk space. It fails when
            // the file has no room or an odd size.
            const std::string over = RaisedInPlace(contents, marks);
            if (!over.empty() && WriteOverInPlace(path, over))
                return true;
        }
        // A file of its own with the room: it needs space. Without it a mark
        // already there is still safe.
        const bool written =
            plat::CreateFolders(path.substr(0, path.rfind('/') + 1)) && WriteInstIdFile(path, id, kept);
        // A failed rewrite only counts as failure when a mark rose; otherwise the rewrite was only
        // padding a short file.
        return written || !raised;
    });
}

uint32_t TNDirs::ReadInstIdFile(const std::string& path, std::map<int32_t, uint32_t>& marks)
{
    std::string contents;
    // An unreadable file gives 0 and leaves marks as they were.
    return plat::ReadWholeFile(path, contents, 1024) ? InstIdFromBytes(contents, marks) : 0;
}

uint32_t TNDirs::InstIdFromBytes(const std::string& contents, std::map<int32_t, uint32_t>& marks)
{
    plat::ByteReader reader(contents);
    uint32_t id = 0;
    // A file shorter than four bytes has no id and adds no marks.
    if (!reader.ReadUnsigned(4, id))
        return 0;
    uint32_t type = 0;
    uint32_t mark = 0;
    // A trailing partial pair is ignored. A type listed twice keeps its highest mark.
    while (reader.ReadUnsigned(4, type) && reader.ReadUnsigned(4, mark)) {
        // A free pair of the room.
        if (type == 0)
            continue;
        uint32_t& highest = marks[static_cast<int32_t>(type)];
        highest = std::max(highest, mark);
    }
    return id;
}

bool TNDirs::WriteInstIdFile(const std::string& path, uint32_t id, const std::map<int32_t, uint32_t>& marks)
{
    std::string bytes;
    plat::ByteWriter writer(bytes);
    writer.WriteUnsigned(id, 4);
    for (const auto& [type, mark] : marks) {
        if (type == 0)
            continue;
        writer.WriteUnsigned(static_cast<uint32_t>(type), 4);
        writer.WriteUnsigned(mark, 4);
    }
    // Padded with zero pairs to the full room. More than 16 types make the file longer; nothing is
    // cut off.
    bytes.resize(std::max(bytes.size(), kInstIdFileSize), '\0');
    // Written with owner-only access (0600); written atomically, so a failed write leaves the old
    // file.
    return plat::WriteFileAtomically(path, bytes, 0600);
}

std::string TNDirs::RaisedInPlace(const std::string& contents, const std::map<int32_t, uint32_t>& marks)
{
    constexpr size_t kNone = std::string::npos;
    // The bytes must be the id plus whole pairs; any other size returns empty so the caller falls
    // back to a full rewrite.
    if (contents.size() < kIdBytes || (contents.size() - kIdBytes) % kPairBytes != 0)
        return {};
    std::string bytes = contents;
    for (const auto& [type, mark] : marks) {
        if (type == 0)
            continue;
        size_t at = kNone;
        size_t free = kNone;
        // Scanning stops at the first pair holding the type and remembers the first pair whose
        // type is zero as free.
        for (size_t pair = kIdBytes; pair < bytes.size() && at == kNone; pair += kPairBytes) {
            const uint32_t held = UInt32At(bytes, pair);
            if (held == static_cast<uint32_t>(type))
                at = pair;
            else if (held == 0 && free == kNone)
                free = pair;
        }
        // With no matching pair and no free pair, the whole result is empty and none of the marks
        // apply, including ones already placed.
        if (at == kNone && free == kNone)
            return {};
        if (at == kNone) {
            at = free;
            PutUInt32At(bytes, at, static_cast<uint32_t>(type));
            PutUInt32At(bytes, at + 4, 0);
        }
        // A mark is only ever raised here, never lowered.
        if (UInt32At(bytes, at + 4) < mark)
            PutUInt32At(bytes, at + 4, mark);
    }
    return bytes;
}
