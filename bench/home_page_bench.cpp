// The home page on the offscreen GUI layer, one core, fixed data (the
// account's clock stands at Saturday 15 June 2024). Targets: the shell's
// home refresh (UpdateActuallyShownData, with the task list's fill it arms)
// with 40 records on the shown day and 200 tasks under 60 ms; building the
// note menu over 5,000 notes under 100 ms; a step of the Next button with
// the page built under 50 ms. The GUI's posted events are handled inside
// each timed step, as the program's loop would before the next click.
#include "bench/window_bench_support.h"
#include "foundation/pim_array.h"
#include "foundation/users.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/page_services.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "platform/gui/menu.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "platform/testing/gui_harness.h"
#include "tests/model/account_generator.h"
#include "view/view.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr uint32_t kUser = 77;
constexpr uint32_t kOrganizer = 500;

TNPIMRecord& AddRecord(TNPIM& pim, uint32_t id, int32_t type, const std::string& text)
{
    TNPIMRecords& records = *pim.Records;
    records.Resize(records.Count + 1);
    const int32_t pos = records.Count - 1;
    TNPIMRecord& record = *records.Items[pos];
    record.ID = id;
    record.Type = type;
    record.OrganizerID = kOrganizer;
    record.CreatedByUserID = kUser;
    record.Text.Set(text.c_str());
    records.NoteIDChanged(pos);
    return record;
}

// A one-hour event on 15 June 2024, filed under its day.
void AddEvent(TNPIM& pim, uint32_t id, int32_t hour, int32_t minute)
{
    TNPIMRecord& record = AddRecord(pim, id, 3, "Schůzka " + std::to_string(id));
    record.HasBegin = true;
    record.Begin.SetDate(15, 6, 2024);
    record.Begin.NastavCas(static_cast<uint16_t>(hour), static_cast<uint16_t>(minute));
    record.HasEnd = true;
    record.End.SetDate(15, 6, 2024);
    record.End.NastavCas(static_cast<uint16_t>(hour + 1), static_cast<uint16_t>(minute));
    pim.Records->SaveOrDeleteRecordByPos(pim.Records->Count - 1, false);
}

// The signed-in window on the home page: 40 events on the shown day, 200
// tasks (a quarter of them important, the home list's selection) and 5,000
// notes, once.
struct Fixture {
    model_test::AccountWorkspace* workspace = nullptr;
    TfrmMainDLMR1* window = nullptr;
};

Fixture& Ready()
{
    static Fixture fixture = [] {
        StartWindowBenchGlobals("home-page-bench");
        TNString login("bench");
        Uzivatele.AktivniUzivatel = Uzivatele.AddOrUpdate(&login, &login, kUser, 0, nullptr);
        Fixture made;
        made.workspace = new model_test::AccountWorkspace();
        TNPIM& pim = made.workspace->Pim();
        pim.UserID = kUser;
        pim.Organizers.Resize(1);
        TNPIMOrganizer& organizer = *pim.Organizers.Items[0];
        organizer.ID = kOrganizer;
        organizer.UserID = kUser;
        organizer.Origin = 1;
        organizer.Subscribe = 1;
        organizer.Selected = true;
        for (uint32_t i = 0; i < 40; ++i)
            AddEvent(pim, 20000 + i, 7 + static_cast<int32_t>(i % 13), static_cast<int32_t>(i / 13 * 15));
        for (uint32_t i = 0; i < 200; ++i)
            AddRecord(pim, 30000 + i, rtTask, "Úkol " + std::to_string(i)).Importance = i % 4 == 0 ? 99 : 0;
        for (uint32_t i = 0; i < 5000; ++i)
            AddRecord(pim, 40000 + i, rtNote, "").PlainNote.Set(("Poznámka " + std::to_string(i) + "\nřádek").c_str());

        made.window = new TfrmMainDLMR1(nullptr);
        TfrmMainDLMR1& main = *made.window;
        main.timerOnline->SetEnabled(false);
        main.signedIn = 1;
        main.settingsApplied = 1;
        main.SetBounds(0, 0, 1280, 800);
        main.CreateControlComponents(main.pControl);
        main.Show();
        main.SelectHomepageItems(static_cast<int32_t>(TNPIM::kTagImportant), 0, 40000, 0);
        main.ClickOnControlButton("btnControlHomepage");
        main.timerHpTasksAfterTagSelectTimer();
        plat::testing::Flush();
        return made;
    }();
    return fixture;
}

// The record cards the day box holds, to show the data reached it.
int32_t Cards(const char* owner)
{
    const std::string prefix = std::string(owner) + "_recordCmp";
    int32_t count = 0;
    for (int32_t i = 0; i < View.ItemsCount; ++i) {
        const TNViewItem* item = View.Items[i];
        if (item != nullptr && item->Name.Text != nullptr && std::string(item->Name.Text).rfind(prefix, 0) == 0)
            ++count;
    }
    return count;
}

void BM_HomeRefresh(benchmark::State& state)
{
    TfrmMainDLMR1& main = *Ready().window;
    for (auto _ : state) {
        // A change of the data forces the day boxes' and the list's refill.
        state.PauseTiming();
        PIM[0]->Records->Items[0]->Changed += 1;
        state.ResumeTiming();
        main.UpdateActuallyShownData("bench");
        main.timerHpTasksAfterTagSelectTimer();
        plat::testing::Flush();
    }
    state.counters["day_cards"] = Cards("scrollHpCalendarDaybox");
    TNViewInner* inner = View.GetActiveInner(View.GetComponent("scrollHpTasks"));
    state.counters["listed_tasks"] = inner != nullptr ? inner->ListItemsCount : 0;
}
BENCHMARK(BM_HomeRefresh)->Unit(benchmark::kMillisecond);

void BM_NoteMenuOfFiveThousandNotes(benchmark::State& state)
{
    TfrmMainDLMR1& main = *Ready().window;
    for (auto _ : state) {
        main.FillHpNotesListMenu();
        plat::testing::Flush();
    }
    state.counters["items"] = main.popupHpNotesListMenuButton->Items()->Count();
}
BENCHMARK(BM_NoteMenuOfFiveThousandNotes)->Unit(benchmark::kMillisecond);

void BM_NextDay(benchmark::State& state)
{
    TfrmMainDLMR1& main = *Ready().window;
    main.btnTodayTodayClick();
    plat::testing::Flush();
    for (auto _ : state) {
        main.btnTodayNextClick();
        plat::testing::Flush();
        state.PauseTiming();
        main.btnTodayPreviousClick();
        plat::testing::Flush();
        state.ResumeTiming();
    }
    state.counters["day_cards"] = Cards("scrollHpCalendarDaybox");
}
BENCHMARK(BM_NextDay)->Unit(benchmark::kMillisecond);

} // namespace
