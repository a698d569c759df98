// The calendar's filter column: the authors whose records the day boxes
// show, its menu and the visibility test the day-box fill asks.

#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/calendar_dates.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "model/record.h"
#include "online/global.h"
#include "online/hooks.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/panel.h"
#include "view/hooks.h"
#include "view/view.h"

#include <string>

namespace {

// Name of the author list's scrollbox inside the filter column, and of its "select all" button.
constexpr const char* kAuthorBox = "scrollCalendar_Filter_Author";
constexpr const char* kSelectAll = "btnCalendarFilterAuthors_SelectAll";
// Each author row is 23 px high. The title bars, and the close button's square, are 28 px.
constexpr int32_t kRowHeight = 23;
constexpr int32_t kBarHeight = 28;
constexpr uint8_t kAuthor = TNPIMOrganizers::kFilterAuthor;

// Buttons are found by author id. Id 42 gives "btnCalendarFilterAuthors42".
std::string AuthorButtonName(uint32_t id)
{
    return "btnCalendarFilterAuthors" + std::to_string(id);
}

// Null while PIM[0] is missing, and every caller here checks for that before use.
TNPIMOrganizers* FilterList()
{
    return PIM[0] != nullptr ? &PIM[0]->Organizers : nullptr;
}

// Every author entry (type 1, id above 0) that has its button.
template <class Fn> void ForEachAuthorButton(TNPIMOrganizers& list, Fn fn)
{
    for (int32_t i = 0; i < list.FilterListCount; ++i) {
        const auto at = static_cast<size_t>(i);
        if (list.FilterListKind[at] != kAuthor || list.FilterListAuthorID[at] == 0)
            continue;
        // Entries whose button was never created are skipped, so their Shown flag is left as it
        // is.
        if (TNViewItem* button = View.GetComponent(AuthorButtonName(list.FilterListAuthorID[at]).c_str()))
            fn(at, *button);
    }
}

// Every author's records shown: every author ticked, so that the column
// reads as the calendar shows and the next untick hides that author alone.
void SelectEveryAuthor(TNPIMOrganizers& list)
{
    for (int32_t i = 0; i < list.FilterListCount; ++i) {
        const auto at = static_cast<size_t>(i);
        if (list.FilterListKind[at] == kAuthor)
            list.FilterListShown[at] = 1;
    }
}

// The signed-in user is no contact of hers: her own records carry her name.
std::string AuthorCaption(const TNPIMOrganizers& list, size_t at)
{
    // Used only for the signed-in user's own entry when the account has a first or last name. The
    // caption is "Last First", or whichever name is present. Any other entry keeps its list name.
    const TNAccount account = g.Account();
    if (PIM[0] != nullptr && list.FilterListAuthorID[at] == PIM[0]->UserID &&
        (!account.FirstName.IsEmpty() || !account.LastName.IsEmpty())) {
        std::string name(account.LastName.View());
        if (!account.FirstName.IsEmpty())
            name += (name.empty() ? "" : " ") + std::string(account.FirstName.View());
        return name;
    }
    return std::string(list.FilterListName[at].View());
}

void ShowMark(TNViewItem& button, bool checked)
{
    button.Marked = checked ? 1 : 0;
    // Marked alone does not redraw. SetButtonCheckbox shows the new state.
    View.SetButtonCheckbox(&button);
}

TNViewItem* AddTitleBar(TfrmMainDLMR1& form, TNViewItem* scrollbox, const char* caption, const char* icon)
{
    // The bar's name is the scrollbox's name plus "Toolbar". It is made the box's top bar at
    // kBarHeight. If the bar cannot be created, it returns nullptr and the box gets no top bar.
    const std::string name = std::string(scrollbox->Name.Text) + "Toolbar";
    TNViewItem* bar = View.CreateComponent(cmpToolbar, name.c_str(), &form, scrollbox->TopBarPanel.Get(), 0, "", 1, -1,
                                           nullptr, scrollbox, 3);
    if (bar == nullptr)
        return nullptr;
    scrollbox->TopBarItem = bar;
    scrollbox->TopBarShown = 1;
    scrollbox->TopBarHeight = kBarHeight;
    // If the title button cannot be prepared, the bar is kept without a title.
    if (TNViewItem* prepared = View.priToolbar(bar, cmpButton, "FilterWindowTitle", 0)) {
        prepared->ButtonTitle = TNString(caption);
        prepared->IconName = TNString(icon);
        // Beside the caption: above it, both do not fit the bar's height.
        prepared->IconPosition = 3;
        // As wide as its caption: a close button after it keeps it from filling the bar.
        prepared->AutoWidth = 1;
        View.AddToolbarComponent(prepared);
    }
    return bar;
}

} // namespace

