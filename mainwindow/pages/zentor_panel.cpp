// The Zentor panel: its build once a sign-in, its layout, the update of the
// today card, the day strip, the period marks and the list of the user's
// calendars and pages, and the two upcoming-event rows.

#include "foundation/guard.h"
#include "foundation/local_clock.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "mainwindow/main_window.h"
#include "mainwindow/menu_items.h"
#include "mainwindow/pages/page_services.h"
#include "mainwindow/pages/zentor_rules.h"
#include "model/all_day.h"
#include "model/model_lock.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "model/record.h"
#include "online/global.h"
#include "online/session_hooks.h"
#include "platform/gui/flat_button.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "view/hooks.h"
#include "view/image_table.h"
#include "view/view.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kToday = "btnZentorToday";
constexpr const char* kAdd = "btnZentorAdd";
constexpr const char* kList = "scrollZentorSubscribed";
constexpr const char* kListToolbar = "scrollZentorSubscribedToolbar";
constexpr const char* kAddCaption = "Přidat něco do kalendáře";
// Height of one event row. At build the rows stack at kEventHeight * i (0 and 26), and the same
// value goes to ZentorLayout as EventHeight.
constexpr int32_t kEventHeight = 26;
// Height used for both the add button's panel and its speed button.
constexpr int32_t kAddHeight = 19;
// Top of the strip's first row at build time only; ResizeZentor later moves every strip button to
// layout.StripTop.
constexpr int32_t kStripTop = 92;
constexpr int32_t kClockRightMargin = 10;
// Shortest gap between two requests for an organizer check. It is compared with
// zentorCheckAskedTime in the units of TNLocalClock::Now.
constexpr int64_t kCheckAskPause = 600;
constexpr plat::TColor kPlaceholderGrey = 0x808080;
constexpr plat::TColor kWhite = 0xFFFFFF;
constexpr plat::TColor kDayNameText = 0x646464;
constexpr plat::TColor kStripBorder = 0xDDDDDD;
// PaintMark uses this as the frame of the strip button for today; every other button gets
// kStripBorder.
constexpr plat::TColor kTodayFrame = 0x0000D0;
// The start and end of the active gradient, applied while a button is marked.
constexpr plat::TColor kSelectedStart = 0xF7E3C8;
constexpr plat::TColor kSelectedEnd = 0xEFCFA0;

// The period buttons in build order; the week and month ones pop their menu.
struct PeriodButton {
    // Component name. Build, layout and marking all look the button up by it.
    const char* name;
    // Empty for the three month buttons; UpdateZentorPeriodMarks writes the month name on every
    // update.
    const char* caption;
    // Stored in the button's Value and passed to OpenZentorPeriod on click.
    TNZentorPeriod period;
    // 1 week menu, 2 month menu, 0 none.
    int32_t menu;
    // The row: 0 weeks, 1 months, 2 the past.
    int32_t row;
    // Index into the layout row that row selects (WeekRow, MonthRow or PastRow); each row in the
    // table uses columns 0 to 2.
    int32_t column;
};
// This table drives CreateZentorPeriodButtons, the period part of ResizeZentor and
// UpdateZentorPeriodMarks, so an entry added here is built, placed and marked with no other
// change.
constexpr PeriodButton kPeriodButtons[] = {
    {"btnZentorThisWeek", "Tento týden", TNZentorPeriod::ThisWeek, 1, 0, 0},
    {"btnZentorNextWeek", "Příští týden", TNZentorPeriod::NextWeek, 1, 0, 1},
    {"btnZentorInTwoWeeks", "Za dva týdny", TNZentorPeriod::InTwoWeeks, 1, 0, 2},
    {"btnZentorThisMonth", "", TNZentorPeriod::ThisMonth, 2, 1, 0},
    {"btnZentorNextMonth", "", TNZentorPeriod::NextMonth, 2, 1, 1},
    {"btnZentorInTwoMonths", "", TNZentorPeriod::InTwoMonths, 2, 1, 2},
    {"btnZentorYesterday", "Včera", TNZentorPeriod::Yesterday, 0, 2, 0},
    {"btnZentorBeforeYesterday", "Předevčírem", TNZentorPeriod::BeforeYesterday, 0, 2, 1},
    {"btnZentorLastWeek", "Minulý týden", TNZentorPeriod::LastWeek, 0, 2, 2},
};

// Name of event row index, zero-padded: 0 gives "btnZentorEvent00". The build, ResizeZentor and
// zentorGetUpcomingEvents must all produce the same name.
std::string EventName(int32_t index)
{
    char name[24];
    std::snprintf(name, sizeof name, "btnZentorEvent%02d", index);
    return name;
}

// Name of a dated strip button. Its index is row * 7 + column, so the first date (row 1, column 0)
// is "btnZentorDay07". Indices 0 to 6 are never used, because row 0 takes DayNameButton.
std::string DayName(int32_t index)
{
    char name[24];
    std::snprintf(name, sizeof name, "btnZentorDay%02d", index);
    return name;
}

// Name of a header button in row 0, one for each column from 0 to 6.
std::string DayNameButton(int32_t column)
{
    char name[24];
    std::snprintf(name, sizeof name, "btnZentorDayName%02d", column);
    return name;
}

// Buttons are named by their list position, not by organizer ID. RebuildZentorOrganizers deletes
// by position and RefreshZentorOrganizers finds by position, so the positions must match
// zentorShownOrganizers.
std::string OrganizerButtonName(size_t position)
{
    return "btnZentorOrganizers" + std::to_string(position);
}

// Menu item name made from organizer ID and account position: ID 42 in account 1 gives
// "mnuCalendars_OrganizerId42_1". RefreshZentorOrganizers finds the item again by this name.
std::string CalendarsItemName(uint32_t organizerId, int32_t pimSrvPos)
{
    return "mnuCalendars_OrganizerId" + std::to_string(organizerId) + "_" + std::to_string(pimSrvPos);
}

// Formats two numbers as "aa:bb" with zero padding: (9, 5) gives "09:05". Used for the clock and
// for an event's start time.
std::string TwoDigits(int32_t a, int32_t b)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", a, b);
    return text;
}

// Returns a new template item with the panel colour and fixed text colours. Callers change
// alignment, inset or checkbox on it before handing it to CreateComponent.
TNViewItem* ButtonTemplate(plat::TColor panelColor)
{
    auto* shape = new TNViewItem();
    shape->Init();
    shape->PanelColor = panelColor;
    shape->NormalText = 0x323232;
    shape->HoverText = 0x323232;
    shape->TextHAlign = 2;
    return shape;
}

// The strip's and the period buttons' look: the selected pair while marked,
// today's frame on the day of today.
void PaintMark(TNViewItem& button, bool selected, bool today)
{
    // Today's frame wins over the usual border, whether or not the button is marked.
    const plat::TColor frame = today ? kTodayFrame : kStripBorder;
    button.Selected = selected ? 1 : 0;
    button.NormalOutline = button.ActiveOutline = frame;
    button.NormalBorder1 = button.NormalBorder2 = frame;
    button.ActiveBorder1 = button.ActiveBorder2 = frame;
    button.ActiveStart = kSelectedStart;
    button.ActiveEnd = kSelectedEnd;
    // Called after the colour fields are assigned, so the active look it applies uses the colours
    // set just above.
    button.SetActiveButtonColors(selected);
}

