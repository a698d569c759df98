/*
 * Keeps the remembered accounts in memory and in their file. Load reads the whole file into a
 * buffer, checks the header and a version of 2 or 3, and reads each user with ReadUser into a
 * fresh list. That list replaces items_ under mutex_ only after every user has read cleanly. Save
 * serializes the list under the lock in version-3 form with WriteUser, then writes the file
 * atomically after releasing the lock. The accessors below take mutex_ before touching items_, and
 * InRange relies on its caller already holding it.
 */
#include "foundation/users.h"

#include "foundation/file_numbers.h"
#include "foundation/log.h"
#include "platform/core/bytes.h"
#include "platform/core/file.h"
#include "platform/core/paths.h"

#include <new>

namespace {

// A list of a few hundred users is some hundred kilobytes.
constexpr uint64_t kMaxFileSize = UINT64_C(16) << 20;
// Texts carry an 8-bit length.
constexpr int32_t kTextLimit = 255;
// Bytes a user takes at least: three empty texts and the flag; version 3
// adds two flags, the 7-byte time and the id.
constexpr size_t kMinUserBytesV2 = 4;
// 4 + 2 + 7 + 4 = 17 bytes. Load divides the bytes left by this, so a user count larger than the
// rest of the file could hold is refused before anything is reserved; for example, 170 bytes left
// allow at most 10 version-3 users.
constexpr size_t kMinUserBytesV3 = kMinUserBytesV2 + 2 + 7 + 4;

// Compares lengths first, then each character through TNString::ToLowerChar, so names that differ
// only in letter case match; name must be null-terminated.
bool SameUserName(const TNString& stored, const char* name)
{
    size_t length = std::char_traits<char>::length(name);
    if (static_cast<size_t>(stored.Length) != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (TNString::ToLowerChar(stored.Text[i]) != TNString::ToLowerChar(name[i]))
            return false;
    }
    return true;
}

// Reads the fields in the order WriteUser writes them. A version-2 entry stops after the remember
// flag, leaving Flag1, Flag2, Time and UserID at their TNUser defaults. One-byte numbers are read
// into uint32_t and narrowed.
bool ReadUser(plat::ByteReader& in, int32_t version, TNUser& user)
{
    uint32_t remember = 0;
    if (!user.Login.Load(true, 8, 0, true, in) || !user.UserName.Load(true, 8, 0, true, in) ||
        !user.Password.Load(true, 8, 0, true, in) || !ReadUNumber(1, in, remember))
        return false;
    user.RememberPassword = static_cast<uint8_t>(remember);
    if (version < 3)
        return true;
    uint32_t flag1 = 0;
    uint32_t flag2 = 0;
    uint32_t id = 0;
    if (!ReadUNumber(1, in, flag1) || !ReadUNumber(1, in, flag2) || !user.Time.Load(true, false, in) ||
        !ReadUNumber(4, in, id))
        return false;
    user.Flag1 = static_cast<uint8_t>(flag1);
    user.Flag2 = static_cast<uint8_t>(flag2);
    user.UserID = id;
    return true;
}

// Always writes the version-3 layout, which Save's header announces through kFileVersion; any
// change here must be mirrored in ReadUser.
void WriteUser(const TNUser& user, plat::ByteWriter& out)
{
    user.Login.Save(true, 8, kTextLimit, true, out);
    user.UserName.Save(true, 8, kTextLimit, true, out);
    // A password the user chose not to remember stays off the disk; the
    // entry keeps its place for it, empty.
    if (user.RememberPassword != 0)
        user.Password.Save(true, 8, kTextLimit, true, out);
    else
        TNString().Save(true, 8, kTextLimit, true, out);
    WriteUNumber(user.RememberPassword, 1, out);
    WriteUNumber(user.Flag1, 1, out);
    WriteUNumber(user.Flag2, 1, out);
    user.Time.Save(true, false, out);
    WriteUNumber(user.UserID, 4, out);
}

void LogDamaged(const std::string& path)
{
    LogWrite("[TNUsers::Load][ERROR] users file is damaged: ", path.c_str(), false);
}

} // namespace

int32_t TNUsers::Count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int32_t>(items_.size());
}

// Reads items_.size() without locking, so callers must hold mutex_. Negative indexes, including
// the -1 meaning none, give false.
bool TNUsers::InRange(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < items_.size();
}

bool TNUsers::Load(const std::string& usersFolder)
{
    // The folder is created even when the file does not exist yet.
    plat::CreateFolders(usersFolder);
    std::string path = plat::JoinPath(usersFolder, kFileName);
    // A missing file is not treated as damage: nothing is logged and loaded_ stays false.
    if (!plat::FileExists(path))
        return false;
    std::string bytes;
    if (!plat::ReadWholeFile(path, bytes, kMaxFileSize)) {
        LogDamaged(path);
        return false;
    }

    plat::ByteReader in(bytes);
    int32_t version = 0;
    if (!ReadHeader(kFileId, in, version)) {
        LogDamaged(path);
        return false;
    }
    // Any other version is refused without a log entry and leaves the list unchanged.
    if (version != 2 && version != 3)
        return false;

    int32_t active = -1;
    uint32_t count = 0;
    size_t minUserBytes = version < 3 ? kMinUserBytesV2 : kMinUserBytesV3;
    if (!ReadNumber(4, in, active) || !ReadUNumber(4, in, count) || count > in.Remaining() / minUserBytes) {
        LogDamaged(path);
        return false;
    }
    std::vector<std::unique_ptr<TNUser>> list;
    // Catches bad_alloc from reserve or make_unique, so a huge or damaged file fails the load
    // instead of ending the program.
    try {
        list.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            auto user = std::make_unique<TNUser>();
            if (!ReadUser(in, version, *user)) {
                LogDamaged(path);
                return false;
            }
            list.push_back(std::move(user));
        }
    } catch (const std::bad_alloc&) {
        LogDamaged(path);
        return false;
    }

    std::lock_guard<std::mutex> lock(mutex_);
    items_ = std::move(list);
    // The stored active index is taken as is. If it lies past the loaded list, InRange later
    // reports no active user. SelectedIndex is left unchanged.
    AktivniUzivatel.store(active);
    loaded_.store(true);
    return true;
}

