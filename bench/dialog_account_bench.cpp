// Targets: under 20 us the new-account wizard's live check of a
// 128-character text (it runs on every keystroke), the check alone and the
// field's change handler on the open page; under 10 ms building, laying out
// and freeing the e-mail page (the modal loop closed at once).
#include "bench/window_bench_support.h"
#include "dialog/account_pages.h"
#include "dialog/new_account_check.h"
#include "dialog/selectorfrm.h"
#include "dialog/unidlg.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/page_services.h"
#include "platform/gui/edit.h"
#include "platform/gui/gui_main_loop.h"
#include "platform/gui/label.h"
#include "platform/gui/timer.h"
#include "platform/testing/gui_harness.h"
#include "platform/testing/gui_seams.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace {

void LiveCheckOfALongText(benchmark::State& state)
{
    const std::string password(35, 'p');
    const std::string text[] = {std::string(128, 'a'), std::string(128, 'b'), std::string(117, 'c') + "@example.cz"};
    const int32_t steps[] = {0, 4, 2};
    const int kind = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckNewAccountStep(steps[kind], text[kind], password));
}
BENCHMARK(LiveCheckOfALongText)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// What runs inside the modal loop of the page opened next.
std::function<void(TfrmUnidlgDLMR1&)> pageStep;

TfrmMainDLMR1& Ready()
{
    static TfrmMainDLMR1* main = [] {
        StartWindowBenchGlobals("dialog-account-bench");
        InstallUniversalDialog();
        static plat::testing::ScopedModalScript script([](plat::TForm& form) {
            auto* dialog = dynamic_cast<TfrmUnidlgDLMR1*>(&form);
            if (dialog != nullptr && pageStep)
                pageStep(*dialog);
            form.Close();
        });
        static plat::GuiMainLoop loop;
        plat::SetMainLoop(&loop);
        auto* window = new TfrmMainDLMR1(nullptr);
        plat::Application::SetMainForm(window);
        window->Show();
        new TfrmSelector();
        return window;
    }();
    return *main;
}

void BuildTheEmailPage(benchmark::State& state)
{
    TfrmMainDLMR1& main = Ready();
    for (auto _ : state)
        main.UniDialog("ChangeEmail", nullptr, 1, 0, 0, 0, 0, 0, 0, 0);
    plat::testing::Flush();
}
BENCHMARK(BuildTheEmailPage)->Unit(benchmark::kMillisecond);

// A keystroke in the wizard's first step: the field's text changes and its
// handler checks it, shows the message and hands the name to the online
// pass. The two texts alternate, so that every set is a change.
void TypeIntoTheWizard(benchmark::State& state)
{
    TfrmMainDLMR1& main = Ready();
    const std::string text[] = {std::string(127, 'a') + "b", std::string(127, 'a') + "c"};
    pageStep = [&](TfrmUnidlgDLMR1& dialog) {
        TNNewUserPage& page = *dialog.newUserPage;
        page.edit6Value->SetTag(0);
        size_t i = 0;
        for (auto _ : state)
            page.edit6Value->SetText(text[i++ % 2]);
        if (page.label6Info->Caption() != "To vypadá dobře\nChvilku vydržte - ověřuji, zda je volné...")
            state.SkipWithError("the check refused the name");
    };
    main.UniDialog("NewUser", nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
    pageStep = nullptr;
    main.timerRunPreloginTest->SetEnabled(false);
    plat::testing::Flush();
}
BENCHMARK(TypeIntoTheWizard)->Unit(benchmark::kMicrosecond);

} // namespace
