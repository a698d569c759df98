// Targets: under 50 us one tick of the UI-update tag dispatcher with a
// status-text tag; a sign-in through the login page against the in-process
// test service whose user's data file holds 100,000 records: under 0.8 s
// from the click to the signed-in window (on one core), and no turn of the
// main loop longer than 30 ms meanwhile (the load runs on the job thread).
// Start-up of a remembered account that signs in by itself, from the main
// window's constructor through job 2's load of 100,000 records and the
// settings step to the home page shown: under 1 s on one core, no turn of
// the main loop over 100 ms. The same start-up on to the calendar's month
// view (the default view) with this month's records on its day boxes:
// under 400 ms on one core. A clock tick without a day change: under 1 ms.
#include "foundation/app_info.h"
#include "foundation/dirs.h"
#include "foundation/globals.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/program_start.h"
#include "foundation/setup.h"
#include "foundation/users.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/calendar_dates.h"
#include "mainwindow/pages/page_services.h"
#include "model/pim.h"
#include "online/global.h"
#include "online/transport.h"
#include "platform/core/paths.h"
#include "platform/core/thread.h"
#include "platform/gui/button.h"
#include "platform/gui/combo_box.h"
#include "platform/gui/edit.h"
#include "platform/gui/gui_main_loop.h"
#include "platform/gui/notebook.h"
#include "platform/gui/timer.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/gui_harness.h"
#include "platform/testing/gui_seams.h"
#include "tests/model/account_generator.h"
#include "tests/service/account_service.h"
#include "tests/service/sync_service.h"
#include "tests/service/test_service.h"
#include "view/view.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr uint32_t kUserID = 1001;

// The program's globals in a private home, the GUI offscreen, the service
// on loopback with the account, once per process.
struct World {
    test_service::TestService service;
    test_service::AccountService accounts{service};
    test_service::SyncService sync{accounts};
    std::string root;
    std::unique_ptr<plat::GuiMainLoop> loop;

    World()
    {
        root = plat::TempFolder() + "/dalmora-login-bench/";
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            setenv(variable, root.c_str(), 1);
        setenv("TZ", "Europe/Prague", 1);
        InitTransport();
        plat::testing::StartOffscreenGui();
        // The workers' calls reach the window through the GUI's loop.
        loop = std::make_unique<plat::GuiMainLoop>();
        plat::SetMainLoop(loop.get());
        InstallPIMFactory();
        InstallOnlineGlobals();
        InstallViewGlobals();
        InstallViewHooks();
        ConstructGlobals();
        App.IsDev = 1;
        App.IsAutorun = 0;
        App.WriteLog = std::getenv("DALMORA_BENCH_LOG") != nullptr ? 1 : 0;
        std::filesystem::create_directories(root + "log/");
        SetLogDir((root + "log/").c_str());
        service.Start();
        test_service::Account alice;
        alice.UserID = kUserID;
        alice.Password = "heslo-123";
        alice.UserName = "alice";
        alice.Email = "alice@example.test";
        alice.MainOrganizer = 501;
        accounts.AddAccount(alice);
        sync.AddOrganizer(501, kUserID, 1, 1, "Alice");
        const std::string host = "127.0.0.1:" + std::to_string(service.Port());
        App.PimServersCount = 1;
        std::snprintf(App.ApiProtocol[0], sizeof(App.ApiProtocol[0]), "http");
        std::snprintf(App.ApiDomain[0], sizeof(App.ApiDomain[0]), "%s/index.php", host.c_str());
        std::snprintf(App.WebDomain[0], sizeof(App.WebDomain[0]), "%s", host.c_str());
        BuildServerAddresses(App);
        g.emptyLoginWindowStatsSent = 1;
        g.FullResyncInterval = INT64_MAX / 4;
    }

