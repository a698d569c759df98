// The edit-tag, edit-organizer, delete-organizer and organizer-settings
// pages on the real dialog, model and transport, against the in-process
// service.

#include "dialog/organizer_pages_logic.h"
#include "foundation/local_ids.h"
#include "model/model_lock.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "model/records.h"
#include "model/tags.h"
#include "online/ui_tags.h"
#include "online/window_state.h"
#include "platform/gui/button.h"
#include "platform/gui/combo_box.h"
#include "platform/gui/edit.h"
#include "platform/gui/flat_button.h"
#include "platform/gui/label.h"
#include "platform/testing/gui_harness.h"
#include "tests/dialog/account_pages_fixture.h"
#include "view/view_item.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace shell_test {
namespace {

// Id of the organizer that owns tag 7201. An existing tag keeps this organizer even when another
// one is picked.
constexpr uint32_t kTeam = 503;
constexpr uint32_t kOwnPage = 601;

// Each test starts with three organizers in account 0, in this order: the user's own kOrganizerID
// titled alice, kTeam, and kOwnPage with web name moje-stranka. Tag 7201 belongs to kTeam, and
// only kOwnPage is also registered with the in-process service.
class OrganizerPagesTest : public AccountPagesTest {
protected:
    void SetUp() override
    {
        AccountPagesTest::SetUp();
        g.UpdateAccount([](TNAccount& account) { account.UserOrganizerID = kOrganizerID; });
        TNPIMOrganizer& own = *Account(0).Organizers.Items[0];
        own.Title.Set("alice");
        AddOrganizer(Account(0), kTeam, 50, 20).Title.Set("Tým");
        AddOrganizer(Account(0), kOwnPage, 10, 1).Title.Set("Moje stránka");
        Account(0).Organizers.GetOrganizerByID(kOwnPage)->Name.Set("moje-stranka");
        Account(0).Records->UserOrganizerID = kOrganizerID;
        AddTag(7201, "prace", kTeam);
        // The service gets kOwnPage so that the save and delete requests the tests send for it
        // find a stored organizer.
        sync_.AddOrganizer(kOwnPage, kUserID, 10, 1, "Moje stránka");
    }

    // Grows the tag list by one and fills the new last item. NoteIDChanged runs after the id is
    // set so that GetTagByID finds the tag. A failed Resize ends only this helper, because a gtest
    // fatal assertion returns from the function it is in.
    void AddTag(uint32_t id, const char* title, uint32_t organizer)
    {
        TNPIMTags& tags = Account(0).Tags;
        ASSERT_TRUE(tags.Resize(tags.Count + 1));
        tags.Items[tags.Count - 1]->ID = id;
        tags.Items[tags.Count - 1]->OrganizerID = organizer;
        tags.Items[tags.Count - 1]->Title.Set(title);
        tags.NoteIDChanged(tags.Count - 1);
    }

    // Opens a page with i1 and i2 as the organizer pages read them.
    bool OpenPage(const char* key, int32_t i1, std::function<void(TfrmUnidlgDLMR1&)> during, int32_t i2 = 0)
    {
        // Returns whether opened grew. It stays false when a page refuses before it is shown.
        const size_t before = opened.size();
        step = std::move(during);
        Main().UniDialog(key, nullptr, i1, i2, 0, 0, 0, 0, 0, 0);
        // Cleared so that a later dialog opened by the same test does not run this step.
        step = nullptr;
        return opened.size() > before;
    }

    static std::string FocusedField(TfrmUnidlgDLMR1& dialog)
    {
        // Maps the focused control's handle back to its page component, and returns empty when no
        // component owns it.
        TNViewItem* item = View.GetComponentByHandle(dialog.ActiveControl());
        return item != nullptr ? item->Name.Text : "";
    }

    static plat::TFlatComboBox* Combo(const char* name)
    {
        // Callers dereference the result, so the name must be a component of the open page.
        TNViewItem* item = View.GetComponent(name);
        return item != nullptr ? item->Combos[0].Get() : nullptr;
    }

    int QueuedTags()
    {
        // Counts the queue entries of Type 4, the kind a tag save adds in these tests.
        const auto queued = QueuedItems();
        return static_cast<int>(
            std::count_if(queued.begin(), queued.end(), [](const QueueEntry& entry) { return entry.Type == 4; }));
    }

