/*
 * Builds and refreshes the Pages page, which lists organizers in three columns (own, subscribed,
 * popular and new) and shows one organizer or one record in their place. Pure helpers at the top
 * decide an organizer's column, the column widths, the toolbar buttons, the popup items and the
 * texts. CreatePagesComponents builds the toolbar, the three list boxes and the organizer panel
 * once, then calls ResizePagesComponents and UpdatePages. ResizePagesComponents shows only the
 * current mode's panel. UpdatePages rebuilds the lists when one is empty or when account stamps or
 * data generations show a change. Rebuilt entries are pseudo-records owned by each list's inner
 * view.
 */
#include "mainwindow/pages/pages_page.h"

#include "foundation/app_info.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/page_lists.h"
#include "mainwindow/pages/page_services.h"
#include "mainwindow/pages/record_rules.h"
#include "model/model_lock.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/record_lists.h"
#include "model/records.h"
#include "model/users_rights.h"
#include "online/global.h"
#include "online/window_state.h"
#include "platform/gui/font.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "view/view.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <utility>

// Origin and subscribe both below 1 give no column. The own-column test runs before the subscribe
// 5 test, so origin 1 with subscribe 5 lands in Mine. E.g. origin 0 with subscribe 5 gives
// Available, origin 0 with subscribe 1 gives Subscribed, and origin -1 with subscribe 0 gives
// none.
TNPagesColumn PagesColumnOf(int32_t origin, int32_t subscribe)
{
    if (origin < 1 && subscribe < 1)
        return pcNone;
    if (origin == 1 || origin == 10 || subscribe == 10 || subscribe == 20)
        return pcMine;
    return subscribe == 5 ? pcAvailable : pcSubscribed;
}

// Folds every mode except organizer and record into the lists mode. ResizePagesComponents indexes
// its three panels by this value, so the result must stay one of the three constants.
int32_t PagesShowingModeOf(int32_t mode)
{
    return mode == kPagesOrganizer || mode == kPagesRecord ? mode : kPagesLists;
}

// Mine and Subscribed each take a third, rounded down, of the width left after two gaps, and
// Available takes the rest, so the three columns and two gaps fill the width exactly. With a gap
// of 7, width 1000 gives 328, 328 and 330. Each width clamps at 0 on a narrow desk.
TNPagesColumnWidths PagesColumnWidths(int32_t width)
{
    TNPagesColumnWidths widths;
    widths.Mine = std::max(0, (width - 2 * kPagesColumnGap) / 3);
    widths.Subscribed = widths.Mine;
    widths.Available = std::max(0, width - widths.Mine - kPagesColumnGap - widths.Subscribed - kPagesColumnGap);
    return widths;
}

// The room to the right of `left`, capped at 700 and never negative; e.g. width 1200 at left 264
// gives 700, and width 800 gives 536.
int32_t OrganizerListWidth(int32_t width, int32_t left)
{
    return std::max(0, std::min(700, width - left));
}

// Zero subscribers give an empty caption, which PagesToolbarFor uses to hide the count. The word
// follows Czech plural forms: 1 takes the singular, 2 to 4 the few-form, and 5 and up the
// many-form; e.g. 3 gives "3 odběratelé".
std::string SubscribersText(uint32_t count)
{
    if (count == 0)
        return "";
    const char* word = count == 1 ? " odběratel" : count <= 4 ? " odběratelé" : " odběratelů";
    return std::to_string(count) + word;
}

// Midnight two days after the same day one year on. From day 29 of a leap-year February, next
// year's February has 28 days, so the day clamps to 28 and the two NextDay steps reach day 2 of
// March, at 0:00.
TNTime OrganizerPeriodEnd(const TNTime& today)
{
    // The first of the month first, so the clamp sees next year's month.
    TNTime end;
    end.SetDate(1, today.Mesic, today.Rok + 1);
    end.SetDate(std::min<int32_t>(today.Den, end.DaysInMonth()), today.Mesic, today.Rok + 1);
    end.NextDay();
    end.NextDay();
    end.NastavCas(0, 0);
    return end;
}

