// Targets, on one core, offscreen: the Pages page's rebuild of its three
// lists from 500 organizers over two accounts and 300 popular ones under
// 50 ms; the organizer page's refill of an organizer with 2,000 records in
// its period under 40 ms.
#include "bench/window_bench_support.h"
#include "foundation/app_info.h"
#include "foundation/pim_array.h"
#include "foundation/users.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/page_services.h"
#include "mainwindow/pages/pages_page.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "online/global.h"
#include "online/window_state.h"
#include "platform/gui/notebook.h"
#include "tests/model/account_generator.h"
#include "view/view.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Two accounts each receive this many, which makes the 500 organizers.
constexpr int32_t kOrganizersPerAccount = 250;
constexpr int32_t kPopular = 300;
// Every one of these records is assigned to kShownOrganizer.
constexpr int32_t kOrganizerRecords = 2000;
constexpr uint32_t kShownOrganizer = model_test::kFirstOrganizerID;

// Both pointers are allocated once in Ready and never freed, so they live for the whole process.
struct Fixture {
    model_test::AccountWorkspace* workspace = nullptr;
    TfrmMainDLMR1* window = nullptr;
};

// Every relation the lists know, in turn.
void AddOrganizers(TNPIM& pim, uint32_t firstId)
{
    // Each pair is {Origin, Subscribe}, taken in turn by i % 8. For example, i = 11 picks index 3,
    // giving Origin 50 and Subscribe 5. Over 250 organizers, the first two pairs occur 32 times
    // and the rest 31 times.
    constexpr uint32_t kRelations[][2] = {{1, 1}, {10, 1}, {50, 1}, {50, 5}, {50, 10}, {50, 20}, {20, 1}, {50, 2}};
    TNPIMOrganizers& organizers = pim.Organizers;
    // Organizers already in the account keep their places; the new ones fill the slots from the
    // old Count onwards.
    const int32_t first = organizers.Count;
    organizers.Resize(first + kOrganizersPerAccount);
    for (int32_t i = 0; i < kOrganizersPerAccount; ++i) {
        TNPIMOrganizer& organizer = *organizers.Items[first + i];
        // Consecutive IDs starting at firstId, for example 20000 to 20249 for the first account.
        organizer.ID = firstId + static_cast<uint32_t>(i);
        organizer.pim_srv_pos = pim.pimSrvPos;
        organizer.UserID = 900;
        organizer.Origin = kRelations[i % 8][0];
        organizer.Subscribe = kRelations[i % 8][1];
        organizer.Title.Set(("Stránka " + std::to_string(organizer.ID)).c_str());
    }
}

// Builds both accounts, the popular list, the active user and the window once, then creates the
// Pages components on a desk sized 900 by 640.
Fixture& Ready()
{
    static Fixture fixture = [] {
        StartWindowBenchGlobals("pages-page-bench");
        Fixture made;
        made.workspace = new model_test::AccountWorkspace();
        model_test::AccountShape shape;
        shape.organizers = 1;
        shape.records = kOrganizerRecords;
        TNPIM& pim = made.workspace->Pim();
        model_test::GenerateAccount(pim, shape);
        pim.UserID = 77;
        // Every record dated within the organizer's year from today.
        TNTime day;
        day.SetToday();
        for (int32_t i = 0; i < pim.Records->Count; ++i) {
            TNPIMRecord& record = *pim.Records->Items[i];
            record.OrganizerID = kShownOrganizer;
            record.Deleted = 0;
            record.Hidden = false;
            record.HasBegin = true;
            record.Begin.SetDate(day.Den, day.Mesic, day.Rok);
            record.Begin.NastavCas(10, 0);
            record.HasEnd = false;
            // Six records per day: records 0 to 5 fall today, 6 to 11 tomorrow, and record 1999
            // lands on day 333.
            if (i % 6 == 5)
                day.NextDay();
        }
        AddOrganizers(pim, 20000);
        // The second account is appended to PIM, and the server count is raised to 2 so both
        // accounts are included. It gets IDs 30000 to 30249.
        auto* second = new TNPIM(1);
        PIM.Append(second);
        second->UserID = 77;
        App.PimServersCount = 2;
        AddOrganizers(*second, 30000);
        g.AvailableOrganizers = std::make_unique<TNPIMOrganizers>();
        g.AvailableOrganizers->NeverSaved = true;
        g.AvailableOrganizers->Resize(kPopular);
        for (int32_t i = 0; i < kPopular; ++i) {
            TNPIMOrganizer& organizer = *g.AvailableOrganizers->Items[i];
            // Every tenth one is among the user's own already.
            organizer.ID = i % 10 == 0 ? 20000 + static_cast<uint32_t>(i % kOrganizersPerAccount) : 40000 + i;
            organizer.UserID = 901;
            organizer.Title.Set(("Populární " + std::to_string(organizer.ID)).c_str());
        }
        TNString login("bench");
        TNString name("bench");
        // User ID 77 matches the UserID set on both accounts.
        Uzivatele.AktivniUzivatel = Uzivatele.AddOrUpdate(&login, &name, 77, 0, nullptr);
        made.window = new TfrmMainDLMR1(nullptr);
        made.window->SetBounds(0, 0, 1016, 739);
        made.window->gDesk->SetBounds(0, 0, 900, 640);
        made.window->CreatePagesComponents();
        return made;
    }();
    return fixture;
}

// Lists mode is set once before the loop. The offered counter counts the entries of the available
// list, or 0 when the list has no inner.
void BM_UpdatePagesRebuild(benchmark::State& state)
{
    Fixture& fixture = Ready();
    fixture.window->pagesShowingMode = kPagesLists;
    for (auto _ : state) {
        // A snapshot of 0 always rebuilds.
        WindowState.OrganizerListStamps[0].store(0);
        fixture.window->UpdatePages();
    }
    TNViewInner* inner = View.GetActiveInner(View.GetComponent("scrollPagesAvailable"));
    state.counters["offered"] = inner != nullptr ? inner->ListItemsCount : 0;
}
BENCHMARK(BM_UpdatePagesRebuild)->Unit(benchmark::kMillisecond);

void BM_UpdatePagesOrganizer(benchmark::State& state)
{
    Fixture& fixture = Ready();
    // The organizer's page for server 0 is shown once, outside the timing, so the loop times only
    // the refill.
    fixture.window->Pages_ShowCalendarOrPage(0, kShownOrganizer);
    TNViewItem* list = View.GetComponent("scrollPagesOrganizer");
    for (auto _ : state) {
        // The organizer changed: the list is filled again.
        list->ChangeStamp = 0;
        fixture.window->UpdatePages_Organizer();
    }
    TNViewInner* inner = View.GetActiveInner(list);
    // Reports how many rows the last refill produced, or 0 when the list has no inner.
    state.counters["records"] = inner != nullptr ? inner->ListItemsCount : 0;
}
BENCHMARK(BM_UpdatePagesOrganizer)->Unit(benchmark::kMillisecond);

} // namespace