    // Filled inside a step while the dialog is open, and read after the dialog has closed.
    std::string focused;
};

// ---- Edit-tag

TEST_F(OrganizerPagesTest, EditTagChecksWriteNothing)
{
    // A deleted tag of the user's own organizer. Its title must not count as taken.
    AddTag(7202, "Smazaný", kOrganizerID);
    Account(0).Tags.Items[Account(0).Tags.Count - 1]->Deleted = 1;
    // box is the only message expected and focus is the component left focused. left is the title
    // text after the refusal, and a null left skips that check.
    struct Row {
        const char* name;
        int32_t tag;
        bool noOrganizer;
        std::string title;
        const char* box;
        const char* focus;
        const char* left;
    };
    // The 129-character row lifts the edit's limit so that the save's own length check sees the
    // text. Blanks are trimmed to nothing. PRACE clashes with the live tag prace regardless of
    // case. Tag 7201 keeping its own title is still refused as taken.
    const Row rows[] = {
        {"no organizer", 0, true, "Nový",
         "Vyberte organizér: Položka 'Kalendář/Stránka' není nastavena. Vyberte jednu z možností.", "select4Organizer",
         "Nový"},
        {"blanks", 0, false, "   ", "Vyplňte položku: Položka 'Název' není vyplněna!", "edit4Title", ""},
        {"129 set by code", 0, false, std::string(129, 'x'),
         "Zkraťte položku: Položka 'Název' je příliš dlouhá.\nMaximální délka je 128 znaků.", "edit4Title", nullptr},
        {"the no-tag title", 0, false, "bez štítku", "Štítek již existuje: Štítek s tímto názvem již existuje!",
         "edit4Title", "bez štítku"},
        {"a live tag in capitals", 0, false, "PRACE", "Štítek již existuje: Štítek s tímto názvem již existuje!",
         "edit4Title", "PRACE"},
        {"its own unchanged title", 7201, false, "prace", "Štítek již existuje: Štítek s tímto názvem již existuje!",
         "edit4Title", "prace"},
    };
    // Taken before the rows so that afterwards it shows no refusal appended a tag. The titles that
    // pass are saved only after this check.
    const int32_t count = Account(0).Tags.Count;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        boxes.clear();
        std::string left;
        OpenPage("EditTag", row.tag, [&](TfrmUnidlgDLMR1& dialog) {
            if (row.noOrganizer)
                Combo("select4Organizer")->SetItemIndex(-1);
            // Code is not held to the edit's limit.
            View.GetComponent("edit4Title")->Edits[0]->SetMaxLength(0);
            Type("edit4Title", row.title.c_str());
            dialog.btnUlozit->Click();
            // A refusal keeps the page open.
            EXPECT_TRUE(dialog.Visible());
            focused = FocusedField(dialog);
            left = View.GetText("edit4Title");
        });
        // Exactly one box per row, because the checks stop at the first one that fails.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], row.box);
        EXPECT_EQ(focused, row.focus);
        if (row.left != nullptr) {
            EXPECT_EQ(left, row.left);
        }
    }
    EXPECT_EQ(Account(0).Tags.Count, count);
    EXPECT_EQ(QueuedTags(), 0);
    // 128 pass, as a live title of a deleted tag does.
    for (const std::string& title : {std::string(128, 'y'), std::string("SMAZANÝ")}) {
        boxes.clear();
        OpenPage("EditTag", 0, [&](TfrmUnidlgDLMR1& dialog) {
            Type("edit4Title", title.c_str());
            dialog.btnUlozit->Click();
        });
        EXPECT_TRUE(boxes.empty()) << title;
    }
}

