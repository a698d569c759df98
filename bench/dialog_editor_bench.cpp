// Targets: under 50 ms building the record editor (shown, laid out) for a
// record of an account with 1,000 tags, 200 organizers and 500 contacts;
// under 200 us one keystroke in the length field through
// RecordTypeOrTimeChange; under 5 ms SaveRecord of an existing record in a
// data set of 100,000 records, commit included.
#include "bench/window_bench_support.h"
#include "dialog/selectorfrm.h"
#include "dialog/unidlg.h"
#include "dialog/unidlg_pages.h"
#include "foundation/pim_array.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/page_services.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "online/global.h"
#include "platform/gui/edit.h"
#include "platform/gui/form.h"
#include "platform/gui/gui_main_loop.h"
#include "platform/testing/gui_harness.h"
#include "platform/testing/gui_seams.h"
#include "tests/model/account_generator.h"
#include "view/view.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {

// What the modal script runs inside the editor while its loop is open. Each benchmark sets it
// before opening the editor and clears it afterwards, so a dialog opened with no step set is
// simply closed.
std::function<void(TfrmUnidlgDLMR1&)> editorStep;

// The generated account, the main window and the ID of the event the editor opens. A recordId of 0
// means no record qualified, and the benchmarks then skip.
struct Fixture {
    model_test::AccountWorkspace* workspace = nullptr;
    TfrmMainDLMR1* window = nullptr;
    uint32_t recordId = 0;
};

Fixture& Ready()
{
    // Built on first use and shared by all three benchmarks for the rest of the run; nothing here
    // frees it.
    static Fixture fixture = [] {
        StartWindowBenchGlobals("dialog-editor-bench");
        Fixture made;
        made.workspace = new model_test::AccountWorkspace();
        model_test::AccountShape shape;
        shape.organizers = 200;
        shape.records = 100000;
        shape.tags = 1000;
        shape.tagAssignments = 2000;
        shape.pendingPercent = 0;
        shape.deletedPercent = 0;
        TNPIM& pim = made.workspace->Pim();
        model_test::GenerateAccount(pim, shape);
        // Every organizer writable and ticked: the editor lists all 200 and
        // the save warns about none.
        for (int32_t i = 0; i < pim.Organizers.Count; ++i) {
            pim.Organizers.Items[i]->Origin = 1;
            pim.Organizers.Items[i]->Selected = true;
        }
        pim.Records->UserOrganizerID = model_test::kFirstOrganizerID;
        pim.Contacts.Resize(500);
        for (int32_t i = 0; i < pim.Contacts.Count; ++i) {
            pim.Contacts.Items[i]->ID = 50000 + static_cast<uint32_t>(i);
            pim.Contacts.Items[i]->ContactUserID = 60000 + static_cast<uint32_t>(i);
            pim.Contacts.Items[i]->FirstName.Set("Jan");
            pim.Contacts.Items[i]->LastName.Set("Novák");
        }
        // The first record that is an event (type 3), has an end, has no recurrence or master and
        // has an ID below 4,200,000,000 is chosen. The loop stops at the first match.
        for (int32_t pos = 0; pos < pim.Records->Count; ++pos) {
            TNPIMRecord* record = pim.Records->Items[pos];
            if (record != nullptr && record->Type == 3 && record->HasEnd && record->RecurrenceFrequency == 0 &&
                record->RecurrenceMasterID == 0 && record->ID < 4200000000u) {
                made.recordId = record->ID;
                break;
            }
        }
        InstallUniversalDialog();
        // Every modal form is closed once the script returns. Only the "EditRecord" dialog runs
        // editorStep, so other modal forms that open on the way close untouched.
        static plat::testing::ScopedModalScript script([](plat::TForm& form) {
            auto* dialog = dynamic_cast<TfrmUnidlgDLMR1*>(&form);
            if (dialog != nullptr && dialog->Key == "EditRecord" && editorStep)
                editorStep(*dialog);
            form.Close();
        });
        // Static, so that the loop handed to SetMainLoop outlives this lambda.
        static plat::GuiMainLoop loop;
        plat::SetMainLoop(&loop);
        made.window = new TfrmMainDLMR1(nullptr);
        // The service's copy is fetched on a job thread, outside what is
        // measured here.
        made.window->StartPageJob = [](const TNPageJob&) {};
        plat::Application::SetMainForm(made.window);
        made.window->Show();
        new TfrmSelector();
        return made;
    }();
    return fixture;
}

