// Targets: under 50 ms showing the share-with page (built, both lists filled
// through the line map) for an account with 500 groups and 5,000 contacts;
// under 2 ms one click's flip and the repaint of its list; under 2 ms the
// edit-tag page's uniqueness check against 10,000 tags.
#include "bench/window_bench_support.h"
#include "dialog/organizer_pages_logic.h"
#include "dialog/selectorfrm.h"
#include "dialog/share_with_page.h"
#include "dialog/unidlg.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/page_services.h"
#include "model/pim.h"
#include "model/records.h"
#include "model/tags.h"
#include "platform/gui/form.h"
#include "platform/gui/gui_main_loop.h"
#include "platform/gui/list_box.h"
#include "platform/testing/gui_harness.h"
#include "platform/testing/gui_seams.h"
#include "tests/model/account_generator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

namespace {

// Maps a dialog Key to the work run inside that dialog's modal loop. A key with no entry, or with
// an empty function, closes at once. The lambdas capture locals by reference, so the map is
// cleared after each use.
std::map<std::string, std::function<void(TfrmUnidlgDLMR1&)>> steps;

// Both pointers are made with new and never freed; the fixture is a function-local static, so they
// live for the whole process.
struct Fixture {
    model_test::AccountWorkspace* workspace = nullptr;
    TfrmMainDLMR1* window = nullptr;
};

Fixture& Ready()
{
    // Builds once: a generated account with 5 organizers and 100 records, then 500 groups and
    // 5,000 contacts with distinct names, and the first generated organizer set as the user's own.
    static Fixture fixture = [] {
        StartWindowBenchGlobals("dialog-sharing-bench");
        Fixture made;
        made.workspace = new model_test::AccountWorkspace();
        TNPIM& pim = made.workspace->Pim();
        model_test::AccountShape shape;
        shape.organizers = 5;
        shape.records = 100;
        shape.tags = 10;
        shape.tagAssignments = 10;
        model_test::GenerateAccount(pim, shape);
        // Resizing is followed by overwriting every ID, so group 499 gets ID 1499 and the groups
        // span 1000 to 1499.
        pim.Groups.Resize(500);
        for (int32_t i = 0; i < pim.Groups.Count; ++i) {
            pim.Groups.Items[i]->ID = 1000 + static_cast<uint32_t>(i);
            pim.Groups.Items[i]->Title.Set(("Skupina " + std::to_string(i)).c_str());
        }
        pim.Contacts.Resize(5000);
        for (int32_t i = 0; i < pim.Contacts.Count; ++i) {
            // Contacts get IDs 50000 to 54999 and user IDs 60000 to 64999, so contact i has ID
            // 50000+i and user ID 60000+i.
            pim.Contacts.Items[i]->ID = 50000 + static_cast<uint32_t>(i);
            pim.Contacts.Items[i]->ContactUserID = 60000 + static_cast<uint32_t>(i);
            pim.Contacts.Items[i]->FirstName.Set("Jan");
            pim.Contacts.Items[i]->LastName.Set(("Novák " + std::to_string(i)).c_str());
        }
        pim.Records->UserOrganizerID = model_test::kFirstOrganizerID;
        InstallUniversalDialog();
        static plat::testing::ScopedModalScript script([](plat::TForm& form) {
            auto* dialog = dynamic_cast<TfrmUnidlgDLMR1*>(&form);
            // The count check runs before operator[], so an unknown Key never inserts an empty
            // entry into the map.
            if (dialog != nullptr && steps.count(dialog->Key) != 0 && steps[dialog->Key])
                steps[dialog->Key](*dialog);
            form.Close();
        });
        static plat::GuiMainLoop loop;
        plat::SetMainLoop(&loop);
        made.window = new TfrmMainDLMR1(nullptr);
        // The window's page-job hook is replaced by one that does nothing.
        made.window->StartPageJob = [](const TNPageJob&) {};
        plat::Application::SetMainForm(made.window);
        made.window->Show();
        new TfrmSelector();
        return made;
    }();
    return fixture;
}

// Runs `onPage` on the share-with page of a new record's editor.
void WithSharePage(Fixture& fixture, const std::function<void(TfrmUnidlgDLMR1&, TfrmUnidlgDLMR1&)>& onPage)
{
    // The editor's step sets the ShareWith step and then opens ShareWith from the editor. onPage
    // therefore runs with both dialogs open, and it receives the editor and the page.
    steps["EditRecord"] = [&](TfrmUnidlgDLMR1& editor) {
        steps["ShareWith"] = [&](TfrmUnidlgDLMR1& page) { onPage(editor, page); };
        editor.UniDialog("ShareWith", 0, 0, 0, 0, 0, 0, 0, 0);
    };
    fixture.window->UniDialog("EditRecord", nullptr, 0, 0, 0, 3, 0, 0, 0, 0);
    // Cleared because both lambdas hold references to locals of this call.
    steps.clear();
}

void ShowTheSharePage(benchmark::State& state)
{
    Fixture& fixture = Ready();
    double seconds = 0;
    size_t lines = 0;
    // The timing loop runs inside the editor's modal loop, so the editor is built only once. Each
    // iteration opens ShareWith anew.
    steps["EditRecord"] = [&](TfrmUnidlgDLMR1& editor) {
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            // Reassigned on every iteration so it captures that iteration's start. The time is
            // read when the page's modal loop first runs, which is after building and filling and
            // before closing, so closing and freeing are not counted.
            steps["ShareWith"] = [&](TfrmUnidlgDLMR1& page) {
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                lines = page.shareWithPage->list5Skupiny->Items().size() +
                        page.shareWithPage->list5Kontakty->Items().size();
            };
            editor.UniDialog("ShareWith", 0, 0, 0, 0, 0, 0, 0, 0);
            state.SetIterationTime(seconds);
        }
    };
    fixture.window->UniDialog("EditRecord", nullptr, 0, 0, 0, 3, 0, 0, 0, 0);
    steps.clear();
    // 500 groups plus 5,000 contacts gives 5,500 lines, so a shortfall in either list fails the
    // run.
    if (lines != 5500)
        state.SkipWithError("not every group and contact listed");
    state.counters["lines"] = static_cast<double>(lines);
    plat::testing::Flush();
}
BENCHMARK(ShowTheSharePage)->UseManualTime()->Unit(benchmark::kMillisecond);