// A new tag gets the trimmed title, an id from the local pool and the combo's default organizer.
// It is marked for sync and queued once, a fast sync is logged with the save as caller, and the
// model lock is free for other threads afterwards.
TEST_F(OrganizerPagesTest, ANewTagIsAppendedOnceQueuedAndSynced)
{
    const int32_t count = Account(0).Tags.Count;
    std::vector<std::string> entries;
    bool closed = false;
    OpenPage("EditTag", 0, [&](TfrmUnidlgDLMR1& dialog) {
        EXPECT_EQ(dialog.Caption(), "Přidat nový štítek");
        // The entries follow the order of the account's organizer list.
        entries = Combo("select4Organizer")->Items();
        EXPECT_EQ(Combo("select4Organizer")->ItemIndex(), 0) << "the user's own organizer";
        Type("edit4Title", "  Výlety ");
        dialog.btnUlozit->Click();
        // Either a set saved flag or a hidden dialog counts as closed.
        closed = dialog.saved != 0 || !dialog.Visible();
    });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(entries, (std::vector<std::string>{"alice", "Tým", "Moje stránka"}));
    TNPIMTags& tags = Account(0).Tags;
    ASSERT_EQ(tags.Count, count + 1);
    const TNPIMTag& tag = *tags.Items[tags.Count - 1];
    EXPECT_GE(tag.ID, kFirstLocalID);
    EXPECT_EQ(std::string(tag.Title.View()), "Výlety");
    EXPECT_EQ(tag.OrganizerID, kOrganizerID);
    EXPECT_TRUE(tag.PleaseSync);
    // The id index already points at the appended tag.
    EXPECT_EQ(tags.GetTagByID(tag.ID), &tag);
    EXPECT_EQ(QueuedTags(), 1);
    EXPECT_NE(LogText().find("[FastSync] caller = Save_EditTag"), std::string::npos);
    EXPECT_TRUE(OtherThreadGetsTheModel());
}

// The record editor's add-tag button: the real tag page, the new tag
// chosen in the editor's combo.
TEST_F(OrganizerPagesTest, ATagAddedFromTheRecordEditor)
{
    std::string chosen;
    step = [&](TfrmUnidlgDLMR1& dialog) {
        if (dialog.Key == "EditTag") {
            // The record editor opens the tag page with i2 of 0.
            EXPECT_EQ(dialog.i2(), 0);
            Type("edit4Title", "Zahrada");
            dialog.btnUlozit->Click();
            return;
        }
        View.GetComponent("btn3AddTag")->SpeedButton->Click();
        chosen = View.GetComboValue("select3Tag");
    };
    Main().UniDialog("EditRecord", nullptr, 0, 0, 0, 3, 0, 0, 0, 0);
    step = nullptr;
    EXPECT_EQ(opened, (std::vector<std::string>{"EditRecord", "EditTag"}));
    EXPECT_EQ(chosen, "Zahrada");
    ASSERT_NE(Account(0).Tags.GetTagByTitle(TNString("Zahrada")), nullptr);
}

// For an existing tag the organizer chooser is disabled, so moving it to the user's own organizer
// leaves the tag's organizer as it was.
TEST_F(OrganizerPagesTest, AnExistingTagKeepsItsOrganizer)
{
    bool chooserEnabled = true;
    OpenPage("EditTag", 7201, [&](TfrmUnidlgDLMR1& dialog) {
        EXPECT_EQ(dialog.Caption(), "Upravit štítek");
        EXPECT_EQ(View.GetText("edit4Title"), "prace");
        chooserEnabled = Combo("select4Organizer")->Enabled();
        Combo("select4Organizer")->SetItemIndex(0);
        Type("edit4Title", "Práce");
        dialog.btnUlozit->Click();
    });
    EXPECT_FALSE(chooserEnabled);
    const TNPIMTag* tag = Account(0).Tags.GetTagByID(7201);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(std::string(tag->Title.View()), "Práce");
    EXPECT_EQ(tag->OrganizerID, kTeam);
    EXPECT_EQ(QueuedTags(), 1);
}