// Joins the scheme, "://", the domain and "/kalendare/" with one segment and a trailing slash. A
// non-empty web name is percent-encoded into that segment. An empty one falls back to the decimal
// organizer id, e.g. id 42 ends the address with "/kalendare/42/".
std::string OrganizerWebAddress(std::string_view scheme, std::string_view domain, std::string_view webName,
                                uint32_t organizerId)
{
    std::string address;
    address.append(scheme).append("://").append(domain).append("/kalendare/");
    address += webName.empty() ? std::to_string(organizerId) : PercentEncodePathSegment(webName);
    address += "/";
    return address;
}

// The lists mode, and any mode PagesShowingModeOf folds into it, shows only the create button; a
// record shows only the title. For an organizer, null rights leave only the title. Otherwise
// adding and properties need role kRightsToAdd or above. Subscribing is hidden for origin 1 or 10,
// and for origin 20 when the contact owns the page; it is offered for subscribe below 1 or equal
// to 5. The count shows only when it is non-zero.
TNPagesToolbar PagesToolbarFor(int32_t mode, const TNUsersRights* rights, bool contactOwnsPage,
                               uint32_t subscribersCount)
{
    TNPagesToolbar bar;
    switch (PagesShowingModeOf(mode)) {
    case kPagesOrganizer:
        bar.OrganizerTitle = true;
        if (rights == nullptr)
            break;
        bar.AddSomethingNew = rights->Role >= kRightsToAdd;
        bar.Properties = rights->Role >= kRightsToAdd;
        bar.Subscribe = !(rights->Origin == 1 || rights->Origin == 10 || (rights->Origin == 20 && contactOwnsPage));
        bar.SubscribeOffered = rights->Subscribe < 1 || rights->Subscribe == 5;
        bar.SubscribersCaption = SubscribersText(subscribersCount);
        bar.SubscribersCount = !bar.SubscribersCaption.empty();
        break;
    case kPagesRecord:
        bar.OrganizerTitle = true;
        break;
    default:
        bar.AddNewCalendarOrPage = true;
        break;
    }
    return bar;
}

// The first item, named with the prefix and captioned with the title, is always present, and roles
// below kRightsToAdd get only that item. Every name carries kPopupPrefix, which PopupChoiceOf
// strips before matching.
std::vector<TNPopupItem> OrganizerPopupItems(int32_t role, const std::string& title)
{
    const std::string p = kPopupPrefix;
    std::vector<TNPopupItem> items{{p + "ShowOrganizer", title}};
    if (role < kRightsToAdd)
        return items;
    items.insert(items.end(), {{p + "Space1", "-"},
                               {p + "NewEvent", "Nová událost..."},
                               {p + "NewTask", "Nový úkol..."},
                               {p + "NewNote", "Nová poznámka..."},
                               {p + "NewBirthday", "Nové narozeniny..."},
                               {p + "NewAnniversary", "Nové výročí..."},
                               {p + "Space2", "-"},
                               {p + "Properties", "Vlastnosti..."}});
    return items;
}

// A name without the prefix is matched as it is. Any name not in kChoices, the NewEvent item's
// among them, yields NewEvent, so that item needs no entry of its own.
TNPopupChoice PopupChoiceOf(std::string_view itemName)
{
    const std::string_view prefix = kPopupPrefix;
    if (itemName.substr(0, prefix.size()) == prefix)
        itemName.remove_prefix(prefix.size());
    struct Entry {
        std::string_view name;
        TNPopupChoice choice;
    };
    static constexpr Entry kChoices[] = {
        {"ShowOrganizer", TNPopupChoice::ShowOrganizer},
        {"Properties", TNPopupChoice::Properties},
        {"NewTask", TNPopupChoice::NewTask},
        {"NewNote", TNPopupChoice::NewNote},
        {"NewBirthday", TNPopupChoice::NewBirthday},
        {"NewAnniversary", TNPopupChoice::NewAnniversary},
    };
    for (const Entry& entry : kChoices) {
        if (entry.name == itemName)
            return entry.choice;
    }
    return TNPopupChoice::NewEvent;
}