void SetButtonCaption(TNViewItem* button, const std::string& caption)
{
    // Lookups by name can return null, so callers pass their result straight in.
    if (button == nullptr)
        return;
    // The title is also stored on the item: RefreshZentorOrganizers compares ButtonTitle with the
    // new title to decide whether to set the caption again.
    button->ButtonTitle = TNString(caption);
    View.SetButtonTitle(button, caption.c_str(), "", 0, 0, true, false);
}

std::string PageShown(plat::TNotebook* desk)
{
    // With no desk the page is an empty string. The marking rules receive that value and do not
    // receive null.
    return desk != nullptr ? desk->ActivePage() : std::string();
}

std::string SignedInUserName()
{
    return std::string(g.Account().UserName.View());
}

// The organizer's shown state: "<user>_ShowOrganizer<id>" when stored, else
// the older "ShowOrganizer<pos>", whose text "false" hides it.
bool ReadOrganizerSelected(uint32_t organizerId, size_t position)
{
    // The per-user key names the organizer by ID, so a stored choice follows the organizer even
    // when its list position changes.
    const std::string key = SignedInUserName() + "_ShowOrganizer" + std::to_string(organizerId);
    if (Setup.Find(key.c_str()) >= 0)
        return Setup.GetBool(key.c_str());
    const std::string older = "ShowOrganizer" + std::to_string(position);
    const int32_t at = Setup.Find(older.c_str());
    // Neither key is stored, so the organizer is shown by default.
    if (at < 0)
        return true;
    TNSetupItem item;
    if (!Setup.GetItem(at, &item))
        return true;
    // The older entry can be a bool, or text in which anything other than "false" shows the
    // organizer.
    if (item.ItemType == TNSetupItem::kBool)
        return item.Number != 0;
    return item.Text.View() != "false";
}

// The colour combination an organizer was given in an earlier run:
// "<user>_OrganizerColor<id>", 0 when none or no longer in the table.
uint8_t ReadOrganizerColor(uint32_t organizerId)
{
    const std::string key = SignedInUserName() + "_OrganizerColor" + std::to_string(organizerId);
    if (Setup.Find(key.c_str()) < 0)
        return 0;
    const int32_t stored = Setup.GetInt(key.c_str());
    // A stored value is accepted only if it is still in kDefaultOrderList. Any other value returns
    // 0, which GiveOrganizerColors treats as no colour, so it assigns a new one.
    for (uint8_t combination : TNGlobal::kDefaultOrderList) {
        if (stored == combination)
            return combination;
    }
    return 0;
}

void StoreOrganizerColor(uint32_t organizerId, uint8_t combination)
{
    const std::string key = SignedInUserName() + "_OrganizerColor" + std::to_string(organizerId);
    // Stored as an 8-bit int, the width of a combination.
    Setup.SetValue(key.c_str(), combination, TNSetupItem::kInt8);
}

// Organizers take the table's combinations in turn, and each keeps the one
// it got from run to run: the list's order follows the record file, where an
// organizer saved again moves behind the others, so the turn alone would
// hand the colours round anew after a restart. A new organizer takes the
// next combination that no listed organizer holds.
void GiveOrganizerColors(const std::vector<TNPIMOrganizer*>& organizers)
{
    // First pass: every organizer that has no combination yet gets back the one stored from an
    // earlier run, so the second pass can skip the combinations these hold.
    for (TNPIMOrganizer* organizer : organizers) {
        if (organizer != nullptr && organizer->ColorCombination == 0)
            organizer->ColorCombination = ReadOrganizerColor(organizer->ID);
    }
    // Tells whether any organizer in the list already holds a combination; this covers those
    // restored in the first pass and those given earlier in the second.
    auto held = [&](uint8_t combination) {
        for (const TNPIMOrganizer* organizer : organizers) {
            if (organizer != nullptr && organizer->ColorCombination == combination)
                return true;
        }
        return false;
    };
    for (TNPIMOrganizer* organizer : organizers) {
        if (organizer == nullptr || organizer->ColorCombination != 0)
            continue;
        // The shared cursor g.DefaultOrderNext is moved past every table entry that is already
        // held. Example: the table starts A, B, C and one organizer restored A, so the cursor
        // moves from 0 to 1 and the new organizer is offered B.
        while (g.DefaultOrderNext < TNGlobal::kDefaultOrderListLength &&
               held(TNGlobal::kDefaultOrderList[g.DefaultOrderNext]))
            ++g.DefaultOrderNext;
        organizer->UpdateColorCombination(TNGlobal::kDefaultOrderList, TNGlobal::kDefaultOrderListLength,
                                          g.DefaultOrderNext);
        // The combination is stored only when one was actually given, so a zero is never written
        // back to Setup.
        if (organizer->ColorCombination != 0)
            StoreOrganizerColor(organizer->ID, organizer->ColorCombination);
    }
}

// Only the panel colour from GetRecordColors is used; shifted, frame, accent and text are
// discarded. kWhite is the starting value of panel.
plat::TColor OrganizerColor(TNViewItem& button, uint8_t combination)
{
    bool shifted = false;
    plat::TColor panel = kWhite;
    plat::TColor frame = 0;
    plat::TColor accent = 0;
    plat::TColor text = 0;
    button.GetRecordColors(static_cast<int8_t>(combination), &shifted, &panel, &frame, &accent, &text);
    return panel;
}

TNPIMOrganizer* OrganizerOf(const TNZentorOrganizerRef& ref)
{
    // PIM is indexed by account position. A null account gives null, as does an ID that is not in
    // that account.
    TNPIM* pim = PIM[ref.PimSrvPos];
    return pim != nullptr ? pim->Organizers.GetOrganizerByID(ref.ID) : nullptr;
}

// A free function, so that it can be the scrollbox's OnBeforeResize hook. It forwards to the main
// window and passes -1 when no width is given, which makes ResizeZentorSubscribed use the panel's
// own width.
void ResizeListCallback(TNViewItem* item, int32_t* width, int32_t* height)
{
    if (frmMainDLMR1 != nullptr)
        frmMainDLMR1->ResizeZentorSubscribed(item, width != nullptr ? *width : -1, height);
}

} // namespace

// ---------------------------------------------------------------------------
// Build

