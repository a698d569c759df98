// The automatic update against the test service's update side: the check,
// the list and its rules, chunked downloads with resume and back-off,
// "update.dat", the completion into a copy of the program folder and the
// close.

#include "tests/foundation/log_capture.h"
#include "tests/online/online_world.h"
#include "tests/service/update_service.h"
#include "tests/support/files.h"

#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/dirs.h"
#include "foundation/hooks.h"
#include "online/auto_update.h"
#include "online/global.h"
#include "online/headless_host.h"
#include "online/hooks.h"
#include "online/update.h"
#include "online/window_state.h"
#include "platform/core/clock.h"
#include "platform/core/file.h"
#include "platform/core/paths.h"
#include "platform/testing/fake_clock.h"

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace online_test {
namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

// The offered version; its files are staged in the update folder's subfolder "168/".
constexpr int kNewVersion = 168;

// Every byte value, the escaping's sharp edges and zero bytes, 600,000 bytes.
std::string DataBin()
{
    std::string bytes;
    bytes.reserve(600000);
    // Eight bytes: five escaping-sensitive characters followed by three zero bytes.
    const std::string edges = std::string(":]\\\\]") + std::string(3, '\0');
    for (size_t i = 0; bytes.size() < 600000; ++i)
        bytes += (i % 7 == 0) ? edges : std::string(1, static_cast<char>(i * 31 % 256));
    // The last piece can overshoot; cutting to 600,000 gives exactly three chunks of at most
    // 250,000.
    bytes.resize(600000);
    return bytes;
}

// Ten bytes fit in one chunk, so readme.txt is requested from offset 0 only.
const std::string kReadme = "0123456789";

// What reached the windows, in the order the main loop ran it.
struct WindowRecord {
    // Colour and text of each StatusVersionBlink call; a null text is stored as empty.
    std::vector<std::pair<uint32_t, std::string>> Blinks;
    std::vector<std::pair<std::string, std::string>> Boxes;
    // Number of UpozorniNaNovouVerzi calls.
    int Notices = 0;
    int InfoStrips = 0;
    // Stays -1 until ArmInfoPruh is called; after that it holds the last tag, used to look up the
    // shown message.
    int32_t LastInfoStripTag = -1;
};
// The hooks installed in SetUp are lambdas without captures, so they record into this global;
// SetUp resets it for each test.
WindowRecord windows;

// Moves a fake clock on while real time passes, so the update's pauses run
// five times faster and their lengths can be read off the clock.
class ClockTicker {
public:
    // The thread sleeps 500 microseconds, then moves the clock on by 2 ms, until stop_ is set.
    explicit ClockTicker(plat::testing::FakeClock& clock) : clock_(clock)
    {
        thread_ = std::thread([this] {
            while (!stop_) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                clock_.Advance(2);
            }
        });
    }
    // Sets stop_ and joins; the thread notices at its next wake-up, so this waits at most about
    // one sleep.
    ~ClockTicker()
    {
        stop_ = true;
        thread_.join();
    }

private:
    plat::testing::FakeClock& clock_;
    // Atomic because the destructor writes it while the ticker thread reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class UpdateTest : public OnlineWorld {
protected:
    // updates_ adds the update endpoints to the service that OnlineWorld starts.
    UpdateTest() : updates_(service_) {}

    void SetUp() override
    {
        OnlineWorld::SetUp();
        program_ = Root() + "/program/";
        ASSERT_TRUE(plat::CreateFolders(program_));
        Dirs.AppDir.Set(program_.c_str());
        // Plain http is accepted here because the address is loopback;
        // PlainHttpIsUsedOnlyOnLoopback tests the other side.
        PointUpdateServiceAt("http", service_.Port());
        AutoUpdate.ResetRun();
        windows = WindowRecord{};
        MainWindowHooks.StatusVersionBlink = [](uint32_t colour, const char* text) {
            windows.Blinks.emplace_back(colour, text != nullptr ? text : "");
        };
        MainWindowHooks.UpozorniNaNovouVerzi = [] { ++windows.Notices; };
        MainWindowHooks.ArmInfoPruh = [](int32_t tag) {
            ++windows.InfoStrips;
            windows.LastInfoStripTag = tag;
        };
        // Records the box and answers mrOk at once, so a check that reports an error never waits
        // for a user.
        FoundationHooks.MessageBox = [](const char* text, const char* caption, uint32_t) {
            windows.Boxes.emplace_back(text, caption);
            return static_cast<int32_t>(mrOk);
        };
        // Lets an announced version start the update thread; the account-service test clears this
        // hook.
        OnlineHooks.BeginAutoUpdate = &BeginAutoUpdate;
        // The fake clock is installed before the ticker starts moving it.
        plat::SetClock(&clock_);
        ticker_ = std::make_unique<ClockTicker>(clock_);
    }

    void TearDown() override
    {
        // The update is stopped first, so no update thread still uses the clock or the hooks when
        // they are taken away; the ticker is then joined before the clock is removed.
        StopAutoUpdateForClose();
        ticker_.reset();
        plat::SetClock(nullptr);
        FoundationHooks.MessageBox = nullptr;
        AutoUpdate.ResetRun();
        OnlineWorld::TearDown();
    }

    void PointUpdateServiceAt(const char* protocol, uint16_t port)
    {
        // Only the first address slot is filled; BuildServerAddresses rebuilds the addresses from
        // it. A failed ASSERT in this helper returns only from the helper, not from the test.
        std::snprintf(App.UpdateWebProtocol[0], sizeof(App.UpdateWebProtocol[0]), "%s", protocol);
        std::snprintf(App.UpdateWebDomain[0], sizeof(App.UpdateWebDomain[0]), "127.0.0.1:%u", port);
        ASSERT_TRUE(BuildServerAddresses(App));
    }

    void OfferBothFiles()
    {
        updates_.SetNewestVersion(kNewVersion);
        updates_.AddFile("readme.txt", "?", kReadme);
        updates_.AddFile("data.bin", "share/extra", DataBin());
    }

    std::string UpdateFolder() const { return TNUpdate::UpdateFolder(); }
    std::string Staged(const std::string& name) const
    {
        // For example, Staged("data.bin") gives UpdateFolder() + "168/data.bin".
        return UpdateFolder() + std::to_string(kNewVersion) + "/" + name;
    }

    // Runs the check on a thread of its own, as the update thread does.
    bool CheckOnThread()
    {
        bool result = false;
        // The check runs to its end on its own thread; result is read only after the join.
        std::thread([&] { result = g.AutomatickaAktualizace(); }).join();
        // Runs the calls the check posted to the main loop, such as the window hooks, so their
        // effects can be checked afterwards.
        Pump();
        return result;
    }

    // "update.dat" as the disk has it.
    std::unique_ptr<TNUpdate> ListOnDisk() const
    {
        auto list = std::make_unique<TNUpdate>();
        std::string bytes = ReadFile(UpdateFolder() + TNUpdate::kListFileName);
        // An empty or missing file, or one that Deserialize rejects, gives nullptr; callers assert
        // non-null.
        if (bytes.empty() || !list->Deserialize(bytes))
            return nullptr;
        return list;
    }

    // Downloads() lists each request as a file name and start offset, in the order the service
    // received them.
    std::vector<size_t> FromsOf(const std::string& name) const
    {
        std::vector<size_t> froms;
        for (const auto& [file, from] : updates_.Downloads())
            if (file == name)
                froms.push_back(from);
        return froms;
    }

    test_service::UpdateService updates_;
    std::string program_;
    plat::testing::FakeClock clock_{1700000000000};
    std::unique_ptr<ClockTicker> ticker_;
};