void ClickFlipsAndRepaints(benchmark::State& state)
{
    Fixture& fixture = Ready();
    WithSharePage(fixture, [&](TfrmUnidlgDLMR1&, TfrmUnidlgDLMR1& page) {
        plat::TListBox& list = *page.shareWithPage->list5Kontakty;
        // With 5,000 contacts, last is 4999. The same last line is selected and clicked in every
        // iteration, and the counter reports 5000.
        const int last = static_cast<int>(list.Items().size()) - 1;
        for (auto _ : state) {
            list.SetItemIndex(last);
            // The click handler is called directly after the index is set, and then the list is
            // rendered offscreen, so the timing covers both the handling and the repaint.
            list.OnClick(&list);
            plat::testing::Render(list);
        }
        state.counters["lines"] = static_cast<double>(last + 1);
    });
    plat::testing::Flush();
}
BENCHMARK(ClickFlipsAndRepaints)->Unit(benchmark::kMicrosecond);

void TagTitleCheck(benchmark::State& state)
{
    // 10,000 tags in organizer 500, with IDs 1 to 10000 and numbered titles that the candidate
    // title does not match.
    TNPIMTags tags;
    tags.Resize(10000);
    for (int32_t i = 0; i < tags.Count; ++i) {
        tags.Items[i]->ID = 1 + static_cast<uint32_t>(i);
        tags.Items[i]->OrganizerID = 500;
        tags.Items[i]->Title.Set(("Štítek číslo " + std::to_string(i)).c_str());
    }
    for (auto _ : state) {
        // Declared inside the loop, so every call gets the same input with its surrounding spaces.
        std::string title = "  Nový štítek ";
        const TNPageCheck check = CheckEditTag(500, title, tags);
        benchmark::DoNotOptimize(check);
        if (!check.Ok())
            state.SkipWithError("a free title refused");
    }
}
BENCHMARK(TagTitleCheck)->Unit(benchmark::kMicrosecond);

} // namespace