void TfrmMainDLMR1::showCalendarFilterMenuButtonMouseDown(plat::TComponent* sender, plat::TMouseButton button, int32_t,
                                                          int32_t)
{
    // Opens the filter menu under the calendar toolbar's filter button. The first step closes
    // whatever btnESCClick closes. It acts only on a left click of that one button, and only when
    // the button's Value is above 0.
    Guarded("[TfrmMainDLMR1::showCalendarFilterMenuButtonMouseDown]", [&] {
        btnESCClick();
        if (button != plat::TMouseButton::mbLeft)
            return;
        TNViewItem* item = View.GetComponentByHandle(sender);
        if (item == nullptr || item->Value <= 0 ||
            !item->Name.Equals("toolbarCalendar_calendarShowFilterMenuButton", true, false))
            return;
        item->SetActiveButtonColors(true);
        popupCalendarFilterMenu->SetTag(1);
        const int32_t shown = Setup.GetInt("calendarShowFilter");
        // The checked item comes from the saved setting. Any value but 1 or 2 checks "NoShow".
        const char* checked = shown == 1   ? "pmnuCalendarFilter_ShowAsLeftColumn"
                              : shown == 2 ? "pmnuCalendarFilter_ShowAsRightColumn"
                                           : "pmnuCalendarFilter_NoShow";
        if (plat::TMenuItem* menu = popupCalendarFilterMenu->FindByName(checked))
            menu->SetChecked(true);
        if (plat::TPanel* panel = item->Panel.Get()) {
            // The menu opens at the panel's bottom-left corner, turned into screen coordinates.
            const plat::TPoint corner = panel->ClientToScreen(plat::TPoint{0, panel->Height()});
            popupCalendarFilterMenu->Popup(corner.x, corner.y);
        }
        // Active colours are set before Popup and reset after it returns.
        item->SetActiveButtonColors(false);
    });
}

void TfrmMainDLMR1::pmnuCalendarFilter_NoShowClick()
{
    Guarded("[TfrmMainDLMR1::pmnuCalendarFilter_NoShowClick]", [&] {
        // The setting is saved before the resize, so ResizeCalendarComponents lays the page out
        // without the column. The refresh then redraws the day boxes with every author shown.
        Setup.SetValue("calendarShowFilter", 0, TNSetupItem::kInt32);
        // Closed, the column filters nothing: every author shows again.
        calendarFilterAllSelected = 1;
        if (TNPIMOrganizers* list = FilterList())
            SelectEveryAuthor(*list);
        DestroyCalendarComponents_Filter();
        ResizeCalendarComponents();
        RefreshAllDayboxes("pmnuCalendarFilter_NoShowClick");
    });
}

void TfrmMainDLMR1::pmnuCalendarFilter_ShowAsLeftColumnClick()
{
    Guarded("[TfrmMainDLMR1::pmnuCalendarFilter_ShowAsLeftColumnClick]", [&] {
        Setup.SetValue("calendarShowFilter", 1, TNSetupItem::kInt32);
        // Creation returns at once if the column's scrollbox already exists. Moving it between
        // left and right therefore only saves the side and re-lays the page.
        CreateCalendarComponents_Filter();
        ResizeCalendarComponents();
    });
}

void TfrmMainDLMR1::pmnuCalendarFilter_ShowAsRightColumnClick()
{
    Guarded("[TfrmMainDLMR1::pmnuCalendarFilter_ShowAsRightColumnClick]", [&] {
        Setup.SetValue("calendarShowFilter", 2, TNSetupItem::kInt32);
        CreateCalendarComponents_Filter();
        ResizeCalendarComponents();
    });
}