bool TNUsers::Save(const std::string& usersFolder) const
{
    std::string bytes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // An empty list leaves the existing file untouched and reports failure.
        if (items_.empty())
            return false;
        plat::ByteWriter out(bytes);
        WriteHeader(kFileId, kFileVersion, out);
        WriteNumber(AktivniUzivatel.load(), 4, out);
        WriteUNumber(static_cast<uint32_t>(items_.size()), 4, out);
        for (const auto& user : items_)
            WriteUser(*user, out);
    }
    std::string path = plat::JoinPath(usersFolder, kFileName);
    // The file is written outside the lock, so a slow disk does not hold up readers of the list.
    // Mode 0600 is passed for the new file.
    if (!plat::CreateFolders(usersFolder) || !plat::WriteFileAtomically(path, bytes, 0600)) {
        writeFailing_ = true;
        LogWrite("[TNUsers::Save][ERROR] users file can't be written: ", path.c_str(), false);
        return false;
    }
    writeFailing_ = false;
    return true;
}

int32_t TNUsers::AddOrUpdate(TNString* login, TNString* userName, uint32_t userId, uint8_t rememberPassword,
                             const TNString* password)
{
    if (login == nullptr || userName == nullptr)
        return -1;
    // A null password is stored as an empty text.
    TNString noPassword;
    if (password == nullptr)
        password = &noPassword;

    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < items_.size(); ++i) {
        TNUser& user = *items_[i];
        // The match uses the caller's name as given. The update then copies the given texts, so
        // their letter case replaces the stored case.
        if (!SameUserName(user.UserName, userName->Text))
            continue;
        user.Login.Copy(login);
        user.UserName.Copy(userName);
        user.Password.Copy(password);
        user.RememberPassword = rememberPassword;
        user.UserID = userId;
        return static_cast<int32_t>(i);
    }

    // Lower-casing changes the caller's own TNString objects and happens only for a new user.
    login->ToLower();
    userName->ToLower();
    try {
        auto user = std::make_unique<TNUser>();
        // If any copy fails, the new user is dropped and the list stays as it was.
        if (!user->Login.Copy(login) || !user->UserName.Copy(userName) || !user->Password.Copy(password))
            return -1;
        user->RememberPassword = rememberPassword;
        user->UserID = userId;
        items_.push_back(std::move(user));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return static_cast<int32_t>(items_.size() - 1);
}

int32_t TNUsers::FindByUserName(const char* name) const
{
    if (name == nullptr)
        return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < items_.size(); ++i) {
        if (SameUserName(items_[i]->UserName, name))
            return static_cast<int32_t>(i);
    }
    return -1;
}

bool TNUsers::HasActiveUser() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return InRange(AktivniUzivatel.load());
}

bool TNUsers::HasSelectedUser() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return InRange(SelectedIndex.load());
}

bool TNUsers::IsActiveUserFlagged() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    int32_t active = AktivniUzivatel.load();
    return InRange(active) && items_[static_cast<size_t>(active)]->RememberPassword == 1;
}

// Shrinking destroys the users past n, and any n of 0 or less empties the list. Growing appends
// empty users. An active or selected index past the new end reads as none.
bool TNUsers::Resize(int32_t n)
{
    std::lock_guard<std::mutex> lock(mutex_);
    size_t wanted = n > 0 ? static_cast<size_t>(n) : 0;
    try {
        if (wanted < items_.size()) {
            items_.resize(wanted);
            return true;
        }
        items_.reserve(wanted);
        while (items_.size() < wanted)
            items_.push_back(std::make_unique<TNUser>());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool TNUsers::GetUser(int32_t index, TNUser* out) const
{
    if (out == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!InRange(index))
        return false;
    *out = *items_[static_cast<size_t>(index)];
    return true;
}

bool TNUsers::GetActiveUser(TNUser* out) const
{
    if (out == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    int32_t active = AktivniUzivatel.load();
    if (!InRange(active))
        return false;
    *out = *items_[static_cast<size_t>(active)];
    return true;
}

uint32_t TNUsers::ActiveUserID() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    int32_t active = AktivniUzivatel.load();
    return InRange(active) ? items_[static_cast<size_t>(active)]->UserID : 0;
}

// change runs while mutex_ is held. Calling any other TNUsers method from inside it would block
// forever, because std::mutex is not recursive.
bool TNUsers::UpdateUser(int32_t index, const std::function<void(TNUser&)>& change)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!InRange(index))
        return false;
    change(*items_[static_cast<size_t>(index)]);
    return true;
}
