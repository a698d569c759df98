// The record editor page on the real dialog and model: its components,
// organizer choice, the time logic through its handlers, the save with its
// refusals and cancels, the share-with selection and the bottom bar.

#include "dialog/share_with_page.h"
#include "dialog/unidlg.h"
#include "dialog/unidlg_pages.h"
#include "foundation/app_info.h"
#include "foundation/dirs.h"
#include "foundation/local_ids.h"
#include "mainwindow/main_window.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/records.h"
#include "model/sharing.h"
#include "online/hooks.h"
#include "online/ui_tags.h"
#include "platform/gui/button.h"
#include "platform/gui/check_box.h"
#include "platform/gui/combo_box.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit.h"
#include "platform/gui/flat_button.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/list_box.h"
#include "platform/gui/memo.h"
#include "platform/gui/panel.h"
#include "platform/gui/picture.h"
#include "platform/gui/screen.h"
#include "platform/gui/timer.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/gui_harness.h"
#include "platform/testing/gui_seams.h"
#include "tests/mainwindow/pages_fixture.h"
#include "tests/model/model_test_support.h"
#include "tests/support/files.h"
#include "tests/support/golden_paths.h"
#include "view/hooks.h"
#include "view/image_table.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace shell_test {
namespace {

constexpr uint32_t kReadOnlyOrganizer = 502;
constexpr uint32_t kTeamOrganizer = 503;

class RecordEditorTest : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        InstallUniversalDialog();
        answers_ = std::make_unique<plat::testing::MessageBoxResponder>();
        TNPIMOrganizer& own = *Account(0).Organizers.Items[0];
        own.Title.Set("Můj kalendář");
        own.Subscribe = 1;
        own.Selected = true;
        AddOrganizer(Account(0), kReadOnlyOrganizer, 50, 0).Title.Set("Cizí");
        TNPIMOrganizer& team = AddOrganizer(Account(0), kTeamOrganizer, 50, 20);
        team.Title.Set("Tým");
        Account(0).Records->UserOrganizerID = kOrganizerID;
        AddTag(7201, "Práce", kOrganizerID);
        AddTag(7202, "Práce", kTeamOrganizer);
        script_ = std::make_unique<plat::testing::ScopedModalScript>([this](plat::TForm& form) {
            auto* dialog = dynamic_cast<TfrmUnidlgDLMR1*>(&form);
            if (dialog == nullptr)
                return;
            if (dialog->Key == "MB") {
                boxes.push_back(MessageBoxFields.Caption + ": " + MessageBoxFields.Text);
                dialog->btnUlozitClick();
                return;
            }
            opened.push_back(dialog->Key);
            if (step)
                step(*dialog);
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
        DialogHooks.HandOverRecordFromServer = nullptr;
        PagesTest::TearDown();
    }

    void AddTag(uint32_t id, const char* title, uint32_t organizer)
    {
        TNPIMTags& tags = Account(0).Tags;
        ASSERT_TRUE(tags.Resize(tags.Count + 1));
        tags.Items[tags.Count - 1]->ID = id;
        tags.Items[tags.Count - 1]->OrganizerID = organizer;
        tags.Items[tags.Count - 1]->Title.Set(title);
    }

    // The editor's data set: organizers of each rights level, tags of two
    // organizers, groups, contacts, event types, a weekly series with an
    // occurrence and an anniversary.
    void SeedEditorDataSet()
    {
        TNPIM& set = Account(0);
        AddOrganizer(set, 504, 50, 10).Title.Set("Rodina");
        AddTag(7203, "Domov", kOrganizerID);
        ASSERT_TRUE(set.Groups.Resize(2));
        set.Groups.Items[0]->ID = 3;
        set.Groups.Items[0]->Title.Set("Kolegové");
        set.Groups.Items[1]->ID = 5;
        set.Groups.Items[1]->Title.Set("Rodina");
        ASSERT_TRUE(set.Contacts.Resize(2));
        const char* names[][2] = {{"Jan", "Novák"}, {"Eva", "Svobodová"}};
        for (int32_t i = 0; i < 2; ++i) {
            set.Contacts.Items[i]->ID = 300 + static_cast<uint32_t>(i);
            set.Contacts.Items[i]->ContactUserID = 1001 + static_cast<uint32_t>(i);
            set.Contacts.Items[i]->FirstName.Set(names[i][0]);
            set.Contacts.Items[i]->LastName.Set(names[i][1]);
        }
        ASSERT_TRUE(set.EventTypes.Resize(2));
        set.EventTypes.Items[0]->ID = 1;
        set.EventTypes.Items[0]->DisplayTitle.Set("Schůzka");
        set.EventTypes.Items[1]->ID = 2;
        set.EventTypes.Items[1]->DisplayTitle.Set("Oslava");
        RecordShape shape;
        shape.Type = 3;
        shape.ID = 920;
        shape.Text = "Týdenní porada";
        AddRecord(set, shape);
        shape.ID = 921;
        shape.Day = 17;
        AddRecord(set, shape);
        shape.ID = 930;
        shape.Type = 7;
        shape.Text = "Výročí svatby";
        AddRecord(set, shape);
        TNPIMRecord& master = *set.Records->GetRecordByID(920);
        master.RecurrenceFrequency = 3;
        master.RecurrenceSettings.Set("{\"RepeatWeekly\":1,\"RepeatWeeklyDay1\":1}");
        master.ParseRecurrenceSettingsFromJSON();
        TNPIMRecord& occurrence = *set.Records->GetRecordByID(921);
        occurrence.RecurrenceMasterID = 920;
        occurrence.EventType = 1;
        occurrence.Place.Set("Zasedačka 2");
        occurrence.Note.Set("Program:\n1. stav projektu\n2. plán na další týden");
        set.TagsAssign.AddAssign(921, 7201, kOrganizerID);
        TNPIMRecord& anniversary = *set.Records->GetRecordByID(930);
        anniversary.HasEnd = false;
        anniversary.Begin.NastavCas(TNTime::NoTime, 0);
        anniversary.Begin.GetTimestamp();
    }

    // Opens the editor with `during` run in its modal loop.
    void Edit(int32_t id, int32_t type, std::function<void(TfrmUnidlgDLMR1&)> during, int32_t parent = 0,
              int32_t preset = 0)
    {
        step = std::move(during);
        Main().UniDialog("EditRecord", nullptr, id, id != 0 ? 1 : 0, parent, type, 0, 0, preset, 0);
        step = nullptr;
    }

    static bool Has(const char* name) { return View.GetComponent(name) != nullptr; }
    static TNViewItem* Item(const char* name) { return View.GetComponent(name); }
    static std::vector<std::string> ComboEntries(const char* name)
    {
        TNViewItem* item = View.GetComponent(name);
        return item != nullptr && item->Combos[0].Get() != nullptr ? item->Combos[0]->Items()
                                                                   : std::vector<std::string>{};
    }
    static void Type(const char* name, const char* text) { View.SetText(name, text, false, 0); }
    // The field that has the focus is the named one.
    static bool Focused(TfrmUnidlgDLMR1& dialog, const char* name)
    {
        TNViewItem* item = View.GetComponent(name);
        if (item == nullptr)
            return false;
        plat::TWinControl* control = item->Type == cmpMemo ? static_cast<plat::TWinControl*>(item->Memo.Get())
                                                           : static_cast<plat::TWinControl*>(item->Combos[0].Get());
        return control != nullptr && dialog.ActiveControl() == control;
    }
    static void SetDate(TfrmUnidlgDLMR1& dialog, const char* name, const TNEditorDate& value)
    {
        dialog.SetDateItemValue(name, value);
        TNViewItem* item = View.GetComponent(name);
        if (item != nullptr && item->OnChange != nullptr)
            item->OnChange(item);
    }
    // The date item's button with that caption.
    static plat::TFlatButton* DateButton(const char* name, const char* caption)
    {
        for (auto& made : Item(name)->DateButtons) {
            if (made.Get() != nullptr && made->Caption() == caption)
                return made.Get();
        }
        return nullptr;
    }

    std::vector<std::string> boxes;
    std::vector<std::string> opened;
    std::function<void(TfrmUnidlgDLMR1&)> step;
    std::unique_ptr<plat::testing::ScopedModalScript> script_;
    // Made after the shell's own, so that it answers.
    std::unique_ptr<plat::testing::MessageBoxResponder> answers_;
};

TEST_F(RecordEditorTest, ComponentsFollowTheRecordType)
{
    struct Row {
        int32_t type;
        const char* beginCaption;
        bool full;
    };
    for (const Row& row :
         {Row{3, "Začátek", true}, Row{1, "Začátek", true}, Row{7, "Datum", false}, Row{8, "Datum", false}}) {
        Edit(0, row.type, [&](TfrmUnidlgDLMR1&) {
            for (const char* name :
                 {"imp3Importance", "select3Status", "check3Task", "select3Tag", "btn3AddTag", "date3End",
                  "edit3EventLength", "btn3Recurrence", "select3Reschedule", "select3EventType", "check3Hidden"})
                EXPECT_EQ(Has(name), row.full) << row.type << " " << name;
            for (const char* name :
                 {"img3Picture", "memo3Text", "date3Begin", "btn3Alerts", "vis3Visibility", "btn3Sharing", "edit3Place",
                  "memo3Note", "select3Organizer", "label3OrganizerHint"})
                EXPECT_TRUE(Has(name)) << row.type << " " << name;
            EXPECT_EQ(Item("date3Begin")->CaptionLabel->Caption(), std::string(row.beginCaption) + ":");
            EXPECT_FALSE(Has("select3RecurrenceSaveMode"));
        });
    }
    EXPECT_EQ(opened.size(), 4u);
}

TEST_F(RecordEditorTest, ARecordWithoutEndShowsAnEmptyDisabledLength)
{
    RecordShape shape;
    shape.ID = 900;
    AddRecord(Account(0), shape);
    RecordAt(Account(0), 0).HasEnd = false;
    Edit(900, 0, [&](TfrmUnidlgDLMR1&) {
        EXPECT_EQ(View.GetText("edit3EventLength"), "");
        EXPECT_EQ(Item("edit3EventLength")->Enabled, 0);
        EXPECT_EQ(View.GetText("memo3Text"), "Porada týmu");
    });
}

TEST_F(RecordEditorTest, ASeriesOccurrenceAsksForTheSaveMode)
{
    RecordShape shape;
    shape.ID = 901;
    AddRecord(Account(0), shape);
    RecordAt(Account(0), 0).RecurrenceMasterID = 880;
    Edit(901, 0, [&](TfrmUnidlgDLMR1& dialog) {
        ASSERT_TRUE(Has("select3RecurrenceSaveMode"));
        EXPECT_EQ(dialog.ComboIndex("select3RecurrenceSaveMode"), 0);
        EXPECT_EQ(ComboEntries("select3RecurrenceSaveMode")[0], "--- VYBERTE ---");
        EXPECT_EQ(Item("btn3Recurrence")->UIntValue, 880u);
        EXPECT_NE(Item("btn3Recurrence")->Label(2)->Caption().find(" [Otevřít]"), std::string::npos);
        dialog.btnUlozitClick();
        EXPECT_TRUE(Focused(dialog, "select3RecurrenceSaveMode"));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "Chyba: Položka \"Uložení změn v opakovaném záznamu\" musí být vyplněna!");
    });
}