// The column's close button does the same as choosing "NoShow" from the menu.
void TfrmMainDLMR1::btnCalendarFilterCloseClick()
{
    popupCalendarFilterMenu->SetTag(1);
    pmnuCalendarFilter_NoShowClick();
}

void TfrmMainDLMR1::CreateCalendarComponents_Filter()
{
    Guarded("[TfrmMainDLMR1::CreateCalendarComponents_Filter]", [&] {
        // Builds the filter column only once per show. If its scrollbox already exists, or there
        // is no calendar desk, nothing happens.
        if (View.GetComponent(kCalendarFilterName) != nullptr || pCalendarDesk == nullptr)
            return;
        plat::TPanel* column = calendarFilterColumn_.Get();
        // The column's panel is created once and kept. DestroyCalendarComponents_Filter only hides
        // it and sets it to zero size.
        if (column == nullptr) {
            column = new plat::TPanel(this);
            column->SetName("pCalendarFilter");
            column->SetBevelOuter(plat::TBevelCut::bvNone);
            column->SetBevelInner(plat::TBevelCut::bvNone);
            column->SetColor(View.FormColor);
            column->SetBounds(0, 0, 0, 0);
            column->SetParent(pCalendarDesk);
            calendarFilterColumn_ = column;
        }
        column->SetVisible(true);
        TNViewItem* box =
            View.CreateComponent(cmpScrollbox, kCalendarFilterName, this, column, 0, "", 1, -1, nullptr, nullptr, 3);
        if (box == nullptr)
            return;
        if (TNViewItem* bar = AddTitleBar(*this, box, "Filtr", "imgFilter16")) {
            if (TNViewItem* prepared = View.priToolbar(bar, cmpButton, "Close", 1)) {
                prepared->IconName = TNString("imgSmallCloseXBlack");
                if (TNViewItem* close = View.AddToolbarComponent(prepared)) {
                    View.ResizeButton(close, 0, 0, kBarHeight, kBarHeight, true);
                    if (plat::TLabel* control = close->TitleLabel.Get())
                        control->OnClick = [this](plat::TComponent*) { btnCalendarFilterCloseClick(); };
                }
            }
        }
        TNViewInner* inner = View.GetActiveInner(box);
        TNViewItem* authors =
            View.CreateComponent(cmpScrollbox, kAuthorBox, this, inner != nullptr ? inner->ContentPanel.Get() : nullptr,
                                 0, "", 1, -1, nullptr, box, 3);
        if (authors != nullptr)
            AddTitleBar(*this, authors, "Autor záznamu", "imgSharedSilver12");
        // -1 matches no desk key, so the next ResizeCalendarComponents_Filter lays the column out
        // in full.
        calendarFilterDeskKey_ = -1;
        CreateCalendarComponents_Filter_AuthorFilter();
    });
}