// The account number is the one to three digits after the last underscore; the length test rejects
// four digits or more, so the sum cannot overflow. E.g. "mnuCal_12" gives 12, while "mnuCal_",
// "mnuCal_1234", "mnuCal_1a" and a name without an underscore all give -1.
int32_t CalendarMenuAccount(std::string_view itemName)
{
    const size_t underscore = itemName.rfind('_');
    if (underscore == std::string_view::npos || underscore + 1 >= itemName.size() || itemName.size() - underscore > 4)
        return -1;
    int32_t account = 0;
    for (const char ch : itemName.substr(underscore + 1)) {
        if (ch < '0' || ch > '9')
            return -1;
        account = account * 10 + (ch - '0');
    }
    return account;
}

// ---------------------------------------------------------------------------
// The page

namespace {

// One column's static shape: its scroll box name, its head caption, the name handed to
// HandleNoSearchResults, and its frame color.
struct PagesListShape {
    const char* name;
    const char* title;
    const char* records;
    plat::TColor color;
};

// Indexed by TNPagesColumn, so the rows must stay in pcMine, pcSubscribed, pcAvailable order; the
// inners, the widths and the rebuilt lists are all matched to them by index.
constexpr PagesListShape kListShapes[pcCount] = {
    {"scrollPagesMine", "Moje:", "orecords_mine", 0xF4F4F4},
    {"scrollPagesSubscribed", "Odebírané:", "orecords_subscribed", 0xF0F4F8},
    {"scrollPagesAvailable", "Populární a nové:", "orecords_available", 0xF0F8F4},
};

constexpr int32_t kPagesToolbarHeight = 32;
constexpr int32_t kOrganizerCardType = 222;

// Clears the flag on every way out.
struct BusyByte {
    explicit BusyByte(std::atomic<uint8_t>& flag) : flag_(flag) {}
    ~BusyByte() { flag_.store(0); }
    BusyByte(const BusyByte&) = delete;
    BusyByte& operator=(const BusyByte&) = delete;
    // Public so that UpdatePages can clear the flag early before handing off to the organizer
    // update; the destructor then stores 0 again.
    std::atomic<uint8_t>& flag_;
};

// A borderless panel in the form color, placed on `desk`. Its mouse-down reaches the pages'
// FormMouseDown through the global window pointer and does nothing while that pointer is null.
plat::TPanel* MakePagesPanel(TfrmMainDLMR1& form, plat::TPanel* desk, const char* name)
{
    auto* panel = new plat::TPanel(&form);
    panel->SetName(name);
    panel->SetBevelOuter(plat::TBevelCut::bvNone);
    panel->SetBevelInner(plat::TBevelCut::bvNone);
    panel->SetColor(View.FormColor);
    panel->SetParent(desk);
    panel->OnMouseDown = [](plat::TComponent*, plat::TMouseButton, plat::TShiftState, int, int) {
        if (frmMainDLMR1 != nullptr)
            frmMainDLMR1->Pages().FormMouseDown();
    };
    return panel;
}

// One entry of a column: an organizer's pseudo-record.
struct PagesEntry {
    uint32_t ID = 0;
    int32_t PimSrvPos = 0;
    int32_t Subscribe = 0;
    TNString Title;
};

} // namespace

// Appends a pseudo-record with no begin, zero change and creation stamps, and the title as its
// text (empty for a null title). Returns -2 for a null list or count and -1 when AppendOwned
// refuses the record. Otherwise it returns `*count - 1`, read after the append, which is the new
// record's index.
int32_t TfrmMainDLMR1::AddPageOrCalendarToRecordsArray(TNPIMRecordList* list, int32_t* count, int32_t type,
                                                       const TNString& title)
{
    if (list == nullptr || count == nullptr)
        return -2;
    auto record = std::make_unique<TNPIMRecord>();
    record->Type = type;
    record->HasBegin = false;
    record->Text.Set(title.Text != nullptr ? title.Text : "");
    record->Changed = 0;
    record->Created = 0;
    if (!list->AppendOwned(std::move(record), count))
        return -1;
    return *count - 1;
}

