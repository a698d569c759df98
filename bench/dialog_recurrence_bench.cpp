// Targets: under 1 ms one preview refresh of the recurrence page (the rule
// from the components, the expansion of 11, the label), since it runs on
// every change; under 20 ms building and laying out the page (opened over
// a dialog holding a working record, shown and closed at once).
#include "bench/window_bench_support.h"
#include "dialog/selectorfrm.h"
#include "dialog/unidlg.h"
#include "dialog/unidlg_pages.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/page_services.h"
#include "model/record.h"
#include "platform/gui/check_box.h"
#include "platform/gui/gui_main_loop.h"
#include "platform/gui/list_box.h"
#include "platform/testing/gui_harness.h"
#include "platform/testing/gui_seams.h"
#include "view/view.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

// What runs inside the recurrence page's modal loop, and inside the
// opener's.
std::function<void(TfrmUnidlgDLMR1&)> pageStep;
// Both steps are read by the modal script set up in Ready, and a null step means the dialog closes
// without doing anything. OpenRecurrencePage sets openerStep only for one opening and clears it
// afterwards.
std::function<void(TfrmUnidlgDLMR1&)> openerStep;

// Builds the process-wide setup once, through a function-local static. It registers the
// BenchOpener page, whose Build gives the dialog a working record beginning on 1 June 2026 at
// 10:00. It installs the modal script, sets the main loop and shows the main window.
TfrmMainDLMR1& Ready()
{
    static TfrmMainDLMR1* main = [] {
        StartWindowBenchGlobals("dialog-recurrence-bench");
        InstallUniversalDialog();
        // Stands in for the record editor: a dialog with a working record.
        TNUniDialogPage page;
        page.Key = "BenchOpener";
        page.Build = [](TfrmUnidlgDLMR1& dialog) {
            dialog.SetClientWidth(400);
            dialog.SetClientHeight(200);
            dialog.workingRecord = std::make_unique<TNPIMRecord>();
            dialog.workingRecord->HasBegin = true;
            dialog.workingRecord->Begin.SetDate(1, 6, 2026);
            dialog.workingRecord->Begin.NastavCas(10, 0);
            return true;
        };
        page.Close = {"Zavřít", 93};
        AddUniDialogPage(page);
        // Runs inside every shown form's modal loop. It picks openerStep or pageStep by the
        // dialog's Key and then closes the form, so every UniDialog call returns without any
        // input. It is static so that it lasts for the whole process.
        static plat::testing::ScopedModalScript script([](plat::TForm& form) {
            auto* dialog = dynamic_cast<TfrmUnidlgDLMR1*>(&form);
            if (dialog != nullptr && dialog->Key == "BenchOpener" && openerStep)
                openerStep(*dialog);
            if (dialog != nullptr && dialog->Key == "RecordRecurrence" && pageStep)
                pageStep(*dialog);
            form.Close();
        });
        // The loop is static so it outlives the lambda, and it is installed before the main window
        // is constructed.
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

// The main window opens BenchOpener, and inside that dialog's modal loop openerStep opens
// RecordRecurrence from it. This nests the recurrence page over a dialog that holds a working
// record.
void OpenRecurrencePage()
{
    openerStep = [](TfrmUnidlgDLMR1& opener) { opener.UniDialog("RecordRecurrence", 0, 0, 0, 0, 0, 0, 0, 1); };
    Ready().UniDialog("BenchOpener", nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
    // Cleared so that later openings of BenchOpener close at once instead of opening the page
    // again.
    openerStep = nullptr;
}

// The whole timing loop runs inside the recurrence page's modal loop, so the page is built once
// and stays open for every iteration. The frequency pick and the two weekday ticks happen before
// the loop, so they are not timed.
void PreviewRefresh(benchmark::State& state)
{
    Ready();
    pageStep = [&](TfrmUnidlgDLMR1& page) {
        TNViewItem* frequency = View.GetComponent("list8Frequency");
        frequency->ListBox->SetItemIndex(3);
        // The change handler is called directly after the index is set, as a user's pick would
        // trigger it, before the days are ticked.
        frequency->OnChange(frequency);
        View.SetCheckboxValue("check8WeeklyDay1", true);
        View.SetCheckboxValue("check8WeeklyDay3", true);
        for (auto _ : state)
            page.ShowRecurrencePreview();
        if (View.GetComponent("label8Preview")->Shown != 1)
            state.SkipWithError("the preview listed nothing");
    };
    OpenRecurrencePage();
    // The step captures state by reference, so it is cleared before this function returns.
    pageStep = nullptr;
    plat::testing::Flush();
}
BENCHMARK(PreviewRefresh)->Unit(benchmark::kMicrosecond);

// Each iteration opens BenchOpener, but only the nested UniDialog is timed. That time covers
// building, laying out, the modal loop closed at once by the script, and freeing. seconds starts
// at 0 each time, so an iteration whose step never ran reports zero.
void BuildAndLayOutThePage(benchmark::State& state)
{
    Ready();
    for (auto _ : state) {
        double seconds = 0;
        openerStep = [&](TfrmUnidlgDLMR1& opener) {
            const auto start = std::chrono::steady_clock::now();
            opener.UniDialog("RecordRecurrence", 0, 0, 0, 0, 0, 0, 0, 1);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        Ready().UniDialog("BenchOpener", nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
        state.SetIterationTime(seconds);
    }
    openerStep = nullptr;
    plat::testing::Flush();
}
// Manual time reports only the seconds passed to SetIterationTime, which leaves out the opener's
// own opening and closing.
BENCHMARK(BuildAndLayOutThePage)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
