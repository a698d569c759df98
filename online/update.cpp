/*
 * Keeps the automatic-update list, a set of files each with a folder, stores it as the list file
 * in the update folder, downloads the files piece by piece and finally copies them into the
 * program folder. PripravAktualizaci takes a version and two ";"-terminated lists, checks and
 * saves them through ParseLists and Save, then runs StahniSoubor for each file. StahniSoubor
 * repeats DownloadAttempt with growing pauses until the file is finished or StopDownloads sets the
 * stop flag. DokonciAktualizaci installs the files through CopyIntoProgramFolder once both flags
 * are set, then deletes the list file. The list is saved after each change, so a later run resumes
 * from disk.
 */
#include "online/update.h"

#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/dirs.h"
#include "foundation/globals.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "online/form_builder.h"
#include "online/http_send.h"
#include "online/web_answer.h"
#include "online/window_calls.h"
#include "platform/core/bytes.h"
#include "platform/core/clock.h"
#include "platform/core/file.h"
#include "platform/core/paths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace {

// Polls of the stop flag while a pause waits for the clock; a stop through
// StopDownloads wakes the pause at once.
constexpr int64_t kPauseSliceMs = 20;
constexpr uint32_t kColourSilver = 0xC0C0C0;
constexpr uint32_t kColourBlack = 0x000000;
constexpr uint32_t kColourBlue = 0xFF0000;
constexpr uint64_t kLargestListFile = 64u << 20;
constexpr const char* kInstallerName = "update.exe";

// The one instance that AutoUpdate refers to.
TNUpdate updateObject;

std::string ToStd(const TNString& text)
{
    return std::string(text.View());
}