void TfrmMainDLMR1::CreatePagesComponents()
{
    // An existing "toolbarPages" component marks the page as built, so a second call changes
    // nothing; missing desks also make it return.
    Guarded("[TfrmMainDLMR1::CreatePagesComponents]", [&] {
        if (pPagesDesk == nullptr || gDesk == nullptr || View.GetComponent("toolbarPages") != nullptr)
            return;
        // 1.
        pPagesDesk->SetBounds(0, 0, gDesk->Width(), gDesk->Height());
        pPagesDesk->SetVisible(true);
        CreatePagesToolbar();
        // 2. to 4.
        CreatePagesLists();
        CreatePagesOrganizerPanel();
        pPagesRecord_ = MakePagesPanel(*this, pPagesDesk, "pPagesRecord");
        // 5.
        ResizePagesComponents();
        UpdatePages();
    });
}

void TfrmMainDLMR1::CreatePagesToolbar()
{
    // A failed toolbar creation returns before any button is made, leaving the page with no
    // toolbar buttons at all.
    TNViewItem* bar =
        View.CreateComponent(cmpToolbar, "toolbarPages", this, pPagesDesk, 0, "", 1, -1, nullptr, nullptr, 3);
    if (bar == nullptr)
        return;
    View.SetToolbarBackground(bar, kPageHeadColor);
    struct Item {
        const char* name;
        const char* caption;
        const char* icon;
        std::function<void(plat::TComponent*)> click;
    };
    // The button names match the TNPagesToolbar fields that decide which buttons show. Items
    // without a click handler get none, and only FillTheRest is disabled.
    const Item items[] = {
        {"Home", "Stránky a kalendáře", "imgPages16", [this](plat::TComponent*) { mnuShowAllOrganizersClick(); }},
        {"OrganizerTitle", "...", "imgOrganizerNoIcon16", [this](plat::TComponent*) { btnPagesOrganizerTitleClick(); }},
        {"AddSomethingNew", "Přidat něco nového", "imgAdd",
         [this](plat::TComponent*) { btnPagesAddSomethingNewClick(); }},
        {"SubscribersCount", "0 odběratelů", nullptr, nullptr},
        {"Subscribe", "Přihlásit k odběru", "imgSubscribe16",
         [this](plat::TComponent*) { btnOrganizerSubscribeClick(); }},
        {"InviteUsers", "Pozvat uživatele", "imgInviteUsers16", nullptr},
        {"Properties", "Vlastnosti", nullptr,
         [this](plat::TComponent* sender) { btnOrganizerPropertiesClick(sender); }},
        {"AddNewCalendarOrPage", "Vytvořit nový kalendář nebo stránku", "imgAddCalendar16",
         [this](plat::TComponent*) { mnuAddNewOrganizerClick(); }},
        {"FillTheRest", "", nullptr, nullptr},
    };
    for (const Item& item : items) {
        // priToolbar prepares a template that AddToolbarComponent turns into the button; a null at
        // either step skips only that item.
        TNViewItem* prepared = View.priToolbar(bar, cmpButton, item.name, 0);
        if (prepared == nullptr)
            continue;
        prepared->ButtonTitle = TNString(item.caption);
        prepared->AutoWidth = 1;
        if (item.icon != nullptr) {
            prepared->IconName = TNString(item.icon);
            prepared->IconPosition = 3;
        }
        TNViewItem* button = View.AddToolbarComponent(prepared);
        if (button == nullptr)
            continue;
        button->SetFlatButtonColors(kPageHeadColor);
        button->NormalText = kPageHeadText;
        if (plat::TLabel* text = button->Label(2))
            text->Font().SetColor(kPageHeadText);
        // Clicks are bound to the button's title label overlay, not to the button itself.
        if (item.click) {
            if (plat::TLabel* overlay = button->TitleLabel.Get())
                overlay->OnClick = item.click;
        } else if (std::string(item.name) == "FillTheRest") {
            button->SetButtonDisabled();
        }
    }
}