void OpenEditor(Fixture& fixture)
{
    // The record ID goes in as the third argument and 1 as the fourth. UniDialog returns only
    // after the script has run the step and closed the editor.
    fixture.window->UniDialog("EditRecord", nullptr, static_cast<int32_t>(fixture.recordId), 1, 0, 0, 0, 0, 0, 0);
}

void BuildTheEditor(benchmark::State& state)
{
    Fixture& fixture = Ready();
    if (fixture.recordId == 0) {
        state.SkipWithError("no event to edit");
        return;
    }
    size_t organizers = 0;
    for (auto _ : state) {
        // The clock starts before the open, and the step reads it when the editor's modal loop
        // first runs. Closing and freeing the dialog therefore fall outside the time set for the
        // iteration.
        const auto start = std::chrono::steady_clock::now();
        double seconds = 0;
        editorStep = [&](TfrmUnidlgDLMR1& dialog) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Taken from the last iteration's dialog and reported after the loop.
            organizers = dialog.organizerIds.size();
        };
        OpenEditor(fixture);
        state.SetIterationTime(seconds);
    }
    editorStep = nullptr;
    state.counters["organizers_listed"] = static_cast<double>(organizers);
    plat::testing::Flush();
}
BENCHMARK(BuildTheEditor)->UseManualTime()->Unit(benchmark::kMillisecond);

void LengthKeystroke(benchmark::State& state)
{
    Fixture& fixture = Ready();
    // The whole measured loop runs inside one open editor, so the editor is built only once for
    // this benchmark.
    editorStep = [&](TfrmUnidlgDLMR1& dialog) {
        TNViewItem* length = View.GetComponent("edit3EventLength");
        if (length == nullptr || length->Edits[1].Get() == nullptr) {
            state.SkipWithError("no length field");
            return;
        }
        int32_t minutes = 30;
        for (auto _ : state) {
            // Alternating between 30 and 45 makes every SetText a real change of the field's text.
            minutes = minutes == 30 ? 45 : 30;
            // The user's keystroke: the edit's text changes (its own event
            // runs RecordLengthChange), then the time logic.
            length->Edits[1]->SetText(std::to_string(minutes));
            dialog.RecordTypeOrTimeChange(length);
        }
        // After the loop, the run is marked as failed when the end date item still equals the
        // begin date item.
        if (dialog.DateItemValue("date3End") == dialog.DateItemValue("date3Begin"))
            state.SkipWithError("the end did not follow the length");
    };
    OpenEditor(fixture);
    editorStep = nullptr;
    plat::testing::Flush();
}
BENCHMARK(LengthKeystroke)->Unit(benchmark::kMicrosecond);

void SaveAnExistingRecord(benchmark::State& state)
{
    Fixture& fixture = Ready();
    editorStep = [&](TfrmUnidlgDLMR1& dialog) {
        int32_t round = 0;
        for (auto _ : state) {
            state.PauseTiming();
            // Setting the text is kept out of the measured time. Numbering each round gives every
            // save a different text, and the check after the loop compares against the last round.
            View.SetText("memo3Text", (std::string("Porada ") + std::to_string(++round)).c_str(), false, 0);
            state.ResumeTiming();
            // A refused save stops the loop at once. The check below then reports against the
            // round reached so far.
            if (!dialog.SaveRecord()) {
                state.SkipWithError("the save refused");
                break;
            }
            state.PauseTiming();
            // Clearing uiTags between saves is also kept out of the measured time.
            g.uiTags.Clear();
            state.ResumeTiming();
        }
        // The record is looked up by ID in the account's live set, not in the dialog. Holding
        // "Porada N" for the last round N shows the save reached the data set.
        const TNPIMRecord* live = fixture.workspace->Pim().Records->GetRecordByID(fixture.recordId);
        if (live == nullptr || std::string(live->Text.View()) != "Porada " + std::to_string(round))
            state.SkipWithError("the live record does not hold the last text");
        // The size of the data set each save worked against, reported with the timing.
        state.counters["records"] = static_cast<double>(fixture.workspace->Pim().Records->Count);
    };
    OpenEditor(fixture);
    editorStep = nullptr;
    plat::testing::Flush();
}
BENCHMARK(SaveAnExistingRecord)->Unit(benchmark::kMillisecond);

} // namespace
