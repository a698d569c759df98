#pragma once

#include "foundation/string.h"
#include "foundation/time.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// The program's folders and the signed-in user's data folders. The process's
// current folder is never changed: the GoTo operations create a folder, store
// its absolute path and record it as the calling thread's entered folder,
// which GetCurrentDir returns. Every folder ends with '/'.
class TNDirs {
public:
    // Maker and product folder names (App.DirProducer, App.DirName).
    TNString ProducerDirName;
    TNString ProductDirName;
    // The signed-in user's folder name; set at sign-in.
    TNString UserDirName;
    TNString AppFile;
    TNString AppDir;
    // Last change of the program file, local time (the About page).
    TNTime AppFileTime;
    TNString UpdateDir;
    TNString UserDir;
    TNString UserUpdateDir;
    TNString UserTempDir;
    TNString UsersSetupFile;
    TNString CommonAppData;
    TNString AppData;
    TNString SystemTempDir;
    TNString TempDir;

    TNDirs();
    ~TNDirs();
    TNDirs(const TNDirs&) = delete;
    TNDirs& operator=(const TNDirs&) = delete;

    bool GoToAppDir();
    bool GoToRootDir();
    bool GoToUsersDir(bool portable, bool withUser, bool withProduct);
    // Creates the users folder when missing; false when this user cannot
    // write in it, so nothing could be saved. `folder` names it either way.
    bool UsersDirIsWritable(bool portable, std::string& folder);
    bool GoToUserDir(bool portable);
    bool GoToUpdateDir(bool portable);
    bool GoToTempDir();

    // Creates every missing folder of the path; a relative path lies in the
    // thread's entered folder. True when the folder exists afterwards.
    bool CreatePath(const char* path);
    // The calling thread's entered folder, else the process's current one.
    bool GetCurrentDir(TNString& out);

    // The file's last-write time as a local time value; false when the
    // file cannot be asked.
    bool GetFileTime(const char* path, TNTime& out);

    // Deletes the files of the folder that match the pattern ("*.*" is
    // every file), descends into its sub-folders the same way and removes
    // those left empty. Refuses relative folders, "/", the home folder and
    // the data roots; never follows a symbolic link.
    bool DeleteDirTree(const char* folder, const char* pattern);

    // The installation id in "instid.dat"; 0 when missing or short. Saving
    // it keeps the marks that follow it in the file.
    uint32_t LoadInstID();
    bool SaveInstID(uint32_t id);
    // After the id, "instid.dat" keeps per upload type the highest temporary
    // id that went out from this installation, as (type, id) pairs of 4-byte
    // numbers that a reader of the id alone passes over. They outlive a
    // log-out, a reset of the data set and a restart, and go only with the
    // id itself, when the service starts a new installation. The file is
    // written with room for every type's pair (free pairs are zeros), so a
    // mark rises by writing over bytes the file holds, which a full disk
    // still takes.
    std::map<int32_t, uint32_t> LoadTemporaryIdMarks();
    // Raises the file's marks to at least these, its id kept, and makes the
    // room where the file lacks it and the disk has space. True when the
    // marks are on disk; also where no installation id can be kept: each run
    // is then a new installation for the service.
    bool RaiseTemporaryIdMarks(const std::map<int32_t, uint32_t>& marks);
    // Pairs of marks the file has room for.
    static constexpr size_t kTemporaryIdMarkRoom = 16;

    // A folder name that is safe as one path element.
    static bool IsSafeFolderName(std::string_view name);

private:
    // The program folder, worked out once; empty when unknown.
    std::string ProgramFolder();
    bool Enter(const std::string& folder, TNString* store);
    std::string UsersFolder(bool portable) const;
    std::string InstIdPath();
    // The file's id and marks, and the file written from them; under
    // instIdMutex_, which a read and its write hold together.
    uint32_t ReadInstIdFile(const std::string& path, std::map<int32_t, uint32_t>& marks);
    static uint32_t InstIdFromBytes(const std::string& contents, std::map<int32_t, uint32_t>& marks);
    bool WriteInstIdFile(const std::string& path, uint32_t id, const std::map<int32_t, uint32_t>& marks);
    // The file's bytes with the marks raised, each pair in its place, a new
    // type in a free pair; empty when the file has no room for them.
    static std::string RaisedInPlace(const std::string& contents, const std::map<int32_t, uint32_t>& marks);

    std::mutex mutex_;
    std::mutex instIdMutex_;
};

extern TNDirs& Dirs;

// The calling thread's entered folder (empty when none), and the absolute
// path of a name in it.
std::string EnteredFolderOfThread();
void EnterFolderForThread(const std::string& folder);
std::string PathInEnteredFolder(const std::string& name);