TEST_F(RecordEditorTest, ParentAndMasterButtonsOpenThatRecordNext)
{
    RecordShape shape;
    shape.ID = 906;
    AddRecord(Account(0), shape);
    shape.ID = 907;
    AddRecord(Account(0), shape);
    RecordAt(Account(0), 1).ParentID = 906;
    RecordAt(Account(0), 1).RecurrenceMasterID = 880;
    for (const char* button : {"btn3ParentRecord", "btn3Recurrence"}) {
        uint32_t next = 0;
        Edit(907, 0, [&](TfrmUnidlgDLMR1& dialog) {
            ASSERT_NE(Item(button), nullptr) << button;
            Item(button)->OnButtonClick(Item(button));
            next = dialog.recordToOpenAfterClose;
        });
        EXPECT_EQ(next, std::string(button) == "btn3ParentRecord" ? 906u : 880u) << button;
    }
}

// A date item set from nothing offers "Přidat čas" where the record can
// have a time, and "X" takes the time, then the end's date, away again.
TEST_F(RecordEditorTest, DateItemsOfferATimeWhereTheRecordCanHaveOne)
{
    struct Row {
        const char* name;
        int32_t type;
        const char* item;
        bool timeAddable;
        bool dateDeletable;
    };
    const Row rows[] = {
        {"an event's begin", 3, "date3Begin", true, false},
        {"an event's end", 3, "date3End", true, true},
        {"a birthday's date", 8, "date3Begin", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Edit(0, row.type, [&](TfrmUnidlgDLMR1&) {
            TNViewItem* item = Item(row.item);
            plat::TFlatButton* set = DateButton(row.item, "Nastavit datum a čas");
            plat::TFlatButton* addTime = DateButton(row.item, "Přidat čas");
            plat::TFlatButton* clear = DateButton(row.item, "X");
            ASSERT_TRUE(set != nullptr && addTime != nullptr && clear != nullptr);
            if (set->Visible())
                set->Click();
            ASSERT_EQ(item->HasDate, 1);
            ASSERT_EQ(item->HasTime, 0);
            EXPECT_EQ(addTime->Visible(), row.timeAddable);
            EXPECT_EQ(clear->Visible(), row.dateDeletable);
            if (row.timeAddable) {
                addTime->Click();
                EXPECT_EQ(item->HasTime, 1);
                ASSERT_TRUE(clear->Visible());
                clear->Click();
                EXPECT_EQ(item->HasTime, 0);
                EXPECT_EQ(item->HasDate, 1);
            }
            if (row.dateDeletable) {
                clear->Click();
                EXPECT_EQ(item->HasDate, 0);
                EXPECT_TRUE(set->Visible());
            }
        });
    }
}

// An end that gains a time takes the time its date was set at, unless that
// lies at or before the begin: then it ends the default length after it. An
// end dated by hand holds no time: it gains the offered 8:00, never the
// no-time marker.
TEST_F(RecordEditorTest, AnEndGainingATimeNeverLiesBeforeTheBegin)
{
    using D = TNEditorDate;
    struct Row {
        const char* name;
        D begin;
        D end;
        const char* length;
        // The end's date as set by hand, without a time; none: its
        // "Nastavit datum a čas".
        D dated = {};
    };
    // "Nastavit datum a čas" sets the end's date at 13:04 on 20 May.
    const Row rows[] = {
        {"begin later that day", D::At(2026, 5, 20, 13, 7), D::At(2026, 5, 20, 13, 22), "15"},
        {"begin at that minute", D::At(2026, 5, 20, 13, 4), D::At(2026, 5, 20, 13, 19), "15"},
        {"begin just before midnight", D::At(2026, 5, 20, 23, 55), D::At(2026, 5, 21, 0, 10), "15"},
        {"begin on a later day", D::At(2026, 5, 22, 9, 0), D::At(2026, 5, 22, 9, 15), "15"},
        {"begin earlier that day", D::At(2026, 5, 20, 8, 0), D::At(2026, 5, 20, 13, 4), "304"},
        {"begin the day before", D::At(2026, 5, 19, 23, 50), D::At(2026, 5, 20, 13, 4), "794"},
        {"begin without a time", D::DateOnly(2026, 5, 20), D::At(2026, 5, 20, 13, 4), "15"},
        {"dated by hand before the begin", D::At(2026, 5, 20, 13, 7), D::At(2026, 5, 20, 13, 22), "15",
         D::DateOnly(2026, 5, 18)},
        {"dated by hand on the begin's day", D::At(2026, 5, 20, 13, 7), D::At(2026, 5, 20, 13, 22), "15",
         D::DateOnly(2026, 5, 20)},
        {"dated by hand after the begin", D::At(2026, 5, 20, 13, 7), D::At(2026, 5, 21, 8, 0), "1133",
         D::DateOnly(2026, 5, 21)},
    };
    plat::testing::ScopedFakeClock clock(EditorTimestamp(D::At(2026, 5, 20, 13, 4)));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Edit(0, 0, [&](TfrmUnidlgDLMR1& dialog) {
            SetDate(dialog, "date3Begin", row.begin);
            if (row.dated.HasDate) {
                dialog.SetDateItemValue("date3End", row.dated);
                ASSERT_EQ(dialog.DateItemValue("date3End"), row.dated);
            } else {
                DateButton("date3End", "Nastavit datum a čas")->Click();
                ASSERT_EQ(dialog.DateItemValue("date3End"), D::DateOnly(2026, 5, 20));
            }
            DateButton("date3End", "Přidat čas")->Click();
            EXPECT_EQ(dialog.DateItemValue("date3End"), row.end);
            EXPECT_EQ(DateButton("date3End", "99"), nullptr) << "the hour shows the no-time marker";
            EXPECT_EQ(View.GetText("edit3EventLength"), row.length);
            EXPECT_TRUE(CheckEditorTimes(row.begin, dialog.DateItemValue("date3End")).Passed());
        });
    }
}

// A sub-record's editor names its parent on the parent button, with the
// button's hint and icon.
TEST_F(RecordEditorTest, TheParentButtonNamesTheParent)
{
    ImageTable.CreateBlankImage("imgArrowTreeUp", 14, 14, 0x808080);
    RecordShape shape;
    shape.ID = 906;
    shape.Text = "Stěhování do Brna";
    AddRecord(Account(0), shape);
    shape.ID = 907;
    shape.Text = "Objednat dodávku";
    AddRecord(Account(0), shape);
    RecordAt(Account(0), 1).ParentID = 906;
    Edit(907, 0, [&](TfrmUnidlgDLMR1&) {
        TNViewItem* button = Item("btn3ParentRecord");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->Label(2)->Caption(), "Stěhování do Brna");
        ASSERT_NE(button->TitleLabel.Get(), nullptr);
        EXPECT_EQ(button->TitleLabel->Hint(), "Nadřazený záznam:\nStěhování do Brna");
        EXPECT_EQ(button->IconShown, 1);
        ASSERT_NE(button->Images[1].Get(), nullptr);
        EXPECT_EQ(button->Images[1]->Picture().Width(), 14);
    });
}

