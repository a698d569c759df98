/*
 * Tests the global `Dirs` object's folder handling. The `GoTo` methods set a current folder for
 * the calling thread, read back through `GetCurrentDir`, and each level they create is owner-only.
 * None of them calls chdir, so the process working directory never moves. `DeleteDirTree` refuses
 * dangerous targets and never follows links. The installation id file and its temporary id marks
 * are exercised, and so is `GetFileTime`. The `Folders` fixture points `HOME` and `XDG_DATA_HOME`
 * into a scratch folder and sets the name parts used to build paths. `TearDown` restores every
 * global it touched, so tests can run in any order.
 */
#include "foundation/app_info.h"
#include "foundation/dirs.h"
#include "foundation/globals.h"
#include "platform/core/file.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

// Reads the process working directory with getcwd, or returns an empty string when getcwd fails
// (for example, a path longer than `PATH_MAX`). Tests compare it with `cwd_` to show that no
// `GoTo` call ran chdir.
std::string CurrentFolder()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof(buffer)) != nullptr ? buffer : "";
}

// Is true only when the path exists, is a directory, and its permission bits equal `mode` exactly;
// masking with 0777 drops the file type and the setuid and sticky bits before the compare.
bool IsFolderWithMode(const std::string& path, unsigned mode)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 0777) == mode;
}

