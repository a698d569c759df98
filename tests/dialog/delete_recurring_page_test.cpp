// The delete-recurring-record page: one option exactly, OK's refusal
// without one, the main window's delete with the chosen mode, the rights
// refusal, the layout of the options and the page's look.

#include "dialog/unidlg.h"
#include "mainwindow/main_window.h"
#include "model/pim.h"
#include "model/records.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/label.h"
#include "platform/gui/panel.h"
#include "platform/testing/gui_harness.h"
#include "platform/testing/gui_seams.h"
#include "tests/mainwindow/pages_fixture.h"
#include "tests/support/golden_paths.h"
#include "view/hooks.h"
#include "view/image_table.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace shell_test {
namespace {

using golden_paths::kGoldens;
using golden_paths::kOutput;
// An organizer id that SetUp adds to account 0. The rights test moves the record into it and
// expects the page to be refused before it opens.
constexpr uint32_t kReadOnlyOrganizer = 502;
// Component names of the three options. They are indexed by mode minus one, so mode 1 reads the
// first name.
const char* const kOptions[] = {"btn9DRR_1", "btn9DRR_2", "btn9DRR_3"};

// Opens the delete page through the main window. A modal script intercepts each universal dialog
// shown, so every test runs its checks inside the page while it is still modal.
class DeleteRecurringPageTest : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        InstallUniversalDialog();
        answers_ = std::make_unique<plat::testing::MessageBoxResponder>();
        // Stand-ins for the check marks, so that they show.
        ImageTable.CreateBlankImage("imgCheckboxCheckedWhiteBG", 14, 14, plat::RGB(0, 160, 0));
        ImageTable.CreateBlankImage("imgCheckboxUnchecked", 14, 14, plat::RGB(160, 160, 160));
        // The read-only organizer must exist before any test points the record at it; otherwise
        // the rights check would have no organizer to read.
        AddOrganizer(Account(0), kReadOnlyOrganizer, 50, 0);
        RecordShape shape;
        shape.ID = 940;
        AddRecord(Account(0), shape);
        // Record 940 is the only record of account 0. It gets a recurrence frequency that the
        // delete page is opened for.
        RecordAt(Account(0), 0).RecurrenceFrequency = 2;
        // Message boxes come in as dialogs keyed "MB". They are logged as "Caption: Text /i8" and
        // dismissed with OK, so a refusal never blocks the test. Any other dialog records its key
        // and runs the test's step.
        script_ = std::make_unique<plat::testing::ScopedModalScript>([this](plat::TForm& form) {
            auto* dialog = dynamic_cast<TfrmUnidlgDLMR1*>(&form);
            if (dialog == nullptr)
                return;
            if (dialog->Key == "MB") {
                boxes.push_back(MessageBoxFields.Caption + ": " + MessageBoxFields.Text + " /" +
                                std::to_string(dialog->i8()));
                dialog->btnUlozitClick();
                return;
            }
            opened.push_back(dialog->Key);
            if (step)
                step(*dialog);
            // A step that saved has already closed the page. The close happens only when the page
            // is still up, and it lets UniDialog return to Open.
            if (dialog->Visible())
                dialog->Close();
        });
    }

    void TearDown() override
    {
        script_.reset();
        answers_.reset();
        SetUniDialogFactory(nullptr);
        ViewDialogHooks = TNViewDialogHooks{};
        PagesTest::TearDown();
        ImageTable.Clear();
    }

    // The step is set only for this one UniDialog call and cleared afterwards, so no later modal
    // runs a stale lambda. The record id is passed as the first number.
    void Open(uint32_t id, std::function<void(TfrmUnidlgDLMR1&)> during)
    {
        step = std::move(during);
        Main().UniDialog("DeleteRecurringRecord", nullptr, static_cast<int32_t>(id), 0, 0, 0, 0, 0, 0, 0);
        step = nullptr;
    }

    // Modes run from 1 to 3, matching kOptions.
    static TNViewItem* Option(int32_t mode) { return View.GetComponent(kOptions[mode - 1]); }
    // The user clicks an option's title.
    static void ClickTitle(int32_t mode)
    {
        plat::TLabel* title = Option(mode)->TitleLabel.Get();
        // Calls the label's own click handler with the label as sender, as a real click would.
        title->OnClick(title);
    }
    // Marked states of options 1 to 3 in order. For example, {0, 1, 0} means only the second
    // option is checked.
    static std::vector<int> Marks()
    {
        std::vector<int> marks;
        for (int32_t mode = 1; mode <= 3; ++mode)
            marks.push_back(Option(mode)->Marked);
        return marks;
    }

    // Every message box shown through the script, in order, as its caption, text and i8 value.
    std::vector<std::string> boxes;
    // Keys of the non-message dialogs that opened. It stays empty when the page is refused before
    // showing.
    std::vector<std::string> opened;
    std::function<void(TfrmUnidlgDLMR1&)> step;
    std::unique_ptr<plat::testing::ScopedModalScript> script_;
    std::unique_ptr<plat::testing::MessageBoxResponder> answers_;
};