void TfrmMainDLMR1::CreateZentorComponents()
{
    Guarded("[TfrmMainDLMR1::CreateZentorComponents]", [&] {
        LogText("[CreateZentorComponents][BEGIN]");
        // Without the panel, nothing is built and all later lookups by name find nothing.
        plat::TPanel* parent = pZentor;
        if (parent == nullptr)
            return;
        // The log-out deleted the last session's buttons: a list kept from
        // then would be taken for the one shown.
        zentorShownOrganizers.clear();
        // Forces the next UpdateZentorOrganizers to build the list, even when it is not forced.
        zentorListBuilt = false;
        // With every ID at zero, ResizeZentor lays out no event rows until zentorGetUpcomingEvents
        // fills them.
        for (uint32_t& id : zentorShownEvents)
            id = 0;

        // 1. The today card.
        if (TNViewItem* today =
                View.CreateComponent(cmpDayTitle, kToday, this, parent, 0, "", 1, -1, nullptr, nullptr, 3)) {
            // The handlers go on the title overlay label. A click runs btnESCClick first and then
            // btnTodayTodayClick; a double click adds.
            if (plat::TLabel* overlay = today->TitleLabel.Get()) {
                overlay->OnClick = [this](plat::TComponent*) {
                    btnESCClick();
                    btnTodayTodayClick();
                };
                overlay->OnDblClick = [this](plat::TComponent*) { btnTodayAddClick(); };
                overlay->OnMouseEnter = [this](plat::TComponent*) { ZentorTodayMouseEnter(); };
                overlay->OnMouseLeave = [this](plat::TComponent*) { ZentorTodayMouseLeave(); };
            }
        }

        // 2. The two event rows.
        for (int32_t i = 0; i < 2; ++i) {
            // Each of the two rows gets its own template.
            TNViewItem* row = View.CreateComponent(cmpButton, EventName(i).c_str(), this, parent, 0, "", 1, -1,
                                                   ButtonTemplate(parent->Color()), nullptr, 3);
            if (row == nullptr)
                continue;
            row->TextHAlign = 0;
            row->TextInsetX = 4;
            row->SetFlatButtonColors(parent->Color());
            if (plat::TLabel* text = row->Label(2))
                text->Font().SetSize(9);
            // The row carries no record until zentorGetUpcomingEvents assigns one.
            row->UIntValue = 0;
            row->record_id = 0;
            // A grey placeholder time on white, shown until an event fills the row.
            View.SetButtonTitle(row, "", "13:00", kPlaceholderGrey, kWhite, false, false);
            // The rows stack at top 0 and 26, across the full width of the panel.
            View.ResizeButton(row, 0, kEventHeight * i, parent->Width(), kEventHeight, true);
            if (plat::TLabel* overlay = row->TitleLabel.Get()) {
                // The overlay's tag is -1 until zentorGetUpcomingEvents writes the record ID into
                // it.
                overlay->SetTag(-1);
                overlay->OnClick = [this](plat::TComponent* sender) { btnZentorEventClick(sender); };
                overlay->OnDblClick = [this](plat::TComponent* sender) { recordDblClick(sender); };
            }
        }

        // 3. The add button.
        if (TNViewItem* add =
                View.CreateComponent(cmpIconButton, kAdd, this, parent, 0, kAddCaption, 1, -1, nullptr, nullptr, 3)) {
            if (plat::TSpeedButton* button = add->SpeedButton.Get()) {
                button->SetCaption(kAddCaption);
                button->Font().SetName(View.FontName);
                button->Font().SetSize(8);
                button->Font().SetColor(0);
                button->Font().SetStyle(plat::fsUnderline);
                button->SetMargin(0);
                button->SetSpacing(4);
                if (plat::TImage* glyph = ImageTable.GetImage("imgAdd", true))
                    button->Glyph().Assign(glyph->Picture());
                // The width fits the caption and the glyph, plus the spacing of 4 set above and a
                // further 6. Example: a caption of 150 and a glyph of 16 give 176.
                const int32_t width =
                    TNView::GetTextWidth(kAddCaption, button->Font()) + button->Glyph().Width() + 4 + 6;
                if (plat::TPanel* panel = add->Panel.Get()) {
                    panel->SetColor(parent->Color());
                    // Only the size changes and the position is kept. ResizeZentor reads this
                    // panel width as sizes.AddWidth, so the width has to be set here, at build
                    // time.
                    panel->SetBounds(panel->Left(), panel->Top(), width, kAddHeight);
                }
                button->SetBounds(0, 0, width, kAddHeight);
                // As with the today card, btnESCClick runs before the action.
                button->OnClick = [this](plat::TComponent*) {
                    btnESCClick();
                    btnTodayAddClick();
                };
                button->OnMouseDown = [this](plat::TComponent* sender, plat::TMouseButton pressed, plat::TShiftState,
                                             int, int) { btnZentorAddMouseDown(sender, pressed); };
            }
        }

        // 4. and 5. The day strip and the period buttons.
        CreateZentorDayStrip(parent);
        CreateZentorPeriodButtons(parent);

        // 6. The list of calendars and pages.
        CreateZentorList(parent);

        // 7. The statistics label, hidden: nothing shows it.
        if (View.CreateComponent(cmpLabel, "labelUsersStats1", this, parent, 0, "", 1, -1, nullptr, nullptr, 3) !=
            nullptr) {
            View.SetText("labelUsersStats1", "0/0/0/0\n0/0/0/0\n0/0/0/0", false, 0);
            View.SetHint("labelUsersStats1", true,
                         "Kteří službu použili / Kteří použili notifikátor / Kteří vytvořili či aktualizovali PIM / "
                         "Kteří se zaregistrovali");
            View.SetComponentVisibility("labelUsersStats1", false);
        }
        LogText("[CreateZentorComponents][END]");
    });
}

void TfrmMainDLMR1::CreateZentorDayStrip(plat::TWinControl* parent)
{
    // Day cell width and height, the first two entries of zentorSizes.
    const int32_t width = zentorSizes[0];
    const int32_t height = zentorSizes[1];
    // The dates for the strip, taken at build time. It must hold at least 7 *
    // zentorWeeksByDaysCount entries, because day buttons read days[index - 7].
    const std::vector<TNTime> days = ZentorStripDays(TNLocalClock::Now(), zentorWeeksByDaysCount);
    // Row 0 is the day-name header and rows 1 to zentorWeeksByDaysCount hold dates. With 2 weeks
    // that makes 3 rows and 21 buttons, and indices 7 to 20 map to days[0] to days[13].
    for (int32_t row = 0; row <= zentorWeeksByDaysCount; ++row) {
        for (int32_t column = 0; column < 7; ++column) {
            const int32_t index = row * 7 + column;
            const std::string name = row == 0 ? DayNameButton(column) : DayName(index);
            TNViewItem* button = View.CreateComponent(cmpButton, name.c_str(), this, parent, 0, "", 1, -1,
                                                      ButtonTemplate(parent->Color()), nullptr, 3);
            if (button == nullptr)
                continue;
            button->SetFlatButtonColors(parent->Color());
            // Each cell leaves a gap of 1 after it: with a width of 30, column 3 starts at 93.
            View.ResizeButton(button, (width + 1) * column, kStripTop + (height + 1) * row, width, height, true);
            plat::TLabel* overlay = button->TitleLabel.Get();
            if (row == 0) {
                // Header captions come from NewDayAbbrev with a number from 1 to 7, one per
                // column.
                SetButtonCaption(button, TNTime().NewDayAbbrev(column + 1)->Text);
                if (plat::TLabel* text = button->Label(2)) {
                    text->Font().SetColor(kDayNameText);
                    text->Font().SetStyle(plat::fsUnderline);
                }
                if (overlay != nullptr) {
                    // The overlay's tag holds column + 1 for the day-of-week handlers.
                    overlay->SetTag(column + 1);
                    overlay->OnClick = [this](plat::TComponent*) { btnZentorDayOfWeekClick(); };
                    overlay->OnMouseDown = [this](plat::TComponent*, plat::TMouseButton, plat::TShiftState, int, int) {
                        btnZentorDayOfWeekMouseDown();
                    };
                }
                continue;
            }
            // Date buttons start unmarked and unframed; UpdateZentorStrip applies the real marks.
            PaintMark(*button, false, false);
            const TNTime& day = days[static_cast<size_t>(index - 7)];
            SetButtonCaption(button, std::to_string(day.Den));
            if (overlay != nullptr) {
                // The overlay's tag holds the date's timestamp. UpdateZentorStrip writes it again
                // as the dates move on.
                overlay->SetTag(day.Timestamp);
                overlay->OnClick = [this](plat::TComponent* sender) { btnZentorDayClick(sender); };
                overlay->OnMouseDown = [this](plat::TComponent* sender, plat::TMouseButton pressed, plat::TShiftState,
                                              int, int) { btnZentorDayMouseDown(sender, pressed); };
            }
        }
    }
}