TEST_F(UpdateTest, DownloadsEveryFileInChunksAndInstallsThemAtTheClose)
{
    OfferBothFiles();
    // A stale file of an earlier run goes with the first check of the run.
    WriteFile(UpdateFolder() + "167/old.bin", "old");

    ASSERT_TRUE(CheckOnThread());

    EXPECT_EQ(updates_.CheckCount(), 1);
    // Three chunks of 250,000: offsets 0, 250000 and 500000 for 600,000 bytes.
    EXPECT_EQ(FromsOf("data.bin"), (std::vector<size_t>{0, 250000, 500000}));
    EXPECT_EQ(FromsOf("readme.txt"), (std::vector<size_t>{0}));
    // readme.txt is first in the list and is downloaded first.
    EXPECT_EQ(updates_.Downloads().front().first, "readme.txt");
    EXPECT_EQ(ReadFile(Staged("readme.txt")), kReadme);
    EXPECT_EQ(ReadFile(Staged("data.bin")), DataBin());
    EXPECT_FALSE(plat::FileExists(UpdateFolder() + "167/old.bin"));
    auto list = ListOnDisk();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Version, kNewVersion);
    EXPECT_EQ(list->PozadavekAktualizace, 1);
    EXPECT_EQ(list->ProvestAktualizaci, 1);
    ASSERT_EQ(list->Count(), 2);
    // Each of the two items has Stazeno set to 1.
    EXPECT_EQ(list->Items[0]->Stazeno + list->Items[1]->Stazeno, 2);
    EXPECT_EQ(list->Items[1]->Velikost, 600000u);
    EXPECT_EQ(g.WantUpdate, 1);
    // Message ID 6 is the one the strip shows when the update is ready, as the next test checks by
    // tag.
    EXPECT_GE(g.InfoMessages.Find(6), 0);
    EXPECT_EQ(windows.InfoStrips, 1);
    ASSERT_FALSE(windows.Blinks.empty());
    // Grey while downloading, red at the end.
    EXPECT_EQ(windows.Blinks.front(),
              std::make_pair(0xC0C0C0u, std::string("Probíhá stahování dat pro automatickou aktualizaci...")));
    EXPECT_EQ(windows.Blinks.back().first, 0xFF0000u);
    EXPECT_TRUE(windows.Boxes.empty());

    // Ready already: the next check asks and downloads nothing.
    ASSERT_TRUE(CheckOnThread());
    EXPECT_EQ(updates_.CheckCount(), 2);
    // Still the four requests of the first check: one for readme.txt and three for data.bin.
    EXPECT_EQ(updates_.Downloads().size(), 4u);

    // The close installs it into the program folder, over a file that a
    // running process executes.
    ASSERT_TRUE(plat::CopyFile("/bin/sleep", program_ + "readme.txt"));
    ASSERT_EQ(::chmod((program_ + "readme.txt").c_str(), 0755), 0);
    // The pipe's end closes with the child's exec: the file is running
    // before the install, however slow the machine.
    int execed[2];
    // Only the child holds the write end after the parent closes its copy, and O_CLOEXEC closes it
    // at exec, so the read below returns 0 once exec has happened.
    ASSERT_EQ(::pipe2(execed, O_CLOEXEC), 0);
    pid_t running = ::fork();
    if (running == 0) {
        ::execl((program_ + "readme.txt").c_str(), "readme.txt", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(execed[1]);
    ASSERT_GT(running, 0);
    char none = 0;
    EXPECT_EQ(::read(execed[0], &none, 1), 0);
    ::close(execed[0]);

    StopAutoUpdateForClose();
    // DoNotUpdate stays 0 because no download was in progress at the stop.
    EXPECT_EQ(AutoUpdate.DoNotUpdate, 0);
    EXPECT_TRUE(CompleteAutoUpdateAtClose());
    ::kill(running, SIGKILL);
    int status = 0;
    ::waitpid(running, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the running program was disturbed";

    EXPECT_EQ(ReadFile(program_ + "readme.txt"), kReadme);
    EXPECT_EQ(ReadFile(program_ + "share/extra/data.bin"), DataBin());
    // A completed install removes update.dat.
    EXPECT_FALSE(plat::FileExists(UpdateFolder() + TNUpdate::kListFileName));
}

TEST_F(UpdateTest, TheStripShowsTheReadyMessageEvenIfAnEarlierOneGoesBeforeTheHandOff)
{
    OfferBothFiles();
    // An earlier message with tag 50 is already in the list when the ready message is added.
    g.InfoMessages.Add("older", "", false, 0, 50);
    bool result = false;
    // No Pump here, so the posted call that arms the strip has not run yet.
    std::thread([&] { result = g.AutomatickaAktualizace(); }).join();
    ASSERT_TRUE(result);
    // The user closes the older message before the posted call runs.
    ASSERT_TRUE(g.InfoMessages.RemoveAt(g.InfoMessages.Find(50)));
    Pump();

    ASSERT_EQ(windows.InfoStrips, 1);
    TNInfoMessage shown;
    // The tag given to ArmInfoPruh finds message 6.
    ASSERT_TRUE(g.InfoMessages.Get(windows.LastInfoStripTag, shown));
    EXPECT_EQ(shown.ID, 6);
}

TEST_F(UpdateTest, ResumesFromTheBytesOnDiskAndRepairsWhatDoesNotFit)
{
    OfferBothFiles();
    // A later check of the same run keeps what is on disk: the list of an
    // earlier check, half of data.bin, and a readme.txt longer than the
    // service's file.
    AutoUpdate.cleanUpdateFolder = 0;
    TNUpdate earlier;
    earlier.Version = kNewVersion;
    earlier.PozadavekAktualizace = 1;
    // Entries end with ';'; file i goes with folder i, and "?" is the program folder itself.
    earlier.FileList.Set("readme.txt;data.bin;");
    earlier.FolderList.Set("?;share/extra;");
    ASSERT_TRUE(earlier.ParseLists());
    earlier.Items[0]->Velikost = 10;
    earlier.Items[1]->Velikost = 600000;
    ASSERT_TRUE(earlier.Save());
    const std::string data = DataBin();
    WriteFile(Staged("data.bin"), data.substr(0, 250000));
    // 17 bytes on disk against 10 in the list: too long, so the file is downloaded again from 0
    // and one log line says so.
    WriteFile(Staged("readme.txt"), kReadme + "garbage");
    // Says it is finished, but leaves the file short.
    updates_.ArmShortChunk("data.bin", 250000, 1000);

    ASSERT_TRUE(CheckOnThread());

    EXPECT_EQ(FromsOf("readme.txt"), (std::vector<size_t>{0}));
    EXPECT_EQ(FromsOf("data.bin"), (std::vector<size_t>{250000, 251000, 501000}));
    EXPECT_EQ(ReadFile(Staged("data.bin")), data);
    EXPECT_EQ(ReadFile(Staged("readme.txt")), kReadme);
    EXPECT_EQ(LogLinesContaining("local file larger than FileSize"), 1);
}

TEST_F(UpdateTest, AFileLargerThanTheServiceSaysIsDownloadedAgain)
{
    // The service announces the size only in its answers; the first one
    // finds the file too long.
    updates_.SetNewestVersion(kNewVersion);
    updates_.AddFile("readme.txt", "?", kReadme);
    AutoUpdate.cleanUpdateFolder = 0;
    // Seven bytes on disk make the first request start at offset 7.
    WriteFile(Staged("readme.txt"), "0123456");
    // The answer claims a size of 5, shorter than the 7 bytes on disk, so the next request starts
    // again at 0.
    updates_.SetFileSizeText("readme.txt", "5");

    std::thread check([&] { g.AutomatickaAktualizace(); });
    // Once two requests have been seen, the stop ends the check; otherwise the thread would go on
    // with the download.
    ASSERT_TRUE(PumpUntil([&] { return FromsOf("readme.txt").size() >= 2; }));
    AutoUpdate.StopDownloads();
    check.join();
    EXPECT_EQ(FromsOf("readme.txt")[0], 7u);
    EXPECT_EQ(FromsOf("readme.txt")[1], 0u);
}

TEST_F(UpdateTest, AnErrorCodeInTheCheckIsShownAndChangesNothing)
{
    OfferBothFiles();
    // The check's answer carries this text as an error; it is shown in a box with the update's
    // error caption.
    updates_.SetCheckError("Aktualizace není k dispozici");

    EXPECT_FALSE(CheckOnThread());

    ASSERT_EQ(windows.Boxes.size(), 1u);
    EXPECT_EQ(windows.Boxes[0], std::make_pair(std::string("Aktualizace není k dispozici"),
                                               std::string("Chyba Automatické aktualizace")));
    EXPECT_TRUE(updates_.Downloads().empty());
    EXPECT_EQ(AutoUpdate.Version, 0);
    EXPECT_EQ(g.WantUpdate, 0);
    EXPECT_FALSE(plat::FileExists(UpdateFolder() + TNUpdate::kListFileName));
}

TEST_F(UpdateTest, FailedChunksAreRetriedAtTheSameOffsetWithGrowingPauses)
{
    OfferBothFiles();
    // The first three requests for data.bin at offset 250000 fail.
    updates_.ArmChunkError("data.bin", 250000, 3);
    std::mutex mutex;
    std::vector<std::pair<size_t, int64_t>> seen;
    // Called from the service's thread, so the record is guarded by the mutex; each request is
    // stamped with the fake clock's time.
    updates_.OnDownload([&](const std::string& file, size_t from) {
        std::lock_guard<std::mutex> lock(mutex);
        if (file == "data.bin")
            seen.emplace_back(from, clock_.MonotonicMilliseconds());
    });

    testing_support::LogCapture log;
    ASSERT_TRUE(CheckOnThread());

    // The pause each attempt asked for, from the log; the clock shows that
    // it was waited. What an attempt itself takes grows with the machine's
    // load, so the gaps only have a lower bound.
    std::lock_guard<std::mutex> lock(mutex);
    // Six requests: 0, four at 250000 (three failures and one success), then 500000.
    ASSERT_EQ(seen.size(), 6u);
    // Doubled after each failure; after the chunk that came through, the
    // first pause again.
    const int64_t expected[] = {1500, 1500, 3000, 6000, 1500};
    std::string asked;
    for (size_t i = 1; i <= 5; ++i) {
        EXPECT_EQ(seen[i].first, i <= 4 ? 250000u : 500000u);
        // The gap between requests is at least the pause asked for; the request itself adds time.
        EXPECT_GE(seen[i].second - seen[i - 1].second, expected[i - 1]) << "attempt " << i;
        asked += "[TNUpdate::StahniSoubor] next attempt after ms: " + std::to_string(expected[i - 1]) + "\r\n";
    }
    const std::string text = log.Text();
    std::string pauses;
    // Cuts each "next attempt" line out of the log, up to and including its "\r\n", to compare
    // with the expected pauses.
    for (size_t at = text.find("[TNUpdate::StahniSoubor] next attempt"); at != std::string::npos;
         at = text.find("[TNUpdate::StahniSoubor] next attempt", at + 1))
        pauses += text.substr(at, text.find("\r\n", at) + 2 - at);
    EXPECT_EQ(pauses, asked);
    // Three notices, matching the three failed attempts armed above.
    EXPECT_EQ(windows.Notices, 3);
    EXPECT_EQ(ReadFile(Staged("data.bin")), DataBin());
}

TEST_F(UpdateTest, AStopEndsAPauseAtOnceAndLeavesTheFileUnfinished)
{
    OfferBothFiles();
    // Every request for readme.txt fails, so the check waits in its back-off until stopped.
    updates_.ArmChunkError("readme.txt", 0, 1000);
    std::atomic<bool> result{true};
    std::thread check([&] { result = g.AutomatickaAktualizace(); });
    ASSERT_TRUE(PumpUntil([&] { return FromsOf("readme.txt").size() >= 2; }));
    // The back-off now waits 3 s of the clock, which stands still without
    // the ticker: only the stop can end it.
    ticker_.reset();
    AutoUpdate.StopDownloads();
    check.join();
    EXPECT_FALSE(result);
    auto list = ListOnDisk();
    ASSERT_NE(list, nullptr);
    // The stopped file is not marked downloaded, and the list does not ask for the update to be
    // installed.
    EXPECT_EQ(list->Items[0]->Stazeno, 0);
    EXPECT_EQ(list->ProvestAktualizaci, 0);
}

TEST_F(UpdateTest, AFileSizeThatIsNoNumberFailsTheAttempt)
{
    OfferBothFiles();
    // "12a" is not a number, so each attempt fails before anything is written.
    updates_.SetFileSizeText("readme.txt", "12a");
    std::thread check([&] { g.AutomatickaAktualizace(); });
    ASSERT_TRUE(PumpUntil([&] { return FromsOf("readme.txt").size() >= 2; }));
    AutoUpdate.StopDownloads();
    check.join();
    // Both attempts start at 0 because no bytes were kept.
    EXPECT_EQ(FromsOf("readme.txt"), (std::vector<size_t>{0, 0}));
    EXPECT_FALSE(plat::FileExists(Staged("readme.txt")));
    EXPECT_GE(LogLinesContaining("FileSize is no number"), 1);
}

TEST_F(UpdateTest, ListsThatBreakTheRulesAreRefusedWhole)
{
    struct Case {
        std::string Files;
        std::string Folders;
        // -1 means ParseLists returned false; any other value is the expected item count.
        int Count; // -1: refused
    };
    // Refused: parent or absolute paths, backslashes, empty, "." and "..", ':' or ']' in a name,
    // control characters, a 1024-character name, bad folder paths, duplicate names, more files
    // than folders, and empty lists. A 1023-character name is taken; a last entry without ';' is
    // dropped; spare folder entries are allowed.
    const Case cases[] = {
        {"../x;", "?;", -1},
        {"/x;", "?;", -1},
        {"a\\b;", "?;", -1},
        {";", "?;", -1},
        {".;", "?;", -1},
        {"..;", "?;", -1},
        {"a:b;", "?;", -1},
        {"a]b;", "?;", -1},
        {std::string("a\x01;"), "?;", -1},
        {std::string(1024, 'n') + ";", "?;", -1},
        {"ok;", "../up;", -1},
        {"ok;", "/abs;", -1},
        {"ok;", "a//b;", -1},
        {"ok;", "a/./b;", -1},
        {"ok;", "a/;", -1},
        {"ok;", "a\\..\\b;", -1},
        {"ok;", ";", -1},
        {"ok;twice;ok;", "?;?;?;", -1},
        {"ok;other;", "?;", -1},
        {"", "", -1},
        {std::string(1023, 'n') + ";", "?;", 1},
        {"ok;other;", "?;share/extra;", 2},
        {"a;b", "?;?;", 1},
        {"ok;", "?;spare;", 1},
    };
    for (const Case& c : cases) {
        TNUpdate list;
        list.FileList.Set(c.Files);
        list.FolderList.Set(c.Folders);
        bool taken = list.ParseLists();
        EXPECT_EQ(taken ? list.Count() : -1, c.Count) << c.Files << " | " << c.Folders;
    }

    TNUpdate list;
    list.FileList.Set("a;b");
    list.FolderList.Set("?;spare;");
    int before = LogLinesContaining("folder entries without a file");
    ASSERT_TRUE(list.ParseLists());
    // "b" has no closing ';' and is dropped; the one item keeps folder "?".
    EXPECT_EQ(list.Items[0]->Nazev.View(), "a");
    EXPECT_EQ(list.Items[0]->Slozka.View(), "?");
    // The spare folder entry is allowed but logged once.
    EXPECT_EQ(LogLinesContaining("folder entries without a file"), before + 1);

    // Through the service: nothing is downloaded, nothing is kept.
    updates_.SetNewestVersion(kNewVersion);
    // One bad entry refuses the whole list, so readme.txt is not downloaded either.
    updates_.SetRawLists("readme.txt;../evil;", "?;?;");
    EXPECT_FALSE(CheckOnThread());
    EXPECT_TRUE(updates_.Downloads().empty());
    // A refused list leaves no items and no version.
    EXPECT_EQ(AutoUpdate.Count(), 0);
    EXPECT_EQ(AutoUpdate.Version, 0);
    EXPECT_GE(LogLinesContaining("the update list is refused"), 1);
}

TEST_F(UpdateTest, UpdateDatMatchesItsGoldenFileAndLoadsBack)
{
    TNUpdate state;
    state.Version = kNewVersion;
    state.PozadavekAktualizace = 1;
    state.Adresa.Set("NepouzitePoleAdresa");
    state.FileList.Set("readme.txt;data.bin;");
    state.FolderList.Set("?;share/extra;");
    ASSERT_TRUE(state.ParseLists());
    state.Items[0]->Stazeno = 1;
    state.Items[0]->Velikost = 10;
    state.Items[0]->StazenoBytu = 10;
    state.Items[1]->Velikost = 600000;
    state.Items[1]->StazenoBytu = 250000;
    // Save writes update.dat into the update folder, where the golden comparison reads it.
    ASSERT_TRUE(state.Save());

    // The fixture is compared byte for byte with the file that Save wrote.
    const std::string golden = testing_support::ReadFixture("update.dat");
    EXPECT_EQ(ReadFile(UpdateFolder() + TNUpdate::kListFileName), golden);

    TNUpdate loaded;
    ASSERT_TRUE(loaded.Load());
    // Loading and serialising again gives the same bytes, so no field is lost on the round trip.
    EXPECT_EQ(loaded.Serialize(), golden);
    EXPECT_EQ(loaded.Items[1]->Slozka.View(), "share/extra");

    // Another header id, a cut file or a path outside the folders: ignored.
    std::string foreign = golden;
    // Changes one byte of the header id.
    foreign[2] = 'X';
    std::string escaping = golden;
    escaping.replace(escaping.rfind(std::string("\x8D\x9A\x9E\x9B", 4)), 4, std::string("\xD1\xD1\xD0\x87", 4));
    // Each bad file makes Load fail and leaves Version at 5, so a failed load changes nothing.
    for (const std::string& bytes : {foreign, golden.substr(0, golden.size() - 3), escaping}) {
        WriteFile(UpdateFolder() + TNUpdate::kListFileName, bytes);
        TNUpdate other;
        other.Version = 5;
        EXPECT_FALSE(other.Load());
        EXPECT_EQ(other.Version, 5);
    }
}

TEST_F(UpdateTest, PlainHttpIsUsedOnlyOnLoopback)
{
    OfferBothFiles();
    std::snprintf(App.UpdateCheckUrl, sizeof(App.UpdateCheckUrl), "http://update.dalmora.example/api/get-update.php");
    EXPECT_FALSE(CheckOnThread());
    // Refused again on the second check, but the log line appears only once.
    EXPECT_FALSE(CheckOnThread());
    // The refused checks send no requests to the service.
    EXPECT_EQ(updates_.CheckCount(), 0);
    EXPECT_EQ(LogLinesContaining("fetched only over https"), 1);

    test_service::Options tls;
    tls.Tls = true;
    // A second service with TLS; its update side offers only readme.txt.
    test_service::TestService secure(tls);
    ASSERT_TRUE(secure.Start());
    test_service::UpdateService secureUpdates(secure);
    secureUpdates.SetNewestVersion(kNewVersion);
    secureUpdates.AddFile("readme.txt", "?", kReadme);
    // Nothing here waits for a time-out; a handshake on a busy machine may
    // take longer than the short ones.
    ScopedTransportConfig withCa(PatientTimeouts(secure.CaFile()));
    // https to the same loopback address is accepted and downloads the file.
    PointUpdateServiceAt("https", secure.Port());
    EXPECT_TRUE(CheckOnThread());
    EXPECT_EQ(secureUpdates.CheckCount(), 1);
    EXPECT_EQ(ReadFile(Staged("readme.txt")), kReadme);
    // The TLS service saw no protocol violations.
    EXPECT_TRUE(secure.Violations().empty());
}

TEST_F(UpdateTest, AnnouncedVersionsStartOneThreadEach)
{
    OfferBothFiles();
    BeginAutoUpdate(kNewVersion);
    BeginAutoUpdate(kNewVersion);
    // Announcing the same version twice, and the running version once, gives one thread and one
    // check.
    BeginAutoUpdate(App.VersionNumber);
    ASSERT_TRUE(PumpUntil([] { return !AutoUpdateThreadRunning(); }));
    EXPECT_EQ(updates_.CheckCount(), 1);
    EXPECT_EQ(g.WantUpdate, 1);

    updates_.SetNewestVersion(kNewVersion + 1);
    // A higher version starts a new check without an error box and still leaves one info message.
    BeginAutoUpdate(kNewVersion + 1);
    ASSERT_TRUE(PumpUntil([] { return !AutoUpdateThreadRunning(); }));
    EXPECT_EQ(updates_.CheckCount(), 2);
    EXPECT_TRUE(windows.Boxes.empty());
    EXPECT_EQ(g.InfoMessages.Count(), 1);
}

TEST_F(UpdateTest, TheCloseStopsAStalledDownloadAndInstallsNothing)
{
    OfferBothFiles();
    // Only the close can end the stalled request.
    ScopedTransportConfig patient(PatientTimeouts());
    // Every download request is stalled, and the patient time-outs keep the client from ending it
    // by itself.
    service_.ArmFault(test_service::UpdateService::kDownloadPath, test_service::Fault::Stall(0), test_service::kAlways);
    BeginAutoUpdate(kNewVersion);
    // The close comes while the service stalls the download's request.
    ASSERT_TRUE(PumpUntil([this] {
        for (const auto& request : service_.Requests())
            if (request.Target.rfind(test_service::UpdateService::kDownloadPath, 0) == 0)
                return true;
        return false;
    }));

    // The close waits for the download and then for the thread, 15 s in all
    // at most, far less than the request's time-out: the thread has ended
    // only if the close cut the request off.
    StopAutoUpdateForClose();
    EXPECT_FALSE(AutoUpdateThreadRunning());
    EXPECT_EQ(LogLinesContaining("the update thread did not end"), 0);
    // The close marks the update not to be installed, so completion returns false and copies
    // nothing.
    EXPECT_EQ(AutoUpdate.DoNotUpdate, 1);
    EXPECT_FALSE(CompleteAutoUpdateAtClose());
    EXPECT_TRUE(std::filesystem::is_empty(program_));
    EXPECT_EQ(LogLinesContaining("preventing autoupdate"), 1);
    service_.DisarmFaults();
}

TEST_F(UpdateTest, ALogOutDoesNotWaitForADownload)
{
    OfferBothFiles();
    service_.ArmFault(test_service::UpdateService::kDownloadPath, test_service::Fault::Stall(0), test_service::kAlways);
    BeginAutoUpdate(kNewVersion);
    // runningStahniSoubor is nonzero while a download is in progress.
    ASSERT_TRUE(PumpUntil([] { return AutoUpdate.runningStahniSoubor != 0; }));

    WindowState.SetActivePage("Dnes");
    EXPECT_TRUE(g.OdhlasUzivatele(false));
    // The log-out returned while the update thread still runs its stalled download.
    EXPECT_TRUE(AutoUpdateThreadRunning());
    // The log-out's wait for its workers logs each of its polls from the
    // tenth on (a quarter of a second) until it gives up at 10 s: waiting
    // for the download would log them all.
    EXPECT_EQ(LogLinesContaining("Waiting for the online thread and the jobs"), 0);
    EXPECT_EQ(LogLinesContaining("The online thread or a job still runs"), 0);
    service_.DisarmFaults();
}

TEST_F(UpdateTest, AnUnwritableProgramFolderKeepsTheUpdateStaged)
{
    OfferBothFiles();
    ASSERT_TRUE(CheckOnThread());
    // The program folder becomes read-only once the update is staged.
    ASSERT_EQ(::chmod(program_.c_str(), 0555), 0);
    // Root writes anywhere: complete as another user then, with the data
    // folders open to it.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        // Everything under Root() except the program folder is opened to all users, so as uid
        // 65534 only the program folder stays unwritable.
        std::filesystem::permissions(Root(), std::filesystem::perms::all, std::filesystem::perm_options::add);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Root()))
            if (entry.path().string() + "/" != program_)
                std::filesystem::permissions(entry.path(), std::filesystem::perms::all,
                                             std::filesystem::perm_options::add);
        ::setfsuid(65534);
    }
    bool completed = CompleteAutoUpdateAtClose();
    // The file-system uid and the folder's mode are restored before any expectation, so TearDown
    // can clean up.
    if (asRoot)
        ::setfsuid(0);
    ::chmod(program_.c_str(), 0755);

    EXPECT_FALSE(completed);
    EXPECT_TRUE(std::filesystem::is_empty(program_));
    EXPECT_EQ(ReadFile(Staged("data.bin")), DataBin());
    // Nothing was installed: the staged file and update.dat remain for a later run.
    EXPECT_TRUE(plat::FileExists(UpdateFolder() + TNUpdate::kListFileName));
    std::string versionFolder = UpdateFolder() + std::to_string(kNewVersion) + "/";
    EXPECT_EQ(LogLinesContaining("the program folder " + program_ + " can't be written; the update stays in " +
                                 versionFolder),
              1);
}