void TfrmMainDLMR1::CreatePagesLists()
{
    // The three columns share one panel, so ResizePagesComponents can show or hide them together.
    plat::TPanel* all = MakePagesPanel(*this, pPagesDesk, "pPagesAll");
    pPagesAll_ = all;
    for (const PagesListShape& shape : kListShapes) {
        TNViewItem* list = View.CreateComponent(cmpScrollbox, shape.name, this, all, 0, "", 1, -1, nullptr, nullptr, 3);
        if (list == nullptr)
            continue;
        list->ListKind = kOrganizerCardType;
        if (plat::TJvPanel* frame = list->Scrollbox.Get())
            frame->SetColor(shape.color);
        BindRecordsListCallbacks(list);
        if (TNViewItem* bar = AddPageListHead(*this, list))
            AddPageHeadButton(bar, "SelectedTagTitle", shape.title, nullptr, false);
        // Each list starts empty on the first account's data, and UpdatePages fills it later.
        if (TNViewInner* inner = View.GetActiveInner(list)) {
            inner->EmptyRecords(PIM[0]);
        }
        CreateRecordsPool(list);
    }
}

void TfrmMainDLMR1::CreatePagesOrganizerPanel()
{
    plat::TPanel* panel = MakePagesPanel(*this, pPagesDesk, "pPagesOrganizer");
    pPagesOrganizer_ = panel;
    // The back button is shaped by an item that carries only its icon.
    auto* shape = new TNViewItem();
    shape->Init();
    shape->IconName = TNString("imgGoBack32");
    TNViewItem* back =
        View.CreateComponent(cmpButton, "btnPagesOrganizerBack", this, panel, 0, "", 1, -1, shape, nullptr, 3);
    if (back != nullptr) {
        back->SetFlatButtonColors(View.FormColor);
        View.SetHint("btnPagesOrganizerBack", true, "Zpět na přehled všech stránek a kalendářů");
        if (plat::TLabel* overlay = back->TitleLabel.Get())
            overlay->OnClick = [this](plat::TComponent*) { mnuShowAllOrganizersClick(); };
    }
    // The icon, title and note are only created here; ResizePagesComponents gives them their
    // bounds in organizer mode.
    auto* icon = new plat::TImage(this);
    icon->SetName("imgPagesOrganizerIcon");
    icon->SetTransparent(true);
    icon->SetProportional(true);
    icon->SetStretch(true);
    icon->SetParent(panel);
    pagesOrganizerIcon_ = icon;
    auto* title = new plat::TLabel(this);
    title->SetName("labelPagesOrganizerTitle");
    title->SetCursor(plat::crHandPoint);
    title->SetAutoSize(false);
    title->SetTransparent(true);
    title->Font().SetName(View.FontName);
    title->SetLayout(plat::TTextLayout::tlTop);
    title->Font().SetSize(16);
    title->OnDblClick = [this](plat::TComponent*) { labelPagesOrganizerTitleDblClick(); };
    title->SetParent(panel);
    pagesOrganizerTitle_ = title;
    auto* note = new plat::TLabel(this);
    note->SetName("labelPagesOrganizerNote");
    note->SetAutoSize(false);
    note->Font().SetName(View.FontName);
    note->Font().SetColor(0x808080);
    note->SetParent(panel);
    pagesOrganizerNote_ = note;
    TNViewItem* list =
        View.CreateComponent(cmpScrollbox, "scrollPagesOrganizer", this, panel, 0, "", 1, -1, nullptr, nullptr, 3);
    if (list != nullptr) {
        BindRecordsListCallbacks(list);
        if (TNViewInner* inner = View.GetActiveInner(list)) {
            inner->EmptyRecords(PIM[0]);
        }
        CreateRecordsPool(list);
    }
}