void TfrmMainDLMR1::CreateZentorPeriodButtons(plat::TWinControl* parent)
{
    for (const PeriodButton& shape : kPeriodButtons) {
        TNViewItem* button = View.CreateComponent(cmpButton, shape.name, this, parent, 0, "", 1, -1,
                                                  ButtonTemplate(parent->Color()), nullptr, 3);
        if (button == nullptr)
            continue;
        button->SetFlatButtonColors(parent->Color());
        // Month buttons start with an empty caption. UpdateZentorPeriodMarks gives them one.
        PaintMark(*button, false, false);
        SetButtonCaption(button, shape.caption);
        button->Value = static_cast<int32_t>(shape.period);
        plat::TLabel* overlay = button->TitleLabel.Get();
        // A button without an overlay gets no handlers at all.
        if (overlay == nullptr)
            continue;
        // The period is captured by value, so each lambda opens its own period and not the loop's
        // last one.
        const auto period = static_cast<int32_t>(shape.period);
        overlay->OnClick = [this, period](plat::TComponent*) { OpenZentorPeriod(period); };
        // Only week (menu 1) and month (menu 2) buttons get a mouse-down handler for their menu;
        // the past row gets none.
        if (shape.menu == 1)
            overlay->OnMouseDown = [this](plat::TComponent* sender, plat::TMouseButton pressed, plat::TShiftState, int,
                                          int) { btnZentorWeekMouseDown(sender, pressed); };
        else if (shape.menu == 2)
            overlay->OnMouseDown = [this](plat::TComponent* sender, plat::TMouseButton pressed, plat::TShiftState, int,
                                          int) { btnZentorMonthMouseDown(sender, pressed); };
    }
}

void TfrmMainDLMR1::CreateZentorList(plat::TWinControl* parent)
{
    TNViewItem* list = View.CreateComponent(cmpScrollbox, kList, this, parent, 0, "", 1, -1, nullptr, nullptr, 3);
    if (list == nullptr)
        return;
    // The hook stacks the list's buttons each time the scrollbox is resized.
    list->OnBeforeResize = ResizeListCallback;
    // The toolbar sits on the list's top-bar panel and names the list as its owner item.
    TNViewItem* toolbar =
        View.CreateComponent(cmpToolbar, kListToolbar, this, list->TopBarPanel.Get(), 0, "", 1, -1, nullptr, list, 3);
    if (toolbar == nullptr)
        return;
    // Each toolbar entry is prepared first and then added. The label's text is set both as the
    // prepared ButtonTitle and through SetText on the added label.
    if (TNViewItem* prepared = View.priToolbar(toolbar, cmpLabel, "MyCalendarsAndPages", 0)) {
        prepared->ButtonTitle = TNString("Moje kalendáře a stránky:");
        if (TNViewItem* label = View.AddToolbarComponent(prepared))
            View.SetText(label->Name.Text, "Moje kalendáře a stránky:", false, 0);
    }
    if (TNViewItem* prepared = View.priToolbar(toolbar, cmpButton, "NewSubrecord", 1)) {
        prepared->IconName = TNString("imgAddCalendar16");
        if (TNViewItem* button = View.AddToolbarComponent(prepared)) {
            View.SetHint(button->Name.Text, true, "Vytvořit nový kalendář nebo stránku...");
            if (plat::TLabel* overlay = button->TitleLabel.Get())
                overlay->OnClick = [this](plat::TComponent*) {
                    btnESCClick();
                    pages_->RunCommand(TNPageCommand::mnuAddNewOrganizerClick);
                };
        }
    }
}

// ---------------------------------------------------------------------------
// Layout