// The picture the record has on disk fills the image field; without the
// file the field keeps its empty image.
TEST_F(RecordEditorTest, TheRecordsPictureOnDiskShowsInTheImageField)
{
    const TNString savedUserDir = Dirs.UserDir;
    Dirs.UserDir = TNString(home_.Path().c_str());
    plat::TPicture onDisk;
    onDisk.LoadFromFile(std::string(DALMORA_TEST_DATA_DIR) + "profile.jpg");
    ASSERT_GT(onDisk.Width(), 0);
    RecordShape shape;
    shape.ID = 908;
    shape.OrganizerID = kOrganizerID;
    AddRecord(Account(0), shape);
    RecordAt(Account(0), 0).MutableExtras().MainPicture = 900;
    Account(0).Records->PictureWidthsCount = 1;
    Account(0).Records->PictureWidths[0] = 170;
    const std::string file = std::string(Dirs.UserDir.Text) + App.WebDomain[0] + "/Pictures/" +
                             std::to_string(kOrganizerID) + "/908/900-w170.jpg";
    for (const bool there : {true, false}) {
        SCOPED_TRACE(there);
        std::filesystem::remove(file);
        if (there)
            testing_support::WriteFile(file, testing_support::ReadFixture("profile.jpg"));
        int width = -1;
        bool fitted = false;
        Edit(908, 0, [&](TfrmUnidlgDLMR1&) {
            plat::TImage* shown = Item("img3Picture")->Images[1].Get();
            ASSERT_NE(shown, nullptr);
            width = shown->Picture().Width();
            fitted = shown->Stretch() && shown->Proportional();
        });
        EXPECT_EQ(width == onDisk.Width(), there);
        EXPECT_EQ(fitted, there);
    }
    Dirs.UserDir = savedUserDir;
}

TEST_F(RecordEditorTest, GrowingNoteLaysThePageOutAgain)
{
    Edit(0, 3, [&](TfrmUnidlgDLMR1& dialog) {
        EXPECT_FALSE(dialog.userChanged);
        const int32_t start = dialog.noteHeight;
        const int32_t startPanel = Item("memo3Note")->Panel->Height();
        const int32_t startPage = dialog.ClientHeight();
        std::string text;
        for (int i = 0; i < 30; ++i) {
            text += "řádek\n";
            Type("memo3Note", text.c_str());
        }
        EXPECT_GT(dialog.noteHeight, start);
        EXPECT_TRUE(dialog.userChanged);
        // Laid out again: the note and the page grew with the text.
        const int32_t grownPanel = Item("memo3Note")->Panel->Height();
        EXPECT_GT(grownPanel, startPanel);
        EXPECT_GT(dialog.ClientHeight(), startPage);
        const int32_t grown = dialog.noteHeight;
        Type("memo3Note", "krátce");
        EXPECT_LT(dialog.noteHeight, grown);
        // A shorter text lays nothing out.
        EXPECT_EQ(Item("memo3Note")->Panel->Height(), grownPanel);
    });
}