    // The data file the sign-in will load: the generated account of the
    // data-set benchmarks, in alice's folder.
    void WriteDataFile()
    {
        std::string target;
        {
            Dirs.UserDirName.Set(std::to_string(kUserID).c_str());
            TNString folder;
            Dirs.GoToUserDir(false);
            Dirs.GetCurrentDir(folder);
            target = std::string(folder.View());
        }
        model_test::AccountShape shape;
        shape.organizers = 200;
        shape.records = 100000;
        shape.birthdays = 500;
        shape.pendingPercent = 1;
        shape.deletedPercent = 1;
        {
            model_test::AccountWorkspace workspace;
            model_test::GenerateAccount(workspace.Pim(), shape);
            workspace.Pim().Save(true, false);
            for (const auto& entry : std::filesystem::directory_iterator(workspace.Folder())) {
                const std::string name = entry.path().filename().string();
                if (name.rfind("pim-", 0) == 0)
                    std::filesystem::copy_file(entry.path(), target + name,
                                               std::filesystem::copy_options::overwrite_existing);
            }
        }
        Uzivatele.Resize(0);
        Uzivatele.AktivniUzivatel = -1;
        c.ResizePIM();
    }
};

World& TheWorld()
{
    static World* world = new World();
    return *world;
}

void DispatcherTickOfAStatusText(benchmark::State& state)
{
    TheWorld();
    plat::TOwned<TfrmMainDLMR1> window(new TfrmMainDLMR1(nullptr));
    window->timerOnline->SetEnabled(false);
    bool first = true;
    for (auto _ : state) {
        g.uiTags.Push(first ? __uiTextLogingUser : __uiTextUserLogged, 0);
        first = !first;
        window->timerUpdateUITimer();
    }
}
BENCHMARK(DispatcherTickOfAStatusText)->Unit(benchmark::kMicrosecond);

// Turns of the loop with the manual clock moving 10 ms each until `done`
// (or a minute); the longest turn in `longestTurnMs`.
bool TurnUntil(plat::testing::ManualTimers& timers, const std::function<bool()>& done, double& longestTurnMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        const auto turn = std::chrono::steady_clock::now();
        plat::testing::Flush();
        timers.Advance(10);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - turn).count();
        longestTurnMs = std::max(longestTurnMs, ms);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
}

void LogOutAndClose(plat::TOwned<TfrmMainDLMR1>& window)
{
    g.Close = 1;
    plat::WaitForRunningThreads(30000);
    g.OdhlasUzivatele(false);
    g.Close = 0;
    g.OnlineTimerTag = 0;
    window.reset();
    plat::testing::Flush();
}

using Window = plat::TOwned<TfrmMainDLMR1>;

// Each iteration: `prepare` (untimed), then `start` and the main loop turned
// until `done`. Reports the mean time as `counter` and the longest turn.
void MeasureUntilDone(benchmark::State& state, const char* counter, const char* failure,
                      const std::function<void(Window&)>& prepare, const std::function<void(Window&)>& start,
                      const std::function<bool(TfrmMainDLMR1&)>& done)
{
    World& world = TheWorld();
    static const bool written = [&] {
        world.WriteDataFile();
        return true;
    }();
    (void)written;
    double longestTurnMs = 0;
    double totalMs = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        plat::testing::ManualTimers timers;
        Window window;
        prepare(window);
        state.ResumeTiming();

        const auto begin = std::chrono::steady_clock::now();
        start(window);
        const bool reached = TurnUntil(
            timers, [&] { return done(*window); }, longestTurnMs);
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        ++runs;
        if (!reached) {
            state.SkipWithError(failure);
            break;
        }
        state.PauseTiming();
        LogOutAndClose(window);
        state.ResumeTiming();
    }
    state.counters[counter] = runs > 0 ? totalMs / runs : 0;
    state.counters["longest_turn_ms"] = longestTurnMs;
}