void TfrmMainDLMR1::ResizeZentor(int32_t, int32_t, int32_t panelHeight, int32_t panelWidth)
{
    // A false result from Guarded leads only to a log line with the method's tag.
    const bool done = Guarded("[TNView::ResizeZentor]", false, [&] {
        TNViewItem* today = View.GetComponent(kToday);
        // Before the panel is built there is nothing to lay out, and this still counts as done.
        if (today == nullptr)
            return true;
        const int32_t w = panelWidth;
        // The slots whose record is still there, in order, at the front.
        int32_t shown = 0;
        // Moves the IDs whose record GetRecordWithPos still finds to the front of the five slots
        // and zeroes the rest. Example: {5, 9, 0, 0, 0} with record 5 gone becomes {9, 0, 0, 0, 0}
        // with shown = 1.
        uint32_t kept[5] = {};
        for (uint32_t id : zentorShownEvents) {
            int32_t position = -1;
            if (id != 0 && GetRecordWithPos(0, id, position) != nullptr)
                kept[shown++] = id;
        }
        for (int32_t i = 0; i < 5; ++i)
            zentorShownEvents[i] = kept[i];
        // Only two rows exist, so the layout never reserves more than two.
        shown = std::min(shown, 2);

        TNZentorSizes sizes;
        sizes.DayWidth = zentorSizes[0];
        sizes.DayHeight = zentorSizes[1];
        sizes.WeekRowHeight = zentorSizes[2];
        sizes.MonthRowHeight = zentorSizes[3];
        // The past row has no height of its own and takes the week row's height, zentorSizes[2].
        sizes.PastRowHeight = zentorSizes[2];
        sizes.EventHeight = kEventHeight;
        sizes.Weeks = zentorWeeksByDaysCount;
        TNViewItem* add = View.GetComponent(kAdd);
        plat::TPanel* addPanel = add != nullptr ? add->Panel.Get() : nullptr;
        sizes.AddWidth = addPanel != nullptr ? addPanel->Width() : 0;
        // ZentorLayout derives every bound from the panel's width and height, the number of rows
        // shown and these sizes.
        const TNZentorLayout layout = ZentorLayout(w, panelHeight, shown, sizes);

        View.ResizeDayTitle(today, layout.Today.Left, layout.Today.Top, layout.Today.Width, layout.Today.Height);
        // The clock's left edge depends on the container's width, so it is set again after the
        // card moves.
        WriteZentorClock(false);
        for (int32_t i = 0; i < 2; ++i) {
            TNViewItem* row = View.GetComponent(EventName(i).c_str());
            if (row == nullptr)
                continue;
            // Rows in use get a full button layout. The others only have their panel moved to the
            // bounds the layout gives for that slot.
            if (i < shown)
                View.ResizeButton(row, layout.Events[i].Left, layout.Events[i].Top, w, kEventHeight, true);
            else if (plat::TPanel* panel = row->Panel.Get())
                panel->SetBounds(layout.Events[i].Left, layout.Events[i].Top, w, kEventHeight);
        }
        if (addPanel != nullptr)
            addPanel->SetBounds(layout.Add.Left, layout.Add.Top, layout.Add.Width, layout.Add.Height);
        for (int32_t row = 0; row <= zentorWeeksByDaysCount; ++row) {
            for (int32_t column = 0; column < 7; ++column) {
                const std::string name = row == 0 ? DayNameButton(column) : DayName(row * 7 + column);
                if (TNViewItem* button = View.GetComponent(name.c_str())) {
                    // ZentorStripButton computes each cell from layout.StripTop, replacing the
                    // kStripTop positions used at build.
                    const TNBounds at = ZentorStripButton(row, column, layout.StripTop, sizes);
                    View.ResizeButton(button, at.Left, at.Top, at.Width, at.Height, false);
                }
            }
        }
        for (const PeriodButton& shape : kPeriodButtons) {
            // shape.row picks the layout array: 0 is the week row, 1 the month row, and anything
            // else the past row.
            const TNBounds* row = shape.row == 0 ? layout.WeekRow : shape.row == 1 ? layout.MonthRow : layout.PastRow;
            const TNBounds& at = row[shape.column];
            if (TNViewItem* button = View.GetComponent(shape.name))
                View.ResizeButton(button, at.Left, at.Top, at.Width, at.Height, false);
        }
        // Resizing the scrollbox also fires its OnBeforeResize hook, which stacks the organizer
        // buttons.
        if (TNViewItem* list = View.GetComponent(kList))
            View.ResizeScrollbox(list, layout.List.Left, layout.List.Top, layout.List.Width, layout.List.Height, true,
                                 1, 1, "ResizeZentor");
        return true;
    });
    if (!done)
        LogText("[TNView::ResizeZentor]");
}

void TfrmMainDLMR1::ResizeZentorSubscribed(TNViewItem* item, int32_t width, int32_t* height)
{
    Guarded("[TfrmMainDLMR1::ResizeZentorSubscribed]", [&] {
        if (item == nullptr)
            return;
        LogTextInt("[ResizeZentorSubscribed][BEGIN] item->ChildrenCount = ", item->ChildrenCount);
        // -1 comes from ResizeListCallback when it has no width, and then the list's panel width
        // is used.
        if (width < 0 && item->Panel.Get() != nullptr)
            width = item->Panel.Get()->Width();
        int32_t top = 0;
        // Buttons are stacked from the top in child order. With heights 20 and 22 the tops are 0
        // and 20, and the total height is 42.
        for (int32_t i = 0; i < item->ChildrenCount; ++i) {
            TNViewItem* child = item->Children[i];
            if (child == nullptr || child->Type != cmpButton)
                continue;
            // A button in its place already is left alone: the layout of
            // a button measures the captions of its whole column.
            plat::TPanel* panel = child->Panel.Get();
            if (panel == nullptr || panel->Left() != 0 || panel->Top() != top || panel->Width() != width)
                View.ResizeButton(child, 0, top, width, -1, false);
            // The height is read after any resize, so it is the button's laid-out height; a child
            // without a panel adds 0.
            top += panel != nullptr ? panel->Height() : 0;
        }
        // The summed height goes back to the scrollbox through the hook.
        if (height != nullptr)
            *height = top;
        LogTextInt("[ResizeZentorSubscribed][END] parent_w = ", width);
    });
}

void TfrmMainDLMR1::btnZentorOrganizersCheckClick(TNViewItem* button)
{
    Guarded("[TfrmMainDLMR1::btnZentorOrganizersCheckClick]", [&] {
        btnESCClick();
        if (button == nullptr)
            return;
        // The button's own account: an organizer of a second account is not
        // in the first.
        const bool selected = button->Marked == 1;
        {
            // The online pass reads the flag for what it fetches.
            TNModelWriteGuard lock;
            TNPIMOrganizer* organizer = OrganizerOf({button->pimSrvPos, button->UIntValue});
            // An organizer that has disappeared stores nothing and refreshes nothing.
            if (organizer == nullptr)
                return;
            organizer->Selected = selected;
        }
        // Stored under the per-user ID key, which ReadOrganizerSelected reads before the older key
        // based on position.
        const std::string key = SignedInUserName() + "_ShowOrganizer" + std::to_string(button->UIntValue);
        Setup.SetValue(key.c_str(), selected ? 1 : 0, TNSetupItem::kBool);
        pages_->RefreshAllDayboxes("btnActuallyShownDayRefreshClick");
        // The rows drop or take back its events with the day boxes, not a
        // minute later at the clock's tick.
        zentorGetUpcomingEvents(true);
    });
}

// ---------------------------------------------------------------------------
// Update

void TfrmMainDLMR1::UpdateZentor(bool forceOrganizerList)
{
    Guarded("[TfrmMainDLMR1::UpdateZentor]", [&] {
        // Before the build there are no components to update.
        if (pZentor == nullptr || View.GetComponent(kToday) == nullptr)
            return;
        // A hidden panel is skipped unless the organizer list is forced.
        if (!pZentor->Visible() && !forceOrganizerList)
            return;
        LogText("[TfrmMainDLMR1::UpdateZentor][BEGIN]");
        // Each step runs under its own Guarded tag.
        Guarded("[TNView::UpdateZentor_A]", [&] { UpdateZentorToday(); });
        Guarded("[TNView::UpdateZentor_B]", [&] { UpdateZentorStrip(); });
        Guarded("[TNView::UpdateZentor_C]", [&] { UpdateZentorPeriodMarks(); });
        Guarded("[TNView::UpdateZentor_M_SubscribedOrganizers]", [&] { UpdateZentorOrganizers(forceOrganizerList); });
        // Runs last, with resize, so the panel is laid out again for the number of event rows
        // kept.
        Guarded("[TNView::UpdateZentor_END]", [&] { zentorGetUpcomingEvents(true); });
    });
}

