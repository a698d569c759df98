// The Notes page: the editor's autosave, its guard, the edits stored before
// anything replaces the editor, the id an upload gives a new note, and the
// selection a fill restores.

#include "foundation/local_clock.h"
#include "foundation/local_ids.h"
#include "foundation/record_file.h"
#include "foundation/setup.h"
#include "mainwindow/pages/page_lists.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "model/tags.h"
#include "online/global.h"
#include "platform/core/main_loop.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/label.h"
#include "platform/gui/memo.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "tests/mainwindow/pages_fixture.h"
#include "tests/service/account_service.h"
#include "tests/service/service_set.h"
#include "tests/service/sync_service.h"
#include "tests/service/test_service.h"
#include "tests/support/golden_paths.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace shell_test {
namespace {

// A carriage return with a line feed, or a lone carriage return, becomes one break in Note and one
// line feed in the plain forms; < and & pass through as typed.
TEST(NoteFields, LineEndsBecomeBreaksInTheNoteAndStayInThePlainText)
{
    struct Case {
        const char* memo;
        const char* note;
        const char* plain;
    };
    const Case cases[] = {
        {"a\nb", "a<br />b", "a\nb"},
        {"a\r\nb\rc", "a<br />b<br />c", "a\nb\nc"},
        {"x < y & z", "x < y & z", "x < y & z"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo);
        TNPIMRecord record;
        record.Note.Set(NoteFromMemo(c.memo));
        record.PlainFormsFromOwnTexts();
        EXPECT_EQ(std::string(record.Note.View()), c.note);
        EXPECT_EQ(std::string(record.PlainNote.View()), c.plain);
        EXPECT_EQ(std::string(record.SearchablePlainNote.View()), c.plain);
    }
    // Line ends are normalized before comparing: a carriage return with a line feed equals a line
    // feed, and a null memo equals an empty text. A trailing space still counts as a change.
    EXPECT_TRUE(NoteTextUnchanged("x\r\ny", "x\ny"));
    EXPECT_TRUE(NoteTextUnchanged(nullptr, ""));
    EXPECT_FALSE(NoteTextUnchanged("x\r\ny", "x\ny "));
}

TEST(RestoredSelection, TheLastSelectedCandidateWins)
{
    using C = TNSelectionCandidate;
    // Only candidates whose third field is true count, and the last such one wins; with none true
    // the result is id 0. The tag case also keeps that candidate's PimSrvPos of 1.
    EXPECT_EQ(RestoredSelection({}).Id, 0u);
    EXPECT_EQ(RestoredSelection({{kMaxId, 0, false}, {17, 1, false}}).Id, 0u);
    const C special = RestoredSelection({{kMaxId, 0, true}, {kMaxId - 2, 0, true}, {17, 1, false}});
    EXPECT_EQ(special.Id, kMaxId - 2);
    const C tag = RestoredSelection({{kMaxId, 0, true}, {17, 1, true}, {18, 0, false}});
    EXPECT_EQ(tag.Id, 17u);
    EXPECT_EQ(tag.PimSrvPos, 1);
}

class NotesPage : public PagesTest {
protected:
    // Signs in and marks settings as applied before the page opens. A subclass skips the opening
    // by returning false from OpensNotes.
    void SetUp() override
    {
        PagesTest::SetUp();
        SignIn();
        Main().settingsApplied = 1;
        if (OpensNotes())
            OpenNotes();
    }
    virtual bool OpensNotes() const { return true; }