// Items[0] is tag 7201 from the fixture. Renumbering it inside the step, after the page has loaded
// it, makes the save miss the tag and ask a question. The answers are taken from boxes_->answers
// in order.
TEST_F(OrganizerPagesTest, ATagGoneMeanwhileAsksAndAnEmptyIdPoolStops)
{
    const int32_t count = Account(0).Tags.Count;
    // No: nothing written, the focus on the title.
    boxes_->answers.push_back(plat::IDNO);
    bool visible = false;
    OpenPage("EditTag", 7201, [&](TfrmUnidlgDLMR1& dialog) {
        Account(0).Tags.Items[0]->ID = 7299;
        // NoteIDChanged keeps the id lookup in step with the renumbered item, so the save's lookup
        // of 7201 fails.
        Account(0).Tags.NoteIDChanged(0);
        Type("edit4Title", "Nový název");
        dialog.btnUlozit->Click();
        visible = dialog.Visible();
        focused = FocusedField(dialog);
    });
    EXPECT_TRUE(visible);
    EXPECT_EQ(focused, "edit4Title");
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].caption, "Štítek nenalezen");
    EXPECT_EQ(Account(0).Tags.Count, count);
    EXPECT_TRUE(OtherThreadGetsTheModel());

    // Yes: saved as a new tag of the organizer it had.
    Account(0).Tags.Items[0]->ID = 7201;
    Account(0).Tags.NoteIDChanged(0);
    boxes_->answers.push_back(plat::IDYES);
    OpenPage("EditTag", 7201, [&](TfrmUnidlgDLMR1& dialog) {
        Account(0).Tags.Items[0]->ID = 7299;
        Account(0).Tags.NoteIDChanged(0);
        Type("edit4Title", "Nový název");
        dialog.btnUlozit->Click();
    });
    ASSERT_EQ(Account(0).Tags.Count, count + 1);
    // The new tag is appended at the old count, with a fresh local id and the organizer of the tag
    // it stands for.
    EXPECT_GE(Account(0).Tags.Items[count]->ID, kFirstLocalID);
    EXPECT_EQ(std::string(Account(0).Tags.Items[count]->Title.View()), "Nový název");
    EXPECT_EQ(Account(0).Tags.Items[count]->OrganizerID, kTeam);

    // No free id: the stop box, the tags as they were, the lock free.
    AddTag(UINT32_MAX, "Poslední", kOrganizerID);
    // With a tag already holding UINT32_MAX and NextID at the same value, the save finds no id to
    // give the new tag.
    Account(0).Tags.NextID = UINT32_MAX;
    const int32_t full = Account(0).Tags.Count;
    boxes.clear();
    OpenPage("EditTag", 0, [&](TfrmUnidlgDLMR1& dialog) {
        Type("edit4Title", "Bez čísla");
        dialog.btnUlozit->Click();
        EXPECT_TRUE(dialog.Visible());
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Chyba: Záznamu se nepodařilo přiřadit unikátní ID!\nKontaktujte technickou podporu.");
    EXPECT_EQ(Account(0).Tags.Count, full);
    EXPECT_TRUE(OtherThreadGetsTheModel());
}

// ---- Edit-organizer and delete-organizer

TEST_F(OrganizerPagesTest, WhoGetsWhichOrganizerPage)
{
    // 602 is a live organizer whose rights the page refuses, and 603 is a deleted one. Both exist
    // only for this test.
    AddOrganizer(Account(0), 602, 50, 1).Title.Set("Odběr");
    AddOrganizer(Account(0), 603, 10, 1).Title.Set("Smazaný");
    Account(0).Organizers.GetOrganizerByID(603)->Deleted = 1;
    struct Row {
        const char* name;
        uint32_t own;
        int32_t id;
        const char* refusal;
        bool typeEnabled;
        const char* deleteLink;
    };
    // The type chooser is enabled only in the rights 80 and rights 100 rows. It stays disabled for
    // the main calendar and when the own id is 0. Only the rights 100 row offers the delete link.
    const Row rows[] = {
        {"not found", kOrganizerID, 699, "Chyba: Organizér nebyl nalezen.", false, ""},
        {"deleted", kOrganizerID, 603, "Chyba: Organizér již byl vymazán.", false, ""},
        {"rights below 60", kOrganizerID, 602, "Chyba: Nemáte oprávnění k administraci vlastností organizéru.", false,
         ""},
        {"rights 80", kOrganizerID, static_cast<int32_t>(kTeam), nullptr, true, ""},
        {"rights 100", kOrganizerID, static_cast<int32_t>(kOwnPage), nullptr, true, "Smazat kalendář/stránku"},
        {"the main calendar", kOrganizerID, static_cast<int32_t>(kOrganizerID), nullptr, false, ""},
        {"own id unknown", 0, static_cast<int32_t>(kOwnPage), nullptr, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        boxes.clear();
        // Each row sets the account's own organizer id, and 0 leaves it unknown.
        g.UpdateAccount([&](TNAccount& account) { account.UserOrganizerID = row.own; });
        bool typeEnabled = false;
        std::string link;
        const bool shown = OpenPage("EditOrganizer", row.id, [&](TfrmUnidlgDLMR1& dialog) {
            typeEnabled = Combo("select13Type")->Enabled();
            link = dialog.labelKlonovat->Caption();
            EXPECT_EQ(dialog.labelOdkaz->Caption(), "Odkaz na web");
        });
        // A refused page is never shown, so shown is false exactly for the rows that have a
        // refusal box.
        EXPECT_EQ(shown, row.refusal == nullptr);
        if (row.refusal != nullptr) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], row.refusal);
            continue;
        }
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(typeEnabled, row.typeEnabled);
        EXPECT_EQ(link, row.deleteLink);
    }
}