void TfrmMainDLMR1::CreateCalendarComponents_Filter_AuthorFilter()
{
    Guarded("[TfrmMainDLMR1::CreateCalendarComponents_Filter_AuthorFilter]", [&] {
        // Needs the column's scrollbox, the author scrollbox and its active inner panel. It logs
        // and returns if any is missing.
        if (View.GetComponent(kCalendarFilterName) == nullptr) {
            LogText("[TfrmMainDLMR1::CreateCalendarComponents_Filter_AuthorFilter][ERROR][scrollCalendar_Filter=NULL]"
                    "[RETURN]");
            return;
        }
        TNViewItem* authors = View.GetComponent(kAuthorBox);
        if (authors == nullptr) {
            LogText("[TfrmMainDLMR1::CreateCalendarComponents_Filter_AuthorFilter][ERROR][scrollCalendar_Filter_"
                    "Author=NULL][RETURN]");
            return;
        }
        TNViewInner* inner = View.GetActiveInner(authors);
        if (authors->ActiveInnerPos < 0 || inner == nullptr) {
            LogText("[TfrmMainDLMR1::CreateCalendarComponents_Filter_AuthorFilter][ERROR][RETURN] "
                    "scrollCalendar_Filter_Author->ActiveInnerPos < 0");
            return;
        }
        plat::TWinControl* content = inner->ContentPanel.Get();
        // Each button is built from a fresh template that has a title and a checkbox. The checkbox
        // is then marked on the created button.
        const auto addButton = [&](const std::string& name, const std::string& caption, bool checked) {
            auto* shape = new TNViewItem();
            shape->Init();
            shape->ButtonTitle = TNString(caption);
            shape->HasCheckbox = 1;
            TNViewItem* button =
                View.CreateComponent(cmpButton, name.c_str(), this, content, 0, "", 1, -1, shape, authors, 3);
            // The template carries no mark: the box is ticked here.
            if (button != nullptr)
                ShowMark(*button, checked);
            return button;
        };
        TNPIMOrganizers* list = FilterList();
        // With "select all" on, every author's flag is set to shown first, so the author boxes are
        // created ticked in agreement with it.
        if (list != nullptr && calendarFilterAllSelected == 1)
            SelectEveryAuthor(*list);
        if (TNViewItem* all = addButton(kSelectAll, "Vybrat vše", calendarFilterAllSelected == 1)) {
            // Both a click on the button and a click on its label run the same toggle.
            all->OnButtonClick = [](TNViewItem*) {
                if (frmMainDLMR1 != nullptr)
                    frmMainDLMR1->btnCalendarFilterAuthors_SelectAllClick();
            };
            if (plat::TLabel* control = all->TitleLabel.Get())
                control->OnClick = [this](plat::TComponent*) { btnCalendarFilterAuthors_SelectAllClick(); };
        }
        for (int32_t i = 0; list != nullptr && i < list->FilterListCount; ++i) {
            const auto at = static_cast<size_t>(i);
            const uint32_t id = list->FilterListAuthorID[at];
            // Skips other kinds, id 0, and ids that turn negative as int32_t, because the id is
            // kept in the button's int32_t Value.
            if (list->FilterListKind[at] != kAuthor || id == 0 || static_cast<int32_t>(id) <= 0)
                continue;
            TNViewItem* button = addButton(AuthorButtonName(id), AuthorCaption(*list, at), list->FilterListShown[at]);
            if (button == nullptr)
                continue;
            button->Value = static_cast<int32_t>(id);
            // The checkbox changes only this author's flag. A click on the label instead shows
            // this author alone.
            button->OnButtonClick = [](TNViewItem* item) {
                if (frmMainDLMR1 != nullptr)
                    frmMainDLMR1->btnCalendarFilterAuthorCheckboxChange(item);
            };
            if (plat::TLabel* control = button->TitleLabel.Get())
                control->OnClick = [this](plat::TComponent* sender) {
                    btnCalendarFilterAuthorClick(View.GetComponentByHandle(sender));
                };
        }
    });
}

void TfrmMainDLMR1::DestroyCalendarComponents_Filter()
{
    Guarded("[TfrmMainDLMR1::DestroyCalendarComponents_Filter]", [&] {
        // A failed delete is logged. The column panel is still hidden and set to zero size, so the
        // content takes the desk's full width.
        if (View.GetComponent(kCalendarFilterName) != nullptr && !View.DeleteComponent(kCalendarFilterName, false))
            LogText("DestroyCalendarComponents_FilterView_A");
        if (plat::TPanel* column = calendarFilterColumn_.Get()) {
            column->SetVisible(false);
            column->SetBounds(0, 0, 0, 0);
        }
        calendarFilterDeskKey_ = -1;
    });
}

