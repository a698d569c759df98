// The record editor entry, the add commands and the record timers.

#include "tests/mainwindow/pages_fixture.h"

#include "foundation/pim_array.h"
#include "model/pim.h"
#include "model/records.h"
#include "online/global.h"
#include "online/ui_tags.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "view/hooks.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace shell_test {
namespace {

using Params = std::array<int32_t, 8>;

class RecordActions : public PagesTest {
protected:
    // Clears the repaint hook that the EditRecord test installs before the base teardown runs, so
    // later tests never push into the static `repainted` vector through a hook left behind.
    void TearDown() override
    {
        ViewMainHooks.PaintRecordsComponentsList = nullptr;
        PagesTest::TearDown();
    }

    // A record card in a list, as the pages' lists make them.
    TNViewItem* MakeCard(uint32_t recordId, int32_t account)
    {
        // Each call makes a fresh scrollbox on the main desk and overwrites `list_`. The caller
        // deletes both the card and the list, and resets `list_`.
        list_ = View.CreateComponent(cmpScrollbox, "scrollPagesTest", &Main(), Main().pDesk, 0, "", 1, -1, nullptr,
                                     nullptr, 3);
        TNViewItem* card = View.CreateComponent(cmpRecord, "scrollPagesTest_card", &Main(), Main().pDesk, 0, "", 1, -1,
                                                nullptr, list_, 3);
        // The card is created with `list_` as its parent argument, and ParentItem is also set by
        // hand. Its `record_id` and account position (`pimSrvPos`) are what EditRecord is expected
        // to pass on, e.g. account 1 shows up as Params[5].
        card->ParentItem = list_;
        card->record_id = recordId;
        card->pimSrvPos = account;
        return card;
    }