TEST_F(OrganizerPagesTest, ANewOrganizerArrivesIntactAndOpens)
{
    ::WindowState.OrganizerListStamps[0] = 1234;
    Main().zentorForceOrganizerList = false;
    // Drains the tags already posted, so that only those of this save are counted below.
    TakeUiTags();
    bool closed = false;
    std::string okCaption;
    OpenPage("EditOrganizer", 0, [&](TfrmUnidlgDLMR1& dialog) {
        okCaption = dialog.btnUlozit->Caption();
        // The checks first: type left at its first entry.
        Type("edit13Title", "Práce & rodina");
        Type("memo13Note", "A+B");
        dialog.btnUlozit->Click();
        EXPECT_TRUE(dialog.Visible());
        Combo("select13Type")->SetItemIndex(1);
        // The second click, now with a type chosen. Only this click sends save-organizer, as the
        // single request checked below shows.
        dialog.btnUlozit->Click();
        closed = !dialog.Visible() || dialog.saved != 0;
    });
    EXPECT_EQ(okCaption, "Vytvořit kalendář/stránku");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Nastavte Typ: Položka 'Typ' není nastavena. Vyberte jednu z možností.");
    EXPECT_TRUE(closed);
    const auto sent = Sent("save-organizer");
    ASSERT_EQ(sent.size(), 1u);
    std::vector<std::string> keys;
    for (const auto& [key, value] : sent[0].Fields)
        keys.push_back(key);
    // The last five keys, in the order the page adds them.
    const std::vector<std::string> tail(keys.end() - 5, keys.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"OrganizerID", "Title", "Note", "Type", "Visibility"}));
    // The literal is split because c and e are hex digits, and they would otherwise extend the hex
    // escape.
    EXPECT_EQ(test_service::FieldValue(sent[0].Fields, "Title"), "Pr\xE1"
                                                                 "ce & rodina");
    EXPECT_EQ(test_service::FieldValue(sent[0].Fields, "Note"), "A+B");
    EXPECT_TRUE(service_.Violations().empty());
    test_service::StoredItem stored;
    // organizerToOpen holds the id the service gave the new organizer.
    const uint32_t id = Main().organizerToOpen;
    ASSERT_TRUE(sync_.Find(test_service::kOrganizers, id, stored));
    // Worked example: Práce & rodina folds to prace, drops the ampersand and joins the words with
    // a single dash, giving prace-rodina.
    EXPECT_EQ(stored.Field("Name"), "prace-rodina");
    EXPECT_EQ(Sent("get-users-organizers").size(), 1u);
    EXPECT_EQ(::WindowState.OrganizerListStamps[0].load(), 0u);
    EXPECT_TRUE(Main().zentorForceOrganizerList);
    // Besides the download's own (a queued tag is not queued twice).
    const std::vector<int16_t> tags = TakeUiTags();
    for (int16_t tag : {__uiOpenEditedOrganizer, __uiUpdateShownData, __uiUpdateSubscribedOrganizers})
        EXPECT_EQ(std::count(tags.begin(), tags.end(), tag), 1) << tag;
    const TNPIMOrganizer* arrived = Account(0).Organizers.GetOrganizerByID(id);
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(std::string(arrived->Title.View()), "Práce & rodina");
}