void TfrmMainDLMR1::UpdateZentorToday()
{
    TNViewItem* today = View.GetComponent(kToday);
    if (today == nullptr)
        return;
    TNTime now;
    now.SetTimestamp(TNLocalClock::Now());
    if (plat::TLabel* label = today->Labels[0].Get())
        label->SetCaption(now.NewDayAbbrev(-1)->Text);
    plat::TLabel* day = today->Labels[1].Get();
    if (day != nullptr)
        day->SetCaption(std::to_string(now.Den) + ". ");
    if (plat::TLabel* month = today->Labels[2].Get()) {
        TNString genitive;
        TNTime::GetMonthGenitive(now.Mesic, &genitive);
        month->SetCaption(std::string(genitive.View()));
        // The month label starts where the day label ends, so one- and two-digit days both fit: a
        // day label at 10 with width 20 puts the month at 30.
        if (day != nullptr)
            month->SetLeft(day->Left() + day->Width());
    }
    if (plat::TLabel* week = today->Labels[3].Get())
        week->SetCaption(std::to_string(now.GetWeekOfYear()) + ". TÝDEN");
    WriteZentorClock(false);
}

void TfrmMainDLMR1::UpdateZentorStrip()
{
    // Dates and today are computed fresh each time, so after midnight the captions, tags and
    // today's frame all move along.
    const std::vector<TNTime> days = ZentorStripDays(TNLocalClock::Now(), zentorWeeksByDaysCount);
    TNTime today;
    today.SetTimestamp(TNLocalClock::Now());
    const std::string page = PageShown(gDesk);
    for (size_t i = 0; i < days.size(); ++i) {
        // i + 7 gives the same name mapping as the build, where days[0] is button 07.
        TNViewItem* button = View.GetComponent(DayName(static_cast<int32_t>(i) + 7).c_str());
        if (button == nullptr)
            continue;
        const TNTime& day = days[i];
        SetButtonCaption(button, std::to_string(day.Den));
        // Marked when the date matches the shown day in the current page and view; framed when it
        // is today.
        PaintMark(*button, ZentorDayMarked(day, calendarShownDay, page, calendarViewBy), SameDate(day, today));
        if (plat::TLabel* overlay = button->TitleLabel.Get())
            overlay->SetTag(day.Timestamp);
        if (plat::TPanel* panel = button->Panel.Get())
            panel->SetTag(day.Timestamp);
    }
}

void TfrmMainDLMR1::UpdateZentorPeriodMarks()
{
    const int64_t now = TNLocalClock::Now();
    const std::string page = PageShown(gDesk);
    // Any of these day boxes can be null; a default TNTime then stands in for its time.
    TNViewItem* workWeek = CalendarViewDaybox(View_ByWorkWeek);
    TNViewItem* week = CalendarViewDaybox(View_ByWeek);
    TNViewItem* month = CalendarViewDaybox(View_ByMonth);
    const TNTime none;
    for (const PeriodButton& shape : kPeriodButtons) {
        TNViewItem* button = View.GetComponent(shape.name);
        if (button == nullptr)
            continue;
        // ZentorPeriod gives what the period opens (week, month or a day) and its start date,
        // based on now.
        const TNZentorPeriodShown shown = ZentorPeriod(shape.period, now);
        bool marked = false;
        if (shown.Opens == TNZentorOpens::Week) {
            // A week button is marked by comparing the period's start with the first time of the
            // work-week and week day boxes.
            marked = ZentorWeekMarked(shown.From, page, calendarViewBy, workWeek != nullptr ? workWeek->Times[0] : none,
                                      week != nullptr ? week->Times[0] : none);
        } else if (shown.Opens == TNZentorOpens::Month) {
            TNString name;
            // The caption comes from the start date's month on every update, so the month buttons
            // change with the calendar month.
            TNTime::MonthNameToStr(shown.From.Mesic, &name);
            SetButtonCaption(button, std::string(name.View()));
            // Without a month day box the button stays unmarked; otherwise the start is compared
            // with the box's Times[3].
            marked = month != nullptr && ZentorMonthMarked(shown.From, page, calendarViewBy, month->Times[3]);
        } else {
            // Periods that open neither a week nor a month are matched against calendarShownDay
            // like a strip date.
            marked = ZentorDayMarked(shown.From, calendarShownDay, page, calendarViewBy);
        }
        // Period buttons never get today's frame.
        PaintMark(*button, marked, false);
    }
}

void TfrmMainDLMR1::UpdateZentorOrganizers(bool forceOrganizerList)
{
    TNPIM* first = PIM[0];
    // While the first account is loading the list is left alone; a later update builds it.
    if (first == nullptr || first->LoadingPimNow)
        return;
    // Once the list has been built, it is walked again only when forced by the argument or by
    // zentorForceOrganizerList.
    if (!forceOrganizerList && !zentorForceOrganizerList && zentorListBuilt)
        return;
    std::vector<std::pair<int32_t, TNString>> stats;
    // The walk fills stats only for accounts whose extended statistics are due.
    const std::vector<TNZentorListedOrganizer> listed = WalkZentorOrganizers(stats);
    if (!stats.empty())
        g.StartExtendedStats(std::move(stats));
    LogTextInt("[TfrmMainDLMR1::UpdateZentor] shown_organizers_count = ", static_cast<int32_t>(listed.size()));
    LogTextInt("[TfrmMainDLMR1::UpdateZentor] PIM[0]->LoadingPimNow = ", first->LoadingPimNow ? 1 : 0);

    // Same refs in the same order means the buttons are refreshed in place. Any difference, such
    // as an organizer inserted at position 1, rebuilds them all.
    bool same = listed.size() == zentorShownOrganizers.size();
    for (size_t i = 0; same && i < listed.size(); ++i)
        same = listed[i].Ref == zentorShownOrganizers[i];
    bool changed = true;
    if (same) {
        LogTextInt("[TfrmMainDLMR1::UpdateZentor] st_changed; shown_organizers_count = ",
                   static_cast<int32_t>(listed.size()));
        changed = RefreshZentorOrganizers(listed);
    } else {
        RebuildZentorOrganizers(listed);
    }
    // Every listed ref is kept, including those not Found, so that positions keep matching the
    // button names.
    std::vector<uint32_t> ids;
    zentorShownOrganizers.clear();
    for (const TNZentorListedOrganizer& shown : listed) {
        ids.push_back(shown.Ref.ID);
        zentorShownOrganizers.push_back(shown.Ref);
    }
    // Only a change needs the day boxes built anew.
    if (changed)
        g.SetUpdateUiTag(12, 0);
    zentorForceOrganizerList = false;
    // Set only for a non-empty list, so an empty walk is tried again on every update.
    if (!zentorShownOrganizers.empty())
        zentorListBuilt = true;
    g.SetOrganizersToCheck(ids);
    // Asked again at most every ten minutes: a pass that cannot check
    // (offline) ends in an update that would ask at once, pass after pass.
    const int64_t now = TNLocalClock::Now();
    // Asks only when there are organizers, the last check is at least 43200 clock units old, and
    // no request was made within kCheckAskPause. Example: asked at 1000 and now 1300 gives a gap
    // of 300, which is under 600, so it does not ask.
    if (!ids.empty() && now - g.LastOrganizersCheckTime.load() >= 43200 &&
        (zentorCheckAskedTime == 0 || now - zentorCheckAskedTime >= kCheckAskPause)) {
        zentorCheckAskedTime = now;
        g.pleaseCheckOrganizers = 1;
        RunOnlineNow();
    }
}