// HOME and the XDG variables point into a fresh folder; "program" stands in
// for the program's folder.
class Folders : public ::testing::Test {
protected:
    // Each variable is saved before setenv overwrites it, the folders exist before any test enters
    // them, and `cwd_` is taken last, after all setup, so `TearDown` can check that no test moved
    // it.
    void SetUp() override
    {
        // Saved so `TearDown` can restore the old value, or unset the variable if it was absent.
        SaveEnv("HOME");
        SaveEnv("XDG_DATA_HOME");
        home_ = root_.Path() + "home/";
        data_ = home_ + "data/";
        program_ = root_.Path() + "program/";
        ASSERT_TRUE(plat::CreateFolders(home_));
        ASSERT_TRUE(plat::CreateFolders(program_));
        // The third argument 1 makes setenv overwrite a value already in the environment.
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_DATA_HOME", data_.c_str(), 1);
        // `AppDir` is process-wide, so its old value is kept here and put back in `TearDown`; the
        // program folder is a fresh scratch folder instead.
        savedAppDir_ = std::string(Dirs.AppDir.View());
        Dirs.AppDir.Set(program_);
        Dirs.UserDirName.Set("jana");
        Dirs.ProducerDirName.Set("Dalmora");
        Dirs.ProductDirName.Set("DLMR1");
        cwd_ = CurrentFolder();
    }
    void TearDown() override
    {
        // Fails the test if any call in it changed the process working directory.
        EXPECT_EQ(CurrentFolder(), cwd_);
        Dirs.AppDir.Set(savedAppDir_);
        Dirs.UserDirName.Set("");
        // `value.second` records whether the variable existed: an absent one is unset again rather
        // than set to an empty string, which the data-home fallback would treat differently.
        for (auto& [name, value] : env_) {
            if (value.second)
                setenv(name.c_str(), value.first.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        // Resets the calling thread's entered folder with an empty path, so the next test on this
        // thread does not start in this test's folder.
        EnterFolderForThread("");
    }
    void SaveEnv(const char* name)
    {
        // getenv returns nullptr for an unset variable; the pair stores the text ("" when unset)
        // and whether it was set.
        const char* value = std::getenv(name);
        env_.push_back({name, {value != nullptr ? value : "", value != nullptr}});
    }
    // Fetches `Dirs`' current folder for this thread; a failed `GetCurrentDir` is recorded as a
    // non-fatal test failure.
    std::string Current()
    {
        TNString folder;
        EXPECT_TRUE(Dirs.GetCurrentDir(folder));
        return std::string(folder.View());
    }

    ScratchFolder root_;
    std::string home_;
    std::string data_;
    std::string program_;
    std::string cwd_;
    std::string savedAppDir_;
    // Each entry holds a variable name, then its saved text and whether it was set.
    std::vector<std::pair<std::string, std::pair<std::string, bool>>> env_;
};

TEST_F(Folders, GoToGivesTheDataPathsInBothModesWithoutChangingTheProcessFolder)
{
    struct Case {
        bool portable;
        std::string users;
        std::string user;
        std::string update;
    };
    // In data-home mode every path lies under `XDG_DATA_HOME` and the producer folder, and the
    // update folder sits under the product folder. In portable mode the paths lie under the
    // program folder's "Users/", and the update folder goes under "All Users/" and the product
    // folder.
    const Case cases[] = {
        {false, data_ + "Dalmora/", data_ + "Dalmora/jana/", data_ + "Dalmora/DLMR1/Update/"},
        {true, program_ + "Users/", program_ + "Users/jana/", program_ + "Users/All Users/DLMR1/Update/"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.portable ? "portable" : "data home");
        ASSERT_TRUE(Dirs.GoToUsersDir(row.portable, false, false));
        EXPECT_EQ(Current(), row.users);
        EXPECT_EQ(CurrentFolder(), cwd_);
        // Every level a `GoTo` call creates is owner-only (0700).
        EXPECT_TRUE(IsFolderWithMode(row.users, 0700));

        ASSERT_TRUE(Dirs.GoToUserDir(row.portable));
        EXPECT_EQ(Current(), row.user);
        // Entering the user folder also stores its path in `Dirs.UserDir`; the update folder
        // likewise goes into `Dirs.UpdateDir`.
        EXPECT_EQ(Dirs.UserDir.View(), row.user);
        EXPECT_EQ(CurrentFolder(), cwd_);
        EXPECT_TRUE(IsFolderWithMode(row.user, 0700));

        ASSERT_TRUE(Dirs.GoToUpdateDir(row.portable));
        EXPECT_EQ(Current(), row.update);
        EXPECT_EQ(Dirs.UpdateDir.View(), row.update);
        EXPECT_EQ(CurrentFolder(), cwd_);
        EXPECT_TRUE(IsFolderWithMode(row.update, 0700));

        // With both flags set, the call goes past the users folder into the user's folder and then
        // into the product folder, as the expected path shows.
        ASSERT_TRUE(Dirs.GoToUsersDir(row.portable, true, true));
        EXPECT_EQ(Current(), row.user + "DLMR1/");
    }
    // `GoToAppDir` enters the `AppDir` set in `SetUp`, again without moving the process folder.
    ASSERT_TRUE(Dirs.GoToAppDir());
    EXPECT_EQ(Current(), program_);
    EXPECT_EQ(CurrentFolder(), cwd_);
}

TEST_F(Folders, DataHomeDefaultsUnderHome)
{
    // With `XDG_DATA_HOME` unset, the data home falls back to `HOME` plus ".local/share/".
    unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(Dirs.GoToUserDir(false));
    EXPECT_EQ(Current(), home_ + ".local/share/Dalmora/jana/");
}

// The worker's `GoToUpdateDir` changes only the worker's folder, so the main thread still reads
// the user folder afterwards. `CreatePath` then resolves its relative path against the main
// thread's folder and creates both levels with mode 0700.
TEST_F(Folders, EnteredFolderBelongsToTheCallingThread)
{
    ASSERT_TRUE(Dirs.GoToUserDir(false));
    std::string other;
    std::thread worker([&] {
        ASSERT_TRUE(Dirs.GoToUpdateDir(false));
        other = Current();
    });
    worker.join();
    EXPECT_EQ(other, data_ + "Dalmora/DLMR1/Update/");
    EXPECT_EQ(Current(), data_ + "Dalmora/jana/");
    ASSERT_TRUE(Dirs.CreatePath("Organizers/12"));
    EXPECT_TRUE(IsFolderWithMode(data_ + "Dalmora/jana/Organizers/12", 0700));
}

TEST_F(Folders, UnsafeUserFolderNamesAreRefused)
{
    // A valid user folder is entered first, so each refusal can be checked to leave `UserDir` and
    // the current folder unchanged.
    ASSERT_TRUE(Dirs.GoToUserDir(false));
    std::string before = Current();
    // The names cover empty, both dot entries, a separator, an absolute path and an embedded NUL.
    // The NUL case is a three-byte `string_view`, because a C string would end at the NUL.
    for (std::string_view name : {std::string_view(""), std::string_view("."), std::string_view(".."),
                                  std::string_view("a/b"), std::string_view("/etc"), std::string_view("a\0b", 3)}) {
        Dirs.UserDirName.Set(name);
        EXPECT_FALSE(Dirs.GoToUserDir(false)) << name;
        EXPECT_FALSE(Dirs.GoToUserDir(true)) << name;
        EXPECT_FALSE(Dirs.GoToUsersDir(false, true, false)) << name;
        EXPECT_EQ(Dirs.UserDir.View(), data_ + "Dalmora/jana/");
        EXPECT_EQ(Current(), before);
    }
    // Only the valid user's folder exists under the producer folder, so no refused name created
    // anything.
    EXPECT_EQ(root_.Entries("home/data/Dalmora/").size(), 1u);
}

TEST_F(Folders, DeleteDirTreeRefusesRootsAndRelativeFolders)
{
    ASSERT_TRUE(Dirs.GoToUserDir(false));
    WriteFile(data_ + "Dalmora/jana/keep.dat", "x");
    WriteFile(home_ + "keep.txt", "x");
    // A link in the scratch root points at the user folder; deleting through it, with or without a
    // trailing slash, must fail.
    ASSERT_EQ(symlink((data_ + "Dalmora/jana").c_str(), (root_.Path() + "link").c_str()), 0);
    for (const std::string& folder :
         {std::string(""), std::string("/"), home_, home_.substr(0, home_.size() - 1), home_ + "./", data_,
          data_ + "Dalmora/", std::string("relative"), root_.Path() + "link", root_.Path() + "link/", program_}) {
        // Each target is refused. It is the root, a relative path, a link, or a folder above or
        // beside the managed ones: home in three spellings, the data home, the producer folder or
        // the program folder.
        EXPECT_FALSE(Dirs.DeleteDirTree(folder.c_str(), "*.*")) << folder;
    }
    // A null folder is refused with false.
    EXPECT_FALSE(Dirs.DeleteDirTree(nullptr, "*.*"));
    // The two keep files survive every refused call.
    EXPECT_EQ(ReadFile(data_ + "Dalmora/jana/keep.dat"), "x");
    EXPECT_EQ(ReadFile(home_ + "keep.txt"), "x");
}

// The mask "*.tmp" removes matching files at every depth and leaves the others. The "escape" link
// into home/outside is never followed, so the file outside the tree survives both passes. "*.*"
// then empties the tree, including the subfolder and the link, but keeps the update folder itself
// with mode 0700.
TEST_F(Folders, DeleteDirTreeDeletesMatchesAndNeverFollowsLinks)
{
    ASSERT_TRUE(Dirs.GoToUpdateDir(false));
    std::string update = data_ + "Dalmora/DLMR1/Update/";
    ASSERT_TRUE(plat::CreateFolders(update + "167/sub/"));
    WriteFile(update + "update.exe", "1");
    WriteFile(update + "167/update.tmp", "2");
    WriteFile(update + "167/sub/a.tmp", "3");
    WriteFile(update + "167/sub/b.dat", "4");
    ASSERT_TRUE(plat::CreateFolders(home_ + "outside/"));
    WriteFile(home_ + "outside/precious.tmp", "5");
    ASSERT_EQ(symlink((home_ + "outside").c_str(), (update + "167/escape").c_str()), 0);

    EXPECT_TRUE(Dirs.DeleteDirTree(update.c_str(), "*.tmp"));
    EXPECT_EQ(ReadFile(update + "update.exe"), "1");
    EXPECT_FALSE(plat::FileExists(update + "167/update.tmp"));
    EXPECT_FALSE(plat::FileExists(update + "167/sub/a.tmp"));
    EXPECT_EQ(ReadFile(update + "167/sub/b.dat"), "4");
    EXPECT_EQ(ReadFile(home_ + "outside/precious.tmp"), "5");

    EXPECT_TRUE(Dirs.DeleteDirTree(update.c_str(), "*.*"));
    EXPECT_TRUE(IsFolderWithMode(update, 0700));
    EXPECT_TRUE(root_.Entries("home/data/Dalmora/DLMR1/Update/").empty());
    EXPECT_EQ(ReadFile(home_ + "outside/precious.tmp"), "5");
}

// With no file yet, `LoadInstID` gives 0. After a save, the file holds the id followed by
// `kTemporaryIdMarkRoom` zeroed 8-byte slots, with mode 0600.
TEST_F(Folders, InstallationIdRoundTripsAsFourLittleEndianBytes)
{
    std::string path = data_ + "Dalmora/DLMR1/instid.dat";
    EXPECT_EQ(Dirs.LoadInstID(), 0u);
    ASSERT_TRUE(Dirs.SaveInstID(0x12345678u));
    // Room for the marks of the temporary ids follows, free.
    EXPECT_EQ(ReadFile(path), std::string("\x78\x56\x34\x12", 4) + std::string(8 * TNDirs::kTemporaryIdMarkRoom, '\0'));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Dirs.LoadInstID(), 0x12345678u);
    // The id file is the only entry in the product folder, so the save leaves nothing else behind.
    EXPECT_EQ(root_.Entries("home/data/Dalmora/DLMR1/").size(), 1u);

    // Three bytes are too short for an id, so the load gives 0.
    WriteFile(path, std::string("\x01\x02\x03", 3));
    EXPECT_EQ(Dirs.LoadInstID(), 0u);
    // With five bytes, the first four still give the id 1 and the trailing byte is ignored.
    WriteFile(path, std::string("\x01\x00\x00\x00\xFF", 5));
    EXPECT_EQ(Dirs.LoadInstID(), 1u);
}

// The marks of the temporary ids gone out follow the id as (type, id)
// pairs: a reader of the id alone still finds it, the id's save keeps them,
// and a mark only ever rises.
TEST_F(Folders, TemporaryIdMarksFollowTheInstallationIdAndOnlyRise)
{
    std::string path = data_ + "Dalmora/DLMR1/instid.dat";
    using Marks = std::map<int32_t, uint32_t>;
    // With no file there are no marks.
    EXPECT_TRUE(Dirs.LoadTemporaryIdMarks().empty());
    // A mark raised before any id exists does not create an id: `LoadInstID` still gives 0
    // afterwards.
    ASSERT_TRUE(Dirs.RaiseTemporaryIdMarks({{1, 4200000005u}}));
    EXPECT_EQ(Dirs.LoadInstID(), 0u) << "no id yet: the next run asks for one";
    ASSERT_TRUE(Dirs.SaveInstID(0x12345678u));
    // The lower value for type 1 leaves its higher mark in place, while type 3, new to the file,
    // takes the next free slot. The slots after the two pairs stay zeroed.
    ASSERT_TRUE(Dirs.RaiseTemporaryIdMarks({{1, 4200000003u}, {3, 4200000001u}}));
    EXPECT_EQ(ReadFile(path), std::string("\x78\x56\x34\x12"
                                          "\x01\x00\x00\x00\x05\xEA\x56\xFA"
                                          "\x03\x00\x00\x00\x01\xEA\x56\xFA",
                                          20) +
                                  std::string(8 * (TNDirs::kTemporaryIdMarkRoom - 2), '\0'));
    EXPECT_EQ(Dirs.LoadInstID(), 0x12345678u);
    EXPECT_EQ(Dirs.LoadTemporaryIdMarks(), (Marks{{1, 4200000005u}, {3, 4200000001u}}));
    // Saving a new id rewrites only the first four bytes' worth of meaning; both marks load
    // unchanged afterwards.
    ASSERT_TRUE(Dirs.SaveInstID(77));
    EXPECT_EQ(Dirs.LoadInstID(), 77u);
    EXPECT_EQ(Dirs.LoadTemporaryIdMarks(), (Marks{{1, 4200000005u}, {3, 4200000001u}}));

    // As an earlier version left it: the id alone, and a torn pair after it.
    WriteFile(path, std::string("\x4D\x00\x00\x00\x01\x00", 6));
    EXPECT_EQ(Dirs.LoadInstID(), 77u);
    EXPECT_TRUE(Dirs.LoadTemporaryIdMarks().empty());
}

// A full disk still takes a mark written over the file's room, for a type
// new to the file too; a file an earlier version left without the room gets
// it while there is space, and until then takes only its own types' marks.
TEST_F(Folders, AMarkRisesOnAFullDiskInTheRoomTheFileWasMadeWith)
{
    std::string path = data_ + "Dalmora/DLMR1/instid.dat";
    using Marks = std::map<int32_t, uint32_t>;
    // Makes every write fail while the object lives and turns failing off in its destructor, so
    // the disk works again even when an assertion ends the test early.
    struct FullDisk {
        FullDisk() { plat::FailAllWrites(true); }
        ~FullDisk() { plat::FailAllWrites(false); }
    };
    ASSERT_TRUE(Dirs.SaveInstID(0x12345678u));
    // The file is cut to the id plus one pair, so it has no free slots.
    WriteFile(path, std::string("\x78\x56\x34\x12"
                                "\x01\x00\x00\x00\x05\xEA\x56\xFA",
                                12));
    {
        FullDisk full;
        // On the full disk, type 1 is overwritten in its own slot, which needs no new space. The
        // new type 3 cannot fit, and a value lower than the stored one succeeds without writing
        // anything.
        EXPECT_TRUE(Dirs.RaiseTemporaryIdMarks({{1, 4200000007u}})) << "written over its pair";
        EXPECT_FALSE(Dirs.RaiseTemporaryIdMarks({{3, 4200000002u}})) << "no room for another type";
        EXPECT_TRUE(Dirs.RaiseTemporaryIdMarks({{1, 4200000006u}})) << "already on disk";
    }
    EXPECT_EQ(Dirs.LoadTemporaryIdMarks(), (Marks{{1, 4200000007u}}));
    // An empty raise with the disk working grows the file to the full room.
    ASSERT_TRUE(Dirs.RaiseTemporaryIdMarks({}));
    // The full size is 4 id bytes plus 8 bytes per slot.
    ASSERT_EQ(ReadFile(path).size(), 4 + 8 * TNDirs::kTemporaryIdMarkRoom) << "the room made";
    {
        FullDisk full;
        // Now the new type fits in a free slot of the existing room, so both marks go through on a
        // full disk and the size stays the same.
        EXPECT_TRUE(Dirs.RaiseTemporaryIdMarks({{1, 4200000009u}, {3, 4200000002u}}));
    }
    EXPECT_EQ(Dirs.LoadInstID(), 0x12345678u);
    EXPECT_EQ(Dirs.LoadTemporaryIdMarks(), (Marks{{1, 4200000009u}, {3, 4200000002u}}));
    EXPECT_EQ(ReadFile(path).size(), 4 + 8 * TNDirs::kTemporaryIdMarkRoom);
}

// An id file that is there but cannot be read (here: larger than any the
// program writes) is never written over: the installation keeps its id.
TEST_F(Folders, AnUnreadableIdFileIsNotWrittenOverByAMark)
{
    std::string path = data_ + "Dalmora/DLMR1/instid.dat";
    ASSERT_TRUE(Dirs.SaveInstID(0x12345678u));
    const std::string unreadable = std::string("\x78\x56\x34\x12", 4) + std::string(2000, '\0');
    WriteFile(path, unreadable);
    // The file is too large to parse, so the raise fails and the file stays byte for byte as
    // written.
    EXPECT_FALSE(Dirs.RaiseTemporaryIdMarks({{1, 4200000009u}}));
    EXPECT_EQ(ReadFile(path), unreadable);
}

TEST_F(Folders, ShortCommonDataPathKeepsNoInstallationId)
{
    // With the data home set to a one-letter folder at the root, no id is kept: loading gives 0
    // and saving fails. Raising still succeeds, having nowhere to keep the marks.
    setenv("XDG_DATA_HOME", "/a/", 1);
    EXPECT_EQ(Dirs.LoadInstID(), 0u);
    EXPECT_FALSE(Dirs.SaveInstID(5));
    EXPECT_TRUE(Dirs.RaiseTemporaryIdMarks({{1, 4200000001u}})) << "each run is a new installation";
}

} // namespace

namespace {

TEST_F(Folders, FileTimeIsTheLocalLastWriteTime)
{
    std::string path = root_.Path() + "stamp.txt";
    WriteFile(path, "x");
    // `times[0]` is the access time and `times[1]` the modification time; both get the same
    // second, and flag 0 follows symlinks.
    struct timespec times[2] = {};
    // 27.10.2024 00:30 UTC is 02:30 summer time in Prague.
    times[0].tv_sec = times[1].tv_sec = 1729989000;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    TNTime stamp;
    // `GetFileTime` converts the last write time to local broken-down fields, including the
    // summer-time flag, so the expected hour holds only in the time zone the existing comment
    // names.
    ASSERT_TRUE(Dirs.GetFileTime(path.c_str(), stamp));
    EXPECT_EQ(stamp.Rok, 2024);
    EXPECT_EQ(stamp.Mesic, 10);
    EXPECT_EQ(stamp.Den, 27);
    EXPECT_EQ(stamp.Hodina, 2);
    EXPECT_EQ(stamp.Minuta, 30);
    EXPECT_EQ(stamp.IsDST, 1);
    // A missing file gives false.
    EXPECT_FALSE(Dirs.GetFileTime((root_.Path() + "missing").c_str(), stamp));
}

} // namespace