    void OpenNotes()
    {
        Click(TfrmMainDLMR1::kNotes);
        // One millisecond of test time lets the timers the click armed fire.
        timers_->Advance(1);
    }
    TNViewItem& MemoItem() { return *View.GetComponent("memoNotesNote"); }
    plat::TRichEdit& Memo() { return *MemoItem().Memo.Get(); }
    void Type(const std::string& text) { Memo().SetText(text); }
    // Line ends are normalized so checks can compare against line feeds only.
    std::string MemoText() const { return NormalizedLineEnds(View.GetComponent("memoNotesNote")->Memo.Get()->Text()); }
    // Keeps only non-null, undeleted records of note type from account 0, in storage order.
    std::vector<TNPIMRecord*> Notes()
    {
        std::vector<TNPIMRecord*> notes;
        TNPIMRecords& records = *Account(0).Records;
        for (int32_t i = 0; i < records.Count; ++i) {
            TNPIMRecord* record = records.Items[i];
            if (record != nullptr && record->Type == rtNote && record->Deleted == 0)
                notes.push_back(record);
        }
        return notes;
    }
    // Matches on the plain text. More than one match fails the test, but the last match is still
    // returned.
    TNPIMRecord* NoteWithText(const std::string& plain)
    {
        TNPIMRecord* found = nullptr;
        int matches = 0;
        for (TNPIMRecord* note : Notes()) {
            if (note->PlainNote.Text != nullptr && plain == note->PlainNote.Text) {
                found = note;
                ++matches;
            }
        }
        EXPECT_LE(matches, 1) << plain;
        return found;
    }
    uint32_t AddNote(uint32_t id, const char* plain)
    {
        // Added with empty Text; the words go into PlainNote only.
        const int32_t pos = AddRecord(Account(0), {.ID = id, .Type = rtNote, .Year = 0, .Text = ""});
        RecordAt(Account(0), pos).PlainNote.Set(plain);
        return id;
    }
    uint32_t AddTag(uint32_t id, const char* title)
    {
        TNPIMTags& tags = Account(0).Tags;
        EXPECT_TRUE(tags.Resize(tags.Count + 1));
        TNPIMTag& tag = *tags.Items[tags.Count - 1];
        tag.ID = id;
        tag.OrganizerID = kOrganizerID;
        tag.Title.Set(title);
        // NoteIDChanged is given the new tag's index only after its id is set.
        tags.NoteIDChanged(tags.Count - 1);
        return id;
    }
    // Each finished note save writes one end line, so this counts saves.
    int Saves() const { return LogCount("[SaveEditedNote][END]"); }
    std::string NoteTitle()
    {
        TNViewItem* title = View.GetComponent("scrollNotesNoteToolbar_SelectedNoteTitle");
        // Empty when the title item or its label at index 2 is absent.
        return title != nullptr && title->Label(2) != nullptr ? title->Label(2)->Caption() : "";
    }
};

TEST_F(NotesPage, TypingSavesOneNewNoteASecondAfterTheLastChangeAndLaterTypingUpdatesIt)
{
    ASSERT_EQ(MemoItem().UIntValue, 0u) << "the page opens on a new note";
    EXPECT_EQ(NoteTitle(), "Nová poznámka");
    Type("Nákup");
    EXPECT_TRUE(Main().timerNotesSaveEditedNote->Enabled());
    // At 999 ms no note exists yet; the 1000th millisecond saves it.
    timers_->Advance(999);
    EXPECT_TRUE(Notes().empty());
    timers_->Advance(1);
    ASSERT_EQ(Notes().size(), 1u);
    const TNPIMRecord& note = *Notes()[0];
    EXPECT_EQ(note.ID, kFirstLocalID);
    EXPECT_EQ(note.Type, rtNote);
    EXPECT_EQ(note.CreatedByUserID, kUserID);
    EXPECT_EQ(note.OrganizerID, Account(0).Records->UserOrganizerID);
    EXPECT_EQ(note.Created, TNLocalClock::Now32());
    EXPECT_EQ(note.Changed, note.Created);
    EXPECT_EQ(MemoItem().UIntValue, note.ID);

    // Typing again at 500 ms restarts the wait, so the save lands 1000 ms after the last change:
    // 1499 ms after the first of the two.
    Type("a\nb");
    timers_->Advance(500);
    Type("a\nb\nc");
    timers_->Advance(999);
    EXPECT_STREQ(Notes()[0]->PlainNote.Text, "Nákup") << "the rest restarts with each change";
    timers_->Advance(1);
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_STREQ(Notes()[0]->Note.Text, "a<br />b<br />c");
    EXPECT_STREQ(Notes()[0]->PlainNote.Text, "a\nb\nc");
    // Two saves: one that created the note and one that updated it.
    EXPECT_EQ(Saves(), 2);
}

// The test service's demo (the README's first command) keeps its notes as
// the program writes a note: read as a download reads them and opened on the
// Notes page, each shows its words in the editor and its first line above it.
TEST_F(NotesPage, TheDemosNotesOpenWithTheirWordsInTheEditorAndTheirFirstLineAsTitle)
{
    test_service::TestService service;
    test_service::ServiceSet set(service);
    test_service::SeedDemoAccount(set, 1765000000, "heslo-123");
    int notes = 0;
    for (const test_service::StoredItem& item : set.Sync.Items(test_service::kRecords)) {
        // Only items whose Type field is "2" are read, as notes; all others are skipped.
        if (item.Field("Type") != "2")
            continue;
        ++notes;
        // The element string is rebuilt from the stored fields so ParseFromXML reads them as a
        // download would.
        std::string answer = test_service::Element("ID", std::to_string(item.ID));
        for (const char* key : {"Type", "Text", "Note", "PlainText", "PlainNote"})
            answer += test_service::Element(key, item.Field(key));
        TNString element(answer.c_str());
        const int32_t pos = AddRecord(Account(0), {.ID = item.ID, .Type = rtNote, .Year = 0, .Text = ""});
        RecordAt(Account(0), pos).ParseFromXML(&element);
        SCOPED_TRACE(answer);

        Watched().ShowSelectedNote(item.ID, 0, 0, false);
        const std::string words = MemoText();
        EXPECT_NE(words.find('\n'), std::string::npos) << "a title line and the lines under it";
        EXPECT_EQ(NoteTitle(), words.substr(0, words.find('\n')));
        EXPECT_EQ(std::string(RecordAt(Account(0), pos).Text.View()), "") << "the title would stay over what is typed";
    }
    // The demo account holds exactly three such items.
    EXPECT_EQ(notes, 3);
}

TEST_F(NotesPage, ANewNoteTakesARealSelectedTagAndNoneOfASpecialSelection)
{
    const uint32_t tag = AddTag(300, "Doma");
    struct Case {
        uint32_t selection;
        const char* text;
        uint32_t assigned;
    };
    // A real tag's id is assigned to the new note; kMaxId - 2 assigns none, so GetTagID returns 0.
    const Case cases[] = {{tag, "se štítkem", tag}, {kMaxId - 2, "bez štítku", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Main().btnNotesListAddClick();
        // The selection changes after the add click but before typing, so the save reads it when
        // it runs.
        View.GetComponent("scrollNotesList")->UIntValue = c.selection;
        Type(c.text);
        timers_->Advance(1000);
        TNPIMRecord* note = NoteWithText(c.text);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(Account(0).TagsAssign.GetTagID(note->ID), c.assigned);
    }
}

TEST_F(NotesPage, TheEditorsTagDecidesWhetherAChangeArmsTheSave)
{
    struct Case {
        int64_t tag;
        bool arms;
        int64_t after;
    };
    // Tag 0 arms the save; 5 and 99 do not. After the change, 5 is reset to 0 while 99 stays.
    const Case cases[] = {{0, true, 0}, {5, false, 0}, {99, false, 99}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        Main().timerNotesSaveEditedNote->SetEnabled(false);
        Memo().SetTag(c.tag);
        Type("text " + std::to_string(++n));
        EXPECT_EQ(Main().timerNotesSaveEditedNote->Enabled(), c.arms);
        EXPECT_EQ(Memo().Tag(), c.after);
    }
    // Put back to 0 so later typing arms the save again.
    Memo().SetTag(0);
}

TEST_F(NotesPage, AStoredNoteWithOtherLineEndsIsNotSavedAgainWhenShownAndLeft)
{
    // Stored with a carriage return and line feed while the editor shows a line feed only; leaving
    // must not treat that difference as an edit.
    const uint32_t id = AddNote(900, "x\r\ny");
    Watched().ShowSelectedNote(id, 0, 0, false);
    EXPECT_EQ(MemoText(), "x\ny");
    EXPECT_EQ(MemoItem().UIntValue, id);
    const uint32_t changed = RecordAt(Account(0), Account(0).Records->GetRecordPosByID(id)).Changed;
    // Forgetting the queue here makes the empty-queue check refer only to what leaving did.
    ForgetQueue();
    Click(TfrmMainDLMR1::kHomepage);
    timers_->Advance(2000);
    EXPECT_EQ(Saves(), 0);
    EXPECT_EQ(RecordAt(Account(0), Account(0).Records->GetRecordPosByID(id)).Changed, changed);
    EXPECT_TRUE(QueuedItems().empty());
}

// A change of the shown note that came down is in the data before the
// editor shows it: leaving the editor, or the session's end, in between does
// not put the editor's older text over the other device's change.
TEST_F(NotesPage, AChangeThatCameDownIsNotUndoneByTheEditorsOlderText)
{
    const uint32_t id = AddNote(902, "Z tohoto pocitace");
    const auto note = [&]() -> TNPIMRecord& { return RecordAt(Account(0), Account(0).Records->GetRecordPosByID(id)); };
    // As a download sets it, under the model's lock.
    const auto setText = [&](const std::string& text) {
        // The write guard holds the model's lock for both the note and its plain forms.
        TNModelWriteGuard lock;
        note().Note.Set(text.c_str());
        note().PlainFormsFromOwnTexts();
    };
    struct Case {
        const char* name;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"another page", [&] { Click(TfrmMainDLMR1::kHomepage); }},
        {"the end of the session", [&] { Main().SaveEditedNote(2); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (Main().controlActive != TfrmMainDLMR1::kNotes)
            OpenNotes();
        Watched().ShowSelectedNote(id, 0, 0, false);
        ASSERT_EQ(MemoText(), "Z tohoto pocitace");
        ForgetQueue();
        const std::string downloaded = "Z druheho zarizeni " + std::to_string(++n);
        // The download lands after the editor showed the note and before the editor is left.
        setText(downloaded);
        c.leave();
        timers_->Advance(2000);
        EXPECT_EQ(std::string(note().PlainNote.View()), downloaded);
        EXPECT_TRUE(QueuedItems().empty());
        // The editor showed the downloaded text meanwhile; the next case
        // starts from the note's own text again.
        setText("Z tohoto pocitace");
    }
}

TEST_F(NotesPage, WhatWasTypedIsSavedOnceWhateverReplacesTheEditorBeforeTheSecondIsUp)
{
    const uint32_t other = AddNote(901, "Jiná");
    struct Case {
        const char* name;
        std::function<void()> replace;
    };
    const Case cases[] = {
        {"another selection",
         [&] {
             // kMaxId - 1 is a special selection; UpdateNotes then refills the list with it.
             View.GetComponent("scrollNotesList")->UIntValue = kMaxId - 1;
             Main().UpdateNotes();
             timers_->Advance(1);
         }},
        {"another note clicked", [&] { Watched().ShowSelectedNote(other, 0, 0, false); }},
        {"Nová poznámka", [&] { Main().Pages().RunCommand(TNPageCommand::btnNotesListAddClick); }},
        {"a refill after a shown-data update",
         [&] {
             Main().UpdateActuallyShownData("test");
             timers_->Advance(1);
         }},
        {"another page", [&] { Click(TfrmMainDLMR1::kHomepage); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (Main().controlActive != TfrmMainDLMR1::kNotes)
            OpenNotes();
        // Each case starts from a new note, so the typed text has no stored record yet.
        Main().btnNotesListAddClick();
        const int before = Saves();
        const std::string text = std::string("psáno před: ") + c.name;
        Type(text);
        c.replace();
        // 2000 ms is past the 1000 ms wait, so a save still armed would have run; exactly one save
        // is allowed.
        timers_->Advance(2000);
        EXPECT_EQ(Saves() - before, 1);
        EXPECT_NE(NoteWithText(text), nullptr);
    }
}

TEST_F(NotesPage, DeletingTheShownNoteDropsItsWaitingEditAndShowsANewNote)
{
    const uint32_t id = AddNote(900, "Původní");
    Watched().ShowSelectedNote(id, 0, 0, false);
    Type("Změněno");
    // Every box answers Yes, so the delete goes ahead.
    boxes_->otherwise = plat::IDYES;
    const int before = Saves();
    Main().pmnuNotesNoteDeleteThisTaskClick();
    timers_->Advance(2000);
    ASSERT_EQ(boxes_->boxes.size(), 1u) << "the delete asks first";
    TNPIMRecord* deleted = Account(0).Records->GetRecordByID(id);
    ASSERT_NE(deleted, nullptr);
    EXPECT_NE(deleted->Deleted, 0u);
    // The deleted record keeps its old text, so the waiting edit was dropped rather than saved.
    EXPECT_STREQ(deleted->PlainNote.Text, "Původní");
    EXPECT_EQ(Saves(), before);
    EXPECT_TRUE(Notes().empty()) << "nothing typed became a new note";
    EXPECT_EQ(MemoItem().UIntValue, 0u);
    EXPECT_EQ(MemoText(), "");
    EXPECT_EQ(NoteTitle(), "Nová poznámka");
}

TEST_F(NotesPage, TheIdAnUploadGivesANewNoteReachesTheEditor)
{
    Type("První verze");
    timers_->Advance(1000);
    ASSERT_EQ(Notes().size(), 1u);
    const uint32_t temporary = Notes()[0]->ID;
    TNString form;
    Notes()[0]->GetDataToSync(&form);
    // The answer gives the new note server id 5001 in place of its temporary local id.
    TNString answer("<handshake>1</handshake><uploaded-sync-new-id>5001</uploaded-sync-new-id>");
    ASSERT_TRUE(g.ApplyUploadAnswer(&answer, TNPIM::kUploadRecords, temporary, form));
    // The quit is posted after whatever the answer posted, so running the loop lets that work
    // finish before the loop stops.
    Loop().Post([] { Loop().Quit(); });
    Loop().Run();
    EXPECT_EQ(MemoItem().UIntValue, 5001u);
    EXPECT_EQ(Main().shownNoteRecordId, 5001u);
    EXPECT_EQ(Main().lastSavedNoteId, 5001u);

    Type("Druhá verze");
    timers_->Advance(1000);
    ASSERT_EQ(Notes().size(), 1u) << "no second note";
    EXPECT_EQ(Notes()[0]->ID, 5001u);
    EXPECT_STREQ(Notes()[0]->PlainNote.Text, "Druhá verze");
    // After the save, the data holds one record, so the new id replaced the temporary one rather
    // than adding a second.
    ASSERT_TRUE(Account(0).Save(false, false));
    EXPECT_EQ(data_->StoredCount(raftRecord), 1);
}

// A save of the home page's note refreshes the Notes page only when it shows
// that note; another shown note keeps its text and the caret where it was.
TEST_F(NotesPage, AHomeNoteSaveLeavesTheCaretOfAnotherShownNote)
{
    const uint32_t shown = AddNote(900, "Nákupní seznam");
    Watched().ShowSelectedNote(shown, 0, 0, false);
    Main().shownNoteRecordId = shown;
    // The caret sits at 7 so any redraw of this note would move it and fail the last check.
    Memo().SetSelStart(7);
    // The home note's save gets kFirstLocalID, so this counts the Notes page being offered that
    // note.
    const int refreshes = Watched().Count("ShowSelectedNote " + std::to_string(kFirstLocalID) + " 0");
    View.GetComponent("memoHpNote")->Memo.Get()->SetText("Na domovské stránce");
    timers_->Advance(1000);
    ASSERT_NE(NoteWithText("Na domovské stránce"), nullptr);
    ASSERT_EQ(Watched().Count("ShowSelectedNote " + std::to_string(kFirstLocalID) + " 0"), refreshes + 1)
        << "the home note's save offers the Notes page its note";
    EXPECT_EQ(MemoItem().UIntValue, shown);
    EXPECT_EQ(MemoText(), "Nákupní seznam");
    EXPECT_EQ(Memo().SelStart(), 7);
}

TEST_F(NotesPage, AFillWithoutASelectionRestoresTheStoredOne)
{
    const uint32_t tag = AddTag(300, "Doma");
    struct Case {
        const char* name;
        bool important;
        bool tagMarked;
        uint32_t restored;
    };
    const Case cases[] = {
        {"a special setting", true, false, kMaxId - 1},
        {"a tag's notes mark after it", true, true, tag},
        {"nothing stored", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All four tag buttons are cleared for each case; only Important is set again as the case
        // asks.
        for (const char* name :
             {"btnNotesTags_Scheduled", "btnNotesTags_Important", "btnNotesTags_AllNotes", "btnNotesTags_WithoutTag"})
            ::Setup.SetValue(name, 0, TNSetupItem::kBool);
        ::Setup.SetValue("btnNotesTags_Important", c.important ? 1 : 0, TNSetupItem::kBool);
        // A tag marked as selected on the Notes page takes the restore over the Important setting.
        Account(0).Tags.GetTagByID(tag)->SelectedOnNotesPage = c.tagMarked;
        // The filters are applied again from the settings just written.
        Main().Pages().SetListFilters(false, false);
        Main().UpdateNotes();
        timers_->Advance(1);
        EXPECT_EQ(View.GetComponent("scrollNotesList")->UIntValue, c.restored);
    }
}

TEST_F(NotesPage, ANoteShownFromTheListFillsTheEditorAndItsTitle)
{
    const uint32_t id = AddNote(900, "Seznam\nmléko");
    Main().UpdateActuallyShownData("test");
    timers_->Advance(1);
    Watched().ShowSelectedNote(id, 0, 0, true);
    EXPECT_EQ(MemoText(), "Seznam\nmléko");
    EXPECT_EQ(NoteTitle(), "Seznam");
    // The list's active inner item holds exactly the one added note.
    EXPECT_EQ(View.GetActiveInner(View.GetComponent("scrollNotesList"))->ListItemsCount, 1);
}

// The service keeps a note's search form folded; the title keeps its letters.
TEST_F(NotesPage, ANotesTitleComesFromItsTextNotItsSearchForm)
{
    const uint32_t id = AddNote(900, "Dárek pro mámu: šála a čaj");
    // The search form is folded to plain letters; the title must still show the accented text.
    Account(0).Records->GetRecordByID(id)->SearchablePlainNote.Set("darek pro mamu: sala a caj");
    Main().UpdateActuallyShownData("test");
    timers_->Advance(1);
    Watched().ShowSelectedNote(id, 0, 0, true);
    EXPECT_EQ(NoteTitle(), "Dárek pro mámu: šála a čaj");
}

class NotesPageUnopened : public NotesPage {
protected:
    // SetUp leaves the Notes page closed, so EditRecord is what brings it up.
    bool OpensNotes() const override { return false; }
};

// A note opened from elsewhere before the page's first fill stays shown.
TEST_F(NotesPageUnopened, ANoteOpenedFromAnotherPageStaysThroughTheFirstFill)
{
    const uint32_t id = AddNote(900, "Otevřená poznámka");
    TNPIMRecord* note = Account(0).Records->GetRecordByID(id);
    // Opening the record from elsewhere switches to Notes; the page's first fill then runs on the
    // next tick.
    Main().EditRecord(note, 0, 0, nullptr, 0, 0);
    timers_->Advance(1);
    EXPECT_EQ(Main().controlActive, TfrmMainDLMR1::kNotes);
    EXPECT_EQ(MemoItem().UIntValue, id);
    EXPECT_EQ(MemoText(), "Otevřená poznámka");
    EXPECT_EQ(Main().shownNoteRecordId, id);
}

} // namespace
} // namespace shell_test

namespace shell_test {
namespace {

using golden_paths::kGoldens;
using golden_paths::kOutput;

// The list of notes with the shown one marked, and the editor with its title.
TEST_F(NotesPage, TheNotesPageAsItIsDrawn)
{
    AddNote(901, "Nákupní seznam\nchléb, mléko");
    const uint32_t shown = AddNote(902, "Nápady na dárky\nknížka pro Danu");
    AddNote(903, "Hesla k Wi-Fi");
    ::Setup.SetValue("btnNotesTags_AllNotes", 1, TNSetupItem::kBool);
    // The filters are applied before the refill, so the All Notes setting takes effect.
    Main().Pages().SetListFilters(false, true);
    Main().UpdateActuallyShownData("test");
    timers_->Advance(1);
    // With All Notes chosen, the list's selection is the special kMaxId - 2.
    ASSERT_EQ(View.GetComponent("scrollNotesList")->UIntValue, kMaxId - 2);
    Main().shownNoteRecordId = shown;
    Watched().ShowSelectedNote(shown, 0, 0, false);
    // The list is painted again after the note is shown, so its mark follows shownNoteRecordId.
    Main().PaintRecordsComponentsList(View.GetComponent("scrollNotesList"), false, "test", false);
    Main().Show();
    // The Notes desk is compared with the stored golden image; the drawn result is written to the
    // output path.
    EXPECT_TRUE(plat::testing::MatchesGolden(*Main().pNotesDesk, kGoldens + "notes_page.png", kOutput));
}

} // namespace
} // namespace shell_test
