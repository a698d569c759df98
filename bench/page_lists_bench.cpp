// Targets, on one core, offscreen: the Tasks list's fill (collect, sort and
// the reload test) under 100 ms at 10,000 tasks (also measured at 50,000);
// the first paint of a 10,000-item record list under 30 ms and each wheel
// step under 16 ms, with the time until the deferred measuring has set every
// height reported (counter measuring_ms); saving an edited, existing note
// under 2 ms among 50,000 records.
#include "bench/window_bench_support.h"
#include "foundation/pim_array.h"
#include "foundation/users.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/page_services.h"
#include "mainwindow/pages/tasks_page.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/record_lists.h"
#include "model/records.h"
#include "online/global.h"
#include "platform/gui/memo.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "platform/testing/gui_harness.h"
#include "tests/model/account_generator.h"
#include "view/view.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

// Passed in both tag positions of CollectTasks and RecordListNeedsReload, so every fill asks for
// the same selection the previous fill used.
constexpr uint32_t kAllTasks = TNPIM::kTagAll;

// Builds the main window once, on the first call, and keeps it on the heap for the rest of the
// process. The active user is registered before the window is constructed, and the window is sized
// to 1016 by 739 and shown. Every other setup calls this first, so the program's globals exist
// before any account is generated.
TfrmMainDLMR1& Window()
{
    static TfrmMainDLMR1* window = [] {
        StartWindowBenchGlobals("page-lists-bench");
        TNString login("bench");
        Uzivatele.AktivniUzivatel = Uzivatele.AddOrUpdate(&login, &login, 77, 0, nullptr);
        auto* made = new TfrmMainDLMR1(nullptr);
        made->signedIn = 1;
        made->settingsApplied = 1;
        made->SetBounds(0, 0, 1016, 739);
        made->Show();
        return made;
    }();
    return *window;
}

// One generated account of `records` records, every one a task, at PIM[0];
// made again when another size is asked for.
TNPIM& TasksAccount(int32_t records)
{
    // Both are static, so the account survives between benchmarks; -1 means none made yet, since
    // every requested size is positive.
    static std::unique_ptr<model_test::AccountWorkspace> workspace;
    static int32_t made = -1;
    // The program's globals come first.
    Window();
    // In registration order, the sizes asked for are 10,000, then 50,000, then 10,000 again (from
    // Box), then 50,000 (from the note save). Each change of size builds a new account.
    if (made != records) {
        // The old workspace is destroyed before the new one is constructed, so the two never exist
        // at once.
        workspace.reset();
        workspace = std::make_unique<model_test::AccountWorkspace>();
        model_test::AccountShape shape;
        shape.records = records;
        shape.birthdays = 0;
        shape.deletedPercent = 0;
        model_test::GenerateAccount(workspace->Pim(), shape);
        TNPIMRecords& list = *workspace->Pim().Records;
        // Every record becomes a visible task, and the shape asks for no deleted records, so all
        // of them are collected.
        for (int32_t i = 0; i < list.Count; ++i) {
            list.Items[i]->Type = rtTask;
            list.Items[i]->Hidden = false;
        }
        made = records;
    }
    return workspace->Pim();
}

// Each iteration collects, then runs the reload test against the rows kept from the previous
// iteration, then keeps the new rows. From the second iteration on, the test compares two equal
// lists. The tasks counter reports how many rows the last fill produced.
void BM_TasksFill(benchmark::State& state)
{
    TasksAccount(static_cast<int32_t>(state.range(0)));
    // Kept outside the loop so that each reload test sees the previous fill's rows.
    std::vector<TNShownRow> shown;
    for (auto _ : state) {
        TNPIMRecordList list;
        int32_t count = 0;
        TNTasksSelection selection;
        CollectTasks(kAllTasks, nullptr, false, 0, &list, &count, &selection);
        benchmark::DoNotOptimize(
            RecordListNeedsReload(shown.empty() ? nullptr : &shown, kAllTasks, list, count, kAllTasks));
        shown = ShownRowsOf(list, count);
    }
    state.counters["tasks"] = static_cast<double>(shown.size());
}
BENCHMARK(BM_TasksFill)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// A task list box on the Tasks desk holding every task of the account.
struct ListBox {
    // The scroll box component created on the Tasks desk.
    TNViewItem* list = nullptr;
    // Every record of PIM[0], appended once when the box is built and never changed afterwards.
    TNPIMRecordList result;
    // Length of result; Append raises it through the pointer it is given.
    int32_t count = 0;
};