    // The lists repainted, by component id.
    static inline std::vector<uint32_t> repainted;
    TNViewItem* list_ = nullptr;
};

TEST_F(RecordActions, ProgramWindowOpensTheEditorThroughItsPages)
{
    const int32_t pos = AddRecord(Account(0), {.ID = 7001});
    // ParentID is set after AddRecord so it can be checked in Params[2]; the record id goes to
    // Params[0].
    RecordAt(Account(0), pos).ParentID = 6000;

    Main().Pages().EditRecord(&RecordAt(Account(0), pos));

    ASSERT_EQ(bridge_.openings.size(), 1u);
    EXPECT_EQ(bridge_.openings[0].Key, "EditRecord");
    EXPECT_EQ(bridge_.openings[0].Params, (Params{7001, 0, 6000, 0, 0, 0, 0, 0}));
    // Opening through the pages posts exactly one UI tag, `__uiUpdateShownData`, and no other.
    EXPECT_EQ(TakeUiTags(), (std::vector<int16_t>{__uiUpdateShownData}));
}

TEST_F(RecordActions, AddCommandsOpenTheEditorForTheirKind)
{
    struct Case {
        const char* name;
        TNPageCommand command;
        int8_t view;
        int32_t kind;
    };
    // The command's kind lands in Params[3]. "Something new" gives rtTask only while the tasks
    // page is active and 0 on any other page.
    const Case cases[] = {
        {"birthday", TNPageCommand::mnuFileAddBirthdayClick, TfrmMainDLMR1::kHomepage, rtBirthday},
        {"anniversary", TNPageCommand::mnuFileAddAnniversaryClick, TfrmMainDLMR1::kHomepage, rtAnniversary},
        {"something new on the tasks page", TNPageCommand::mnuFileAddSomethingNewClick, TfrmMainDLMR1::kTasks, rtTask},
        {"something new elsewhere", TNPageCommand::mnuFileAddSomethingNewClick, TfrmMainDLMR1::kNotes, 0},
        {"task", TNPageCommand::mnuFileAddTaskClick, TfrmMainDLMR1::kNotes, rtTask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Openings are cleared per case so the size check counts only this command.
        bridge_.openings.clear();
        Main().controlActive = c.view;
        Main().Pages().RunCommand(c.command);
        ASSERT_EQ(bridge_.openings.size(), 1u);
        EXPECT_EQ(bridge_.openings[0].Key, "EditRecord");
        EXPECT_EQ(bridge_.openings[0].Params, (Params{0, 0, 0, c.kind, 0, 0, 0, 0}));
    }
}

TEST_F(RecordActions, EditRecordTimerOpensItsRecordOrTheChosenKind)
{
    // Only id 4200000005 exists, so the 4200000006 case finds nothing and opens nothing. The id is
    // above INT32_MAX, so Params[0] holds its wrapped int32_t form: 4200000005 - 4294967296 =
    // -94967291.
    AddRecord(Account(0), {.ID = 4200000005u});
    struct Case {
        const char* name;
        uint32_t tag;
        int kind;
        const char* key;
        int32_t firstParam;
        int32_t kindParam;
        const char* pageCall;
        const char* logLine;
    };
    // A non-zero Tag picks a record by id. A zero Tag goes by `addSomethingElseType`: a note calls
    // the notes page's add handler and logs, anniversary and birthday open the editor with the
    // kind in Params[3], and any other kind only logs a DEFAULT line.
    const Case cases[] = {
        {"the record of the Tag", 4200000005u, 0, "EditRecord", static_cast<int32_t>(4200000005u), 0, nullptr, nullptr},
        {"a missing record", 4200000006u, 0, nullptr, 0, 0, nullptr, nullptr},
        {"a new note", 0, rtNote, nullptr, 0, 0, "btnNotesListAddClick", "[timerEditRecordTimer]"},
        {"an anniversary", 0, rtAnniversary, "EditRecord", 0, rtAnniversary, nullptr, nullptr},
        {"a birthday", 0, rtBirthday, "EditRecord", 0, rtBirthday, nullptr, nullptr},
        {"another kind", 0, 3, nullptr, 0, 0, nullptr,
         "[TfrmMainDLMR1::timerEditRecordTimer][DEFAULT] g.addSomethingElseType = 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bridge_.openings.clear();
        Watched().Calls.clear();
        // The log count is taken before the tick so the later check is relative. It stays 0 when
        // the case expects no log line.
        const int logged = c.logLine != nullptr ? LogCount(c.logLine) : 0;
        Main().timerEditRecord->SetTag(c.tag);
        Main().addSomethingElseType = c.kind;
        Main().timerEditRecord->SetEnabled(true);
        // Advancing the fake clock fires the timer. In every case it must end disabled with
        // `addSomethingElseType` back at 0.
        timers_->Advance(250);

        EXPECT_FALSE(Main().timerEditRecord->Enabled());
        EXPECT_EQ(Main().addSomethingElseType, 0);
        if (c.key == nullptr) {
            EXPECT_TRUE(bridge_.openings.empty());
        } else {
            ASSERT_EQ(bridge_.openings.size(), 1u);
            EXPECT_EQ(bridge_.openings[0].Params[0], c.firstParam);
            EXPECT_EQ(bridge_.openings[0].Params[3], c.kindParam);
        }
        if (c.pageCall != nullptr) {
            EXPECT_EQ(Watched().Count(c.pageCall), 1);
        }
        if (c.logLine != nullptr) {
            EXPECT_EQ(LogCount(c.logLine), logged + 1);
        }
    }
}

TEST_F(RecordActions, AddSomethingNewTimerOpensTheToastRecordByRights)
{
    struct Case {
        const char* name;
        uint32_t origin;
        int64_t tag;
        bool editor;
        bool sideboard;
    };
    // Origin 1 gives rights 100; an organizer of someone else followed
    // without a role gives 0.
    const Case cases[] = {
        {"rights 100: the editor with the parent", 1, 1, true, false},
        {"rights 0: the side panel", 50, 1, false, true},
        {"another Tag: the home page's add", 1, 0, false, false},
    };
    // Ids start at 9001, and each case gets its own organizer and record, so an earlier case's
    // data cannot answer for a later one.
    uint32_t id = 9000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        AddOrganizer(Account(0), id, c.origin, 1);
        const int32_t pos = AddRecord(Account(0), {.ID = id, .OrganizerID = id});
        RecordAt(Account(0), pos).ParentID = 8888;
        bridge_.openings.clear();
        Watched().Calls.clear();

        // The Tag 1 cases arm the timer through OpenToastRecordSoon. The other case sets the Tag
        // and enables the timer by hand.
        if (c.tag == 1) {
            Main().OpenToastRecordSoon(0, id);
        } else {
            Main().timerAddSomethingNew->SetTag(c.tag);
            Main().timerAddSomethingNew->SetEnabled(true);
        }
        timers_->Advance(1);

        // Firing resets the Tag to 0 in every case, whichever branch ran.
        EXPECT_EQ(Main().timerAddSomethingNew->Tag(), 0);
        EXPECT_EQ(Watched().Count("OpenSideboard " + std::to_string(id) + " 0 slide"), c.sideboard ? 1 : 0);
        ASSERT_EQ(bridge_.openings.size(), c.sideboard ? 0u : 1u);
        if (!c.sideboard) {
            // Rights 100 give the record id with parent 8888. The home page's add passes all-zero
            // params.
            const Params expected = c.editor ? Params{static_cast<int32_t>(id), 0, 8888, 0, 0, 0, 0, 0} : Params{};
            EXPECT_EQ(bridge_.openings[0].Params, expected);
        }
    }
}

TEST_F(RecordActions, EditRecordOpensTheEditorOrTheNotesPage)
{
    // SignIn is needed for the second account. The task added to SecondAccount() is read back as
    // Account(1), which matches the card's account 1.
    SignIn();
    const int32_t note = AddRecord(Account(0), {.ID = 7001, .Type = rtNote});
    const int32_t other = AddRecord(Account(0), {.ID = 7002, .Type = 10});
    const int32_t task = AddRecord(SecondAccount(), {.ID = 7003});
    repainted.clear();
    // The hook records which list ids get repainted, so the test can tell a repaint of the card's
    // list from none.
    ViewMainHooks.PaintRecordsComponentsList = [](TNViewItem* item, bool, const char*, bool) {
        repainted.push_back(item->ComponentId);
    };
    struct Case {
        const char* name;
        TNPIMRecord* record;
        bool withCard;
        bool deleteCard;
    };
    const Case cases[] = {
        {"a note", &RecordAt(Account(0), note), false, false},
        {"an unknown kind", &RecordAt(Account(0), other), false, false},
        {"a task from its card", &RecordAt(Account(1), task), true, false},
        {"a task whose card the dialog's loop deleted", &RecordAt(Account(1), task), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bridge_.openings.clear();
        Watched().Calls.clear();
        repainted.clear();
        TakeUiTags();
        const int syncs = LogCount("[FastSync] caller = EditRecord");
        const int checks = LogCount("After PIM[pim_srv_pos]->CheckAll; pim_srv_pos = 1");
        // Only the task cases get a card. Without one, `cardId` and `listId` stay 0.
        TNViewItem* card = c.withCard ? MakeCard(c.record->ID, 1) : nullptr;
        const uint32_t cardId = card != nullptr ? card->ComponentId : 0;
        const uint32_t listId = list_ != nullptr ? list_->ComponentId : 0;
        bridge_.scripts.clear();
        if (c.deleteCard)
            bridge_.scripts["EditRecord"] = [cardId](TNUniDialogForm&) { View.DeleteComponentById(cardId, true); };

        Main().EditRecord(c.record, 0, 0, card, 0, 0);

        // Every case fast-syncs once and posts one UI tag, even the note and the unknown kind.
        EXPECT_EQ(LogCount("[FastSync] caller = EditRecord"), syncs + 1);
        EXPECT_EQ(TakeUiTags(), (std::vector<int16_t>{__uiUpdateShownData}));
        // A note opens no dialog. Instead it switches to the notes page and shows note 7001.
        if (c.record->Type == rtNote) {
            EXPECT_TRUE(bridge_.openings.empty());
            EXPECT_EQ(Main().controlActive, TfrmMainDLMR1::kNotes);
            EXPECT_EQ(Watched().Count("ShowSelectedNote 7001 0"), 1);
        } else if (!c.withCard) {
            EXPECT_TRUE(bridge_.openings.empty());
            EXPECT_TRUE(Watched().Calls.empty());
        } else {
            ASSERT_EQ(bridge_.openings.size(), 1u);
            EXPECT_EQ(bridge_.openings[0].Key, "EditRecord");
            // Expected params: the record id, then the card's component id in Params[4] and its
            // account 1 in Params[5]. The CheckAll log line for account 1 follows the dialog.
            EXPECT_EQ(bridge_.openings[0].Params, (Params{7003, 0, 0, 0, static_cast<int32_t>(cardId), 1, 0, 0}));
            EXPECT_EQ(LogCount("After PIM[pim_srv_pos]->CheckAll; pim_srv_pos = 1"), checks + 1);
            EXPECT_EQ(repainted, c.deleteCard ? std::vector<uint32_t>{} : std::vector<uint32_t>{listId});
        }
        // Card and list are deleted and `list_` reset, so later cases read `listId` as 0 instead
        // of a freed component.
        if (c.withCard) {
            View.DeleteComponentById(cardId, true);
            View.DeleteComponentById(listId, true);
            list_ = nullptr;
        }
    }
}

} // namespace
} // namespace shell_test