TEST_F(UpdateTest, AnUpdateClosesTheProgramOnlyWhereItCanBeInstalled)
{
    struct Case {
        const char* name;
        const char* page;
        bool writable;
        bool closes;
    };
    const Case cases[] = {
        {"login page, writable folder", "Login", true, true},
        {"signed in, writable folder", "Dnes", true, false},
        {"login page, read-only folder", "Login", false, false},
        {"signed in, read-only folder", "Dnes", false, false},
    };
    OfferBothFiles();
    // A folder below a file: not even root can write there.
    WriteFile(Root() + "/file", "");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row starts from a cleared run: flags, messages and window records reset.
        AutoUpdate.ResetRun();
        g.WantUpdate = 0;
        g.CloseForUpdate = 0;
        c.ExitAllowed = 0;
        c.RealExit = 0;
        g.InfoMessages.Clear();
        windows = WindowRecord{};
        Dirs.AppDir.Set(row.writable ? program_.c_str() : (Root() + "/file/program/").c_str());
        WindowState.SetActivePage(row.page);
        const int checksBefore = updates_.CheckCount();

        // The check succeeds only where the program folder can be written; only on the login page
        // does the program close to install the update.
        EXPECT_EQ(CheckOnThread(), row.writable);
        EXPECT_EQ(g.WantUpdate, row.writable ? 1 : 0);
        EXPECT_EQ(c.ExitAllowed, row.writable ? 1 : 0);
        EXPECT_EQ(g.CloseForUpdate, row.closes ? 1 : 0) << "closed to be started again, installed";
        if (row.writable)
            continue;
        // Said once, and not tried again in this run.
        EXPECT_EQ(windows.InfoStrips, 1);
        ASSERT_EQ(g.InfoMessages.Count(), 1);
        TNInfoMessage message;
        ASSERT_TRUE(g.InfoMessages.Get(0, message));
        EXPECT_EQ(std::string(message.Title.View()), "Aktualizaci programu nelze nainstalovat");
        // After the failure, neither a second check nor a new announced version reaches the
        // service.
        EXPECT_FALSE(CheckOnThread());
        BeginAutoUpdate(kNewVersion + 1);
        EXPECT_TRUE(PumpUntil([] { return !AutoUpdateThreadRunning(); }));
        EXPECT_EQ(updates_.CheckCount(), checksBefore + 1);
        // The message that the update can't be installed is shown only once.
        EXPECT_EQ(windows.InfoStrips, 1);
    }
    Dirs.AppDir.Set(program_.c_str());
}