// The elements of a list where every element is followed by ";"; what
// follows the last ";" is no element.
std::vector<std::string_view> TerminatedElements(std::string_view list)
{
    std::vector<std::string_view> elements;
    size_t start = 0;
    // "a;b;c" gives "a" and "b"; "c" is dropped. "a;;" gives "a" and an empty element, and an
    // empty list gives none.
    for (size_t end = list.find(';'); end != std::string_view::npos; end = list.find(';', start)) {
        elements.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return elements;
}

bool IsLoopbackHost(std::string_view host)
{
    if (host == "localhost" || host == "[::1]")
        return true;
    if (host.substr(0, 4) != "127.")
        return false;
    return std::all_of(host.begin(), host.end(), [](char ch) { return (ch >= '0' && ch <= '9') || ch == '.'; });
}

// The host of an "http://" address, without port.
std::string_view HttpHost(std::string_view url)
{
    std::string_view rest = url.substr(7);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    // The last "@" ends the user part, so a user part that itself holds "@" is cut off whole.
    size_t at = rest.rfind('@');
    if (at != std::string_view::npos)
        rest = rest.substr(at + 1);
    // A bracketed address keeps its closing bracket, so the colons inside it aren't taken for a
    // port: "[::1]:80" gives "[::1]". Without a "]", npos plus one wraps to 0 and the host is
    // empty.
    if (!rest.empty() && rest.front() == '[')
        return rest.substr(0, rest.find(']') + 1);
    return rest.substr(0, rest.find(':'));
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps to the text, so a text shorter than the prefix just compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

TNUpdate& AutoUpdate = updateObject;

// ---------------------------------------------------------------------------
// Names and folders of a list

bool IsPlainUpdateName(std::string_view name)
{
    // The length limit and the dot names apply to one name. A folder runs each of its parts
    // through this check.
    if (name.empty() || name == "." || name == ".." || name.size() > TNUpdate::kMaxNameLength)
        return false;
    return std::none_of(name.begin(), name.end(), [](char ch) {
        auto byte = static_cast<unsigned char>(ch);
        // Control bytes, DEL, both slashes and ":" are refused, so a name stays a single entry
        // inside its folder. ";" is also the separator of the lists.
        return byte < 0x20 || byte == 0x7F || ch == '/' || ch == '\\' || ch == ':' || ch == ';' || ch == ']';
    });
}

bool IsUpdateFolder(std::string_view folder)
{
    // A folder starting with "?" passes unchecked. CopyIntoProgramFolder then puts the file
    // straight into the program folder.
    if (StartsWith(folder, "?"))
        return true;
    if (folder.empty() || folder.size() > TNUpdate::kMaxNameLength)
        return false;
    // Every "/"-separated part must be a plain name. "lib/x" passes; "lib//x", "/lib", "lib/" and
    // "lib/../x" fail on an empty part or "..".
    size_t start = 0;
    while (true) {
        size_t end = folder.find('/', start);
        // For the last part, substr with npos takes the rest of the text.
        if (!IsPlainUpdateName(folder.substr(start, end == std::string_view::npos ? end : end - start)))
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

// ---------------------------------------------------------------------------
// One file of the list

void TNSouborAktualizace::Init()
{
    Stazeno = 0;
    Zkopirovano = 0;
    Nazev.Clear();
    Slozka.Clear();
    Velikost = 0;
    StazenoBytu = 0;
}

// Reads the fields in the order Save writes them: two one-byte flags, the name, the folder, then
// two 4-byte counts.
bool TNSouborAktualizace::Load(plat::ByteReader& in)
{
    uint32_t stazeno = 0;
    uint32_t zkopirovano = 0;
    if (!TNCommon::ReadUNumber(1, in, stazeno) || !TNCommon::ReadUNumber(1, in, zkopirovano) ||
        !Nazev.Load(true, 16, 0, true, in) || !Slozka.Load(true, 16, 0, true, in) ||
        !TNCommon::ReadUNumber(4, in, Velikost) || !TNCommon::ReadUNumber(4, in, StazenoBytu))
        return false;
    // Any nonzero flag byte is kept as 1.
    Stazeno = stazeno != 0 ? 1 : 0;
    Zkopirovano = zkopirovano != 0 ? 1 : 0;
    return true;
}

void TNSouborAktualizace::Save(plat::ByteWriter& out) const
{
    TNCommon::WriteUNumber(Stazeno, 1, out);
    TNCommon::WriteUNumber(Zkopirovano, 1, out);
    Nazev.Save(true, 16, 0, true, out);
    Slozka.Save(true, 16, 0, true, out);
    TNCommon::WriteUNumber(Velikost, 4, out);
    TNCommon::WriteUNumber(StazenoBytu, 4, out);
}

// ---------------------------------------------------------------------------
// The list and "update.dat"

void TNUpdate::Clear()
{
    Items.clear();
}

// Returns the new index, or -1 for a name IsPlainUpdateName refuses. Repeated names are caught
// only in ParseLists.
int32_t TNUpdate::AddFile(const TNString& name)
{
    if (!IsPlainUpdateName(name.View()))
        return -1;
    auto file = std::make_unique<TNSouborAktualizace>();
    file->Nazev = name;
    Items.push_back(std::move(file));
    return Count() - 1;
}

bool TNUpdate::ParseLists()
{
    // Example: FileList "a.dll;b.dll;" with FolderList "?;lib;" gives a.dll for the program folder
    // itself and b.dll for its "lib" folder.
    std::vector<std::string_view> names = TerminatedElements(FileList.View());
    std::vector<std::string_view> folders = TerminatedElements(FolderList.View());
    // Holds views into FileList's text. They stay valid because nothing below changes FileList.
    std::set<std::string_view> seen;
    const char* fault = nullptr;
    if (names.empty())
        fault = "no file";
    // Stops at the first fault. A list without names is refused before the loop.
    for (size_t i = 0; fault == nullptr && i < names.size(); ++i) {
        // insert returns false in second for a name already seen.
        if (!IsPlainUpdateName(names[i]) || !seen.insert(names[i]).second)
            fault = "bad or repeated file name";
        else if (i >= folders.size())
            fault = "a file without a folder";
        else if (!IsUpdateFolder(folders[i]))
            fault = "bad folder";
    }
    if (fault != nullptr) {
        LogWrite("[TNUpdate::ParseLists][ERROR] the update list is refused: ", fault, false);
        LogWrite("[TNUpdate::ParseLists] FileList = ", FileList.Text, false);
        LogWrite("[TNUpdate::ParseLists] FolderList = ", FolderList.Text, false);
        // A refused list leaves no items, never a part of the list.
        Clear();
        return false;
    }
    // Extra folders are only logged; each name takes the folder at the same position.
    if (folders.size() > names.size())
        LogTextInt("[TNUpdate::ParseLists] folder entries without a file, not kept: ",
                   static_cast<int32_t>(folders.size() - names.size()));
    // Clear empties only Items, so the views into FileList and FolderList stay usable.
    Clear();
    for (size_t i = 0; i < names.size(); ++i) {
        // The names passed the same check above, so AddFile returns a valid index here.
        int32_t index = AddFile(TNString(names[i]));
        if (index < 0)
            return false;
        Items[index]->Slozka.Set(folders[i]);
    }
    return true;
}

std::string TNUpdate::Serialize() const
{
    std::string bytes;
    plat::ByteWriter out(bytes);
    // Format version 1. Deserialize accepts no other.
    TNCommon::WriteHeader(App.UpdateFileId, 1, out);
    TNCommon::WriteNumber(Version, 4, out);
    TNCommon::WriteUNumber(PozadavekAktualizace, 1, out);
    TNCommon::WriteUNumber(ProvestAktualizaci, 1, out);
    Adresa.Save(true, 32, 0, true, out);
    FileList.Save(true, 32, 0, true, out);
    FolderList.Save(true, 32, 0, true, out);
    TNCommon::WriteNumber(Count(), 4, out);
    for (const auto& file : Items)
        file->Save(out);
    return bytes;
}

bool TNUpdate::Deserialize(std::string_view bytes)
{
    // Every field is read into locals first, so a failed or short read leaves the object as it
    // was.
    plat::ByteReader in(bytes);
    int32_t fileVersion = 0;
    // A foreign header id reads as version 0.
    if (!TNCommon::ReadHeader(App.UpdateFileId, in, fileVersion) || fileVersion != 1)
        return false;
    int32_t version = 0;
    uint32_t request = 0;
    uint32_t perform = 0;
    TNString adresa;
    TNString fileList;
    TNString folderList;
    int32_t count = 0;
    if (!TNCommon::ReadNumber(4, in, version) || !TNCommon::ReadUNumber(1, in, request) ||
        !TNCommon::ReadUNumber(1, in, perform) || !adresa.Load(true, 32, 0, true, in) ||
        !fileList.Load(true, 32, 0, true, in) || !folderList.Load(true, 32, 0, true, in) ||
        !TNCommon::ReadNumber(4, in, count) || count < 0 || static_cast<size_t>(count) > in.Remaining())
        return false;
    std::vector<std::unique_ptr<TNSouborAktualizace>> items;
    for (int32_t i = 0; i < count; ++i) {
        auto file = std::make_unique<TNSouborAktualizace>();
        // A list that could reach outside the folders is not taken from
        // disk either.
        if (!file->Load(in) || !IsPlainUpdateName(file->Nazev.View()) || !IsUpdateFolder(file->Slozka.View()))
            return false;
        items.push_back(std::move(file));
    }
    Version = version;
    PozadavekAktualizace = request != 0 ? 1 : 0;
    ProvestAktualizaci = perform != 0 ? 1 : 0;
    Adresa = std::move(adresa);
    FileList = std::move(fileList);
    FolderList = std::move(folderList);
    // Fields are replaced only after the whole file parsed.
    Items = std::move(items);
    return true;
}

bool TNUpdate::Load()
{
    return Guarded("[TNUpdate::Load]", false, [&] {
        std::string folder = UpdateFolder();
        std::string bytes;
        // An unreadable or missing file, or one above kLargestListFile, leaves the list in memory
        // as it was.
        if (folder.empty() || !plat::ReadRegularFile(folder + kListFileName, bytes, kLargestListFile))
            return false;
        if (!Deserialize(bytes)) {
            LogWrite("[TNUpdate::Load] not our update list, ignored: ", (folder + kListFileName).c_str(), false);
            return false;
        }
        return true;
    });
}

bool TNUpdate::Save()
{
    return Guarded("[TNUpdate::Save]", false, [&] {
        std::string folder = UpdateFolder();
        if (!folder.empty() && plat::WriteFileAtomically(folder + kListFileName, Serialize()))
            return true;
        LogWrite("[TNUpdate::Save][ERROR] can't write ", (folder + kListFileName).c_str(), false);
        return false;
    });
}

std::string TNUpdate::UpdateFolder()
{
    // The update folder is entered as the thread's folder, and its path is read back. Callers
    // treat an empty result as failure.
    if (!Dirs.GoToUpdateDir(IsPortable != 0))
        return std::string();
    return EnteredFolderOfThread();
}

std::string TNUpdate::VersionFolder() const
{
    std::string folder = UpdateFolder();
    if (folder.empty())
        return folder;
    // For Version 7 this is the update folder plus "7/". Any folder creation failure gives an
    // empty string.
    folder += std::to_string(Version) + "/";
    return plat::CreateFolders(folder) ? folder : std::string();
}

void TNUpdate::CleanUpdateFolder()
{
    // Runs once per run: the flag is cleared here and set again only by ResetRun. It is skipped
    // while App.IsUpdate is set.
    if (cleanUpdateFolder == 0 || App.IsUpdate != 0)
        return;
    cleanUpdateFolder = 0;
    std::string folder = UpdateFolder();
    if (!folder.empty())
        Dirs.DeleteDirTree(folder.c_str(), "*.*");
}

// ---------------------------------------------------------------------------
// Addresses, stopping

bool TNUpdate::AddressAllowed(const char* url)
{
    // A null address is treated as empty and refused.
    std::string_view address = url != nullptr ? url : "";
    if (StartsWith(address, "https://"))
        return true;
    if (StartsWith(address, "http://") && IsLoopbackHost(HttpHost(address)))
        return true;
    // exchange makes only the first refusal log, until ResetRun clears the flag.
    if (!refusedAddressLogged_.exchange(true))
        LogWrite("[TNUpdate][ERROR] program files are fetched only over https; the automatic update is off for ", url,
                 false);
    return false;
}

void TNUpdate::StopDownloads()
{
    {
        // Set under pauseMutex_, so Pause sees the flag before it waits or is woken by the notify;
        // a wake can't be lost between its check and its wait.
        std::lock_guard<std::mutex> lock(pauseMutex_);
        stopStahniSoubor = 1;
    }
    pauseWake_.notify_all();
}

void TNUpdate::AllowDownloads()
{
    std::lock_guard<std::mutex> lock(pauseMutex_);
    // Clears both the stop flag and the transfer cancel flag, so the next StahniSoubor can run
    // again.
    stopStahniSoubor = 0;
    cancelTransfers_ = false;
}

void TNUpdate::ResetRun()
{
    Clear();
    Version = 0;
    PozadavekAktualizace = 0;
    ProvestAktualizaci = 0;
    Adresa.Clear();
    FileList.Clear();
    FolderList.Clear();
    // The next PripravAktualizaci will empty the update folder again.
    cleanUpdateFolder = 1;
    stopStahniSoubor = 0;
    runningStahniSoubor = 0;
    DoNotUpdate = 0;
    InstallBlocked = 0;
    cancelTransfers_ = false;
    refusedAddressLogged_ = false;
}

TNCancelCheck TNUpdate::CancelCheck()
{
    // HttpSend polls this closure; it reads cancelTransfers_, and nothing in this code sets that
    // flag to true.
    return [this] { return cancelTransfers_.load(); };
}

// Returns true once ms have passed, or false as soon as the stop flag is seen. For 50 ms, the
// waits are at most 20, 20 and 10 ms.
bool TNUpdate::Pause(int64_t ms)
{
    const int64_t deadline = plat::MonotonicMilliseconds() + ms;
    std::unique_lock<std::mutex> lock(pauseMutex_);
    while (stopStahniSoubor == 0) {
        int64_t left = deadline - plat::MonotonicMilliseconds();
        if (left <= 0)
            return true;
        pauseWake_.wait_for(lock, std::chrono::milliseconds(std::min(left, kPauseSliceMs)));
    }
    return false;
}

// ---------------------------------------------------------------------------
// Download

bool TNUpdate::PripravAktualizaci(int32_t newVersion, const char* adresa, const TNString& folderList,
                                  const TNString& fileList)
{
    return Guarded("[TNUpdate::PripravAktualizaci]", false, [&] {
        CleanUpdateFolder();
        Load();
        // The same version is already fully downloaded and marked ready: nothing to do.
        if (Version == newVersion && PozadavekAktualizace != 0 && ProvestAktualizaci != 0)
            return true;
        // For the same version the items keep their Stazeno flags, so finished files are skipped
        // and partial ones resume.
        if (newVersion != Version) {
            Clear();
            PozadavekAktualizace = 0;
            ProvestAktualizaci = 0;
            Adresa.Set(adresa != nullptr ? adresa : "");
            FileList = fileList;
            FolderList = folderList;
            if (!ParseLists()) {
                // Nothing of a refused list is kept, so the next check
                // reads it again.
                Version = 0;
                return false;
            }
            Version = newVersion;
            Save();
        }
        // While downloading, the list asks for an update but isn't ready to install. The first
        // file that fails stops the loop with the list unready.
        PozadavekAktualizace = 1;
        ProvestAktualizaci = 0;
        for (int32_t i = 0; i < Count(); ++i)
            if (!StahniSoubor(i))
                return false;
        ProvestAktualizaci = 1;
        Save();
        return true;
    });
}

bool TNUpdate::StahniSoubor(int32_t i)
{
    // Marks a download in progress for the whole call; it is cleared on every way out.
    runningStahniSoubor = 1;
    TNScopeExit running([this] { runningStahniSoubor = 0; });
    return Guarded("[TNUpdate::StahniSoubor]", false, [&] {
        if (i < 0 || i >= Count() || Items[i] == nullptr)
            return false;
        TNSouborAktualizace& file = *Items[i];
        if (file.Stazeno != 0)
            return true;
        bool finished = false;
        // The pause starts at kFirstPauseMs and doubles after each attempt without progress, up to
        // kLongestPauseMs. Progress sets it back to the first pause.
        int64_t pause = kFirstPauseMs;
        while (stopStahniSoubor == 0) {
            Attempt attempt = DownloadAttempt(i, finished);
            TNWindowCalls::StatusVersionBlink(kColourBlack, nullptr);
            // A finished file or a stop ends the loop without pausing.
            if (finished || stopStahniSoubor != 0)
                break;
            if (attempt == Attempt::Progress)
                pause = kFirstPauseMs;
            LogTextInt("[TNUpdate::StahniSoubor] next attempt after ms: ", static_cast<int32_t>(pause));
            if (!Pause(pause))
                break;
            if (attempt != Attempt::Progress)
                pause = std::min(pause * 2, kLongestPauseMs);
        }
        // A file the close interrupted stays unfinished: the list must
        // never count it as downloaded.
        if (!finished)
            return false;
        // Saved at once, so a later run skips this file.
        file.Stazeno = 1;
        Save();
        TNWindowCalls::StatusVersionBlink(
            kColourBlue, "Aktualizace je připravena k instalaci.\nInstalaci aktualizace zahájíte ukončením programu.");
        return true;
    });
}

TNUpdate::Attempt TNUpdate::DownloadAttempt(int32_t i, bool& finished)
{
    // Returns Complete when nothing was left to append, Progress when bytes were appended or the
    // file was started over, and Failed otherwise.
    TNSouborAktualizace& file = *Items[i];
    finished = false;
    std::string folder = VersionFolder();
    if (folder.empty() || !AddressAllowed(App.UpdateDownloadUrl))
        return Attempt::Failed;
    const std::string path = folder + ToStd(file.Nazev);
    // The resume point is the size on disk, not the saved StazenoBytu. A negative size counts as
    // no bytes.
    int64_t onDisk = std::max<int64_t>(plat::RegularFileSize(path), 0);
    // Velikost 0 means the size isn't known yet, so this check waits for the first answer.
    if (file.Velikost > 0 && onDisk > file.Velikost) {
        // Longer than the file can be: something else wrote it. Start over.
        LogWrite("[TNUpdate::StahniSoubor] local file larger than FileSize, downloaded again: ", path.c_str(), false);
        plat::RemoveFile(path);
        onDisk = 0;
    }
    // Clamped to the 32-bit field.
    file.StazenoBytu = static_cast<uint32_t>(std::min<int64_t>(onDisk, UINT32_MAX));
    TNWindowCalls::StatusVersionBlink(kColourSilver, "Probíhá stahování dat pro automatickou aktualizaci...");

    TNFormBuilder query;
    query.Add("File", file.Nazev)
        .AddInt("Version", Version)
        .AddInt("From", file.StazenoBytu)
        .AddInt("MaxLength", kChunkSize)
        .AddInt("AppID", App.AppID)
        .Add("AppPrefix", App.AppPrefix);
    std::string url = std::string(App.UpdateDownloadUrl) + "?" + ToStd(query.Text());
    TNWebAnswer answer;
    HttpSend(url.c_str(), &answer, true, CancelCheck());

    // Any ErrorCode in the answer ends the attempt as failed and calls UpozorniNaNovouVerzi.
    int32_t error = answer.FindByName("ErrorCode");
    if (error >= 0) {
        LogText("[TNUpdate::StahniSoubor][B][UpozorniNaNovouVerzi]");
        TNWindowCalls::UpozorniNaNovouVerzi();
        return Attempt::Failed;
    }
    int32_t size = answer.FindByName("FileSize");
    int32_t done = answer.FindByName("Finished");
    int32_t data = answer.FindByName("Data");
    // All four fields must be present, or the attempt fails and the next pause grows.
    if (size < 0 || done < 0 || data < 0 || answer.FindByName("DataLength") < 0)
        return Attempt::Failed;
    if (!answer.Items[size]->IsNumber) {
        LogWrite("[TNUpdate::StahniSoubor][ERROR] FileSize is no number: ", answer.Items[size]->Value.Text, false);
        return Attempt::Failed;
    }
    // The size is taken from each answer.
    file.Velikost = answer.Items[size]->Number;
    bool serviceFinished = answer.Items[done]->Number != 0;

    if (file.StazenoBytu > file.Velikost) {
        // Longer than the file can be: something else wrote it. Start over.
        LogWrite("[TNUpdate::StahniSoubor] local file larger than FileSize, downloaded again: ", path.c_str(), false);
        plat::RemoveFile(path);
        file.StazenoBytu = 0;
        // Counted as Progress, so the next attempt follows the first pause.
        return Attempt::Progress;
    }
    Attempt attempt = Attempt::Complete;
    // Equal sizes append nothing and stay Complete.
    if (file.StazenoBytu < file.Velikost) {
        LogWrite("[TNUpdate::StahniSoubor] file = ", path.c_str(), false);
        std::string_view bytes = answer.Items[data]->Value.View();
        if (!plat::AppendToFile(path, bytes)) {
            LogText("[TNUpdate::StahniSoubor][A][UpozorniNaNovouVerzi] fw = fopen(file.Text,ab)) == NULL");
            TNWindowCalls::UpozorniNaNovouVerzi();
            return Attempt::Failed;
        }
        // Read back from disk after the append, so the count matches the file even after a partial
        // write.
        file.StazenoBytu =
            static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(plat::RegularFileSize(path), 0), UINT32_MAX));
        // An empty Data counts as failure, so the pauses keep growing.
        attempt = bytes.empty() ? Attempt::Failed : Attempt::Progress;
    }
    // Example: Velikost 1000, 600 on disk, 400 bytes of Data and Finished 1 give StazenoBytu 1000
    // and finished true, and StahniSoubor leaves its loop.
    finished = serviceFinished && file.StazenoBytu == file.Velikost;
    // snprintf cuts the log line at 199 characters.
    char line[200];
    std::snprintf(line, sizeof(line),
                  "[TNUpdate::StahniSoubor] Items[%d]->StazenoBytu = %u; Items[%d]->Velikost = %u; Zbyva = %lld", i,
                  file.StazenoBytu, i, file.Velikost,
                  static_cast<long long>(file.Velikost) - static_cast<long long>(file.StazenoBytu));
    LogText(line);
    return attempt;
}

// ---------------------------------------------------------------------------
// Completion

bool TNUpdate::DokonciAktualizaci()
{
    return Guarded("[TNUpdate::DokonciAktualizaci]", false, [&] {
        LogText("[TNUpdate::DokonciAktualizaci][BEGIN]");
        LogTextInt("[TNUpdate::DokonciAktualizaci] PozadavekAktualizace = ", PozadavekAktualizace);
        LogTextInt("[TNUpdate::DokonciAktualizaci] ProvestAktualizaci = ", ProvestAktualizaci);
        // Without both flags nothing is copied, but the list file is still deleted below.
        if (PozadavekAktualizace != 0 && ProvestAktualizaci != 0) {
            LogTextInt("[TNUpdate::DokonciAktualizaci] Count = ", Count());
            // Returns true and keeps the list file, so this check repeats on the next call.
            if (Count() == 1 && Items[0]->Nazev.View() == kInstallerName) {
                // Installers are never run; the file stays for whoever
                // installs by hand.
                LogWrite("[TNUpdate::DokonciAktualizaci] update.exe is an installer and is not run; it stays in ",
                         VersionFolder().c_str(), false);
                return true;
            }
            std::string program = Dirs.GoToAppDir() ? EnteredFolderOfThread() : std::string();
            // An unwritable program folder returns false and keeps the list file, so the update
            // stays ready.
            if (program.empty() || !plat::FolderTakesNewFiles(program)) {
                std::string line = "the program folder " + program + " can't be written; the update stays in " +
                                   VersionFolder() + " to be installed there";
                LogWrite("[TNUpdate::DokonciAktualizaci] ", line.c_str(), false);
                return false;
            }
            if (!CopyIntoProgramFolder(program))
                return false;
        }
        // Reached only after every copy succeeded, or when nothing was ready to install.
        std::string folder = UpdateFolder();
        if (!folder.empty())
            plat::RemoveFile(folder + kListFileName);
        LogText("[TNUpdate::DokonciAktualizaci][END]");
        return true;
    });
}

std::string TNUpdate::InstallBlocker() const
{
    // The same two checks as DokonciAktualizaci, without looking at the flags. An empty result
    // means nothing blocks the install.
    if (Count() == 1 && Items[0]->Nazev.View() == kInstallerName)
        return "an installer, which is never run";
    std::string program = Dirs.GoToAppDir() ? EnteredFolderOfThread() : std::string();
    if (program.empty() || !plat::FolderTakesNewFiles(program))
        return "the program folder " + program + " can't be written";
    return {};
}

bool TNUpdate::CopyIntoProgramFolder(const std::string& programFolder)
{
    // Downloads sit flat in the version folder by name alone; the folder only chooses the target.
    const std::string source = VersionFolder();
    for (const auto& file : Items) {
        std::string name = ToStd(file->Nazev);
        // Folder "lib" with name "a.dll" gives "lib/a.dll", and folder "?" gives "a.dll".
        std::string relative = StartsWith(file->Slozka.View(), "?") ? name : ToStd(file->Slozka) + "/" + name;
        std::string bytes;
        if (source.empty() || !plat::ReadRegularFile(source + name, bytes, UINT32_MAX) ||
            bytes.size() != file->Velikost) {
            LogWrite("[TNUpdate::DokonciAktualizaci][ERROR] can't install ", (programFolder + relative).c_str(), false);
            return false;
        }
        // A new file renamed over the old one: a running program keeps its
        // old file, and a crash leaves the old or the new one whole. A
        // symbolic link in the program folder is never written through.
        if (!plat::ReplaceFileBelowFolder(programFolder, relative, bytes, 0644)) {
            LogWrite("[TNUpdate::DokonciAktualizaci][ERROR] can't write ", (programFolder + relative).c_str(), false);
            return false;
        }
        // Saved after each file, so a stop part way through leaves the copied files marked.
        file->Zkopirovano = 1;
        Save();
    }
    return true;
}