void SignInWithAHundredThousandRecords(benchmark::State& state)
{
    MeasureUntilDone(
        state, "click_to_signed_in_ms", "the sign-in did not complete",
        [](Window& window) {
            window.reset(new TfrmMainDLMR1(nullptr));
            window->timerOnline->SetEnabled(false);
            window->edit9Login->SetText("alice");
            window->edit9LoginChange();
            window->edit9Pass->SetText("heslo-123");
            plat::testing::Flush();
        },
        [](Window& window) { window->btn9Login->Click(); }, [](TfrmMainDLMR1& window) { return window.signedIn != 0; });
}
BENCHMARK(SignInWithAHundredThousandRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

void StartUpToTheHomePageWithAHundredThousandRecords(benchmark::State& state)
{
    MeasureUntilDone(
        state, "start_to_home_page_ms", "the automatic sign-in did not reach the home page",
        [](Window&) {
            // alice, remembered with her password, signs in by herself.
            TNString typed("alice");
            TNString name("alice");
            TNString password("heslo-123");
            Uzivatele.AktivniUzivatel = Uzivatele.AddOrUpdate(&typed, &name, kUserID, 1, &password);
            Uzivatele.Save(TNGlobal::EnterUsersFolder());
        },
        [](Window& window) { window.reset(new TfrmMainDLMR1(nullptr)); },
        [](TfrmMainDLMR1& window) {
            return window.signedIn != 0 && window.gDesk->ActivePage() == "Homepage" && window.Visible();
        });
}
BENCHMARK(StartUpToTheHomePageWithAHundredThousandRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

// The record cards the day box holds.
int32_t Cards(const char* daybox)
{
    const std::string prefix = std::string(daybox) + "_recordCmp_";
    int32_t count = 0;
    for (int32_t i = 0; i < View.ItemsCount; ++i) {
        const TNViewItem* item = View.Items[i];
        if (item != nullptr && item->Name.Text != nullptr && std::string(item->Name.Text).rfind(prefix, 0) == 0)
            ++count;
    }
    return count;
}

void StartUpToAFilledMonthViewWithAHundredThousandRecords(benchmark::State& state)
{
    // alice shares the generated organizers, so that the sign-in keeps them
    // subscribed and their records shown.
    World& world = TheWorld();
    for (uint32_t k = 1; k < 200; ++k) {
        world.sync.AddOrganizer(model_test::kFirstOrganizerID + k, 80 + k, 1, 1);
        world.sync.Relate(kUserID, model_test::kFirstOrganizerID + k, 50, 20);
    }
    bool calendarClicked = false;
    int32_t cards = 0;
    MeasureUntilDone(
        state, "start_to_month_view_ms", "the start-up did not reach a filled month view",
        [&](Window&) {
            TNString typed("alice");
            TNString name("alice");
            TNString password("heslo-123");
            Uzivatele.AktivniUzivatel = Uzivatele.AddOrUpdate(&typed, &name, kUserID, 1, &password);
            Uzivatele.Save(TNGlobal::EnterUsersFolder());
            calendarClicked = false;
        },
        [](Window& window) { window.reset(new TfrmMainDLMR1(nullptr)); },
        [&](TfrmMainDLMR1& window) {
            // The user's first click once the home page shows.
            if (!calendarClicked) {
                if (window.signedIn == 0 || window.gDesk->ActivePage() != "Homepage" || !window.Visible())
                    return false;
                window.ClickOnControlButton("btnControlCalendar");
                calendarClicked = true;
            }
            cards = Cards("scrollCalendar_MonthDaybox");
            return window.calendarViewBy == View_ByMonth && cards > 0;
        });
    state.counters["month_cards"] = cards;
}
BENCHMARK(StartUpToAFilledMonthViewWithAHundredThousandRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

// range(0): 0 a tick in the same minute, 1 a tick of a new minute (the
// settings saved, the red lines and the Zentor panel's events refreshed).
void ClockTickWithoutADayChange(benchmark::State& state)
{
    World& world = TheWorld();
    plat::TOwned<TfrmMainDLMR1> window(new TfrmMainDLMR1(nullptr));
    window->timerOnline->SetEnabled(false);
    Dirs.UsersSetupFile.Set((world.root + "clock-bench-setup.dat").c_str());
    // 10 December 2026, 09:00 local; an hour of minutes stays on the day.
    TNTime morning;
    morning.SetDateTime(10, 12, 0, 0, 9, 2026);
    plat::testing::ScopedFakeClock clock(morning.GetTimestamp());
    window->StartClock();
    const bool newMinute = state.range(0) == 1;
    int64_t ticks = 0;
    for (auto _ : state) {
        // Within the hour: back to 09:00 after 59 minutes.
        (*clock).SetUnixSeconds(morning.Timestamp + (newMinute ? (++ticks % 59) * 60 : 0) + 30);
        window->timerHodinyTimer();
    }
    window->timerHodiny->SetEnabled(false);
    Dirs.UsersSetupFile.Set("");
}
BENCHMARK(ClockTickWithoutADayChange)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