TEST_F(UpdateTest, AnInstallerIsNeverRun)
{
    updates_.SetNewestVersion(kNewVersion);
    // A file named update.exe is not run as an installer.
    updates_.AddFile("update.exe", "?", "MZ installer");
    // Nothing can install it: the program is not closed for it.
    EXPECT_FALSE(CheckOnThread());
    EXPECT_EQ(g.WantUpdate, 0);
    // The install is blocked, so nothing asks for a close; at the close completion succeeds
    // without copying anything into the program folder.
    EXPECT_EQ(AutoUpdate.InstallBlocked, 1);
    StopAutoUpdateForClose();
    EXPECT_TRUE(CompleteAutoUpdateAtClose());
    EXPECT_TRUE(std::filesystem::is_empty(program_));
    EXPECT_EQ(ReadFile(Staged("update.exe")), "MZ installer");
    EXPECT_EQ(LogLinesContaining("update.exe is an installer and is not run"), 1);
}

TEST_F(UpdateTest, AVersionAnnouncedByTheAccountServiceIsInstalledWhenTheRunEnds)
{
    OfferBothFiles();
    accounts_.SetNewestVersion(kNewVersion);
    // The hook is cleared before the headless host is made; the single check below shows the
    // account announcement still starts the update.
    OnlineHooks.BeginAutoUpdate = nullptr;
    {
        TNHeadlessHost host;
        ASSERT_TRUE(g.Sync2CheckInstID());
        ASSERT_TRUE(PumpUntil([] { return g.WantUpdate != 0 && !AutoUpdateThreadRunning(); }));
        // Announced again: no second check.
        g.InstIdConfirmed = 0;
        ASSERT_TRUE(g.Sync2CheckInstID());
        Pump();
        EXPECT_EQ(updates_.CheckCount(), 1);
        EXPECT_EQ(FromsOf("data.bin"), (std::vector<size_t>{0, 250000, 500000}));
        EXPECT_FALSE(plat::FileExists(program_ + "readme.txt"));
    }
    // The host ends at the scope's close, and the run's end installs the staged files.
    EXPECT_EQ(ReadFile(program_ + "readme.txt"), kReadme);
    EXPECT_EQ(ReadFile(program_ + "share/extra/data.bin"), DataBin());
    EXPECT_FALSE(plat::FileExists(UpdateFolder() + TNUpdate::kListFileName));
}