// Built once, on the 10,000-task account. The desk is shown and sized to 800 by 600 before the
// scroll box is created on it, and the box is sized to 600 by 560 before its records pool is made.
ListBox& Box()
{
    static ListBox* box = [] {
        TfrmMainDLMR1& window = Window();
        TasksAccount(10000);
        auto* made = new ListBox();
        window.pTasksDesk->SetVisible(true);
        window.pTasksDesk->SetBounds(0, 0, 800, 600);
        made->list = View.CreateComponent(cmpScrollbox, "benchTasksList", &window, window.pTasksDesk, 0, "", 1, -1,
                                          nullptr, nullptr, 3);
        made->list->ListKind = 1;
        View.ResizeScrollbox(made->list, 0, 0, 600, 560, true, 1, 0, "bench");
        window.CreateRecordsPool(made->list);
        TNPIMRecords& records = *PIM[0]->Records;
        for (int32_t i = 0; i < records.Count; ++i)
            made->result.Append(records.Items[i], &made->count);
        return made;
    }();
    return *box;
}

// A negative height marks a row not yet measured. The function returns true once no row has one,
// and also when the list is empty.
bool AllMeasured(TNViewItem* list)
{
    TNViewInner* inner = View.GetActiveInner(list);
    for (int32_t i = 0; i < inner->ListItemsCount; ++i) {
        if (inner->Heights[i] < 0)
            return false;
    }
    return true;
}

// Only the first paint is timed. Installing the records comes before the timed call, and the
// deferred measuring comes after it, both with timing paused.
void BM_FirstPaint(benchmark::State& state)
{
    ListBox& box = Box();
    TfrmMainDLMR1& window = Window();
    double measuringMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        window.SetListRecords(box.list, box.result, box.count);
        state.ResumeTiming();
        window.PaintRecordsComponentsList(box.list, false, "bench", false);
        state.PauseTiming();
        // The box's timer measures the rest a pool at a time.
        const auto start = std::chrono::steady_clock::now();
        while (!AllMeasured(box.list))
            window.PaintRecordsComponentsList(box.list, true, "bench", true);
        // Overwritten on every iteration, so the counter reports the fifth run.
        measuringMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["measuring_ms"] = measuringMs;
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

// The list is painted once before the loop. Each step then moves the first row by one and calls
// the scroll timer's handler directly, so only the handler's work is timed and no timer has to
// fire.
void BM_WheelStep(benchmark::State& state)
{
    ListBox& box = Box();
    TfrmMainDLMR1& window = Window();
    window.SetListRecords(box.list, box.result, box.count);
    window.PaintRecordsComponentsList(box.list, false, "bench", false);
    TNViewInner* inner = View.GetActiveInner(box.list);
    for (auto _ : state) {
        // Wraps at the end of the list; with 10,000 rows, 9999 becomes 0.
        inner->FirstRow = (inner->FirstRow + 1) % box.count;
        window.wheelMovedComponentId = box.list->ComponentId;
        window.timerScrollbarMove->SetTag(1);
        window.timerScrollbarMoveTimer();
    }
}
BENCHMARK(BM_WheelStep)->Unit(benchmark::kMillisecond)->Iterations(100);

// Turns the middle record of the 50,000-record account (position 25,000) into a note and binds the
// note editor to it by its ID and server position 0. Each timed call saves fresh text, so no save
// finds an unchanged note.
void BM_SaveEditedNote(benchmark::State& state)
{
    TfrmMainDLMR1& window = Window();
    TNPIM& account = TasksAccount(50000);
    window.CreateNotesComponents();
    TNViewItem* memo = View.GetComponent("memoNotesNote");
    if (memo == nullptr || memo->Memo.Get() == nullptr) {
        state.SkipWithError("no note editor");
        return;
    }
    TNPIMRecord& note = *account.Records->Items[account.Records->Count / 2];
    note.Type = rtNote;
    memo->UIntValue = note.ID;
    memo->pimSrvPos = 0;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        memo->Memo.Get()->SetTag(99);
        memo->Memo.Get()->SetText("Poznámka " + std::to_string(++n) + "\nřádek");
        memo->Memo.Get()->SetTag(0);
        // The save timer is switched off outside the timed part.
        window.timerNotesSaveEditedNote->SetEnabled(false);
        state.ResumeTiming();
        window.SaveEditedNote(2);
        state.PauseTiming();
        // Cleared with timing paused, so each save starts with the tags empty.
        g.uiTags.Clear();
        state.ResumeTiming();
    }
    // A save that returned early measured nothing.
    const std::string expected = "Poznámka " + std::to_string(n) + "\nřádek";
    // After 200 iterations, n is 200 and the stored text must read "Poznámka 200" followed by
    // "řádek". A null text counts as not saved.
    if (note.PlainNote.Text == nullptr || expected != note.PlainNote.Text)
        state.SkipWithError("the note was not saved");
}
BENCHMARK(BM_SaveEditedNote)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