std::vector<TNZentorListedOrganizer>
TfrmMainDLMR1::WalkZentorOrganizers(std::vector<std::pair<int32_t, TNString>>& stats)
{
    // The online pass adds, changes and drops organizers meanwhile; the walk
    // writes the title cache, colours and selected flags, so it holds the
    // lock alone. Components are built after it lets go.
    TNModelWriteGuard lock;
    // Null accounts are kept too, so that an index into accounts matches the PIM position.
    std::vector<TNPIM*> accounts;
    for (int32_t i = 0; i < PIM.Count(); ++i) {
        TNPIM* pim = PIM[i];
        accounts.push_back(pim);
        if (pim == nullptr)
            continue;
        const bool report = g.ExtendedStatsDue(i);
        std::string text;
        int32_t held = 0;
        // The scan of an account stops once kZentorOrganizersPerAccount organizers count as
        // listed; organizers that ZentorListsOrganizer rejects do not count toward that limit.
        for (int32_t aa = 0; aa < pim->Organizers.Count && held < kZentorOrganizersPerAccount; ++aa) {
            TNPIMOrganizer* organizer = pim->Organizers.Items[aa];
            if (organizer == nullptr)
                continue;
            // The readable title is a cache that the first look at an
            // organizer fills.
            bool accessible = false;
            // Only organizers that are not deleted are looked up, and only when a report is due or
            // no title is cached; otherwise accessible stays false.
            if (organizer->Deleted == 0 && (report || organizer->ReadableTitle.IsEmpty()))
                GetAccessibleOrganizer(organizer, accessible);
            if (ZentorListsOrganizer(*organizer))
                ++held;
            if (report)
                text += ZentorStatsEntry(organizer->ID, accessible, organizer->ReadableTitle.Length,
                                         organizer->Subscribe, organizer->Origin);
        }
        if (report)
            stats.emplace_back(i, TNString(text));
    }
    std::vector<TNZentorListedOrganizer> listed;
    // CollectZentorOrganizers chooses which organizers to list and in what order; everything below
    // follows that order.
    const std::vector<TNZentorOrganizerRef> refs = CollectZentorOrganizers(accounts);
    std::vector<TNPIMOrganizer*> organizers;
    // The combinations before colouring are recorded so that a colour given in this walk can be
    // seen below.
    std::vector<uint8_t> combinations;
    organizers.reserve(refs.size());
    combinations.reserve(refs.size());
    for (const TNZentorOrganizerRef& ref : refs) {
        organizers.push_back(OrganizerOf(ref));
        combinations.push_back(organizers.back() != nullptr ? organizers.back()->ColorCombination : 0);
    }
    GiveOrganizerColors(organizers);
    listed.reserve(refs.size());
    for (size_t position = 0; position < refs.size(); ++position) {
        TNZentorListedOrganizer shown;
        shown.Ref = refs[position];
        TNPIMOrganizer* organizer = organizers[position];
        if (organizer != nullptr) {
            // The position is the fallback key for the older shown flag.
            const bool selected = ReadOrganizerSelected(shown.Ref.ID, position);
            // True when this walk changed the colour or the stored shown flag differs from the one
            // in memory.
            shown.StateChanged =
                combinations[position] != organizer->ColorCombination || selected != organizer->Selected;
            organizer->Selected = selected;
            // An entry that is not Found keeps an empty title and default values, and both the
            // rebuild and the refresh skip it.
            shown.Found = true;
            shown.Title = std::string(organizer->ReadableTitle.View());
            shown.Selected = selected;
            shown.ColorCombination = organizer->ColorCombination;
        }
        listed.push_back(std::move(shown));
    }
    return listed;
}

void TfrmMainDLMR1::RebuildZentorOrganizers(const std::vector<TNZentorListedOrganizer>& listed)
{
    // Deletes by the previous count of zentorShownOrganizers, so this has to run before
    // UpdateZentorOrganizers overwrites that list.
    for (size_t i = 0; i < zentorShownOrganizers.size(); ++i) {
        const std::string name = OrganizerButtonName(i);
        if (View.GetComponent(name.c_str()) != nullptr)
            View.DeleteComponent(name.c_str(), false);
    }
    // The calendars menu is emptied and filled again below, in step with the buttons.
    pages_->Clear_mnuCalendars();
    TNViewItem* list = View.GetComponent(kList);
    TNViewInner* inner = list != nullptr ? View.GetActiveInner(list) : nullptr;
    plat::TWinControl* content = inner != nullptr ? inner->ContentPanel.Get() : nullptr;
    plat::TMenuItem* calendars = mnuCalendars;
    for (size_t position = 0; position < listed.size(); ++position) {
        const TNZentorListedOrganizer& shown = listed[position];
        if (!shown.Found)
            continue;
        const TNZentorOrganizerRef ref = shown.Ref;
        LogTextUInt(shown.Selected ? "[TfrmMainDLMR1::UpdateZentor][ORGANIZER][SELECTED] OrganizerID = "
                                   : "[TfrmMainDLMR1::UpdateZentor][ORGANIZER][NOT_SELECTED] OrganizerID = ",
                    ref.ID);
        const std::string& title = shown.Title;
        // Without the list or its content panel only the menu items are made.
        if (list != nullptr && content != nullptr) {
            TNViewItem* shape = ButtonTemplate(kWhite);
            shape->TextHAlign = 0;
            shape->TextInsetX = 24;
            shape->HasCheckbox = 1;
            shape->ButtonTitle = TNString(title);
            // Named by list position, so a position that was not found leaves a gap in the names.
            TNViewItem* button = View.CreateComponent(cmpButton, OrganizerButtonName(position).c_str(), this, content,
                                                      0, "", 1, -1, shape, list, 3);
            if (button != nullptr) {
                // Marked carries the shown flag, and SetButtonCheckbox draws it.
                button->Marked = shown.Selected ? 1 : 0;
                button->UIntValue = ref.ID;
                button->pimSrvPos = ref.PimSrvPos;
                button->SetFlatButtonColors(OrganizerColor(*button, shown.ColorCombination));
                View.SetButtonCheckbox(button);
                View.SetButtonTitle(button, title.c_str(), "", 0, 0, true, false);
                // No capture here: the handler reaches the window through frmMainDLMR1 and does
                // nothing while that is null.
                button->OnButtonClick = [](TNViewItem* item) {
                    if (frmMainDLMR1 != nullptr)
                        frmMainDLMR1->btnZentorOrganizersCheckClick(item);
                };
                if (plat::TLabel* overlay = button->TitleLabel.Get()) {
                    overlay->OnClick = [this](plat::TComponent* sender) { btnSubscribedCalendarClick(sender); };
                    overlay->OnDblClick = [this](plat::TComponent* sender) { btnSubscribedCalendarDblClick(sender); };
                    overlay->OnMouseUp = [this](plat::TComponent* sender, plat::TMouseButton pressed, plat::TShiftState,
                                                int, int) { btnSubscribedCalendarMouseUp(pressed, sender); };
                }
            }
        }
        if (calendars != nullptr) {
            plat::TMenuItem* item =
                AddMenuItem(this, calendars, CalendarsItemName(ref.ID, ref.PimSrvPos).c_str(), title);
            item->SetTag(ref.ID);
            // The item pointer is captured so that the handler gets the item itself.
            item->OnClick = [this, item](plat::TComponent*) { mnuCalendarClick(*item); };
        }
    }
    // The scrollbox is resized once, after all buttons are added.
    if (list != nullptr)
        View.ResizeScrollbox(list, -1, -1, -1, -1, true, 1, 1, "RebuildZentorOrganizers");
}