TEST_F(DeleteRecurringPageTest, OkWithoutAnOptionIsRefused)
{
    Open(940, [&](TfrmUnidlgDLMR1& page) {
        EXPECT_EQ(page.Caption(), "Smazat opakovaný záznam");
        EXPECT_EQ(Marks(), (std::vector<int>{0, 0, 0}));
        page.btnUlozitClick();
        // With no option marked, OK neither saves nor closes. The error box was shown and
        // dismissed during the click.
        EXPECT_EQ(page.saved, 0);
        EXPECT_TRUE(page.Visible());
    });
    EXPECT_EQ(boxes, std::vector<std::string>{"Chyba: Zaškrtnete práve jednu volbu! /48"});
    // No delete job is queued when OK is refused.
    EXPECT_TRUE(jobs_.empty());
}

TEST_F(DeleteRecurringPageTest, ExactlyTheClickedOptionIsChecked)
{
    Open(940, [&](TfrmUnidlgDLMR1&) {
        ClickTitle(1);
        EXPECT_EQ(Marks(), (std::vector<int>{1, 0, 0}));
        ClickTitle(3);
        EXPECT_EQ(Marks(), (std::vector<int>{0, 0, 1}));
        // The mark itself toggles, and the option rule then keeps it on.
        View.ButtonCheckboxClick(Option(2)->HintLabel.Get());
        EXPECT_EQ(Marks(), (std::vector<int>{0, 1, 0}));
        // The second click on the same mark would toggle it off, but exactly one option must stay
        // marked, so option 2 stays on.
        View.ButtonCheckboxClick(Option(2)->HintLabel.Get());
        EXPECT_EQ(Marks(), (std::vector<int>{0, 1, 0}));
    });
}

TEST_F(DeleteRecurringPageTest, TheChosenModeDeletesAndCloses)
{
    for (int32_t mode = 1; mode <= 3; ++mode) {
        // Jobs are cleared for each mode, so the single job checked belongs to that pass. For mode
        // 3, Value must be 3.
        jobs_.clear();
        bool saved = false;
        Open(940, [&](TfrmUnidlgDLMR1& page) {
            ClickTitle(mode);
            page.btnUlozitClick();
            saved = page.saved == 1;
        });
        EXPECT_TRUE(saved) << mode;
        ASSERT_EQ(jobs_.size(), 1u) << mode;
        EXPECT_EQ(jobs_[0].Tag, 5);
        EXPECT_EQ(jobs_[0].RecordID, 940u);
        EXPECT_EQ(jobs_[0].Value, mode);
    }
    // The streamed boxes[0] is read only when the expectation fails, that is, when a box exists.
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

TEST_F(DeleteRecurringPageTest, ARecordGoneMeanwhileKeepsThePage)
{
    bool stayed = false;
    Open(940, [&](TfrmUnidlgDLMR1& page) {
        // The record's id changes while the page is open, and the records are told of it. OK then
        // finds no record 940.
        RecordAt(Account(0), 0).ID = 941;
        Account(0).Records->NoteIDChanged(0);
        ClickTitle(2);
        page.btnUlozitClick();
        stayed = page.saved == 0 && page.Visible();
    });
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(jobs_.empty());
    // This box goes through the responder, not the modal script, so boxes stays empty.
    ASSERT_EQ(answers_->boxes.size(), 1u);
    EXPECT_EQ(answers_->boxes[0].caption, "Záznam nenalezen");
}

TEST_F(DeleteRecurringPageTest, NoRightsRefusesThePage)
{
    RecordAt(Account(0), 0).OrganizerID = kReadOnlyOrganizer;
    Open(940, nullptr);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(boxes, std::vector<std::string>{"Chyba: K editaci tohoto záznamu nemáte dostatečná oprávnění /16"});
}

TEST_F(DeleteRecurringPageTest, OptionsAreLaidOutOneUnderAnother)
{
    Open(940, [&](TfrmUnidlgDLMR1& page) {
        EXPECT_EQ(page.PagePanel("DeleteRecurringRecord")->Width(), 380);
        const int32_t tops[] = {14, 44, 74};
        for (int32_t mode = 1; mode <= 3; ++mode) {
            plat::TPanel* panel = Option(mode)->Panel.Get();
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panel->Left(), 14) << mode;
            EXPECT_EQ(panel->Top(), tops[mode - 1]) << mode;
            // Options sit 14 px from the left in a 380 px panel. Each is 380 - 28 = 352 wide,
            // leaving 14 px on each side. The tops step by 30 with height 23, leaving a 7 px gap.
            EXPECT_EQ(panel->Width(), 380 - 28) << mode;
            EXPECT_EQ(panel->Height(), 23) << mode;
        }
        ClickTitle(2);
        // Both resize handlers run and the harness flushes before the golden image is taken, so
        // the picture shows the laid-out page with option 2 marked.
        page.FormResize();
        page.pBottom0Resize();
        plat::testing::Flush();
        EXPECT_TRUE(plat::testing::MatchesGolden(page, kGoldens + "delete_recurring.png", kOutput));
    });
}

} // namespace
} // namespace shell_test