void TfrmMainDLMR1::ResizeCalendarComponents_Filter(bool force)
{
    Guarded("[TfrmMainDLMR1::ResizeCalendarComponents_Filter]", [&] {
        plat::TPanel* column = calendarFilterColumn_.Get();
        TNViewItem* box = View.GetComponent(kCalendarFilterName);
        if (column == nullptr || box == nullptr || pCalendarDesk == nullptr)
            return;
        // Packs the desk size into one number: 800 × 600 gives 80000600.
        const int64_t key = static_cast<int64_t>(pCalendarDesk->Width()) * 100000 + pCalendarDesk->Height();
        // Returns early only when not forced, the desk size is unchanged since the last layout,
        // and the box is not shown.
        if (!force && key == calendarFilterDeskKey_ && !View.IsShown(box))
            return;
        const int32_t shown = Setup.GetInt("calendarShowFilter");
        const TNBounds bounds = FilterScrollboxBounds({0, 0, column->Width(), column->Height()}, shown);
        View.ResizeScrollbox(box, bounds.Left, 0, bounds.Width, bounds.Height, true, 1, 0, "FilterColumn");
        if (TNViewItem* bar = box->TopBarItem)
            View.ResizeToolbar(bar, 0, 0, bounds.Width, kBarHeight, true);
        TNViewInner* inner = View.GetActiveInner(box);
        plat::TWinControl* content = inner != nullptr ? inner->ContentPanel.Get() : nullptr;
        TNViewItem* authors = View.GetComponent(kAuthorBox);
        if (authors != nullptr && content != nullptr) {
            View.ResizeScrollbox(authors, 0, 0, content->Width(), content->Height(), true, 1, 0, "FilterAuthors");
            if (TNViewItem* bar = authors->TopBarItem)
                View.ResizeToolbar(bar, 0, 0, content->Width(), kBarHeight, true);
            TNViewInner* list = View.GetActiveInner(authors);
            const int32_t width = list != nullptr && list->ContentPanel.Get() != nullptr
                                      ? list->ContentPanel.Get()->Width()
                                      : content->Width();
            int32_t top = 0;
            // Author buttons are stacked from the top at 23 px steps, so the third one sits at top
            // 46. Children of other types are skipped.
            for (int32_t i = 0; i < authors->ChildrenCount; ++i) {
                TNViewItem* child = authors->Children[i];
                if (child == nullptr || child->Type != cmpButton)
                    continue;
                View.ResizeButton(child, 0, top, width, kRowHeight, true);
                top += kRowHeight;
            }
        }
        // The column's scrollbox is sized again, with the same bounds, after its rows are laid
        // out.
        View.ResizeScrollbox(box, bounds.Left, 0, bounds.Width, bounds.Height, true, 1, 0, "FilterColumn");
        calendarFilterDeskKey_ = key;
    });
}

bool TfrmMainDLMR1::RecordIsVisibleByFilter(TNPIMRecord* record)
{
    if (record == nullptr)
        return false;
    // A null record is never visible. Outside the calendar page every other record passes, and on
    // it the author filter decides.
    return controlActive != kCalendar || RecordIsVisibleByFilter_CalendarView(record);
}

bool TfrmMainDLMR1::RecordIsVisibleByFilter_CalendarView(TNPIMRecord* record)
{
    const TNPIMOrganizers* list = FilterList();
    // With no list, or no shown entry for the record's creator, the record is hidden.
    return record != nullptr && list != nullptr && AuthorSelectedInFilter(*list, record->CreatedByUserID, kAuthor);
}

// Counts only entries that have a button on screen, so an entry without one never makes the result
// false. An empty or missing list gives true.
bool TfrmMainDLMR1::TestIfAllFilterItemsAreSelected(uint8_t kind)
{
    TNPIMOrganizers* list = FilterList();
    for (int32_t i = 0; list != nullptr && i < list->FilterListCount; ++i) {
        const auto at = static_cast<size_t>(i);
        if (list->FilterListKind[at] != kind || list->FilterListAuthorID[at] == 0)
            continue;
        const TNViewItem* button = View.GetComponent(AuthorButtonName(list->FilterListAuthorID[at]).c_str());
        if (button != nullptr && button->Marked != 1)
            return false;
    }
    return true;
}