void TfrmMainDLMR1::ResizePagesComponents()
{
    Guarded("[TfrmMainDLMR1::ResizePagesComponents]", [&] {
        if (pPagesDesk == nullptr || gDesk == nullptr)
            return;
        pPagesDesk->SetBounds(0, 0, gDesk->Width(), gDesk->Height());
        const int32_t W = pPagesDesk->ClientWidth();
        // 1.
        if (TNViewItem* bar = View.GetComponent("toolbarPages"))
            View.ResizeToolbar(bar, 0, 0, W, kPagesToolbarHeight, true);
        const int32_t top = kPagesToolbarHeight;
        const int32_t H = std::max(0, pPagesDesk->ClientHeight() - top);
        // Only the panel of the folded mode is made visible and given bounds below the toolbar;
        // hidden panels keep their old bounds.
        const int32_t mode = PagesShowingModeOf(pagesShowingMode);
        plat::TPanel* panels[] = {pPagesAll_.Get(), pPagesOrganizer_.Get(), pPagesRecord_.Get()};
        // The loop index is compared with the mode, so the panels array is ordered as the lists,
        // organizer and record mode values.
        for (int32_t i = 0; i < 3; ++i) {
            if (panels[i] == nullptr)
                continue;
            panels[i]->SetVisible(i == mode);
            if (i == mode)
                panels[i]->SetBounds(0, top, W, H);
        }
        // 2.
        if (mode == kPagesLists) {
            const TNPagesColumnWidths widths = PagesColumnWidths(W);
            const int32_t columnWidths[pcCount] = {widths.Mine, widths.Subscribed, widths.Available};
            int32_t left = 0;
            for (int32_t i = 0; i < pcCount; ++i) {
                if (TNViewItem* list = View.GetComponent(kListShapes[i].name)) {
                    // Each column starts one gap below the toolbar and runs to the panel's bottom.
                    View.ResizeScrollbox(list, left, kPagesColumnGap, columnWidths[i], std::max(0, H - kPagesColumnGap),
                                         true, 1, 0, "TfrmMainDLMR1::ResizePagesComponents_A");
                    PaintRecordsComponentsList(list, false, "TfrmMainDLMR1::ResizePagesComponents_B", false);
                }
                // `left` advances even past a missing list, so the remaining columns keep their
                // places.
                left += columnWidths[i] + kPagesColumnGap;
            }
        }
        // 3.
        if (mode == kPagesOrganizer) {
            constexpr int32_t kIconSize = 196;
            constexpr int32_t kMargin = 7;
            View.ResizeComponentByName("btnPagesOrganizerBack", kMargin, kMargin, 40, 40, true);
            // The text starts to the right of the back button, the icon and their margins: 7 + 40
            // + 7 + 196 + 14 = 264.
            const int32_t textLeft = kMargin + 40 + kMargin + kIconSize + 2 * kMargin;
            if (auto* icon = pagesOrganizerIcon_.Get())
                icon->SetBounds(kMargin + 40 + kMargin, kMargin, kIconSize, kIconSize);
            auto* title = pagesOrganizerTitle_.Get();
            auto* note = pagesOrganizerNote_.Get();
            int32_t noteBottom = kMargin;
            if (title != nullptr)
                title->SetBounds(textLeft, kMargin, std::max(0, W - textLeft - kMargin), 40);
            // With the note, the list starts at 7 + 44 + 20 + 7 = 78; without it, the list starts
            // at 14, right below the top margin.
            if (note != nullptr) {
                note->SetBounds(textLeft, kMargin + 44, std::max(0, W - textLeft - kMargin), 20);
                noteBottom = note->Top() + note->Height();
            }
            if (TNViewItem* list = View.GetComponent("scrollPagesOrganizer")) {
                const int32_t listTop = noteBottom + kMargin;
                // The list is at most 700 wide; e.g. width 1000 leaves 736 to the right of 264, so
                // the list gets 700.
                View.ResizeScrollbox(list, textLeft, listTop, OrganizerListWidth(W, textLeft), std::max(0, H - listTop),
                                     true, 1, 0, "TfrmMainDLMR1::ResizePagesComponents_C");
                PaintRecordsComponentsList(list, false, "TfrmMainDLMR1::ResizePagesComponents_D", false);
            }
        }
        // 4. and 5.
        if (panels[mode] != nullptr)
            panels[mode]->BringToFront();
    });
}