// A symbolic link in the program folder, or the folder itself a link, that
// points outside: the install writes nothing through it, ends as failed, and
// the update stays staged.
TEST_F(UpdateTest, NothingIsWrittenThroughALinkInTheProgramFolder)
{
    OfferBothFiles();
    ASSERT_TRUE(CheckOnThread());
    // Stopped once; each case below then calls the completion on the same staged update.
    StopAutoUpdateForClose();
    const std::string outside = Root() + "/outside/";
    struct Case {
        const char* name;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"a file linked outside",
         [&] { std::filesystem::create_symlink(outside + "readme.txt", program_ + "readme.txt"); }},
        {"a folder on the way linked outside",
         [&] { std::filesystem::create_directory_symlink(outside, program_ + "share"); }},
        {"the target's folder linked outside",
         [&] {
             std::filesystem::create_directories(program_ + "share");
             std::filesystem::create_directory_symlink(outside, program_ + "share/extra");
         }},
        {"the program folder a link",
         [&] {
             // The program folder itself is replaced by a link to the outside folder.
             std::filesystem::remove_all(program_);
             std::filesystem::create_directory_symlink(outside, Root() + "/program");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(outside);
        std::filesystem::remove_all(Root() + "/program");
        ASSERT_TRUE(plat::CreateFolders(program_));
        WriteFile(outside + "readme.txt", "outside");
        c.plant();

        // Completion fails in each case and writes nothing through the link.
        EXPECT_FALSE(CompleteAutoUpdateAtClose());

        std::vector<std::string> after;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(outside))
            after.push_back(entry.path().string().substr(outside.size()));
        // The outside folder still holds only its own readme.txt, unchanged.
        EXPECT_EQ(after, std::vector<std::string>{"readme.txt"}) << "nothing new outside";
        EXPECT_EQ(ReadFile(outside + "readme.txt"), "outside");
        EXPECT_TRUE(plat::FileExists(UpdateFolder() + TNUpdate::kListFileName));
        EXPECT_EQ(ReadFile(Staged("data.bin")), DataBin());
    }
}

} // namespace
} // namespace online_test