void TfrmMainDLMR1::btnCalendarFilterAuthorCheckboxChange(TNViewItem* button)
{
    Guarded("[TfrmMainDLMR1::btnCalendarFilterAuthorCheckboxChange]", [&] {
        btnESCClick();
        TNPIMOrganizers* list = FilterList();
        if (button == nullptr || list == nullptr) {
            LogText("[btnCalendarFilterAuthorCheckboxChange][NULL] component = NULL");
            return;
        }
        // Reads the button's current Marked and copies it into every entry with that author id,
        // duplicates included.
        for (int32_t i = 0; i < list->FilterListCount; ++i) {
            const auto at = static_cast<size_t>(i);
            if (list->FilterListKind[at] == kAuthor &&
                list->FilterListAuthorID[at] == static_cast<uint32_t>(button->Value))
                list->FilterListShown[at] = button->Marked == 1 ? 1 : 0;
        }
        View.SetButtonCheckbox(button);
        // Recomputed after each change, so ticking the last unticked author turns "select all" on
        // again.
        calendarFilterAllSelected = TestIfAllFilterItemsAreSelected(kAuthor) ? 1 : 0;
        if (TNViewItem* all = View.GetComponent(kSelectAll))
            ShowMark(*all, calendarFilterAllSelected == 1);
        RefreshAllDayboxes("btnCalendarFilterAuthorCheckboxChange");
    });
}

void TfrmMainDLMR1::btnCalendarFilterAuthorClick(TNViewItem* clicked)
{
    Guarded("[TfrmMainDLMR1::btnCalendarFilterAuthorClick]", [&] {
        TNPIMOrganizers* list = FilterList();
        if (clicked == nullptr || list == nullptr) {
            LogText("[btnCalendarFilterAuthorClick][NULL] component = NULL");
            return;
        }
        // Shows the clicked author alone. Every other author that has a button is unticked and
        // hidden, and "select all" is turned off.
        calendarFilterAllSelected = 0;
        ForEachAuthorButton(*list, [&](size_t at, TNViewItem& button) {
            const bool only = &button == clicked;
            ShowMark(button, only);
            list->FilterListShown[at] = only ? 1 : 0;
        });
        if (TNViewItem* all = View.GetComponent(kSelectAll))
            ShowMark(*all, false);
        RefreshAllDayboxes("btnCalendarFilterAuthorClick");
    });
}

void TfrmMainDLMR1::btnCalendarFilterAuthors_SelectAllClick()
{
    Guarded("[TfrmMainDLMR1::btnCalendarFilterAuthors_SelectAllClick]", [&] {
        TNPIMOrganizers* list = FilterList();
        TNViewItem* all = View.GetComponent(kSelectAll);
        if (list == nullptr || all == nullptr) {
            LogText("[btnCalendarFilterAuthors_SelectAllClick][NULL] component = NULL");
            return;
        }
        // Toggles the flag and applies the new state to every author that has a button and to the
        // "select all" box itself.
        calendarFilterAllSelected = calendarFilterAllSelected == 1 ? 0 : 1;
        const bool selected = calendarFilterAllSelected == 1;
        ForEachAuthorButton(*list, [&](size_t at, TNViewItem& button) {
            ShowMark(button, selected);
            list->FilterListShown[at] = selected ? 1 : 0;
        });
        ShowMark(*all, selected);
        RefreshAllDayboxes("btnCalendarFilterAuthors_SelectAllClick");
    });
}

void TfrmMainDLMR1::InstallCalendarHooks()
{
    // Until the user steps, the calendar shows today at 00:00.
    calendarShownDay.SetNow();
    calendarShownDay.NastavCas(0, 0);
    CreateCalendarMenus();
    // Hooks reach the form through the global frmMainDLMR1, not a captured `this`. With no form,
    // the author filter reads as off and every record passes.
    ViewMainHooks.AuthorFilterOn = [] {
        return frmMainDLMR1 != nullptr && frmMainDLMR1->calendarFilterAllSelected == 0;
    };
    ViewMainHooks.RecordIsVisibleByFilter = [](TNPIMRecord* record) {
        return frmMainDLMR1 == nullptr || frmMainDLMR1->RecordIsVisibleByFilter(record);
    };
    PagesHooks.DestroyCalendarComponents = [] {
        if (frmMainDLMR1 != nullptr)
            frmMainDLMR1->DestroyCalendarComponents();
    };
}

void TfrmMainDLMR1::RemoveCalendarHooks()
{
    // Clears exactly the three hooks InstallCalendarHooks sets.
    ViewMainHooks.AuthorFilterOn = nullptr;
    ViewMainHooks.RecordIsVisibleByFilter = nullptr;
    PagesHooks.DestroyCalendarComponents = nullptr;
}