void TfrmMainDLMR1::UpdatePages()
{
    // 1.
    if (pagesBusy_.exchange(1) != 0)
        return;
    // A call made while an update runs returns at once and is dropped; `release` clears the flag
    // on every way out of the update that holds it.
    BusyByte release(pagesBusy_);
    Guarded("[TfrmMainDLMR1::UpdatePages]", [&] {
        if (pagesShowingMode == kPagesOrganizer) {
            // The flag is cleared before the organizer update, so it covers only the lists path,
            // and an UpdatePages reached from the organizer update is not refused.
            release.flag_.store(0);
            UpdatePages_Organizer();
            return;
        }
        // Any other mode, the record mode included, becomes the lists mode here.
        pagesShowingMode = kPagesLists;
        // 2.
        TNViewInner* inners[pcCount] = {};
        // All three inner views must exist; if one is missing, nothing is rebuilt and the toolbar
        // is left as it was.
        for (int32_t i = 0; i < pcCount; ++i) {
            TNViewItem* list = View.GetComponent(kListShapes[i].name);
            inners[i] = list != nullptr ? View.GetActiveInner(list) : nullptr;
            if (inners[i] == nullptr) {
                LogText("[UpdatePages][ERROR] Some inner is NULL");
                return;
            }
            // Records are created on first need, on the first account's data.
            if (inners[i]->Records == nullptr)
                inners[i]->Records = new TNPIMRecords(PIM[0], true);
            if (inners[i]->Records == nullptr) {
                LogText("[UpdatePages][ERROR] Some orecords is NULL");
                return;
            }
        }
        // 3. Only on a change of some account's organizers, or an empty
        // own or offered list; entries taken before a load point into the
        // data sets it replaced.
        bool rebuild = inners[pcMine]->ListItemsCount == 0 || inners[pcAvailable]->ListItemsCount == 0;
        // A differing data generation on any column forces a rebuild.
        for (TNViewInner* inner : inners)
            rebuild = rebuild || inner->DataGeneration != TNView::ShownDataGeneration();
        {
            TNModelReadGuard readGuard;
            // The loop stops at the first account that needs a rebuild, and only the first
            // kMaxPimServers accounts have stamps. A stored stamp of 0 always forces a rebuild,
            // even when the account's SyncStamp is also 0.
            for (int32_t pos = 0; pos < PIM.Count() && pos < kMaxPimServers && !rebuild; ++pos) {
                const uint32_t snapshot = ::WindowState.OrganizerListStamps[pos].load();
                rebuild = PIM[pos] != nullptr && (snapshot == 0 || snapshot != PIM[pos]->Organizers.SyncStamp);
            }
        }
        if (rebuild)
            RebuildPagesLists(inners);
        // Back from an organizer that has gone (deleted, left): its panel gives way to the lists.
        if (plat::TPanel* lists = pPagesAll_.Get(); lists != nullptr && !lists->Visible())
            ResizePagesComponents();
        // 4.
        UpdatePagesToolbarButtons(pagesShowingMode);
        LogText("[UpdatePages][END]");
    });
}