// The service's web names: folded, dashes trimmed, made unique; the main
// calendar keeps its type.
TEST_F(OrganizerPagesTest, WebNamesAreUniqueAndTheMainCalendarKeepsItsType)
{
    // Both rounds save the same title. -Žluté Práce!- folds to zlute-prace with the outer dashes
    // and the exclamation mark gone, and the second copy gets -2. Type index 2 is stored as 1.
    std::vector<std::string> names;
    for (int round = 0; round < 2; ++round) {
        OpenPage("EditOrganizer", 0, [&](TfrmUnidlgDLMR1& dialog) {
            Type("edit13Title", "-Žluté Práce!-");
            Combo("select13Type")->SetItemIndex(2);
            dialog.btnUlozit->Click();
        });
        test_service::StoredItem stored;
        ASSERT_TRUE(sync_.Find(test_service::kOrganizers, Main().organizerToOpen, stored));
        names.push_back(stored.Field("Name"));
        EXPECT_EQ(stored.Field("Type"), "1");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"zlute-prace", "zlute-prace-2"}));
    EXPECT_TRUE(boxes.empty());

    // The main calendar is stored with type 0 and the own id is set to unknown. Choosing index 3
    // and saving changes its title but not its type.
    sync_.Change(test_service::kOrganizers, kOrganizerID, {{"Type", "0"}});
    g.UpdateAccount([](TNAccount& account) { account.UserOrganizerID = 0; });
    OpenPage("EditOrganizer", static_cast<int32_t>(kOrganizerID), [&](TfrmUnidlgDLMR1& dialog) {
        Combo("select13Type")->SetItemIndex(3);
        Type("edit13Title", "Můj kalendář");
        dialog.btnUlozit->Click();
    });
    test_service::StoredItem main;
    ASSERT_TRUE(sync_.Find(test_service::kOrganizers, kOrganizerID, main));
    EXPECT_EQ(main.Field("Type"), "0");
    EXPECT_EQ(main.Field("Title"), "M\xF9j kalend\xE1\xF8");
}

TEST_F(OrganizerPagesTest, AnswersThatAreNotDone)
{
    // This box is expected both when the request fails and when the answer carries organizer id 0,
    // even with success 1.
    const std::string connection = "Chyba: Pro tuto akci musíte být připojeni k internetu!";
    struct Row {
        const char* name;
        std::function<void()> arrange;
        std::string box;
    };
    const Row rows[] = {
        {"post failed",
         [this] { accounts_.ArmApiFault("save-organizer", test_service::ApiFault::CloseBeforeAnswer()); }, connection},
        {"handshake 0", [this] { accounts_.ArmApiFault("save-organizer", test_service::ApiFault::Refuse()); },
         "Chyba: Něco se nepovedlo (hodnota handshake = false).\nZkuste akci zopakovat."},
        {"success 0",
         [this] {
             accounts_.ArmApiFault("save-organizer",
                                   test_service::ApiFault::WithStatus(
                                       200, "<handshake>1</handshake><success>0</success><Response>Ne.</Response>"));
         },
         "Chyba: Něco se nepovedlo (hodnota success = false).\nZkuste akci zopakovat."},
        {"success 0 with an organizer id",
         [this] {
             accounts_.ArmApiFault(
                 "save-organizer",
                 test_service::ApiFault::WithStatus(
                     200, "<handshake>1</handshake><success>0</success><organizer-id>601</organizer-id>"));
         },
         "Chyba: Něco se nepovedlo (hodnota success = false).\nZkuste akci zopakovat."},
        {"organizer id 0",
         [this] {
             accounts_.ArmApiFault(
                 "save-organizer",
                 test_service::ApiFault::WithStatus(
                     200, "<handshake>1</handshake><success>1</success><organizer-id>0</organizer-id>"));
         },
         connection},
    };
    // Every answer here keeps the page open with a single box. It posts no UI tags, leaves
    // organizerToOpen at 0 and starts no organizer list download.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        boxes.clear();
        // Reset before each row so that one row's leftovers cannot satisfy the next row's checks.
        TakeUiTags();
        Main().organizerToOpen = 0;
        row.arrange();
        bool visible = false;
        OpenPage("EditOrganizer", static_cast<int32_t>(kOwnPage), [&](TfrmUnidlgDLMR1& dialog) {
            dialog.btnUlozit->Click();
            visible = dialog.Visible();
        });
        EXPECT_TRUE(visible);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], row.box);
        EXPECT_TRUE(TakeUiTags().empty());
        EXPECT_EQ(Main().organizerToOpen, 0u);
        EXPECT_TRUE(Sent("get-users-organizers").empty());
    }
}