TEST_F(RecordEditorTest, NoRightsRefusesBeforeTheWindowShows)
{
    RecordShape shape;
    shape.ID = 902;
    shape.OrganizerID = kReadOnlyOrganizer;
    AddRecord(Account(0), shape);
    jobs_.clear();
    Edit(902, 0, nullptr);
    EXPECT_TRUE(opened.empty());
    // Nothing asked of the service for a record the user may not edit.
    EXPECT_TRUE(jobs_.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Chyba: K editaci tohoto záznamu nemáte dostatečná oprávnění");
}

TEST_F(RecordEditorTest, OrganizerChoiceListsWritableOnesAndPreselects)
{
    struct Row {
        const char* name;
        int32_t preset;
        const char* selected;
    };
    RecordShape shape;
    shape.ID = 915;
    shape.OrganizerID = kTeamOrganizer;
    AddRecord(Account(0), shape);
    for (const Row& row :
         {Row{"user's own", 0, "Můj kalendář"}, Row{"preset", static_cast<int32_t>(kTeamOrganizer), "Tým"},
          Row{"the record's, over a preset", static_cast<int32_t>(kOrganizerID), "Tým"}}) {
        const bool existing = std::string(row.name).find("record") != std::string::npos;
        Edit(
            existing ? 915 : 0, 3,
            [&](TfrmUnidlgDLMR1& dialog) {
                EXPECT_EQ(ComboEntries("select3Organizer"), (std::vector<std::string>{"Můj kalendář", "Tým"}))
                    << row.name;
                EXPECT_EQ(ComboEntries("select3Organizer")[static_cast<size_t>(dialog.ComboIndex("select3Organizer"))],
                          row.selected)
                    << row.name;
            },
            0, row.preset);
    }
}

TEST_F(RecordEditorTest, TimeLogicRunsThroughTheHandlers)
{
    Edit(0, 3, [&](TfrmUnidlgDLMR1& dialog) {
        SetDate(dialog, "date3Begin", TNEditorDate::At(2025, 3, 12, 10, 0));
        SetDate(dialog, "date3End", TNEditorDate::At(2025, 3, 12, 11, 0));
        EXPECT_EQ(View.GetText("edit3EventLength"), "60");
        EXPECT_EQ(dialog.labelNadpis->Caption(), "Nová událost");
        SetDate(dialog, "date3Begin", TNEditorDate::At(2025, 3, 12, 14, 0));
        EXPECT_EQ(dialog.DateItemValue("date3End"), TNEditorDate::At(2025, 3, 12, 15, 0));
        Type("edit3EventLength", "90");
        Item("edit3EventLength")->OnChange(Item("edit3EventLength"));
        EXPECT_EQ(dialog.DateItemValue("date3End"), TNEditorDate::At(2025, 3, 12, 15, 30));
        // The typed length is the one a move of the begin keeps.
        SetDate(dialog, "date3Begin", TNEditorDate::At(2025, 3, 12, 16, 0));
        EXPECT_EQ(dialog.DateItemValue("date3End"), TNEditorDate::At(2025, 3, 12, 17, 30));
        EXPECT_EQ(View.GetText("edit3EventLength"), "90");
        View.SetCheckboxValue("check3Task", true);
        Item("check3Task")->OnChange(Item("check3Task"));
        EXPECT_EQ(dialog.labelNadpis->Caption(), "Nový úkol");
        EXPECT_TRUE(dialog.userChanged);
    });
}

// An all-day event moved twice in one editing keeps its length in days,
// the spring clock change between its days included.
TEST_F(RecordEditorTest, AnAllDayEventMovedTwiceKeepsItsDays)
{
    using D = TNEditorDate;
    struct Row {
        const char* name;
        // Begin and end as set, then after each of two moves of the begin.
        D begin[3];
        D end[3];
    };
    // 29 March 2026 is the spring change in the program's zone.
    const Row rows[] = {
        {"in winter",
         {D::DateOnly(2026, 1, 12), D::DateOnly(2026, 1, 13), D::DateOnly(2026, 1, 15)},
         {D::DateOnly(2026, 1, 14), D::DateOnly(2026, 1, 15), D::DateOnly(2026, 1, 17)}},
        {"over the spring change",
         {D::DateOnly(2026, 3, 27), D::DateOnly(2026, 3, 28), D::DateOnly(2026, 3, 30)},
         {D::DateOnly(2026, 3, 29), D::DateOnly(2026, 3, 30), D::DateOnly(2026, 4, 1)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Edit(0, 3, [&](TfrmUnidlgDLMR1& dialog) {
            SetDate(dialog, "date3Begin", row.begin[0]);
            SetDate(dialog, "date3End", row.end[0]);
            for (int move = 1; move < 3; ++move) {
                SetDate(dialog, "date3Begin", row.begin[move]);
                EXPECT_EQ(dialog.DateItemValue("date3End"), row.end[move]) << move;
            }
        });
    }
}

TEST_F(RecordEditorTest, NewRecordIsSavedOnceWithTagByIdAndSharing)
{
    const int32_t before = Account(0).Records->Count;
    Edit(0, 3, [&](TfrmUnidlgDLMR1& dialog) {
        Type("memo3Text", "Schůzka");
        Item("select3Tag")->SetSafeItemIndex(2);
        dialog.shareGroups.Clear();
        dialog.shareGroups.Add(3, true);
        dialog.shareGroups.Add(4, false);
        dialog.shareGroups.Add(5, true);
        dialog.shareContacts.Clear();
        dialog.shareContacts.Add(300, true);
        dialog.btnUlozitClick();
    });
    TNPIMRecords& records = *Account(0).Records;
    ASSERT_EQ(records.Count, before + 1);
    const TNPIMRecord& saved = *records.Items[records.Count - 1];
    EXPECT_GE(saved.ID, kFirstLocalID);
    EXPECT_EQ(std::string(saved.Text.View()), "Schůzka");
    EXPECT_EQ(std::string(saved.Extras().SharingRequest.View()), "&Sharing_Groups=3;5;&Sharing_Contacts=300;");
    EXPECT_EQ(Account(0).TagsAssign.GetTagID(saved.ID), 7202u);
    EXPECT_EQ(saved.OrganizerID, kOrganizerID);
    EXPECT_EQ(saved.Type, 2);
    EXPECT_EQ(Watched().Count("OrganizerRecordChanged 500"), 1);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The alert picked on the page is the one saved, for a new record and for
// an existing one.
TEST_F(RecordEditorTest, ThePickedAlertIsSaved)
{
    RecordShape shape;
    shape.ID = 909;
    AddRecord(Account(0), shape);
    for (const int32_t id : {0, 909}) {
        SCOPED_TRACE(id);
        const int32_t before = Account(0).Records->Count;
        Edit(id, id == 0 ? 3 : 0, [&](TfrmUnidlgDLMR1& dialog) {
            Type("memo3Text", "Připomenout");
            TNViewItem* alerts = Item("btn3Alerts");
            const auto pick = [](plat::TFlatComboBox* combo, int index) {
                combo->SetItemIndex(index);
                combo->OnChange(combo);
            };
            pick(alerts->Combos[1].Get(), 1);
            pick(alerts->AlertCombos[0].Get(), 2);
            pick(alerts->AlertCombos[1].Get(), 3);
            pick(alerts->AlertCombos[2].Get(), 45);
            dialog.btnUlozitClick();
        });
        TNPIMRecords& records = *Account(0).Records;
        ASSERT_EQ(records.Count, before + (id == 0 ? 1 : 0));
        const TNPIMRecord* saved = id == 0 ? records.Items[records.Count - 1] : records.GetRecordByID(909);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->AlertType0, 1);
        EXPECT_EQ(saved->AlertDays0, 2);
        EXPECT_EQ(saved->AlertHours0, 3);
        EXPECT_EQ(saved->AlertMinutes0, 45);
    }
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

TEST_F(RecordEditorTest, SavingIntoAnUntickedOrganizerWarns)
{
    Edit(0, 3, [&](TfrmUnidlgDLMR1& dialog) {
        Type("memo3Text", "Do týmu");
        Item("select3Organizer")->SetSafeItemIndex(1);
        dialog.btnUlozitClick();
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Upozornění: POZOR: Záznam ukládáte do kalendáře, který není zaškrtnutý", 0), 0u);
    const TNPIMRecords& records = *Account(0).Records;
    EXPECT_EQ(records.Items[records.Count - 1]->OrganizerID, kTeamOrganizer);
}

TEST_F(RecordEditorTest, RefusalsKeepTheDialogAndTheCollection)
{
    RecordShape shape;
    shape.ID = 903;
    AddRecord(Account(0), shape);
    struct Row {
        const char* name;
        std::function<void(TfrmUnidlgDLMR1&)> change;
        const char* box;
        const char* focus;
    };
    const Row rows[] = {
        {"blank text", [](TfrmUnidlgDLMR1&) { Type("memo3Text", "   "); },
         "Vyplňte položku: Položka \"Text\" není vyplněna!", "memo3Text"},
        {"end before begin",
         [](TfrmUnidlgDLMR1& d) { d.SetDateItemValue("date3End", TNEditorDate::At(2025, 3, 10, 9, 0)); },
         "Chyba: Konec je nastaven na dřív, než Začátek!", "memo3Text"},
        {"no organizer", [](TfrmUnidlgDLMR1&) { Item("select3Organizer")->Combos[0]->SetItemIndex(-1); },
         "Chyba: Položka \"Kalendář\" musí být vyplněna!", "select3Organizer"},
    };
    for (const Row& row : rows) {
        boxes.clear();
        const int32_t count = Account(0).Records->Count;
        Edit(903, 0, [&](TfrmUnidlgDLMR1& dialog) {
            row.change(dialog);
            dialog.btnUlozitClick();
            EXPECT_TRUE(dialog.Visible()) << row.name;
            EXPECT_TRUE(Focused(dialog, row.focus)) << row.name;
        });
        ASSERT_EQ(boxes.size(), 1u) << row.name;
        EXPECT_EQ(boxes[0], row.box);
        EXPECT_EQ(Account(0).Records->Count, count);
        EXPECT_EQ(std::string(RecordAt(Account(0), 0).Text.View()), "Porada týmu") << row.name;
        EXPECT_EQ(RecordAt(Account(0), 0).Begin.Hodina, 10) << row.name;
    }
}

TEST_F(RecordEditorTest, CancelledSavesChangeNothing)
{
    RecordShape shape;
    shape.ID = 904;
    AddRecord(Account(0), shape);
    struct Row {
        const char* name;
        std::function<void(TfrmUnidlgDLMR1&)> change;
        const char* question;
    };
    const Row rows[] = {
        {"move declined", [](TfrmUnidlgDLMR1&) { Item("select3Organizer")->SetSafeItemIndex(1); }, "Přesunout záznam?"},
        {"insert as new declined",
         [this](TfrmUnidlgDLMR1&) {
             // Gone meanwhile: another user deleted it.
             RecordAt(Account(0), 0).ID = 914;
             Account(0).Records->NoteIDChanged(0);
         },
         "Záznam nenalezen"},
    };
    for (const Row& row : rows) {
        RecordAt(Account(0), 0).ID = 904;
        Account(0).Records->NoteIDChanged(0);
        const int32_t count = Account(0).Records->Count;
        answers_->boxes.clear();
        answers_->answers = {plat::IDNO};
        bool freeWhileAsked = false;
        answers_->during = [&] { freeWhileAsked = OtherThreadGetsTheModel(); };
        Edit(904, 0, [&](TfrmUnidlgDLMR1& dialog) {
            Type("memo3Text", "Jiný text");
            row.change(dialog);
            dialog.btnUlozitClick();
            EXPECT_TRUE(dialog.Visible()) << row.name;
        });
        ASSERT_EQ(answers_->boxes.size(), 1u) << row.name;
        EXPECT_EQ(answers_->boxes[0].caption, row.question);
        EXPECT_TRUE(freeWhileAsked) << row.name;
        EXPECT_TRUE(OtherThreadGetsTheModel()) << row.name;
        EXPECT_EQ(Account(0).Records->Count, count) << row.name;
        EXPECT_EQ(std::string(RecordAt(Account(0), 0).Text.View()), "Porada týmu") << row.name;
        EXPECT_EQ(Watched().Count("OrganizerRecordChanged 500"), 0) << row.name;
    }
}

TEST_F(RecordEditorTest, TheServicesCopyReachesOnlyTheEditorThatAsked)
{
    RecordShape shape;
    shape.ID = 908;
    AddRecord(Account(0), shape);
    const auto copy = [&](const char* text, uint32_t deleted = 0) {
        auto record = std::make_shared<TNPIMRecord>();
        record->Copy(&RecordAt(Account(0), 0));
        record->Text.Set(text);
        record->Deleted = deleted;
        return record;
    };
    struct Row {
        const char* name;
        bool typed;
        int64_t idShift;
        uint32_t recordId;
        uint32_t deleted;
        bool armed;
        const char* shown;
    };
    const Row rows[] = {
        {"changed text, nothing typed", false, 0, 908, 0, true, "Ze serveru"},
        {"changed text after typing", true, 0, 908, 0, true, "Napsáno"},
        {"another record", false, 0, 999, 0, false, "Porada týmu"},
        {"another dialog in the slot", false, 1, 908, 0, false, "Porada týmu"},
        {"deleted", false, 0, 908, 1, true, ""},
    };
    for (const Row& row : rows) {
        boxes.clear();
        jobs_.clear();
        TakeUiTags();
        Edit(908, 0, [&](TfrmUnidlgDLMR1& dialog) {
            ASSERT_EQ(jobs_.size(), 1u);
            EXPECT_EQ(jobs_[0].Tag, 4);
            EXPECT_EQ(jobs_[0].DialogIndex, dialog.SlotIndex);
            EXPECT_EQ(jobs_[0].DialogId, dialog.DialogId);
            ASSERT_NE(jobs_[0].EditedRecord, nullptr);
            EXPECT_EQ(jobs_[0].EditedRecord->ID, 908u);
            if (row.typed)
                Type("memo3Text", "Napsáno");
            auto record = copy(row.deleted != 0 ? "" : "Ze serveru", row.deleted);
            record->ID = row.recordId;
            DialogHooks.HandOverRecordFromServer(dialog.SlotIndex, dialog.DialogId + row.idShift, record, nullptr);
            EXPECT_EQ(dialog.timerUpdateUniDlgUi->Enabled(), row.armed) << row.name;
            if (!row.armed)
                return;
            EXPECT_EQ(dialog.timerUpdateUniDlgUi->Tag(), 1);
            EXPECT_EQ(dialog.timerUpdateUniDlgUi->Interval(), 250u);
            dialog.timerUpdateUniDlgUiTimer();
            if (row.deleted == 0) {
                EXPECT_EQ(View.GetText("memo3Text"), row.shown) << row.name;
            }
        });
        if (row.deleted != 0) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], "Záznam vymazán: Tento záznam byl vymazán.");
            const std::vector<int16_t> tags = TakeUiTags();
            EXPECT_NE(std::find(tags.begin(), tags.end(), static_cast<int16_t>(__uiUpdateShownData)), tags.end());
        } else {
            EXPECT_TRUE(boxes.empty()) << row.name;
        }
    }
}

TEST_F(RecordEditorTest, TheServicesCopyGivesTheLengthAMovedBeginKeeps)
{
    RecordShape shape;
    shape.ID = 912;
    shape.Type = 3;
    AddRecord(Account(0), shape);
    Edit(912, 0, [&](TfrmUnidlgDLMR1& dialog) {
        EXPECT_EQ(View.GetText("edit3EventLength"), "60");
        // Someone made the meeting two hours long meanwhile.
        auto record = std::make_shared<TNPIMRecord>();
        record->Copy(&RecordAt(Account(0), 0));
        record->End.NastavCas(12, 0);
        DialogHooks.HandOverRecordFromServer(dialog.SlotIndex, dialog.DialogId, record, nullptr);
        dialog.timerUpdateUniDlgUiTimer();
        ASSERT_EQ(View.GetText("edit3EventLength"), "120");
        SetDate(dialog, "date3Begin", TNEditorDate::At(2025, 3, 10, 14, 0));
        EXPECT_EQ(dialog.DateItemValue("date3End"), TNEditorDate::At(2025, 3, 10, 16, 0));
    });
}

TEST_F(RecordEditorTest, AnEditBeforeTheUploadKeepsTheSeriesToSend)
{
    SeedEditorDataSet();
    struct Row {
        const char* name;
        bool waiting;
        bool moved;
        bool toSend;
    };
    const Row rows[] = {
        {"series waiting, only the note edited", true, false, true},
        {"series sent, only the note edited", false, false, false},
        {"series sent, begin moved", false, true, true},
    };
    for (const Row& row : rows) {
        Account(0).Records->GetRecordByID(920)->PleaseSyncRecurrence = row.waiting;
        Edit(920, 0, [&](TfrmUnidlgDLMR1& dialog) {
            Type("memo3Note", row.name);
            if (row.moved) {
                dialog.SetDateItemValue("date3Begin", TNEditorDate::At(2025, 3, 10, 12, 0));
                dialog.SetDateItemValue("date3End", TNEditorDate::At(2025, 3, 10, 13, 0));
            }
            Item("select3RecurrenceSaveMode")->SetSafeItemIndex(3);
            dialog.btnUlozitClick();
        });
        const TNPIMRecord& saved = *Account(0).Records->GetRecordByID(920);
        ASSERT_EQ(std::string(saved.Note.View()), row.name) << "not saved";
        EXPECT_EQ(saved.PleaseSyncRecurrence, row.toSend) << row.name;
    }
}

// The service's plain and searchable forms are of the text it last had; an
// edit made here must not leave the lists and the search on the old text
// until the next download.
TEST_F(RecordEditorTest, AnEditShowsAndIsFoundByItsNewText)
{
    RecordShape shape;
    shape.ID = 905;
    AddRecord(Account(0), shape);
    TNPIMRecord& stored = RecordAt(Account(0), 0);
    stored.PlainText.Set("Porada týmu");
    stored.SearchablePlainText.Set("porada tymu");
    stored.PlainNote.Set("stara poznamka");
    stored.SearchablePlainNote.Set("stara poznamka");
    ASSERT_TRUE(stored.HasShortTitle(true));

    Edit(905, 0, [&](TfrmUnidlgDLMR1& dialog) {
        Type("memo3Text", "Schůzka s Janou");
        Type("memo3Note", "Vzít smlouvu");
        dialog.btnUlozitClick();
    });
    TNPIMRecord& saved = *Account(0).Records->GetRecordByID(905);
    ASSERT_EQ(std::string(saved.Text.View()), "Schůzka s Janou") << "not saved";
    ASSERT_TRUE(saved.HasShortTitle(true));
    EXPECT_EQ(std::string(saved.Extras().ShortTitle.View()), "Schůzka s Janou");
    EXPECT_TRUE(saved.SearchInRecord("JANOU"));
    EXPECT_TRUE(saved.SearchInRecord("smlouvu"));
    EXPECT_FALSE(saved.SearchInRecord("porada"));
    EXPECT_FALSE(saved.SearchInRecord("stara"));
}

// Typing and pasting stop at the place's and the note's limits; a longer
// place the service sent is saved whole, and grows no further.
TEST_F(RecordEditorTest, PlaceAndNoteStopAtTheirLimits)
{
    SeedEditorDataSet();
    RecordShape shape;
    shape.Type = 3;
    shape.ID = 950;
    shape.Text = "Výlet";
    AddRecord(Account(0), shape);
    struct Row {
        const char* name;
        int32_t storedPlace;
        size_t pastedPlace;
        size_t pastedNote;
        int32_t savedPlace;
        int32_t savedNote;
    };
    const Row rows[] = {
        {"pasted over the limits", 0, 1100, 17000, 1024, 16384},
        {"pasted within the limits", 0, 1024, 16384, 1024, 16384},
        {"a longer place from the service", 1500, 10, 0, 1500, 0},
    };
    const auto paste = [](plat::TCustomEdit* control, size_t length) {
        ASSERT_NE(control, nullptr);
        plat::Clipboard::SetText(std::string(length, 'x'));
        control->PasteFromClipboard();
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TNPIMRecord& record = *Account(0).Records->GetRecordByID(950);
        record.Place.Set(std::string(static_cast<size_t>(row.storedPlace), 'p').c_str());
        record.Note.Set("");
        Edit(950, 0, [&](TfrmUnidlgDLMR1& dialog) {
            if (row.pastedPlace > 0)
                paste(Item("edit3Place")->Edits[0].Get(), row.pastedPlace);
            if (row.pastedNote > 0)
                paste(Item("memo3Note")->Memo.Get(), row.pastedNote);
            dialog.btnUlozitClick();
        });
        const TNPIMRecord& saved = *Account(0).Records->GetRecordByID(950);
        EXPECT_EQ(saved.Place.Length, row.savedPlace);
        EXPECT_EQ(saved.Note.Length, row.savedNote);
    }
}

TEST_F(RecordEditorTest, RemovingASharingRowUnticksTheEditorsSelection)
{
    Edit(0, 3, [&](TfrmUnidlgDLMR1& dialog) {
        dialog.shareContacts.Clear();
        dialog.shareContacts.Add(1001, true);
        EXPECT_EQ(ViewDialog::ShareWithContacts(dialog.SlotIndex).Count, 1);
        EXPECT_TRUE(dialog.RemoveFromShareWith(2, 1001));
        EXPECT_FALSE(dialog.RemoveFromShareWith(2, 1001));
        EXPECT_EQ(ViewDialog::ShareWithContacts(dialog.SlotIndex).Selected[0], 0);
        EXPECT_EQ(ViewDialog::EditedRecordId(dialog.SlotIndex), 0u);
    });
}

TEST_F(RecordEditorTest, BottomBarOfANewTopLevelRecordSwitchesType)
{
    struct Row {
        plat::TLabel* TfrmUnidlgDLMR1::*link;
        int type;
    };
    for (const Row& row : {Row{&TfrmUnidlgDLMR1::labelOdkaz, 2}, Row{&TfrmUnidlgDLMR1::labelKlonovat, 7},
                           Row{&TfrmUnidlgDLMR1::labelCreated, 8}}) {
        Main().addSomethingElseType = 0;
        Edit(0, 3, [&](TfrmUnidlgDLMR1& dialog) {
            EXPECT_EQ(dialog.labelNapoveda->Caption(), "Přidat něco jiného:");
            (dialog.*row.link)->OnClick(dialog.*row.link);
            // Checked before the loop ends: the armed timer may run then.
            EXPECT_EQ(Main().addSomethingElseType, row.type);
            EXPECT_TRUE(Main().timerEditRecord->Enabled());
            EXPECT_EQ(Main().timerEditRecord->Tag(), 0);
            Main().timerEditRecord->SetEnabled(false);
        });
    }
}

// An existing record's importance and visibility are drawn selected on their
// button rows, not only kept as the rows' values.
TEST_F(RecordEditorTest, AnExistingRecordsChoicesShowOnTheButtonRows)
{
    // The position of the button drawn with the selected face; -1 for none or more.
    const auto selected = [](const char* name) {
        int found = -1;
        for (int i = 0; i < 8; ++i) {
            const plat::TFlatButton* button = Item(name)->Buttons[i].Get();
            if (button != nullptr && button->Font().Color() == plat::clWhite)
                found = found == -1 ? i : -2;
        }
        return found;
    };
    struct Row {
        int32_t importance;
        int32_t visibility;
        int importanceButton;
        int visibilityButton;
    };
    RecordShape shape;
    shape.ID = 906;
    AddRecord(Account(0), shape);
    for (const Row& row : {Row{99, 1, 0, 2}, Row{-10, 3, 3, 1}, Row{0, 0, 2, 0}}) {
        RecordAt(Account(0), 0).Importance = row.importance;
        RecordAt(Account(0), 0).Visibility = row.visibility;
        Edit(906, 0, [&](TfrmUnidlgDLMR1&) {
            EXPECT_EQ(View.GetValue("imp3Importance"), row.importance);
            EXPECT_EQ(View.GetValue("vis3Visibility"), row.visibility);
            EXPECT_EQ(selected("imp3Importance"), row.importanceButton) << row.importance;
            EXPECT_EQ(selected("vis3Visibility"), row.visibilityButton) << row.visibility;
        });
    }
}

TEST_F(RecordEditorTest, BottomBarOfAnExistingRecord)
{
    RecordShape shape;
    shape.ID = 905;
    AddRecord(Account(0), shape);
    Edit(905, 0, [&](TfrmUnidlgDLMR1& dialog) {
        EXPECT_EQ(dialog.labelOdkaz->Caption(), "Odkaz");
        dialog.labelKlonovatClick();
        dialog.labelCreatedClick();
        EXPECT_TRUE(dialog.Visible());
    });
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Připravujeme: Tato funkce ještě není dokončena.");
    EXPECT_EQ(boxes[1], "Historie: Změněno 10.03.2025 v 10:00");
}

// The user's choices in combos, button rows and check boxes are edits: a
// copy of the service arriving afterwards leaves the page as the user set it.
TEST_F(RecordEditorTest, ChoicesOfTheUserKeepTheServicesCopyOut)
{
    constexpr uint16_t kDown = 0x28;
    constexpr uint16_t kSpace = 0x20;
    RecordShape shape;
    shape.ID = 909;
    AddRecord(Account(0), shape);
    struct Row {
        const char* name;
        std::function<void()> choose;
        bool kept;
    };
    const Row rows[] = {
        {"nothing chosen", [] {}, false},
        {"tag combo", [] { plat::testing::TapKey(*Item("select3Tag")->Combos[0].Get(), kDown); }, true},
        {"organizer combo", [] { plat::testing::TapKey(*Item("select3Organizer")->Combos[0].Get(), kDown); }, true},
        {"status combo", [] { plat::testing::TapKey(*Item("select3Status")->Combos[0].Get(), kDown); }, true},
        {"importance", [] { Item("imp3Importance")->Buttons[0]->Click(); }, true},
        {"visibility", [] { Item("vis3Visibility")->Buttons[2]->Click(); }, true},
        {"hidden box", [] { plat::testing::TapKey(*Item("check3Hidden")->CheckBox.Get(), kSpace); }, true},
    };
    for (const Row& row : rows) {
        model_test::LogCapture log;
        Edit(909, 0, [&](TfrmUnidlgDLMR1& dialog) {
            EXPECT_FALSE(dialog.userChanged) << row.name;
            row.choose();
            EXPECT_EQ(dialog.userChanged, row.kept) << row.name;
            auto copy = std::make_shared<TNPIMRecord>();
            copy->Copy(&RecordAt(Account(0), 0));
            copy->Text.Set("Ze serveru");
            DialogHooks.HandOverRecordFromServer(dialog.SlotIndex, dialog.DialogId, copy, nullptr);
            dialog.timerUpdateUniDlgUiTimer();
            EXPECT_EQ(View.GetText("memo3Text"), row.kept ? "Porada týmu" : "Ze serveru") << row.name;
            EXPECT_EQ(std::string(dialog.workingRecord->Text.View()), row.kept ? "Porada týmu" : "Ze serveru")
                << row.name;
            // The program's refill is no edit of the user's.
            EXPECT_EQ(dialog.userChanged, row.kept) << row.name;
        });
        EXPECT_EQ(log.CountContaining("[TfrmUnidlgDLMR1::UpdateNowEditedRecord] user edits kept, server copy not "
                                      "applied; RecordID = 909"),
                  row.kept ? 1 : 0)
            << row.name;
    }
}

TEST_F(RecordEditorTest, ANewRecordTakesTheClickedPlace)
{
    // 20 May 2026 14:52 in Prague.
    (*clock_)->SetUnixSeconds(1779281520);
    std::vector<float> minuteTops(1441);
    for (size_t m = 0; m < minuteTops.size(); ++m)
        minuteTops[m] = static_cast<float>(m);
    int32_t monthTable[7] = {18, 19, 20, 21, 22, 23, 24};
    int32_t monthWidths[7] = {100, 100, 100, 100, 100, 100, 100};
    int32_t monthHeights[1] = {80};
    struct Row {
        const char* name;
        int8_t kind;
        int32_t mode;
        int32_t clickX;
        int32_t clickY;
        TNEditorDate begin;
        TNEditorDate end;
        // A timed new record opens with a length the save accepts.
        const char* length;
    };
    const Row rows[] = {
        {"day view at 10:37", cmpDaybox, 4, 0, 637, TNEditorDate::At(2026, 5, 18, 10, 30),
         TNEditorDate::At(2026, 5, 18, 11, 30), "60"},
        {"day view without a mapping: now", cmpDaybox, 14, 0, 637, TNEditorDate::At(2026, 5, 18, 14, 45),
         TNEditorDate::At(2026, 5, 18, 15, 45), "60"},
        {"month view", cmpDaybox, 44, 250, 10, TNEditorDate::At(2026, 5, 20, 8, 0),
         TNEditorDate::At(2026, 5, 20, 8, 15), "15"},
        {"week view", cmpDaybox, 34, 200, 160, TNEditorDate::At(2026, 5, 19, 2, 0),
         TNEditorDate::At(2026, 5, 19, 2, 15), "15"},
        {"week tool bar", cmpToolbar, 0, 200, 0, TNEditorDate::DateOnly(2026, 5, 19),
         TNEditorDate::DateOnly(2026, 5, 19), ""},
        {"list", cmpScrollbox, 0, 0, 0, TNEditorDate{}, TNEditorDate{}, ""},
    };
    for (const Row& row : rows) {
        model_test::LogCapture log;
        TNViewItem* caller =
            View.CreateComponent(row.kind, "clicked", &Main(), Main().pDesk, 0, "", 1, 0, nullptr, nullptr, 3);
        ASSERT_NE(caller, nullptr) << row.name;
        caller->Panel->SetBounds(0, 0, 800, 600);
        caller->daybox_mode = row.mode;
        caller->Times[0].SetDate(18, 5, 2026);
        caller->ClickX = row.clickX;
        caller->ClickY = row.clickY;
        caller->QuarterRowHeight = row.mode == 34 ? 20 : 0;
        caller->shownDaysCount = 7;
        caller->MinuteTops = row.mode == 4 ? minuteTops.data() : nullptr;
        caller->MonthRows = 1;
        caller->MonthDayTable = monthTable;
        caller->MonthColumnWidths = monthWidths;
        caller->MonthRowHeights = monthHeights;
        TNEditorDate begin;
        TNEditorDate end;
        std::string length;
        step = [&](TfrmUnidlgDLMR1& dialog) {
            begin = dialog.DateItemValue("date3Begin");
            end = dialog.DateItemValue("date3End");
            length = View.GetText("edit3EventLength");
        };
        Main().UniDialog("EditRecord", nullptr, 0, 0, 0, 3, static_cast<int32_t>(caller->ComponentId), 0, 0, 0);
        step = nullptr;
        // The view frees what it did not allocate itself otherwise.
        caller->MinuteTops = nullptr;
        caller->MonthDayTable = nullptr;
        caller->MonthColumnWidths = nullptr;
        caller->MonthRowHeights = nullptr;
        View.DeleteComponent("clicked", false);
        EXPECT_EQ(begin, row.begin) << row.name;
        EXPECT_EQ(end, row.end) << row.name;
        EXPECT_EQ(length, row.length) << row.name;
        if (row.kind == cmpScrollbox) {
            EXPECT_EQ(log.CountContaining("[AktivujDialog_EditRecord] A list caller gives no time"), 1);
        }
    }
}

TEST_F(RecordEditorTest, MoreRefusals)
{
    RecordShape shape;
    shape.ID = 910;
    AddRecord(Account(0), shape);
    struct Row {
        const char* name;
        std::function<void(TfrmUnidlgDLMR1&)> change;
        const char* box;
    };
    const std::string tooLong(1025, 'x');
    const Row rows[] = {
        {"1,025 characters", [&](TfrmUnidlgDLMR1&) { Type("memo3Text", tooLong.c_str()); },
         "Zkraťte položku: Položka \"Text\" je příliš dlouhá.\nMaximální délka je 1024 znaků."},
        {"begin equals end",
         [](TfrmUnidlgDLMR1& d) {
             d.SetDateItemValue("date3Begin", TNEditorDate::At(2026, 5, 20, 14, 0));
             d.SetDateItemValue("date3End", TNEditorDate::At(2026, 5, 20, 14, 0));
         },
         "Chyba: Událost musí mít nastavenu délku trvání na nejméně jednu minutu!"},
        {"end 13:00 on the begin's day",
         [](TfrmUnidlgDLMR1& d) {
             d.SetDateItemValue("date3Begin", TNEditorDate::At(2026, 5, 20, 14, 0));
             d.SetDateItemValue("date3End", TNEditorDate::At(2026, 5, 20, 13, 0));
         },
         "Chyba: Konec je nastaven na dřív, než Začátek!"},
    };
    for (const Row& row : rows) {
        boxes.clear();
        const int32_t count = Account(0).Records->Count;
        Edit(910, 0, [&](TfrmUnidlgDLMR1& dialog) {
            row.change(dialog);
            dialog.btnUlozitClick();
            EXPECT_TRUE(dialog.Visible()) << row.name;
        });
        ASSERT_EQ(boxes.size(), 1u) << row.name;
        EXPECT_EQ(boxes[0], row.box);
        EXPECT_EQ(Account(0).Records->Count, count) << row.name;
        EXPECT_EQ(std::string(RecordAt(Account(0), 0).Text.View()), "Porada týmu") << row.name;
    }
    // A date-only end on the begin's day passes, and 1,024 characters too.
    boxes.clear();
    const std::string exact(1024, 'y');
    Edit(910, 0, [&](TfrmUnidlgDLMR1& dialog) {
        Type("memo3Text", exact.c_str());
        dialog.SetDateItemValue("date3Begin", TNEditorDate::At(2025, 3, 10, 14, 0));
        dialog.SetDateItemValue("date3End", TNEditorDate::DateOnly(2025, 3, 10));
        dialog.btnUlozitClick();
    });
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    EXPECT_EQ(std::string(RecordAt(Account(0), 0).Text.View()), exact);
}

TEST_F(RecordEditorTest, NoFreeIdLeavesNothingBehind)
{
    RecordShape shape;
    shape.ID = UINT32_MAX;
    AddRecord(Account(0), shape);
    Account(0).Records->NextID = UINT32_MAX;
    const int32_t count = Account(0).Records->Count;
    Edit(0, 3, [&](TfrmUnidlgDLMR1& dialog) {
        Type("memo3Text", "Bez čísla");
        dialog.btnUlozitClick();
        EXPECT_TRUE(dialog.Visible());
        EXPECT_TRUE(OtherThreadGetsTheModel());
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Chyba: Záznamu se nepodařilo přiřadit unikátní ID!\nKontaktujte technickou podporu.");
    EXPECT_EQ(Account(0).Records->Count, count);
    EXPECT_EQ(Watched().Count("OrganizerRecordChanged 500"), 0);
}

// A moved occurrence asks for the first one unless "this one" is chosen;
// the series' first record moved with "all" sends "this one".
TEST_F(RecordEditorTest, AMovedSeriesRecordFollowsTheSaveMode)
{
    RecordShape shape;
    shape.ID = 911;
    AddRecord(Account(0), shape);
    struct Row {
        const char* name;
        bool master;
        int32_t mode;
        int answer;
        bool saved;
        uint32_t openNext;
    };
    const Row rows[] = {
        {"occurrence, mode 2, first one declined", false, 2, plat::IDNO, false, 0},
        {"occurrence, mode 3, first one opened", false, 3, plat::IDYES, false, 880},
        {"first record, mode 3", true, 3, plat::IDNO, true, 0},
    };
    for (const Row& row : rows) {
        model_test::LogCapture log;
        TNPIMRecord& stored = RecordAt(Account(0), 0);
        stored.RecurrenceMasterID = row.master ? 0 : 880;
        stored.RecurrenceFrequency = row.master ? 1 : 0;
        answers_->boxes.clear();
        answers_->answers = {row.answer};
        bool freeWhileAsked = false;
        answers_->during = [&] { freeWhileAsked = OtherThreadGetsTheModel(); };
        uint32_t openNext = 0;
        Edit(911, 0, [&](TfrmUnidlgDLMR1& dialog) {
            Type("memo3Text", "Posunuto");
            dialog.SetDateItemValue("date3Begin", TNEditorDate::At(2025, 3, 10, 12, 0));
            dialog.SetDateItemValue("date3End", TNEditorDate::At(2025, 3, 10, 13, 0));
            Item("select3RecurrenceSaveMode")->SetSafeItemIndex(row.mode);
            dialog.btnUlozitClick();
            openNext = dialog.recordToOpenAfterClose;
        });
        EXPECT_EQ(openNext, row.openNext) << row.name;
        const TNPIMRecord& live = RecordAt(Account(0), 0);
        EXPECT_EQ(std::string(live.Text.View()), row.saved ? "Posunuto" : "Porada týmu") << row.name;
        if (row.saved) {
            EXPECT_TRUE(answers_->boxes.empty()) << row.name;
            EXPECT_EQ(live.Extras().RecurrenceSaveMode, 0) << row.name;
            EXPECT_EQ(log.CountContaining("[SaveRecord] Changing RecurrenceSaveModeToSend from 3 to 0 because "
                                          "begin_changed || end_changed"),
                      1);
        } else {
            ASSERT_EQ(answers_->boxes.size(), 1u) << row.name;
            EXPECT_EQ(answers_->boxes[0].caption, "Otevřít první výskyt?");
            EXPECT_NE(answers_->boxes[0].flags & plat::MB_DEFBUTTON2, 0u) << "Return would drop the changes";
            EXPECT_TRUE(freeWhileAsked) << row.name;
            EXPECT_EQ(live.Begin.Hodina, 10) << row.name;
        }
    }
}

TEST_F(RecordEditorTest, WebLinkOfAnExistingRecord)
{
    TNPIM& second = SecondAccount();
    std::snprintf(App.WebProtocol[1], sizeof App.WebProtocol[1], "https");
    std::snprintf(App.WebDomain[1], sizeof App.WebDomain[1], "druhy.example");
    RecordShape shape;
    shape.ID = 912;
    shape.OrganizerID = kOrganizerID;
    AddRecord(second, shape);
    shape.ID = kFirstLocalID + 5;
    AddRecord(second, shape);
    // The first account holds the same id in another calendar: ids of two
    // services may be equal, and the link is the editor's account's.
    shape.ID = 912;
    shape.OrganizerID = kTeamOrganizer;
    AddRecord(Account(0), shape);
    bool linkShown = false;
    step = [&](TfrmUnidlgDLMR1& dialog) {
        linkShown = dialog.labelOdkaz->Visible();
        dialog.labelOdkazClick();
    };
    Main().UniDialog("EditRecord", nullptr, 912, 1, 0, 0, 0, 1, 0, 0);
    EXPECT_TRUE(linkShown);
    // The address is opened on a worker; the limit only stops a hung test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (shell_.Opened().empty() && std::chrono::steady_clock::now() < deadline) {
        plat::testing::Flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(shell_.Opened(), std::vector<std::string>{"https://druhy.example/kalendare/500/912/"});
    Main().UniDialog("EditRecord", nullptr, static_cast<int32_t>(kFirstLocalID + 5), 1, 0, 0, 0, 1, 0, 0);
    step = nullptr;
    EXPECT_FALSE(linkShown);
}

TEST_F(RecordEditorTest, DeleteButtonFollowsTheAnswer)
{
    RecordShape shape;
    shape.ID = 913;
    AddRecord(Account(0), shape);
    for (const int answer : {plat::IDNO, plat::IDYES}) {
        answers_->boxes.clear();
        answers_->answers = {answer};
        TakeUiTags();
        bool open = false;
        Edit(913, 0, [&](TfrmUnidlgDLMR1& dialog) {
            dialog.btnVymazat->Click();
            open = dialog.ModalResult() == plat::mrNone;
        });
        ASSERT_EQ(answers_->boxes.size(), 1u);
        EXPECT_EQ(answers_->boxes[0].caption, "Smazat záznam");
        EXPECT_EQ(open, answer == plat::IDNO);
        const TNPIMRecord* record = Account(0).Records->GetRecordByID(913);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Deleted != 0, answer == plat::IDYES);
        const std::vector<int16_t> tags = TakeUiTags();
        EXPECT_EQ(std::count(tags.begin(), tags.end(), static_cast<int16_t>(__uiUpdateShownData)) > 0,
                  answer == plat::IDYES);
    }
}

TEST_F(RecordEditorTest, TheServicesSharingRebuildsTheRowsUnlessARowWasRemoved)
{
    SeedEditorDataSet();
    TNPIMSharing& local = Account(0).Sharing;
    ASSERT_TRUE(local.Resize(1));
    local.Items[0]->ID = 40;
    local.Items[0]->RecordID = 921;
    local.Items[0]->Type = kShareContact;
    // Sharing names a contact by its entry id.
    local.Items[0]->ObjectID = 300;
    auto fromServer = std::make_shared<TNPIMSharing>();
    ASSERT_TRUE(fromServer->Resize(1));
    fromServer->Items[0]->ID = 41;
    fromServer->Items[0]->RecordID = 921;
    fromServer->Items[0]->Type = kShareContact;
    fromServer->Items[0]->ObjectID = 301;
    for (const bool removed : {false, true}) {
        Edit(921, 0, [&](TfrmUnidlgDLMR1& dialog) {
            EXPECT_EQ(dialog.shareContacts.Entries(), (std::vector<TNShareEntry>{{300, 1}, {301, 0}}));
            if (removed) {
                EXPECT_TRUE(dialog.RemoveFromShareWith(kShareContact, 300));
            }
            auto copy = std::make_shared<TNPIMRecord>();
            copy->Copy(Account(0).Records->GetRecordByID(921));
            DialogHooks.HandOverRecordFromServer(dialog.SlotIndex, dialog.DialogId, copy, fromServer);
            dialog.timerUpdateUniDlgUiTimer();
            EXPECT_EQ(dialog.shareContacts.Entries(), removed ? (std::vector<TNShareEntry>{{300, 0}, {301, 0}})
                                                              : (std::vector<TNShareEntry>{{300, 0}, {301, 1}}))
                << removed;
        });
    }
}

TEST_F(RecordEditorTest, TagPreselection)
{
    SeedEditorDataSet();
    // A task list's row, double-clicked, carrying its list's tag.
    TNViewItem* row =
        View.CreateComponent(cmpScrollbox, "listRow", &Main(), Main().pDesk, 0, "", 1, 0, nullptr, nullptr, 3);
    ASSERT_NE(row, nullptr);
    row->UIntValue = 7203;
    struct Case {
        const char* name;
        int32_t id;
        int32_t caller;
        const char* tag;
    };
    const Case cases[] = {
        {"the record's assignment", 921, 0, "Práce"},
        {"the assignment over the list's", 921, static_cast<int32_t>(row->ComponentId), "Práce"},
        {"the list's tag for a record without one", 920, static_cast<int32_t>(row->ComponentId), "Domov"},
        {"no tag", 920, 0, "Bez štítku"},
    };
    for (const Case& c : cases) {
        std::string shown;
        step = [&](TfrmUnidlgDLMR1&) { shown = View.GetComboValue("select3Tag"); };
        Main().UniDialog("EditRecord", nullptr, c.id, 1, 0, 0, c.caller, 0, 0, 0);
        step = nullptr;
        EXPECT_EQ(shown, c.tag) << c.name;
    }
    View.DeleteComponent("listRow", false);
}

TEST_F(RecordEditorTest, ALengthWrittenByTheProgramCouplesNothing)
{
    Edit(0, 3, [&](TfrmUnidlgDLMR1& dialog) {
        SetDate(dialog, "date3Begin", TNEditorDate::At(2025, 3, 12, 10, 0));
        SetDate(dialog, "date3End", TNEditorDate::At(2025, 3, 12, 11, 0));
        TNViewItem* length = Item("edit3EventLength");
        for (auto& edit : length->Edits) {
            if (edit.Get() != nullptr)
                edit->SetTag(99);
        }
        length->Edits[1]->SetText("240");
        length->OnChange(length);
        dialog.RecordTypeOrTimeChange(length);
        EXPECT_EQ(dialog.DateItemValue("date3End"), TNEditorDate::At(2025, 3, 12, 11, 0));
        EXPECT_EQ(dialog.lastEventLengthInMinutes, 60);
    });
}

TEST_F(RecordEditorTest, ARecordWithAPictureGetsTheWiderPage)
{
    RecordShape shape;
    shape.ID = 916;
    AddRecord(Account(0), shape);
    struct Row {
        uint32_t picture;
        int32_t width;
    };
    for (const Row& row : {Row{0, 1050}, Row{150, 1160}}) {
        RecordAt(Account(0), 0).MutableExtras().MainPicture = row.picture;
        int32_t width = 0;
        Edit(916, 0, [&](TfrmUnidlgDLMR1& dialog) { width = dialog.ClientWidth(); });
        EXPECT_EQ(width, row.width) << row.picture;
    }
}

// The main window's tag editor refills the tag combo: the tag it added is
// the one saved, and the copy of the service no longer overwrites the page.
TEST_F(RecordEditorTest, ATagAddedFromThePageIsSavedById)
{
    RecordShape shape;
    shape.ID = 917;
    AddRecord(Account(0), shape);
    TNUniDialogPage standIn;
    standIn.Key = "EditTag";
    standIn.Build = [this](TfrmUnidlgDLMR1& dialog) {
        dialog.SetClientWidth(300);
        dialog.SetClientHeight(100);
        AddTag(7301, "Zahrada", kOrganizerID);
        return true;
    };
    standIn.Close = {"Zavřít", 93};
    AddUniDialogPage(standIn);
    Edit(917, 0, [&](TfrmUnidlgDLMR1& dialog) {
        if (dialog.Key != "EditRecord")
            return;
        EXPECT_FALSE(dialog.userChanged);
        Item("btn3AddTag")->SpeedButton->Click();
        EXPECT_EQ(View.GetComboValue("select3Tag"), "Zahrada");
        EXPECT_TRUE(dialog.userChanged);
        dialog.btnUlozitClick();
    });
    RemoveUniDialogPage("EditTag");
    EXPECT_EQ(Account(0).TagsAssign.GetTagID(917), 7301u);
}

// A download grows the account's records, tags, groups, contacts and
// organizers (their arrays move, their tail items come and go) while the
// editor and its share-with page open again and again: every look-up holds
// the model lock, so the pages show the same and the sanitizers see no race.
TEST_F(RecordEditorTest, OpensWhileADownloadChangesTheAccount)
{
    constexpr int kRounds = 20;
    constexpr int32_t kExtra = 300;
    SeedEditorDataSet();
    TNPIM& set = Account(0);
    const int32_t records = set.Records->Count;
    const int32_t tags = set.Tags.Count;
    const int32_t groups = set.Groups.Count;
    const int32_t contacts = set.Contacts.Count;
    const int32_t organizers = set.Organizers.Count;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> changes{0};
    std::thread download([&] {
        uint32_t next = 40000;
        while (!stop) {
            {
                TNModelWriteGuard lock;
                if (set.Records->Count >= records + kExtra) {
                    set.Records->Resize(records);
                    set.Tags.Resize(tags);
                    set.Groups.Resize(groups);
                    set.Contacts.Resize(contacts);
                    set.Organizers.Resize(organizers);
                } else {
                    // Deleted or out of reach: what the pages show stays.
                    ++next;
                    set.Records->Resize(set.Records->Count + 1);
                    set.Records->Items[set.Records->Count - 1]->ID = next;
                    set.Records->NoteIDChanged(set.Records->Count - 1);
                    set.Tags.Resize(set.Tags.Count + 1);
                    set.Tags.Items[set.Tags.Count - 1]->ID = next;
                    set.Tags.Items[set.Tags.Count - 1]->Deleted = 1;
                    set.Groups.Resize(set.Groups.Count + 1);
                    set.Groups.Items[set.Groups.Count - 1]->ID = next;
                    set.Groups.Items[set.Groups.Count - 1]->Deleted = 1;
                    set.Contacts.Resize(set.Contacts.Count + 1);
                    set.Contacts.Items[set.Contacts.Count - 1]->ID = next;
                    set.Contacts.Items[set.Contacts.Count - 1]->Deleted = 1;
                    set.Organizers.Resize(set.Organizers.Count + 1);
                    set.Organizers.Items[set.Organizers.Count - 1]->ID = next;
                }
            }
            ++changes;
            std::this_thread::yield();
        }
    });
    int unchanged = 0;
    std::vector<std::string> groupLines;
    std::vector<std::string> contactLines;
    step = [&](TfrmUnidlgDLMR1& dialog) {
        if (dialog.Key == "ShareWith") {
            groupLines = dialog.shareWithPage->list5Skupiny->Items();
            contactLines = dialog.shareWithPage->list5Kontakty->Items();
            return;
        }
        groupLines.clear();
        contactLines.clear();
        dialog.UniDialog("ShareWith", static_cast<int32_t>(dialog.EditedRecordId()), 0, 0, 0, 0, 0, 0, 0);
        dialog.labelCreatedClick();
        if (View.GetText("memo3Text") == "Týdenní porada" && View.GetComboValue("select3Tag") == "Práce" &&
            ComboEntries("select3Tag") == std::vector<std::string>{"Bez štítku", "Práce", "Práce", "Domov"} &&
            groupLines == std::vector<std::string>{"Kolegové", "Rodina"} &&
            contactLines == std::vector<std::string>{"Jan Novák", "Eva Svobodová"})
            ++unchanged;
    };
    while (changes == 0)
        std::this_thread::yield();
    const int64_t before = changes;
    for (int round = 0; round < kRounds; ++round)
        Main().UniDialog("EditRecord", nullptr, 921, 1, 0, 0, 0, 0, 0, 0);
    const int64_t during = changes - before;
    stop = true;
    download.join();
    step = nullptr;
    EXPECT_EQ(unchanged, kRounds);
    EXPECT_EQ(boxes.size(), static_cast<size_t>(kRounds));
    // The download ran alongside, not only between the openings.
    EXPECT_GT(during, kRounds);
}

using golden_paths::kGoldens;
using golden_paths::kOutput;

TEST_F(RecordEditorTest, LooksOfTheEditor)
{
    SeedEditorDataSet();
    TNViewItem* caller =
        View.CreateComponent(cmpDaybox, "clicked", &Main(), Main().pDesk, 0, "", 1, 0, nullptr, nullptr, 3);
    ASSERT_NE(caller, nullptr);
    std::vector<float> minuteTops(1441);
    for (size_t m = 0; m < minuteTops.size(); ++m)
        minuteTops[m] = static_cast<float>(m);
    caller->daybox_mode = 4;
    caller->Times[0].SetDate(12, 3, 2025);
    caller->ClickY = 637;
    caller->MinuteTops = minuteTops.data();
    struct Row {
        const char* golden;
        int32_t id;
        int32_t type;
        int32_t callerId;
    };
    const Row rows[] = {
        {"editor_new_event.png", 0, 3, static_cast<int32_t>(caller->ComponentId)},
        {"editor_series_occurrence.png", 921, 0, 0},
        {"editor_anniversary.png", 930, 0, 0},
    };
    for (const Row& row : rows) {
        step = [&](TfrmUnidlgDLMR1& dialog) {
            EXPECT_EQ(dialog.Width(), 1050) << row.golden;
            plat::testing::Flush();
            EXPECT_TRUE(plat::testing::MatchesGolden(dialog, kGoldens + row.golden, kOutput)) << row.golden;
        };
        Main().UniDialog("EditRecord", nullptr, row.id, row.id != 0 ? 1 : 0, 0, row.type, row.callerId, 0, 0, 0);
        step = nullptr;
    }
    caller->MinuteTops = nullptr;
    View.DeleteComponent("clicked", false);
}

} // namespace
} // namespace shell_test
