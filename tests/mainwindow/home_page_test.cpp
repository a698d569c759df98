// The home page: the layout of its two columns, the day titles, the date
// buttons and the keys that step the shown day, the calendar menu, the home
// task list with its menu, and the pinned note edited in place.

#include "foundation/local_ids.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "foundation/users.h"
#include "mainwindow/pages/home_page.h"
#include "mainwindow/pages/page_lists.h"
#include "model/hooks.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "model/records.h"
#include "model/tags.h"
#include "online/global.h"
#include "online/ui_tags.h"
#include "platform/core/main_loop.h"
#include "platform/gui/label.h"
#include "platform/gui/memo.h"
#include "platform/gui/menu.h"
#include "platform/gui/mouse.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "platform/testing/gui_harness.h"
#include "tests/mainwindow/pages_fixture.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shell_test {
namespace {

// Runs the pure layout function on a 1000×700 desk. With a 30-px strip the calendar takes 493 =
// (1000 − 14) / 2 of the width and 670 = 700 − 30 of the height. The second column starts at 507,
// after a 14-px gap. It stacks next day 335 (half of 670), a 7-px gap, tasks 160, another 7, and
// note 161, for 335 + 7 + 160 + 7 + 161 = 670.
TEST(HomepageLayout, TheSecondColumnEndsWithTheFirstUnderAStrip)
{
    struct Case {
        const char* name;
        int32_t strip;
        bool nextDay;
        // The expected bounds of all four boxes. Empty braces give value-initialised bounds, which
        // the no-next-day case expects for the second column.
        TNHomepageLayout expected;
    };
    // Without a strip the column is 700 high: next day 350, tasks from 357 with 167, note from 531
    // with 169, ending at 700.
    const Case cases[] = {
        {"30-px strip", 30, true, {{0, 30, 493, 670}, {507, 30, 493, 335}, {507, 372, 493, 160}, {507, 539, 493, 161}}},
        {"no strip", 0, true, {{0, 0, 493, 700}, {507, 0, 493, 350}, {507, 357, 493, 167}, {507, 531, 493, 169}}},
        {"no next-day column", 30, false, {{0, 30, 1000, 670}, {}, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TNHomepageLayout layout = HomepageLayout(1000, 700, c.strip, c.nextDay);
        EXPECT_EQ(layout.Calendar, c.expected.Calendar);
        EXPECT_EQ(layout.NextDay, c.expected.NextDay);
        EXPECT_EQ(layout.Tasks, c.expected.Tasks);
        EXPECT_EQ(layout.Note, c.expected.Note);
        // The bottom-edge check only makes sense when the second column exists; otherwise the note
        // box is empty.
        if (c.nextDay) {
            EXPECT_EQ(layout.Note.Top + layout.Note.Height, layout.Calendar.Top + layout.Calendar.Height);
        }
    }
}

// The program's pages, noting the day-list flag each home refresh found.
class HomeWatchingPages : public WatchingPages {
public:
    // One entry per UpdateTodayList call: whether account 0's first view cache was valid at the
    // moment the refresh began.
    std::vector<bool> ValidAtTodayList;
    void UpdateTodayList() override
    {
        // The flag is read before forwarding to the base refresh, so it records what the refresh
        // found rather than what it leaves. A missing account is recorded as false.
        ValidAtTodayList.push_back(PIM[0] != nullptr && PIM[0]->ViewCache[0].valid);
        WatchingPages::UpdateTodayList();
    }
};

// Home-page fixture: swaps in HomeWatchingPages as the window's pages, signs in and marks the
// settings applied before each case.
class HomePage : public PagesTest {
protected:
    std::unique_ptr<TNWindowPages> NewPages() override { return std::make_unique<HomeWatchingPages>(); }
    // A reference dynamic_cast throws std::bad_cast if the pages are not HomeWatchingPages. The
    // NewPages override makes them so.
    HomeWatchingPages& Home() { return dynamic_cast<HomeWatchingPages&>(Main().Pages()); }

    void SetUp() override
    {
        PagesTest::SetUp();
        // As the settings step creates it; an earlier case may have changed it.
        ::Setup.SetValue("homepageCalendarDayboxMode", 4, TNSetupItem::kInt32);
        SignIn();
        Main().settingsApplied = 1;
        // Moves the fake timers on by one unit so that work queued on short timers after the
        // sign-in has run before the test body starts.
        timers_->Advance(1);
    }

    // Midnight of the given date. The date-button test relies on this hour being 0 to check that
    // steps across time changes stay on midnight.
    static TNTime Day(int32_t day, int32_t month, int32_t year)
    {
        TNTime time;
        time.SetDate(day, month, year);
        time.NastavCas(0, 0);
        return time;
    }
    // 10:00 Prague time on that day.
    void SetToday(int32_t day, int32_t month, int32_t year)
    {
        // Writes the moment into the fake clock as unix seconds, so every reader of the clock sees
        // that day. 10:00 keeps a one-hour shift either way on the same date.
        TNTime time;
        time.SetDate(day, month, year);
        time.NastavCas(10, 0);
        (**clock_).SetUnixSeconds(time.Timestamp);
    }
    // Looks a view component up by name; a failed lookup names the component in the test output.
    static TNViewItem& Item(const char* name)
    {
        TNViewItem* item = View.GetComponent(name);
        EXPECT_NE(item, nullptr) << name;
        return *item;
    }
    // Label 2 carries a day title's main caption and label 3 its subtitle, whose colour encodes
    // the distance from today.
    static std::string Title(const char* name) { return Item(name).Label(2)->Caption(); }
    static std::string Subtitle(const char* name) { return Item(name).Label(3)->Caption(); }
    static plat::TColor SubtitleColor(const char* name) { return Item(name).Label(3)->Color(); }
    // Reads the panel's left, top, width and height in the same order as the bounds HomepageLayout
    // returns, so the two compare directly.
    static TNBounds BoundsOf(const char* name)
    {
        plat::TPanel* panel = Item(name).Panel.Get();
        return {panel->Left(), panel->Top(), panel->Width(), panel->Height()};
    }
    plat::TPanel* Strip() { return Main().HomepageStrip(); }

    TNViewItem& MemoItem() { return Item("memoHpNote"); }
    plat::TRichEdit& Memo() { return *MemoItem().Memo.Get(); }
    // Normalises line ends, so a note stored with "\r\n" compares equal to the same text with
    // "\n".
    std::string MemoText() { return NormalizedLineEnds(Memo().Text()); }
    // Adds a note record with an empty Text and puts the content into PlainNote. The id is
    // returned so callers can keep it in one line.
    uint32_t AddNote(uint32_t id, const char* plain)
    {
        const int32_t pos = AddRecord(Account(0), {.ID = id, .Type = rtNote, .Year = 0, .Text = ""});
        RecordAt(Account(0), pos).PlainNote.Set(plain);
        return id;
    }
    // Grows the tag list by one and fills the new last slot. NoteIDChanged on that index lets the
    // id lookups later in these tests find the tag.
    uint32_t AddTag(uint32_t id, const char* title)
    {
        TNPIMTags& tags = Account(0).Tags;
        EXPECT_TRUE(tags.Resize(tags.Count + 1));
        TNPIMTag& tag = *tags.Items[tags.Count - 1];
        tag.ID = id;
        tag.OrganizerID = kOrganizerID;
        tag.Title.Set(title);
        tags.NoteIDChanged(tags.Count - 1);
        return id;
    }
    // Counts finished note saves in the log; tests compare the count before and after an action,
    // never its absolute value.
    int Saves() const { return LogCount("[SaveEditedNote][END]"); }
    // Chooses the item of that name from the menu the button pops up.
    void Choose(void (TfrmMainDLMR1::*mouseDown)(plat::TComponent*, plat::TMouseButton), const char* button,
                const std::string& item)
    {
        // The fake menu picks the item of this name when the popup opens. An empty name only pops
        // the menu up, which lets tests inspect its items.
        menus_->choose = item;
        (Main().*mouseDown)(Item(button).TitleLabel.Get(), plat::TMouseButton::mbLeft);
        // Cleared again so later popups in the same test do not pick this item by accident; Flush
        // then delivers what the choice posted.
        menus_->choose.clear();
        plat::testing::Flush();
    }
    void PinFromMenu(uint32_t id)
    {
        // The item name is the prefix, the note id and the "_0" store suffix; for note 901 this
        // gives "pmnuHpNotesList901_0". The tag test shows that a name without such a suffix is
        // refused.
        Choose(&TfrmMainDLMR1::btnHpNotesListMouseDown, "scrollHpNoteToolbar_SelectedNoteTitle",
               "pmnuHpNotesList" + std::to_string(id) + "_0");
    }
};

TEST_F(HomePage, BoxesTakeTheLayoutWithTheStripAndTheCalendarColumnTheWholeWidthAlone)
{
    ASSERT_NE(Strip(), nullptr);
    // Recomputes the expected layout from the live desk width and client height, so the check
    // holds for whatever size the harness window has.
    const auto expectLayout = [&](int32_t strip, bool nextDay) {
        const TNHomepageLayout layout =
            HomepageLayout(Main().gDesk->Width(), Main().pHpDesk->ClientHeight(), strip, nextDay);
        EXPECT_EQ(BoundsOf("scrollHpCalendar"), layout.Calendar);
        // Without the next-day column only the calendar box is compared, since the other boxes are
        // not laid out.
        if (!nextDay)
            return;
        EXPECT_EQ(BoundsOf("scrollHpNextDay"), layout.NextDay);
        EXPECT_EQ(BoundsOf("scrollHpTasks"), layout.Tasks);
        EXPECT_EQ(BoundsOf("scrollHpNote"), layout.Note);
    };
    Strip()->SetHeight(30);
    Main().ResizeHomepageComponents();
    expectLayout(30, true);
    // With a 1000-px desk this is 493, the same half-width minus the 14-px gap as the pure layout.
    EXPECT_EQ(BoundsOf("scrollHpCalendar").Width, (Main().gDesk->Width() - 14) / 2);
    EXPECT_EQ(BoundsOf("scrollHpNote").Top + BoundsOf("scrollHpNote").Height, Main().pHpDesk->ClientHeight());

    // A second build makes nothing and lays out.
    const int32_t items = View.ItemsCount;
    // The strip is set to zero before the second build, so the check also shows the rebuild lays
    // out with the new strip height.
    Strip()->SetHeight(0);
    Main().CreateHomepageComponents();
    // An unchanged component count shows that the second build created nothing.
    EXPECT_EQ(View.ItemsCount, items);
    expectLayout(0, true);

    // Deleting the next-day column makes the resize give the calendar the full desk width.
    View.DeleteComponent("scrollHpNextDay", false);
    Main().ResizeHomepageComponents();
    expectLayout(0, false);
    EXPECT_EQ(BoundsOf("scrollHpCalendar").Width, Main().gDesk->Width());
}

TEST_F(HomePage, ASecondSignInBuildsThePageAgain)
{
    // What the log-out leaves: every component gone.
    View.DeleteAllDeletableComponents();
    // Precondition: the page really is gone, so what SignIn creates next cannot be left over from
    // the fixture's first sign-in.
    ASSERT_EQ(View.GetComponent("scrollHpCalendar"), nullptr);
    SignIn();
    for (const char* name : {"scrollHpCalendar", "scrollHpCalendarDaybox", "scrollHpNextDay", "scrollHpNextDayDaybox",
                             "scrollHpTasks", "scrollHpNote", "memoHpNote"})
        EXPECT_NE(View.GetComponent(name), nullptr) << name;
}

// Each case moves the clock, sets the shown day, clears the day-list flag and refreshes. The
// subtitle names the weekday and the distance: today, the next two days sharing one colour, later
// days another, past days a third. On 11 March, the 14th is 3 days ahead and the 16th 5 days
// ahead.
TEST_F(HomePage, DayTitlesTellHowFarTheShownDayIsFromToday)
{
    struct Case {
        int32_t today;
        int32_t shownDay;
        int32_t shownMonth;
        const char* subtitle;
        plat::TColor color;
        const char* dayName;
        const char* next;
    };
    // Tuesday 11 March 2025 is today unless a case says otherwise.
    const Case cases[] = {
        {11, 11, 3, "Út\n DNES ", 0x77CA90, "Úterý 11. března 2025", "St 12."},
        {11, 12, 3, "St\n ZÍTRA ", 0xDDC681, "Středa 12. března 2025", "Čt 13."},
        {11, 13, 3, "Čt\n POZÍTŘÍ ", 0xDDC681, "Čtvrtek 13. března 2025", "Pá 14."},
        {11, 14, 3, "Pá\n Za 3 dny ", 0xB3B3B3, "Pátek 14. března 2025", "So 15."},
        {11, 16, 3, "Ne\n Za 5 dní ", 0xB3B3B3, "Neděle 16. března 2025", "Po 17."},
        {11, 10, 3, "Po\n VČERA ", 0x80, "Pondělí 10. března 2025", "Út 11."},
        {11, 9, 3, "Ne\n Před 2 dny ", 0x80, "Neděle 9. března 2025", "Po 10."},
        // The day after the spring change is 23 hours away, still tomorrow.
        {30, 31, 3, "Po\n ZÍTRA ", 0xDDC681, "Pondělí 31. března 2025", "Út 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtitle);
        SetToday(c.today, 3, 2025);
        Main().calendarShownDay = Day(c.shownDay, c.shownMonth, 2025);
        // Invalidated first, so the final check proves that the refresh itself rebuilt the day
        // list.
        PIM[0]->ViewCache[0].valid = false;
        Main().UpdateTodayList();
        EXPECT_EQ(Title("scrollHpCalendarDayNum"), std::to_string(c.shownDay));
        EXPECT_EQ(Subtitle("scrollHpCalendarDayNum"), c.subtitle);
        EXPECT_EQ(SubtitleColor("scrollHpCalendarDayNum"), c.color);
        EXPECT_EQ(Title("scrollHpCalendarToolbar_ShownDate"), c.dayName);
        // The next-day title always names the day after the shown one, also across the month end
        // (31 March → "Út 1.").
        EXPECT_EQ(Title("scrollHpNextDayDayNum"), c.next);
        EXPECT_TRUE(PIM[0]->ViewCache[0].valid);
    }
}

TEST_F(HomePage, DateButtonsStepToTheNeighbouringDayAndOpenTheHomePage)
{
    struct Case {
        const char* name;
        TNPageCommand command;
        TNTime from;
        TNTime to;
    };
    const Case cases[] = {
        {"Next over the new year", TNPageCommand::btnTodayNextClick, Day(31, 12, 2025), Day(1, 1, 2026)},
        {"Previous after the spring change", TNPageCommand::btnTodayPreviousClick, Day(31, 3, 2025), Day(30, 3, 2025)},
        {"Previous after the autumn change", TNPageCommand::btnTodayPreviousClick, Day(27, 10, 2025),
         Day(26, 10, 2025)},
        {"Today", TNPageCommand::btnTodayTodayClick, Day(27, 10, 2025), Day(11, 3, 2025)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts on the calendar page so the case can show that each date command switches back to
        // the home page.
        Click(TfrmMainDLMR1::kCalendar);
        Main().calendarShownDay = c.from;
        // The return-to-today timer is armed so the case can check that any manual step disarms
        // it.
        Main().timerSetCalendarToToday->SetEnabled(true);
        // Set valid and the record cleared, so the first recorded entry shows whether the step
        // cleared the flag before the refresh.
        PIM[0]->ViewCache[0].valid = true;
        Home().ValidAtTodayList.clear();
        Main().Pages().RunCommand(c.command);
        const TNTime& shown = Main().calendarShownDay;
        // On failure the message prints day.month.year, which is easier to read than a timestamp.
        EXPECT_EQ(shown.Timestamp, c.to.Timestamp) << shown.Den << "." << shown.Mesic << "." << shown.Rok;
        // Stepping across a time change must still land on midnight, not on 23:00 or 01:00.
        EXPECT_EQ(shown.Hodina, 0);
        EXPECT_FALSE(Main().timerSetCalendarToToday->Enabled());
        EXPECT_EQ(Main().controlActive, TfrmMainDLMR1::kHomepage);
        EXPECT_EQ(Main().gDesk->ActivePage(), "Homepage");
        ASSERT_FALSE(Home().ValidAtTodayList.empty());
        EXPECT_FALSE(Home().ValidAtTodayList[0]) << "the step clears the day-list flag";
        // Both day boxes follow the new day: the calendar box shows it and the next-day box the
        // day after, e.g. 1 January 2026 then the 2nd.
        EXPECT_EQ(Item("scrollHpCalendarDaybox").Times[0].Timestamp, c.to.Timestamp);
        TNTime next = c.to;
        next.NextDay();
        EXPECT_EQ(Item("scrollHpNextDayDaybox").Times[0].Den, next.Den);
    }
}

TEST_F(HomePage, ADoubleClickOnNextMovesTwoDaysAndTodayComesBackByTimerKeyAndTray)
{
    Main().calendarShownDay = Day(11, 3, 2025);
    // A double click on Next steps twice, so 11 March becomes 13.
    plat::testing::MouseDoubleClick(*Item("scrollHpCalendarToolbar_Next").TitleLabel.Get(), 5, 5);
    plat::testing::Flush();
    EXPECT_EQ(Main().calendarShownDay.Den, 13);

    // Three ways back to today, each also expected to disarm the return timer.
    const std::vector<std::pair<const char*, std::function<void()>>> returns = {
        {"the timer's tick",
         [&] {
             Main().timerSetCalendarToToday->SetEnabled(true);
             // Advancing by the timer's own interval makes it fire exactly once.
             timers_->Advance(Main().timerSetCalendarToToday->Interval());
         }},
        {"the Home key", [&] { Main().Perform(plat::WM_HOTKEY, 109, 0); }},
        {"the tray's today item", [&] { Main().popupTray->FindByName("pmnuSystrayToday")->Click(); }},
    };
    for (const auto& [name, back] : returns) {
        SCOPED_TRACE(name);
        // Every way starts from 20 March, so a way that did nothing would leave the wrong day and
        // fail.
        Main().calendarShownDay = Day(20, 3, 2025);
        back();
        EXPECT_EQ(Main().calendarShownDay.Timestamp, Day(11, 3, 2025).Timestamp);
        EXPECT_FALSE(Main().timerSetCalendarToToday->Enabled());
    }
}

// The window widened: the day's card stands where a fresh fill puts it, not
// in the old column.
TEST_F(HomePage, AWidenedWindowPlacesTheDaysCardAsAFreshFillDoes)
{
    // The organizer is subscribed and selected so its events are drawn in the day boxes.
    TNPIMOrganizer& organizer = *Account(0).Organizers.GetOrganizerByID(kOrganizerID);
    organizer.Subscribe = 1;
    organizer.Selected = true;
    // An event at 9:00 on the 11th, today in this fixture, so it appears as a card in the calendar
    // day box.
    AddRecord(Account(0), {.ID = 9003, .Type = 3, .Day = 11, .Hour = 9});
    Main().RefreshAllDayboxes("test");
    const plat::TRect before = CardBounds("scrollHpCalendarDaybox", 9003);
    ASSERT_GT(before.Width(), 0);
    // What the window's resize timer does after the user widened it.
    Main().SetWidth(Main().Width() + 400);
    // The resize path is compared against a full refill of the same box at the new width; the two
    // card rectangles must be equal.
    Main().ResizeDayboxes();
    const plat::TRect resized = CardBounds("scrollHpCalendarDaybox", 9003);
    Main().RefreshAllDayboxes("test");
    const plat::TRect fresh = CardBounds("scrollHpCalendarDaybox", 9003);
    // Guards the comparison: if the card did not move at all, equality with the refill would prove
    // nothing.
    EXPECT_NE(fresh, before) << "the card widens with its column";
    EXPECT_EQ(resized, fresh);
}

TEST_F(HomePage, CalendarMenuPopsUpRightAlignedAtTheButtonsCornerAndRunsItsItems)
{
    TNViewItem& button = Item("scrollHpCalendarToolbar_Menu");
    plat::TPanel* panel = button.Panel.Get();
    // The cursor is read back instead of reusing (300, 200), so the check holds if the platform
    // adjusts the position. Cursor minus the click offset (5, 6) is the label's corner; adding the
    // panel's size gives the button's far corner. A 30×20 panel would give (325, 214).
    plat::Mouse::SetCursorPos({300, 200});
    Main().btnTodayMenuMouseDown(button.TitleLabel.Get(), plat::TMouseButton::mbLeft, 5, 6);
    ASSERT_EQ(menus_->popups.size(), 1u);
    const plat::TPoint cursor = plat::Mouse::CursorPos();
    EXPECT_EQ(menus_->popups[0].x, cursor.x - 5 + panel->Width());
    EXPECT_EQ(menus_->popups[0].y, cursor.y - 6 + panel->Height());
    EXPECT_TRUE(menus_->popups[0].rightAligned);
    EXPECT_EQ(menus_->popups[0].captions,
              (std::vector<std::string>{"Přidat něco do kalendáře...", "Nová poznámka...", "Nové narozeniny...",
                                        "Nové výročí...", "Zobrazení kalendáře"}));
    // A right-button press must open no second popup.
    Main().btnTodayMenuMouseDown(button.TitleLabel.Get(), plat::TMouseButton::mbRight, 5, 6);
    EXPECT_EQ(menus_->popups.size(), 1u) << "the left button only";

    plat::TMenuItem* items = Main().popupHomepageCalendarMenuButton->Items();
    items->FindByName("pmnuHomepageCalendarNewNote")->Click();
    EXPECT_EQ(Home().Count("btnNotesListAddClick"), 1);
    items->FindByName("pmnuHomepageCalendarAdd")->Click();
    // The day box's add command is called without a chosen hour, which the box records as -999.
    EXPECT_EQ(Item("scrollHpCalendarDaybox").CallerHour, -999) << "the day box's add command";

    plat::TMenuItem* big = items->FindByName("pmnuHPDayboxModeStandard_big");
    ASSERT_NE(big, nullptr);
    big->Click();
    // Choosing the big standard mode writes 16 to the setting and to the day box. The fixture puts
    // the setting back to 4 for the next case.
    EXPECT_EQ(::Setup.GetInt("homepageCalendarDayboxMode"), 16);
    EXPECT_EQ(Item("scrollHpCalendarDaybox").daybox_mode, 16);
    EXPECT_TRUE(big->Checked());
    EXPECT_FALSE(items->FindByName("pmnuHPDayboxModeDynamic_normal")->Checked());
}

TEST_F(HomePage, TheTaskMenuChoosesTheSelectionThatTheListIsFilledFor)
{
    // Tag 123 appears in the task menu as its own entry; no task carries it, so choosing it later
    // counts 0.
    AddTag(123, "Doma");
    for (uint32_t id : {801u, 802u, 803u}) {
        const int32_t pos = AddRecord(Account(0), {.ID = id, .Type = rtTask, .Year = 0, .Text = "Úkol"});
        // Tasks 801 and 802 are important (99) and 803 is not, so the important view counts 2 and
        // the all-tasks view 3.
        RecordAt(Account(0), pos).Importance = id == 803 ? 0 : 99;
    }
    // Selects the important-tasks selection: the special selections have ids just below kMaxId.
    Main().SelectHomepageItems(static_cast<int32_t>(kMaxId - 1), 0, 0, 0);
    Choose(&TfrmMainDLMR1::btnHpTasksTagsMouseDown, "scrollHpTasksToolbar_SelectedTagTitle", "");
    ASSERT_EQ(menus_->popups.size(), 1u);
    // Menu order: the three fixed selections, the without-tag entry, then one entry per tag with
    // its store suffix.
    EXPECT_EQ(
        menus_->popups[0].items,
        (std::vector<std::string>{"pmnuHpTasksTags_Scheduled", "pmnuHpTasksTags_Important", "pmnuHpTasksTags_AllTasks",
                                  "pmnuHpTasksTags_WithoutTag", "pmnuHpTasksTags123_0"}));
    EXPECT_TRUE(Main().popupHpTasksTagsMenuButton->FindByName("pmnuHpTasksTags_Important")->Checked());
    EXPECT_FALSE(Main().popupHpTasksTagsMenuButton->FindByName("pmnuHpTasksTags123_0")->Checked());
    timers_->Advance(1);
    // The list is filled when the tag-select timer fires, not during UpdateHpTasks; hence the
    // advance after it.
    Main().UpdateHpTasks();
    timers_->Advance(1);
    EXPECT_EQ(Title("scrollHpTasksToolbar_SelectedTagTitle"), "Důležité úkoly (2)");

    Choose(&TfrmMainDLMR1::btnHpTasksTagsMouseDown, "scrollHpTasksToolbar_SelectedTagTitle",
           "pmnuHpTasksTags_AllTasks");
    EXPECT_EQ(Main().hpTasksSelectedId, kMaxId - 2);
    // The setting holds the selection as a signed value, so the all-tasks id is stored as -3.
    EXPECT_EQ(::Setup.GetInt("selectedHpTasksTagId"), -3);
    // Choosing only arms the tag-select timer; the title changes once it fires.
    EXPECT_TRUE(Main().timerHpTasksAfterTagSelect->Enabled());
    timers_->Advance(1);
    EXPECT_EQ(Title("scrollHpTasksToolbar_SelectedTagTitle"), "Všechny úkoly (3)");

    Choose(&TfrmMainDLMR1::btnHpTasksTagsMouseDown, "scrollHpTasksToolbar_SelectedTagTitle", "pmnuHpTasksTags123_0");
    EXPECT_EQ(Main().hpTasksSelectedId, 123u);
    // A tag selection also stores the tag's store position and marks the tag itself as selected
    // for the home list.
    EXPECT_EQ(::Setup.GetInt("selectedHpTasksPimSrvPos"), 0);
    EXPECT_TRUE(Account(0).Tags.GetTagByID(123)->SelectedOnHomeTasks);
    timers_->Advance(1);
    EXPECT_EQ(Title("scrollHpTasksToolbar_SelectedTagTitle"), "Doma (0)");

    // A name without its store part changes nothing.
    auto* bad = new plat::TMenuItem(&Main());
    bad->SetName("pmnuHpTasksTags5");
    bad->SetTag(5);
    // The handler reads the store part from the item name; without it, it logs the error and
    // returns before selecting or arming the timer.
    Main().btnHpTasksTagsClick(*bad);
    EXPECT_EQ(LogCount("[TfrmMainDLMR1::btnHpTasksTagsClick][ERROR] MenuItem name too short!"), 1);
    EXPECT_EQ(Main().hpTasksSelectedId, 123u);
    EXPECT_FALSE(Main().timerHpTasksAfterTagSelect->Enabled());
}

// With many notes the menu stays short: the most recent ones, the pinned
// one, and a way to the Notes page.
TEST_F(HomePage, ThePinnedNotesMenuListsTheRecentNotesAndLeadsToTheRest)
{
    // Notes 701 to 730 with change stamps 1001 to 1030, so 730 is the most recent and 701 the
    // oldest.
    for (uint32_t id = 1; id <= 30; ++id) {
        AddNote(700 + id, ("Poznámka " + std::to_string(id)).c_str());
        RecordAt(Account(0), Account(0).Records->GetRecordPosByID(700 + id)).Changed = 1000 + id;
    }
    // Pins note 702, which is too old to be among the recent ones.
    Main().SelectHomepageItems(0, 0, 702, 0);
    Choose(&TfrmMainDLMR1::btnHpNotesListMouseDown, "scrollHpNoteToolbar_SelectedNoteTitle", "");
    ASSERT_EQ(menus_->popups.size(), 1u);
    const std::vector<std::string>& items = menus_->popups[0].items;
    // 19 recent notes (730 down to 712) fill indices 0 to 18, the pinned 702 is at 19, and "all
    // notes" is at 21: 22 entries in total.
    ASSERT_EQ(items.size(), 22u);
    EXPECT_EQ(items[0], "pmnuHpNotesList730_0") << "the most recent first";
    EXPECT_EQ(items[18], "pmnuHpNotesList712_0");
    EXPECT_EQ(items[19], "pmnuHpNotesList702_0") << "the pinned note stays";
    EXPECT_TRUE(Main().popupHpNotesListMenuButton->FindByName("pmnuHpNotesList702_0")->Checked());
    EXPECT_EQ(items[21], "pmnuHpNotesList_AllNotes");

    Choose(&TfrmMainDLMR1::btnHpNotesListMouseDown, "scrollHpNoteToolbar_SelectedNoteTitle",
           "pmnuHpNotesList_AllNotes");
    EXPECT_EQ(Main().gDesk->ActivePage(), "Notes");
}

TEST_F(HomePage, ASelectedTagConfirmedUnderANewIdKeepsTheSelection)
{
    // The tag starts with the first local id, as a tag not yet uploaded has.
    const uint32_t temporary = AddTag(kFirstLocalID, "Chata");
    Choose(&TfrmMainDLMR1::btnHpTasksTagsMouseDown, "scrollHpTasksToolbar_SelectedTagTitle",
           "pmnuHpTasksTags" + std::to_string(temporary) + "_0");
    timers_->Advance(1);
    ASSERT_EQ(Main().hpTasksSelectedId, temporary);
    // Renames the tag from the local id to the service id 700, as a finished upload does.
    Account(0).Tags.DataUpSynced(temporary, 700, 0);

    Main().UpdateHpTasks();
    timers_->Advance(1);
    // The next refresh finds the selected tag under its new id and rewrites both the selection and
    // the setting.
    EXPECT_EQ(Main().hpTasksSelectedId, 700u);
    EXPECT_EQ(::Setup.GetInt("selectedHpTasksTagId"), 700);
    EXPECT_EQ(Title("scrollHpTasksToolbar_SelectedTagTitle"), "Chata (0)");
}

TEST_F(HomePage, TheTaskListIsNotFilledOnTheLoginPageAndATaskChangeRefreshesOnlyItsList)
{
    const int32_t listed = AddRecord(Account(0), {.ID = 811, .Type = rtTask, .Year = 0, .Text = "V seznamu"});
    RecordAt(Account(0), listed).Importance = 99;
    const int32_t other = AddRecord(Account(0), {.ID = 812, .Type = rtTask, .Year = 0, .Text = "Jiný"});
    Main().SelectHomepageItems(static_cast<int32_t>(kMaxId - 1), 0, 0, 0);

    // On the login page the timer returns early; the title stays the plain "Úkoly" with no count.
    Main().gDesk->SetActivePage("Login");
    Main().UpdateHpTasks();
    timers_->Advance(1);
    EXPECT_EQ(LogCount("[timerHpTasksAfterTagSelectTimer][RETURN] gDesk->ActivePage = Login"), 1);
    EXPECT_EQ(Title("scrollHpTasksToolbar_SelectedTagTitle"), "Úkoly");

    Main().gDesk->SetActivePage("Homepage");
    Main().UpdateHpTasks();
    timers_->Advance(1);
    EXPECT_EQ(Title("scrollHpTasksToolbar_SelectedTagTitle"), "Důležité úkoly (1)");
    // Drains earlier UI tags, so the next take holds only what the change posted.
    TakeUiTags();
    Main().OnHpTasksChange({listed});
    EXPECT_EQ(TakeUiTags(), (std::vector<int16_t>{__uiUpdateHpTasks}));
    Main().OnHpTasksChange({other});
    // 812 is not in the important list and 9999 is no record: neither posts a refresh, and the
    // unknown id logs the error once.
    Main().OnHpTasksChange({9999});
    EXPECT_TRUE(TakeUiTags().empty());
    EXPECT_EQ(LogCount("[OnHpTasksChange][ERROR][RETURN]"), 1);
    // After the data set was loaded again the rows are not read: they point
    // into the old one. The list is filled again.
    NotifyShownDataReplaced();
    Main().OnHpTasksChange({other});
    EXPECT_EQ(TakeUiTags(), (std::vector<int16_t>{__uiUpdateHpTasks}));
}

// Today is 11 March 2025; the account may hide tasks finished on earlier days.
TEST_F(HomePage, TheTaskListHidesTasksFinishedOnEarlierDaysWhenTheAccountSaysSo)
{
    for (const RecordShape& task : {RecordShape{.ID = 821, .Day = 10, .Text = "Včera hotový"},
                                    RecordShape{.ID = 822, .Day = 11, .Text = "Dnes hotový"},
                                    RecordShape{.ID = 823, .Day = 10, .Text = "Včera nehotový"}})
        RecordAt(Account(0), AddRecord(Account(0), task)).Finished = task.ID == 823 ? 0 : 1;
    // All tasks are shown, so the count directly reflects the account's finished-task timeout.
    Main().SelectHomepageItems(static_cast<int32_t>(kMaxId - 2), 0, 0, 0);
    struct Case {
        const char* name;
        int32_t timeout;
        const char* title;
    };
    // Timeout 1 hides only 821, finished yesterday. 822, finished today, and 823, unfinished,
    // stay, giving 2. Timeout 2 keeps the last week, so all 3 show.
    const Case cases[] = {{"all listed", 0, "Všechny úkoly (3)"},
                          {"earlier days hidden", 1, "Všechny úkoly (2)"},
                          {"the last week kept", 2, "Všechny úkoly (3)"},
                          {"all again", 0, "Všechny úkoly (3)"}};
    for (const Case& step : cases) {
        // The timeout is changed on the active user, then the shown data is refreshed and the list
        // timer fires.
        Uzivatele.UpdateUser(Uzivatele.AktivniUzivatel,
                             [&](TNUser& user) { user.FinishedTasksTimeout = step.timeout; });
        Main().UpdateActuallyShownData("test");
        timers_->Advance(1);
        EXPECT_EQ(Title("scrollHpTasksToolbar_SelectedTagTitle"), step.title) << step.name;
    }
}

TEST_F(HomePage, ThePinnedNoteFollowsItsNoteAndIsNeverSavedForNothing)
{
    // Stored with "\r\n", shown with "\n"; the title is the note's first line.
    const uint32_t pinned = AddNote(901, "Nákup\r\nmléko");
    AddNote(902, "Jiná");
    PinFromMenu(pinned);
    EXPECT_EQ(LogCount("[btnHpNotesListClick][END]"), 1);
    EXPECT_EQ(MemoText(), "Nákup\nmléko");
    EXPECT_EQ(MemoItem().UIntValue, pinned);
    EXPECT_EQ(Title("scrollHpNoteToolbar_SelectedNoteTitle"), "Nákup");
    EXPECT_EQ(::Setup.GetInt("selectedHpNoteId"), 901);
    EXPECT_EQ(Main().hpNoteId, pinned);

    struct Case {
        const char* name;
        std::function<void()> change;
        const char* memo;
        uint32_t memoId;
    };
    TNPIMRecord& record = *Account(0).Records->GetRecordByID(pinned);
    // The position is what OnHpNoteChange takes; the record reference lets the cases change the
    // note in place.
    const int32_t position = Account(0).Records->GetRecordPosByID(pinned);
    const Case cases[] = {
        {"the same text again", [&] { Main().UpdateHpNote("test"); }, "Nákup\nmléko", pinned},
        {"other line ends only",
         [&] {
             record.PlainNote.Set("Nákup\nmléko");
             Main().OnHpNoteChange(position);
         },
         "Nákup\nmléko", pinned},
        {"saved on the Notes page",
         [&] {
             Click(TfrmMainDLMR1::kNotes);
             Main().ShowSelectedNote(&record, 0, false);
             View.GetComponent("memoNotesNote")->Memo.Get()->SetText("Nákup\nmléko\nchléb");
             timers_->Advance(1000);
             Click(TfrmMainDLMR1::kHomepage);
         },
         "Nákup\nmléko\nchléb", pinned},
        {"deleted elsewhere",
         [&] {
             record.Deleted = 1;
             Main().OnHpNoteChange(position);
         },
         "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops queued work left over from the previous case, so the save count is per case.
        ForgetQueue();
        const int saves = Saves();
        // The caret is put at 3 first; finding it still there shows the memo was not reloaded in a
        // way that moved it.
        Memo().SetSelStart(3);
        c.change();
        // Long enough for pending save and refresh timers to run, so a save caused by the change
        // would be counted.
        timers_->Advance(2000);
        EXPECT_EQ(MemoText(), c.memo);
        EXPECT_EQ(MemoItem().UIntValue, c.memoId);
        if (c.memoId != 0) {
            EXPECT_EQ(Memo().SelStart(), 3) << "the caret stays";
            // Only the Notes-page case saves, once, from the Notes memo; the other text-preserving
            // cases must not save at all.
            const bool notesSave = std::string(c.name) == "saved on the Notes page";
            EXPECT_EQ(Saves() - saves, notesSave ? 1 : 0);
        } else {
            // A deleted pinned note unpins: memo empty, id 0, the new-note title, and nothing
            // saved.
            EXPECT_EQ(Title("scrollHpNoteToolbar_SelectedNoteTitle"), "Nová poznámka");
            EXPECT_EQ(Main().hpNoteId, 0u);
            EXPECT_EQ(Saves(), saves);
        }
    }
}

TEST_F(HomePage, WhatWasTypedInTheHomeMemoIsSavedOnceWhateverReplacesItFirst)
{
    const uint32_t first = AddNote(901, "První");
    const uint32_t second = AddNote(902, "Druhá");
    struct Case {
        const char* name;
        std::function<void()> replace;
    };
    const Case cases[] = {
        {"Nová poznámka", [&] { Main().btnHpNewNoteClick(); }},
        {"another note from the menu", [&] { PinFromMenu(second); }},
        {"typing in the Notes memo",
         [&] {
             Click(TfrmMainDLMR1::kNotes);
             timers_->Advance(1);
             View.GetComponent("memoNotesNote")->Memo.Get()->SetText("Na stránce poznámek");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that left the home page must come back before the note is pinned again.
        if (Main().controlActive != TfrmMainDLMR1::kHomepage)
            Click(TfrmMainDLMR1::kHomepage);
        PinFromMenu(first);
        const int before = Saves();
        const std::string text = std::string("psáno před: ") + c.name;
        // The typed text is put into the home memo and replaced straight away, before any save
        // timer could run.
        Memo().SetText(text);
        c.replace();
        // Right after the replacement the record already holds the typed text, so the replacement
        // saved it first.
        EXPECT_STREQ(Account(0).Records->GetRecordByID(first)->PlainNote.Text, text.c_str());
        EXPECT_EQ(Saves() - before, 1);
        timers_->Advance(2000);
        // After the timers have run the text is unchanged: no later save overwrote it or saved it
        // again.
        EXPECT_STREQ(Account(0).Records->GetRecordByID(first)->PlainNote.Text, text.c_str());
    }
}

TEST_F(HomePage, ANewPinnedNoteKeepsItsPinUnderTheIdItsUploadGaveIt)
{
    // Starts a new pinned note; typing and one second of timers create its record under a
    // temporary id.
    Main().btnHpNewNoteClick();
    Memo().SetText("Nová připnutá");
    timers_->Advance(1000);
    const uint32_t temporary = Main().hpNoteId;
    ASSERT_NE(temporary, 0u);
    EXPECT_EQ(::Setup.GetInt("selectedHpNoteId"), static_cast<int32_t>(temporary));
    TNPIMRecord& note = *Account(0).Records->GetRecordByID(temporary);
    TNString form;
    // The form the upload would have sent; the answer is applied against it, as after a real
    // upload.
    note.GetDataToSync(&form);
    TNString answer("<handshake>1</handshake><uploaded-sync-new-id>5001</uploaded-sync-new-id>");
    ASSERT_TRUE(g.ApplyUploadAnswer(&answer, TNPIM::kUploadRecords, temporary, form));
    // Posts a quit behind the work the upload answer queued, then runs the loop so that work is
    // done before the checks.
    Loop().Post([] { Loop().Quit(); });
    Loop().Run();
    EXPECT_EQ(Main().hpNoteId, 5001u);
    EXPECT_EQ(MemoItem().UIntValue, 5001u);
    EXPECT_EQ(::Setup.GetInt("selectedHpNoteId"), 5001);

    // The next run: the settings file and the data file written, both read
    // back from disk, the model knowing the note only under its service id.
    const std::string settingsFile = data_->UserFolder() + "/settings";
    ASSERT_TRUE(::Setup.Save(Uzivatele, settingsFile));
    ASSERT_TRUE(Account(0).Save(false, false));
    ::Setup.Reset();
    ASSERT_TRUE(::Setup.Load(Uzivatele, settingsFile));
    data_->Reopen();
    Account(0).Records->Clear();
    Account(0).Load(nullptr);
    ASSERT_EQ(Account(0).Records->GetRecordByID(temporary), nullptr);
    ASSERT_NE(Account(0).Records->GetRecordByID(5001), nullptr);
    Main().SelectHomepageItems(0, 0, ::Setup.GetInt("selectedHpNoteId"), ::Setup.GetInt("selectedHpNotePimSrvPos"));
    // Cleared so that UpdateHpNote must find the note again from the reloaded model and settings,
    // not reuse the memo's id.
    MemoItem().UIntValue = 0;
    Main().UpdateHpNote("restart");
    EXPECT_EQ(MemoText(), "Nová připnutá");
    EXPECT_EQ(MemoItem().UIntValue, 5001u);
}

// The home page as drawn on Wednesday 12 March 2025 at 10:00 in Prague: the
// shown day and the next with their events, the important tasks and the
// pinned note.
class HomeGolden : public HomePage {
protected:
    void SetUp() override
    {
        // The zone is set before the base setup, so everything built runs in it, and it is removed
        // only after the base teardown.
        zone_.emplace();
        HomePage::SetUp();
        (**clock_).SetUnixSeconds(kNow + 86400);
        Main().calendarShownDay = Day(12, 3, 2025);
        TNPIMOrganizer& organizer = *Account(0).Organizers.GetOrganizerByID(kOrganizerID);
        organizer.Subscribe = 1;
        organizer.Selected = true;
        // Two events on the shown day and one on the next, so both day boxes have cards to draw.
        AddRecord(Account(0), {.ID = 9501, .Type = 3, .Day = 12, .Hour = 9, .Text = "Porada týmu"});
        AddRecord(Account(0), {.ID = 9502, .Type = 3, .Day = 12, .Hour = 14, .Text = "Zubař"});
        AddRecord(Account(0), {.ID = 9503, .Type = 3, .Day = 13, .Hour = 8, .Text = "Cesta do Brna"});
        for (const auto& [id, text] : {std::pair{9511u, "Zaplatit nájem"}, std::pair{9512u, "Koupit dárek"}}) {
            const int32_t pos = AddRecord(Account(0), {.ID = id, .Type = rtTask, .Year = 0, .Text = text});
            RecordAt(Account(0), pos).Importance = 99;
        }
        const uint32_t note = AddNote(9521, "Nákupní seznam\nchléb, mléko, máslo");
        // Important tasks and the pinned note are selected, then the memo is filled from the note.
        Main().SelectHomepageItems(static_cast<int32_t>(kMaxId - 1), 0, static_cast<int32_t>(note), 0);
        Main().UpdateHpNote("test");
    }
    void TearDown() override
    {
        HomePage::TearDown();
        zone_.reset();
    }
    // Refreshes the shown data, lets the list timer fire and shows the window, so the page is
    // fully drawn before the comparison.
    void Refresh()
    {
        Main().UpdateActuallyShownData("test");
        timers_->Advance(1);
        Main().Show();
    }
    const std::string kGoldens = DALMORA_TEST_DATA_DIR "home/";
    const std::string kOutput = DALMORA_BINARY_DIR "gui-test-output";

private:
    std::optional<ScopedPragueZone> zone_;
};

TEST_F(HomeGolden, TheShownDayTheNextDayTheTasksAndThePinnedNote)
{
    Refresh();
    EXPECT_EQ(Subtitle("scrollHpCalendarDayNum"), "St\n DNES ");
    EXPECT_EQ(Title("scrollHpTasksToolbar_SelectedTagTitle"), "Důležité úkoly (2)");
    // Compares the drawn home desk with the stored image; the output folder is passed to the
    // comparison.
    EXPECT_TRUE(plat::testing::MatchesGolden(*Main().pHpDesk, kGoldens + "home_page.png", kOutput));
}

TEST_F(HomeGolden, TheStandardBigDayboxMode)
{
    // Switches the calendar day box to the big standard mode through its menu item before drawing.
    Main().popupHomepageCalendarMenuButton->FindByName("pmnuHPDayboxModeStandard_big")->Click();
    Refresh();
    EXPECT_TRUE(plat::testing::MatchesGolden(*Main().pHpDesk, kGoldens + "home_page_standard_big.png", kOutput));
}

} // namespace
} // namespace shell_test