// Each refusal comes before the delete page is shown, so OpenPage returns false and opened does
// not grow.
TEST_F(OrganizerPagesTest, DeletePageRefusals)
{
    AddOrganizer(Account(0), 603, 10, 1).Title.Set("Smazaný");
    Account(0).Organizers.GetOrganizerByID(603)->Deleted = 1;
    struct Row {
        const char* name;
        uint32_t own;
        int32_t id;
        const char* box;
    };
    const Row rows[] = {
        {"own id 0", 0, static_cast<int32_t>(kOwnPage),
         "Chyba: Není známo ID Vašeho hlavního organizéru, nelze pokračovat.\nZkuste to znovu za chvíli."},
        {"deleted", kOrganizerID, 603, "Chyba: Organizér již byl vymazán."},
        {"rights 80", kOrganizerID, static_cast<int32_t>(kTeam), "Chyba: Nemáte oprávnění k vymazání organizéru."},
        {"not found", kOrganizerID, 699, "Chyba: Organizér nebyl nalezen."},
        {"the main calendar", kOrganizerID, static_cast<int32_t>(kOrganizerID),
         "Chyba: Není možné vymazat primární kalendář."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        boxes.clear();
        g.UpdateAccount([&](TNAccount& account) { account.UserOrganizerID = row.own; });
        EXPECT_FALSE(OpenPage("DeleteOrganizer", row.id, nullptr));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], row.box);
    }
}

// The edit page's labelKlonovat link ends that page with a modal result and opens DeleteOrganizer.
// The same step handles both dialogs.
TEST_F(OrganizerPagesTest, DeletingFromTheEditPage)
{
    bool editVisibleAfter = true;
    std::vector<std::string> deleteBoxes;
    bool deleted = false;
    step = [&](TfrmUnidlgDLMR1& dialog) {
        if (dialog.Key == "EditOrganizer") {
            dialog.labelKlonovat->OnClick(dialog.labelKlonovat);
            editVisibleAfter = dialog.ModalResult() == plat::mrNone;
            return;
        }
        ASSERT_EQ(dialog.Key, "DeleteOrganizer");
        // Five characters fail the short check and 129 fail the maximum, both before anything is
        // sent and with the text kept. Six characters go to the service, which refuses them, and
        // the field is emptied.
        for (const std::string& password : {std::string("12345"), std::string(129, 'p'), std::string("spatne")}) {
            boxes.clear();
            Type("edit14Password", password.c_str());
            dialog.btnUlozit->Click();
            EXPECT_TRUE(dialog.Visible());
            deleteBoxes.insert(deleteBoxes.end(), boxes.begin(), boxes.end());
            EXPECT_EQ(View.GetText("edit14Password"), password.size() == 6 ? "" : password);
        }
        // The right password deletes the organizer and closes the page.
        Type("edit14Password", kPassword);
        dialog.btnUlozit->Click();
        deleted = !dialog.Visible() || dialog.saved != 0;
    };
    TakeUiTags();
    Main().organizerToOpen = 0;
    // Set to 1 so that the test can see the delete write the account the organizer was in.
    Main().organizerToOpenAccount = 1;
    Main().UniDialog("EditOrganizer", nullptr, static_cast<int32_t>(kOwnPage), 0, 0, 0, 0, 0, 0, 0);
    step = nullptr;
    EXPECT_FALSE(editVisibleAfter);
    EXPECT_EQ(opened, (std::vector<std::string>{"EditOrganizer", "DeleteOrganizer"}));
    EXPECT_EQ(deleteBoxes, (std::vector<std::string>{
                               "Vyplňte položku: Položka 'Vaše heslo' není vyplněna nebo je krátká!",
                               "Zkraťte položku: Položka 'Vaše heslo' je příliš dlouhá.\nMaximální délka je 128 znaků.",
                               "Chyba: Nesprávné heslo."}));
    EXPECT_TRUE(deleted);
    const auto sent = Sent("delete-organizer");
    ASSERT_EQ(sent.size(), 2u) << "only the 6-character and the right password went out";
    EXPECT_EQ(test_service::FieldValue(sent[0].Fields, "Password"), "spatne");
    EXPECT_EQ(test_service::FieldValue(sent[1].Fields, "OrganizerID"), std::to_string(kOwnPage));
    const std::vector<int16_t> tags = TakeUiTags();
    // The Pages page is brought up on the deleted organizer, which no
    // longer shows there.
    for (int16_t tag : {__uiOpenEditedOrganizer, __uiUpdateShownData, __uiUpdateSubscribedOrganizers})
        EXPECT_EQ(std::count(tags.begin(), tags.end(), tag), 1) << tag;
    EXPECT_EQ(Main().organizerToOpen, kOwnPage);
    EXPECT_EQ(Main().organizerToOpenAccount, 0) << "the account the organizer was deleted in";
    const TNPIMOrganizer* gone = Account(0).Organizers.GetOrganizerByID(kOwnPage);
    // The organizer is either gone from the list or kept there marked as deleted.
    EXPECT_TRUE(gone == nullptr || gone->Deleted != 0);
    // None of the three password strings may appear in the log.
    const std::string log = LogText();
    EXPECT_EQ(log.find(kPassword), std::string::npos);
    EXPECT_EQ(log.find("spatne"), std::string::npos);
    EXPECT_EQ(log.find("heslo%2D123"), std::string::npos);
}