void TfrmMainDLMR1::RebuildPagesLists(TNViewInner* const inners[])
{
    // 3.1.
    auto owned = std::array<std::unique_ptr<TNPIMRecordList>, pcCount>{};
    // The new lists are built apart from the shown ones and swapped in at the end, so the shown
    // rows keep valid records until then.
    int32_t counts[pcCount] = {};
    for (auto& list : owned)
        list = std::make_unique<TNPIMRecordList>();
    // Holds the (organizer id, account position) pairs already listed, so a popular organizer that
    // already sits in a column is not added again.
    std::set<std::pair<uint32_t, int32_t>> listed;
    // An entry whose append fails is dropped. Each entry carries the organizer's id as both ID and
    // OrganizerID, plus its account, and UiValue1 is 1 only for subscribe 1.
    const auto add = [&](int32_t column, TNPIM* pim, uint32_t id, const TNString& title, int32_t subscribe) {
        const int32_t index =
            AddPageOrCalendarToRecordsArray(owned[column].get(), &counts[column], kOrganizerCardType, title);
        if (index < 0)
            return;
        TNPIMRecord& entry = *owned[column]->Items[static_cast<size_t>(index)];
        entry.ID = id;
        entry.OrganizerID = id;
        entry.ParentPIM = pim;
        entry.SetExtra(&TNRecordExtras::UiValue1, subscribe == 1 ? 1 : 0);
    };
    {
        TNModelReadGuard readGuard;
        // 3.2.
        for (int32_t pos = 0; pos < PIM.Count(); ++pos) {
            TNPIM* pim = PIM[pos];
            if (pim == nullptr)
                continue;
            TNPIMOrganizers& organizers = pim->Organizers;
            for (int32_t i = 0; i < organizers.Count; ++i) {
                const TNPIMOrganizer* organizer = organizers.Items[i];
                // Organizers with subscribe below 1, deleted ones, ones without rights and ones
                // PagesColumnOf puts in no column are all left out.
                if (organizer == nullptr || organizer->Subscribe < 1 || organizer->Deleted != 0)
                    continue;
                std::unique_ptr<TNUsersRights> rights = organizer->GetUsersRights();
                if (rights == nullptr)
                    continue;
                const TNPagesColumn column = PagesColumnOf(rights->Origin, rights->Subscribe);
                if (column == pcNone)
                    continue;
                add(column, pim, organizer->ID, organizers.GetReadableTitleByID(organizer->ID), rights->Subscribe);
                listed.insert({organizer->ID, pos});
            }
        }
        // 3.3.
        TNPIMOrganizers* popular = g.AvailableOrganizers.get();
        // The popular list is skipped while g.runningAvailableOrganizers is set.
        if (popular != nullptr && !g.runningAvailableOrganizers.load()) {
            for (int32_t i = 0; i < popular->Count; ++i) {
                const TNPIMOrganizer* organizer = popular->Items[i];
                if (organizer == nullptr || organizer->Deleted != 0)
                    continue;
                // An account position not found in PIM falls back to account 0, both for the
                // duplicate check and for the entry's account.
                const int32_t pos = PIM.Has(organizer->pim_srv_pos) ? organizer->pim_srv_pos : 0;
                if (!listed.insert({organizer->ID, pos}).second)
                    continue;
                add(pcAvailable, PIM[pos], organizer->ID, popular->GetReadableTitleByID(organizer->ID), 0);
            }
        }
        // 3.4.
        if (popular == nullptr && counts[pcAvailable] == 0)
            AddPageOrCalendarToRecordsArray(owned[pcAvailable].get(), &counts[pcAvailable], kOrganizerCardType,
                                            TNString("Nahrávám..."));
        // 3.5.
        for (int32_t pos = 0; pos < PIM.Count() && pos < kMaxPimServers; ++pos) {
            // The stamps are stored under the same read guard the lists were read under, so the
            // next UpdatePages rebuilds only after an account's SyncStamp moves on.
            if (PIM[pos] != nullptr)
                ::WindowState.OrganizerListStamps[pos].store(PIM[pos]->Organizers.SyncStamp);
        }
    }
    // 3.6.
    TNPIM::SortOrganizers_Subscribed(owned[pcSubscribed].get(), &counts[pcSubscribed]);
    // 3.7.
    for (int32_t i = 0; i < pcCount; ++i) {
        TNViewInner* inner = inners[i];
        // Rows are freed before the records array is replaced. The new array points at records
        // owned by OwnedRecords, and moving into it destroys the inner's previous owned list.
        inner->FreeRows();
        inner->Records = new TNPIMRecords(PIM[0], true);
        inner->Records->Resize(counts[i]);
        for (int32_t n = 0; n < counts[i]; ++n)
            inner->Records->Items[n] = owned[i]->Items[static_cast<size_t>(n)];
        inner->OwnedRecords = std::move(owned[i]);
        inner->ListItemsCount = counts[i];
        // HandleNoSearchResults gets the column's records name and 3, and heights and tops are
        // computed for the new count before painting.
        HandleNoSearchResults(inner, kListShapes[i].records, 3);
        PrepareInnerHeightsAndTops(inner, inner->Records->Count);
    }
    // Painting runs only after all three columns have been swapped in.
    for (const PagesListShape& shape : kListShapes)
        PaintRecordsComponentsList(View.GetComponent(shape.name), false, "TfrmMainDLMR1::UpdatePages", false);
}
