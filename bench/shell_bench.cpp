// Targets: under 250 ms constructing the main window up to the login page
// shown, with the 66 start-up pictures present; under 2 ms a control-bar
// switch between two built pages; at most 3 us the log window's share of a
// line logged from 4 threads; under 5 ms one drain of 1,000 pending lines
// into a label that holds 10,000.
#include "bench/window_bench_support.h"
#include "foundation/app_info.h"
#include "foundation/globals.h"
#include "foundation/hooks.h"
#include "foundation/log.h"
#include "foundation/program_start.h"
#include "mainwindow/log_window.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/page_services.h"
#include "online/global.h"
#include "platform/core/file.h"
#include "platform/gui/panel.h"
#include "platform/testing/gui_harness.h"
#include "view/image_table.h"
#include "view/view.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// The program's globals in a private home, and a program folder with the
// start-up pictures, once per process.
void Ready()
{
    static bool ready = [] {
        const std::string root = StartWindowBenchGlobals("shell-bench");
        // The login page's report goes nowhere.
        g.emptyLoginWindowStatsSent = 1;
        const char* samples[] = {"sample.png", "photo.jpg", "glyph.bmp", "sample.gif"};
        const std::string program = root + "program/";
        for (int32_t i = 0; i < TfrmMainDLMR1::NamedImageCount(); ++i) {
            const std::string target = program + TfrmMainDLMR1::NamedImageFile(i);
            std::filesystem::create_directories(std::filesystem::path(target).parent_path());
            std::filesystem::copy_file(std::string(DALMORA_PICTURES_DIR) + samples[i % 4], target,
                                       std::filesystem::copy_options::overwrite_existing);
        }
        SetProgramFolderForTest(program);
        return true;
    }();
    (void)ready;
}

void MainWindowToLoginPage(benchmark::State& state)
{
    Ready();
    for (auto _ : state) {
        plat::TOwned<TfrmMainDLMR1> window(new TfrmMainDLMR1(nullptr));
        window->Show();
        plat::testing::Flush();
        state.PauseTiming();
        window.reset();
        ImageTable.Clear();
        plat::testing::Flush();
        state.ResumeTiming();
    }
}
BENCHMARK(MainWindowToLoginPage)->Unit(benchmark::kMillisecond);

void ControlBarSwitch(benchmark::State& state)
{
    Ready();
    plat::TOwned<TfrmMainDLMR1> window(new TfrmMainDLMR1(nullptr));
    window->signedIn = 1;
    window->SetBounds(0, 0, 1016, 739);
    window->CreateControlComponents(window->pControl);
    window->Show();
    window->ClickOnControlButton("btnControlCalendar");
    window->ClickOnControlButton("btnControlTasks");
    bool calendar = true;
    for (auto _ : state) {
        window->ClickOnControlButton(calendar ? "btnControlCalendar" : "btnControlTasks");
        calendar = !calendar;
    }
}
BENCHMARK(ControlBarSwitch)->Unit(benchmark::kMicrosecond);

TfrmLogDLMR1* ShownLogWindow()
{
    static TfrmLogDLMR1* window = [] {
        Ready();
        auto* made = new TfrmLogDLMR1(nullptr);
        frmLogDLMR1 = made;
        InstallLogWindowSink(made);
        made->Show();
        return made;
    }();
    return window;
}

void LogWindowLineFromFourThreads(benchmark::State& state)
{
    static TfrmLogDLMR1* window = nullptr;
    if (state.thread_index() == 0)
        window = ShownLogWindow();
    const std::string line = "12:00:00 [TNGlobal::Sync2Records][A] pim_srv_pos = 0; organizer = 4200000001";
    for (auto _ : state)
        FoundationHooks.LogWindow.Append(line.c_str());
    if (state.thread_index() == 0)
        window->timerLogTimer();
}
BENCHMARK(LogWindowLineFromFourThreads)->Threads(4)->Unit(benchmark::kMicrosecond);

// A line the main thread logs between drains while four workers log without
// pause: the main thread must not wait on them (goal: well under 50 ms).
void MainThreadLineWhileWorkersLog(benchmark::State& state)
{
    TfrmLogDLMR1* window = ShownLogWindow();
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&stop] {
            while (!stop)
                LogWrite("[Spam] a worker's line of ordinary length", "", true);
        });
    }
    for (auto _ : state) {
        state.PauseTiming();
        window->timerLogTimer();
        state.ResumeTiming();
        LogWrite("[Main] during a drain", "", true);
    }
    stop = true;
    for (std::thread& worker : workers)
        worker.join();
    window->timerLogTimer();
}
BENCHMARK(MainThreadLineWhileWorkersLog)->Unit(benchmark::kMicrosecond);

void DrainThousandIntoTenThousand(benchmark::State& state)
{
    TfrmLogDLMR1* window = ShownLogWindow();
    const std::string line = "12:00:00 [TfrmMainDLMR1::timerFormResizeTimer][BEGIN] a line of ordinary length";
    for (size_t i = 0; i < TfrmLogDLMR1::kShownLineLimit; ++i)
        window->Append(line.c_str());
    window->timerLogTimer();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 1000; ++i)
            window->Append(line.c_str());
        state.ResumeTiming();
        window->timerLogTimer();
    }
}
BENCHMARK(DrainThousandIntoTenThousand)->Unit(benchmark::kMillisecond);

} // namespace