TEST_F(OrganizerPagesTest, TheWebLinkOpensTheShownAddress)
{
    // The user is set offline, and the address is still opened.
    g.UserLoginStatus = 0;
    std::string shown;
    OpenPage("EditOrganizer", static_cast<int32_t>(kOwnPage), [&](TfrmUnidlgDLMR1& dialog) {
        // The shown address carries the organizer's web name, moje-stranka.
        shown = View.GetComponent("label13Hint5")->Label(4)->Caption();
        dialog.labelOdkaz->OnClick(dialog.labelOdkaz);
    });
    // The address is opened on a worker; the limit only stops a hung test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls every 10 ms, flushing between checks, until the shell records an opened address or the
    // deadline passes.
    while (shell_.Opened().empty() && std::chrono::steady_clock::now() < deadline) {
        plat::testing::Flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(shown.find("/kalendare/moje-stranka"), std::string::npos) << shown;
    ASSERT_FALSE(shell_.Opened().empty());
    EXPECT_EQ(shell_.Opened().back(), shown);

    // The organizer gone while the page is open.
    boxes.clear();
    OpenPage("EditOrganizer", static_cast<int32_t>(kOwnPage), [&](TfrmUnidlgDLMR1& dialog) {
        // Renumbering the organizer while the page is open makes the link's lookup of kOwnPage
        // fail.
        Account(0).Organizers.GetOrganizerByID(kOwnPage)->ID = 698;
        dialog.labelOdkaz->OnClick(dialog.labelOdkaz);
    });
    EXPECT_EQ(boxes, (std::vector<std::string>{"Chyba: Organizér nebyl nalezen."}));
}

TEST_F(OrganizerPagesTest, OrganizerSettingsIsAPlaceholder)
{
    bool visible = false;
    // The settings page opens, but its save only logs its entry and leaves the dialog open.
    EXPECT_TRUE(OpenPage("OrganizerSettings", static_cast<int32_t>(kOwnPage), [&](TfrmUnidlgDLMR1& dialog) {
        dialog.btnUlozit->Click();
        visible = dialog.Visible();
    }));
    EXPECT_TRUE(visible);
    EXPECT_NE(LogText().find("[TfrmUnidlgDLMR1::Save_OrganizerSettings][BEGIN]"), std::string::npos);
}

} // namespace
} // namespace shell_test