bool TfrmMainDLMR1::RefreshZentorOrganizers(const std::vector<TNZentorListedOrganizer>& listed)
{
    bool changed = false;
    plat::TMenuItem* calendars = mnuCalendars;
    for (size_t position = 0; position < listed.size(); ++position) {
        const TNZentorListedOrganizer& shown = listed[position];
        if (!shown.Found)
            continue;
        // Any colour or shown-flag change found by the walk makes the whole refresh count as
        // changed.
        changed = changed || shown.StateChanged;
        const std::string& title = shown.Title;
        TNViewItem* button = View.GetComponent(OrganizerButtonName(position).c_str());
        // A caption set again measures and lays the button out anew; the
        // menu item carries the same title.
        const bool titleChanged = button == nullptr || button->ButtonTitle.View() != title;
        if (button != nullptr) {
            // A missing button counts as a title change for the menu item, but not for the result.
            changed = changed || titleChanged;
            button->Marked = shown.Selected ? 1 : 0;
            View.SetButtonCheckbox(button);
            button->SetFlatButtonColors(OrganizerColor(*button, shown.ColorCombination));
            // The caption is set again only when it differs, which avoids a new layout on every
            // update.
            if (titleChanged)
                SetButtonCaption(button, title);
        }
        if (titleChanged && calendars != nullptr) {
            // Found by the same name RebuildZentorOrganizers gave it; a missing item is passed
            // over.
            if (plat::TMenuItem* item = calendars->FindByName(CalendarsItemName(shown.Ref.ID, shown.Ref.PimSrvPos)))
                item->SetCaption(title);
        }
    }
    return changed;
}

void TfrmMainDLMR1::zentorGetUpcomingEvents(bool resize)
{
    Guarded("[TfrmMainDLMR1::zentorGetUpcomingEvents]", [&] {
        // The clock calls this every minute: the card's time goes first.
        WriteZentorClock(false);
        TNPIM* first = PIM[0];
        // A load holds the data set for its whole length, and waiting for it
        // here froze the window; the signed-in panel asks again afterwards.
        if (first != nullptr && first->LoadingPimNow) {
            // Returns with the event IDs untouched, so the rows keep their last content.
            LogText("[TfrmMainDLMR1::zentorGetUpcomingEvents][RETURN] PIM[0]->LoadingPimNow = 1");
            return;
        }
        // Cleared before choosing. If today has no entry, no IDs remain and ResizeZentor shows no
        // rows.
        for (uint32_t& id : zentorShownEvents)
            id = 0;
        TNTime now;
        now.SetTimestamp(TNLocalClock::Now());
        {
            // The pass adds records to the day entries meanwhile.
            TNModelReadGuard read;
            // Only today's entry in the first account is searched.
            TNPIMAllDay* entry = first != nullptr ? first->GetAllDaysItem(now.Rok, now.Mesic, now.Den) : nullptr;
            if (entry != nullptr) {
                TNZentorUpcomingInput input;
                input.Now = now.Timestamp;
                input.TodayStart = now.DayStart();
                input.ShowHidden = Setup.GetBool("Settings_ShowHiddenRecords");
                // The filter asks the first account whether an organizer is selected.
                input.OrganizerSelected = [first](uint32_t id) { return first->OrganizerIsSelected(id); };
                // At most two records are chosen. The loop stops at the first null, so a null in
                // the first slot leaves both rows unused.
                const std::array<TNPIMRecord*, 2> chosen = ZentorUpcomingEvents(entry->Items, entry->Count, input);
                for (int32_t k = 0; k < 2; ++k) {
                    TNPIMRecord* record = chosen[static_cast<size_t>(k)];
                    if (record == nullptr)
                        break;
                    zentorShownEvents[k] = record->ID;
                    LogWrite(k == 0 ? "[TfrmMainDLMR1::zentorGetUpcomingEvents] row 0 = "
                                    : "[TfrmMainDLMR1::zentorGetUpcomingEvents] row 1 = ",
                             record->Text.Text != nullptr ? record->Text.Text : "", false);
                    TNViewItem* row = View.GetComponent(EventName(k).c_str());
                    // The ID is recorded even when the row component is missing.
                    if (row == nullptr)
                        continue;
                    row->UIntValue = record->ID;
                    row->record_id = record->ID;
                    // 0, because the search covers only the first account.
                    row->pimSrvPos = 0;
                    if (plat::TLabel* overlay = row->TitleLabel.Get())
                        overlay->SetTag(record->ID);
                    // The start time is shown as hour and minute: a 9:05 start reads "09:05".
                    View.SetButtonTitle(row, record->Text.Text != nullptr ? record->Text.Text : "",
                                        TwoDigits(record->Begin.Hodina, record->Begin.Minuta).c_str(), kPlaceholderGrey,
                                        kWhite, false, false);
                }
            }
        }
        // The layout runs after the read lock is released and uses the number of IDs just
        // recorded.
        if (resize && pZentor != nullptr)
            ResizeZentor(ClientWidth(), ClientHeight(), pZentor->Height(), pZentor->Width());
    });
}

void TfrmMainDLMR1::WriteZentorClock(bool withSeconds)
{
    plat::TLabel* clock = View.ClockLabel.Get();
    plat::TPanel* container = View.ClockPanel.Get();
    if (clock == nullptr || container == nullptr)
        return;
    TNTime now;
    now.SetTimestamp(TNLocalClock::Now());
    // Hour and minute, with ":SS" added when seconds are asked for, e.g. "09:05:07".
    std::string text = TwoDigits(now.Hodina, now.Minuta);
    if (withSeconds) {
        char seconds[8];
        std::snprintf(seconds, sizeof seconds, ":%02d", now.Sekunda);
        text += seconds;
    }
    clock->SetCaption(text);
    // Aligned to the right: a container of 200 and a clock of 40 give a left edge of 150.
    clock->SetLeft(container->Width() - clock->Width() - kClockRightMargin);
}

void TfrmMainDLMR1::ClearZentorState()
{
    // Resets the shared colour order that GiveOrganizerColors moves through.
    g.ResetDefaultOrderList();
    // Zero means not asked yet, so the next update may ask for a check at once.
    zentorCheckAskedTime = 0;
    // With no refs remembered, the next UpdateZentorOrganizers sees a different list and rebuilds.
    zentorShownOrganizers.clear();
    zentorListBuilt = false;
}
