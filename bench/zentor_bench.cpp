// The Zentor panel on the offscreen GUI layer, one core, fixed data (the
// clock stands at Saturday 15 June 2024 10:00, as the window benchmarks' globals set it). Targets: UpdateZentor(1)
// with 500 listed organizers over two accounts and nothing changed under
// 5 ms; zentorGetUpcomingEvents with 1,440 records today under 2 ms; a
// rebuild of the organizer list of 500 under 60 ms.
#include "bench/window_bench_support.h"
#include "foundation/pim_array.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/page_services.h"
#include "mainwindow/pages/zentor_rules.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "online/global.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "platform/testing/gui_harness.h"
#include "tests/model/account_generator.h"
#include "view/view.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// kUser is the user id of both data sets, of every organizer and of every event's creator.
// kOrganizer is the first organizer id of the first set and the organizer every event is filed
// under, so all 1,440 events belong to a listed organizer.
constexpr uint32_t kUser = 77;
constexpr uint32_t kOrganizer = 500;
// 250 in each of the two data sets that Ready builds gives the 500 listed organizers.
constexpr int kOrganizersPerAccount = 250;

// The fixed moment, 15 June 2024 at 10:00, built from date and time; here it only stamps
// g.LastOrganizersCheckTime.
TNTime Now()
{
    TNTime now;
    now.SetDate(15, 6, 2024);
    now.NastavCas(10, 0);
    return now;
}

// Replaces the set's organizer list with 250 organizers whose ids run on from firstId. Each is
// subscribed, selected and tied to the set's server position. With firstId 500 and 5000 the two
// sets get 500..749 and 5000..5249, so no ids clash.
void AddOrganizers(TNPIM& pim, uint32_t firstId)
{
    pim.Organizers.Resize(kOrganizersPerAccount);
    for (int i = 0; i < kOrganizersPerAccount; ++i) {
        TNPIMOrganizer& organizer = *pim.Organizers.Items[i];
        organizer.ID = firstId + static_cast<uint32_t>(i);
        organizer.pim_srv_pos = pim.pimSrvPos;
        organizer.UserID = kUser;
        organizer.Origin = 10;
        organizer.Subscribe = 1;
        organizer.Selected = true;
        organizer.ReadableTitle.Set(("Kalendář " + std::to_string(organizer.ID)).c_str());
    }
}

// A record today at that minute, without an end, filed under its day.
void AddEvent(TNPIM& pim, uint32_t id, int32_t minute)
{
    TNPIMRecords& records = *pim.Records;
    records.Resize(records.Count + 1);
    const int32_t pos = records.Count - 1;
    TNPIMRecord& record = *records.Items[pos];
    record.ID = id;
    record.Type = 3;
    record.OrganizerID = kOrganizer;
    record.CreatedByUserID = kUser;
    record.Text.Set(("Událost " + std::to_string(id)).c_str());
    record.HasBegin = true;
    record.Begin.SetDate(15, 6, 2024);
    // The minute of the day, 0..1439, is split into hour and minute: 605 becomes 10:05. The events
    // thus fill the whole day, one per minute.
    record.Begin.NastavCas(static_cast<uint16_t>(minute / 60), static_cast<uint16_t>(minute % 60));
    // The id is set before both calls, so the record is noted and filed under its final id.
    records.NoteIDChanged(pos);
    records.SaveOrDeleteRecordByPos(pos, false);
}

// Both pointers are made once in Ready and never freed, so the window and data stay alive for all
// three benchmarks.
struct Fixture {
    model_test::AccountWorkspace* workspace = nullptr;
    TfrmMainDLMR1* window = nullptr;
};

Fixture& Ready()
{
    // The static initializer builds everything on the first call only. Each benchmark then reuses
    // the same window and data, in whatever order they run.
    static Fixture fixture = [] {
        StartWindowBenchGlobals("zentor-bench");
        Fixture made;
        made.workspace = new model_test::AccountWorkspace();
        TNPIM& pim = made.workspace->Pim();
        pim.UserID = kUser;
        AddOrganizers(pim, kOrganizer);
        // The second data set is made with 1 and appended to PIM, giving the second account its
        // own 250 organizers.
        auto* second = new TNPIM(1);
        PIM.Append(second);
        second->UserID = kUser;
        AddOrganizers(*second, 5000);
        for (uint32_t i = 0; i < 1440; ++i)
            AddEvent(pim, 30000 + i, static_cast<int32_t>(i));
        // Empties the save queue of the workspace's record file, so nothing built above is left
        // pending.
        raf.Items[static_cast<size_t>(made.workspace->Fid())]->resize_toSave(0);
        g.LastOrganizersCheckTime = Now().Timestamp;

        made.window = new TfrmMainDLMR1(nullptr);
        TfrmMainDLMR1& main = *made.window;
        // The online timer is stopped first, so no online pass can start while the benchmarks time
        // the window.
        main.timerOnline->SetEnabled(false);
        main.signedIn = 1;
        main.SetBounds(0, 0, 1280, 800);
        main.CreateControlComponents(main.pControl);
        main.Show();
        main.ClickOnControlButton("btnControlHomepage");
        // The Zentor panel is built and filled once here, so BM_UpdateZentorUnchanged times an
        // update in which nothing differs.
        main.CreateZentorComponents();
        main.UpdateZentor(true);
        plat::testing::Flush();
        return made;
    }();
    return fixture;
}

void BM_UpdateZentorUnchanged(benchmark::State& state)
{
    TfrmMainDLMR1& main = *Ready().window;
    for (auto _ : state) {
        main.UpdateZentor(true);
        plat::testing::Flush();
    }
    // Reports how many organizers the panel lists after the last update.
    state.counters["organizers"] = static_cast<double>(main.zentorShownOrganizers.size());
}
BENCHMARK(BM_UpdateZentorUnchanged)->Unit(benchmark::kMillisecond);

void BM_UpcomingEvents(benchmark::State& state)
{
    TfrmMainDLMR1& main = *Ready().window;
    for (auto _ : state)
        main.zentorGetUpcomingEvents(false);
    // Reports the first entry of the shown events after the last call, to show which event comes
    // up first.
    state.counters["first_event"] = static_cast<double>(main.zentorShownEvents[0]);
}
BENCHMARK(BM_UpcomingEvents)->Unit(benchmark::kMicrosecond);

void BM_RebuildOrganizerList(benchmark::State& state)
{
    TfrmMainDLMR1& main = *Ready().window;
    for (auto _ : state) {
        // A different list: the shown one forgotten, so every button goes
        // and comes back.
        main.zentorShownOrganizers.push_back({0, 1});
        main.UpdateZentor(true);
        plat::testing::Flush();
    }
    // Reports the size of the shown list after the last rebuild.
    state.counters["buttons"] = static_cast<double>(main.zentorShownOrganizers.size());
}
BENCHMARK(BM_RebuildOrganizerList)->Unit(benchmark::kMillisecond);

} // namespace
