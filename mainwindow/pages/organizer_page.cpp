// The organizer view of the Pages page: opening an organizer, the page
// toolbar, the refill of its dated records with the hourly request for a
// public organizer's records, subscribing, the calendars menu and the
// organizer popup.

#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/program_start.h"
#include "foundation/setup.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/page_lists.h"
#include "mainwindow/pages/page_services.h"
#include "mainwindow/pages/pages_page.h"
#include "model/contacts.h"
#include "model/model_lock.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/record_lists.h"
#include "model/records.h"
#include "model/users_rights.h"
#include "online/global.h"
#include "online/window_state.h"
#include "platform/core/clock.h"
#include "platform/core/file.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/mouse.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "view/image_table.h"
#include "view/view.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// At most 64 dated records are shown after sorting. A public organizer's records are requested
// again only after 3600 seconds, compared against UnixSeconds.
constexpr int32_t kOrganizerRecordsLimit = 64;
constexpr int64_t kPublicRecordsInterval = 3600;
constexpr const char* kOrganizerList = "scrollPagesOrganizer";

// An account outside the configured range, or one not present, falls back to 0, so -1 or
// PimServersCount both give 0.
int32_t AccountOrZero(int32_t pim_srv_pos)
{
    return pim_srv_pos >= 0 && pim_srv_pos < App.PimServersCount && PIM.Has(pim_srv_pos) ? pim_srv_pos : 0;
}

// A contact of the first account has this organizer as its own page.
bool ContactOwnsOrganizer(uint32_t organizerId)
{
    // Only the first account's contacts are searched, and deleted contacts are skipped.
    // PagesToolbarFor uses the result.
    const TNPIM* pim = PIM[0];
    if (pim == nullptr)
        return false;
    for (int32_t i = 0; i < pim->Contacts.Count; ++i) {
        const TNPIMContact* contact = pim->Contacts.Items[i];
        if (contact != nullptr && contact->Deleted == 0 && contact->MainOrganizerID == organizerId)
            return true;
    }
    return false;
}

constexpr const char* kPublicRecordsRequest = "get-available-records-of-public-organizer";

// The request for an organizer's records still waits in the queue.
bool PublicRecordsRequestWaits(const std::string& data)
{
    // Scans the API queue for a waiting request with this name and this data string. Entries whose
    // Key is not above 0 are skipped.
    for (int32_t i = 0; i < g.apiQueueRequests.Count(); ++i) {
        const TNQueuedRequest request = g.apiQueueRequests.At(i);
        if (request.Key > 0 && request.Name == kPublicRecordsRequest && request.Data == data)
            return true;
    }
    return false;
}

std::string TextOf(const TNString& text)
{
    // Copies exactly Length bytes; a null Text gives an empty string.
    return text.Text != nullptr ? std::string(text.Text, static_cast<size_t>(text.Length)) : std::string();
}

} // namespace

TNPIMOrganizer* TfrmMainDLMR1::ShownOrganizer(TNPIMOrganizers** list)
{
    // shownOrganizer_ stores only the account, id and popular flag, and is resolved to a live
    // entry on each call, so no organizer pointer is kept between calls.
    if (!shownOrganizer_.Set)
        return nullptr;
    // A public page the user has just subscribed to is known to the account
    // from then on, with the user's new rights: its entry there wins.
    TNPIMOrganizers* organizers = nullptr;
    TNPIMOrganizer* organizer = nullptr;
    // The account's own organizers come first, with an invalid account falling back to 0.
    if (TNPIM* pim = PIM[AccountOrZero(shownOrganizer_.PimSrvPos)]) {
        organizers = &pim->Organizers;
        organizer = organizers->GetOrganizerByID(shownOrganizer_.ID);
    }
    // Only an organizer opened as popular falls back to the available organizers, when the account
    // has no live entry for it.
    if ((organizer == nullptr || organizer->Deleted != 0) && shownOrganizer_.Popular &&
        g.AvailableOrganizers != nullptr) {
        organizers = g.AvailableOrganizers.get();
        organizer = organizers->GetOrganizerByID(shownOrganizer_.ID);
    }
    if (organizer == nullptr || organizer->Deleted != 0)
        return nullptr;
    // The out parameter tells callers which collection holds the organizer, which they need for
    // its title and icon.
    if (list != nullptr)
        *list = organizers;
    return organizer;
}

bool TfrmMainDLMR1::Pages_ShowCalendarOrPage(int32_t pim_srv_pos, uint32_t organizerId)
{
    return Guarded("[TfrmMainDLMR1::Pages_ShowCalendarOrPage]", false, [&] {
        // 1.
        const int32_t account = AccountOrZero(pim_srv_pos);
        // 2.
        const bool same = shownOrganizer_.Set && shownOrganizer_.ID == organizerId &&
                          shownOrganizer_.PimSrvPos == account && ShownOrganizer() != nullptr;
        if (!same) {
            // For another organizer, the list is emptied and the state cleared first. Then the
            // account's own entry is tried, and an available organizer is accepted only when its
            // normalized account equals the requested one.
            ResetPagesOrganizerScrollboxes();
            shownOrganizer_ = {};
            TNModelReadGuard readGuard;
            const TNPIMOrganizer* own =
                PIM[account] != nullptr ? PIM[account]->Organizers.GetOrganizerByID(organizerId) : nullptr;
            if (own != nullptr && own->Deleted == 0) {
                shownOrganizer_ = {true, account, organizerId, false};
            } else if (TNPIMOrganizers* popular = g.AvailableOrganizers.get()) {
                const TNPIMOrganizer* offered = popular->GetOrganizerByID(organizerId);
                if (offered != nullptr && offered->Deleted == 0 && AccountOrZero(offered->pim_srv_pos) == account)
                    shownOrganizer_ = {true, account, organizerId, true};
            }
        }
        // 3.
        bool opened = false;
        {
            TNModelReadGuard readGuard;
            const TNPIMOrganizer* organizer = ShownOrganizer();
            const std::unique_ptr<TNUsersRights> rights =
                organizer != nullptr ? organizer->GetUsersRights() : std::unique_ptr<TNUsersRights>();
            // Opening needs rights. A popular organizer always opens; an own one needs Origin or
            // Subscribe of at least 1. Otherwise the page falls back to the lists.
            opened = rights != nullptr && (shownOrganizer_.Popular || rights->Origin >= 1 || rights->Subscribe >= 1);
        }
        if (opened) {
            pagesShowingMode = kPagesOrganizer;
        } else {
            pagesShowingMode = kPagesLists;
            shownOrganizer_ = {};
        }
        // 4.
        if (opened && !same) {
            if (TNViewItem* list = View.GetComponent(kOrganizerList)) {
                TNTime today;
                today.SetToday();
                today.NastavCas(0, 0);
                list->Times[0].Copy(&today);
                const TNTime end = OrganizerPeriodEnd(today);
                list->Times[1].Copy(&end);
                list->ChangeStamp = 0;
            }
        }
        // 5.
        ClickOnControlButton("btnControlPages");
        UpdatePagesToolbarButtons(pagesShowingMode);
        return opened;
    });
}

void TfrmMainDLMR1::UpdatePagesToolbarButtons(int32_t mode)
{
    Guarded("[TfrmMainDLMR1::UpdatePagesToolbarButtons]", [&] {
        TNViewItem* bar = View.GetComponent("toolbarPages");
        if (bar == nullptr)
            return;
        TNPIMOrganizers* list = nullptr;
        std::string title;
        uint32_t organizerId = 0;
        TNPagesToolbar state;
        plat::TImage* icon = nullptr;
        {
            TNModelReadGuard readGuard;
            // In lists mode there is no organizer and no rights. Everything is read under the
            // lock, and the widgets are set after it is released.
            TNPIMOrganizer* organizer = mode == kPagesLists ? nullptr : ShownOrganizer(&list);
            const std::unique_ptr<TNUsersRights> rights =
                organizer != nullptr ? organizer->GetUsersRights() : std::unique_ptr<TNUsersRights>();
            if (organizer != nullptr) {
                organizerId = organizer->ID;
                title = TextOf(list->GetReadableTitleByID(organizer->ID));
                icon = ImageTable.GetOrganizerIconImage(list, organizer, 16);
            }
            // PagesToolbarFor decides each button's visibility from the mode, the rights, whether
            // a contact owns the organizer, and the subscriber count.
            state = PagesToolbarFor(mode, rights.get(), organizer != nullptr && ContactOwnsOrganizer(organizer->ID),
                                    organizer != nullptr ? organizer->SubscribersCount : 0);
        }
        const auto item = [](const char* name) {
            return View.GetComponent((std::string("toolbarPages_") + name).c_str());
        };
        const auto show = [](const char* name, bool shown) {
            View.SetComponentVisibility((std::string("toolbarPages_") + name).c_str(), shown);
        };
        show("OrganizerTitle", state.OrganizerTitle);
        if (TNViewItem* button = item("OrganizerTitle"); button != nullptr && state.OrganizerTitle) {
            // Development builds append the id, so a page titled "Team" with id 57 shows "Team
            // [57]".
            if (App.IsDev != 0)
                title += " [" + std::to_string(organizerId) + "]";
            if (icon != nullptr)
                button->SetIcon(icon, true);
            else
                button->SetIcon("imgOrganizerNoIcon16", true);
            View.SetButtonTitle(button, title.c_str(), "", 0xFFFFFF, 0x808080, false, false);
        }
        show("AddNewCalendarOrPage", state.AddNewCalendarOrPage);
        show("AddSomethingNew", state.AddSomethingNew);
        show("Subscribe", state.Subscribe);
        if (TNViewItem* button = item("Subscribe"); button != nullptr && state.Subscribe) {
            // SubscribeOffered selects the icon and which of the two captions the button shows.
            button->IconName = TNString(state.SubscribeOffered ? "imgSubscribe16" : "");
            button->SetIcon("imgSubscribe16", state.SubscribeOffered);
            View.SetButtonTitle(button, state.SubscribeOffered ? "Přihlásit k odběru" : "Odhlásit odběr", "", 0xFFFFFF,
                                0x808080, false, false);
        }
        show("SubscribersCount", state.SubscribersCount);
        if (TNViewItem* button = item("SubscribersCount"); button != nullptr && state.SubscribersCount)
            View.SetButtonTitle(button, state.SubscribersCaption.c_str(), "", 0xFFFFFF, 0x808080, false, false);
        show("InviteUsers", state.InviteUsers);
        show("Properties", state.Properties);
        // Properties always carries the organizer id and account, even when hidden, with id 0 in
        // lists mode.
        if (TNViewItem* button = item("Properties")) {
            button->UIntValue = organizerId;
            button->pimSrvPos = shownOrganizer_.PimSrvPos;
        }
        // The toolbar spans the desk's client width at 32 pixels high.
        if (pPagesDesk != nullptr)
            View.ResizeToolbar(bar, 0, 0, pPagesDesk->ClientWidth(), 32, true);
    });
}

void TfrmMainDLMR1::UpdatePages_Organizer()
{
    Guarded("[TfrmMainDLMR1::UpdatePages_Organizer]", [&] {
        // 1.
        if (ShownOrganizer() == nullptr) {
            pagesShowingMode = kPagesLists;
            shownOrganizer_ = {};
            UpdatePages();
            return;
        }
        if (!g.ActiveUserExists()) {
            LogText("[UpdatePages_Organizer][ERROR] ActiveUserExists() = false");
            return;
        }
        // 2.
        TNViewItem* list = View.GetComponent(kOrganizerList);
        TNViewInner* inner = list != nullptr ? View.GetActiveInner(list) : nullptr;
        if (inner == nullptr)
            return;
        // 3.
        UpdatePagesToolbarButtons(pagesShowingMode);
        // 4. and 5.
        TNPIMOrganizers* organizers = nullptr;
        std::string title;
        TNString relation;
        plat::TImage* icon = nullptr;
        uint32_t organizerId = 0;
        uint32_t stamp = 0;
        bool requestDue = false;
        const int64_t now = plat::UnixSeconds();
        {
            TNModelReadGuard readGuard;
            TNPIMOrganizer* organizer = ShownOrganizer(&organizers);
            if (organizer == nullptr)
                return;
            organizerId = organizer->ID;
            stamp = organizer->SyncStamp;
            title = TextOf(organizers->GetReadableTitleByID(organizer->ID));
            g.GetOrganizerRelationText(true, organizer, &relation, nullptr);
            icon = ImageTable.GetOrganizerIconImage(organizers, organizer, 196);
            // A request is due once an hour for each organizer. The time is stored when that is
            // decided, under the lock, so refills within the hour queue nothing. With the last
            // request at 1000, now 4600 is due and 4599 is not.
            requestDue = now - organizer->publicRecordsLastRequestTime >= kPublicRecordsInterval;
            if (requestDue)
                organizer->publicRecordsLastRequestTime = now;
        }
        if (plat::TImage* image = pagesOrganizerIcon_.Get()) {
            if (icon != nullptr) {
                image->Picture().Assign(icon->Picture());
            } else {
                // Without an organizer icon, the program's empty image is shown when that file
                // exists; otherwise the previous picture stays.
                const std::string empty = GetProgramFolder() + "images/empty-image.png";
                if (plat::FileExists(empty))
                    image->Picture().LoadFromFile(empty);
            }
        }
        if (plat::TLabel* label = pagesOrganizerTitle_.Get())
            label->SetCaption(title);
        if (plat::TLabel* label = pagesOrganizerNote_.Get())
            label->SetCaption(TextOf(relation));

        // 6.1. The dated records of the period; the list changes only when
        // they differ from the shown ones or the organizer changed.
        TNPIMRecordList result;
        int32_t count = 0;
        TNPIM* pim = PIM[AccountOrZero(shownOrganizer_.PimSrvPos)];
        // Limit 0: a limit would take that many records past the period's
        // end too. The page shows the nearest ones within it.
        if (pim != nullptr)
            pim->GetScheduledRecordsOfOneOrganizer(organizerId, list->Times[0], 0,
                                                   Setup.GetBool("Settings_ShowHiddenRecords"), &count, &result,
                                                   list->Times[1]);
        TNPIM::SortRecords_Scheduled(&result, &count);
        // Only count is cut to the limit. Later loops use just the first count items of the sorted
        // result, so the nearest records are the ones shown.
        count = std::min(count, kOrganizerRecordsLimit);
        const bool pointersCurrent = inner->DataGeneration == TNView::ShownDataGeneration();
        // For organizer 57 this is "&OrganizerID=57". It is both the request's data and the key
        // for finding it in the queue.
        const std::string data = "&OrganizerID=" + std::to_string(organizerId);
        // "Nahrávám..." lasts while the request for the records waits, not
        // until the organizer changes: an empty one never does.
        const bool loading = requestDue || PublicRecordsRequestWaits(data);
        // A refill happens when the pointers are stale, the organizer's SyncStamp moved, the
        // loading state flipped, or the rows differ from those shown.
        const bool changed = !pointersCurrent || list->ChangeStamp != stamp || organizerListLoading_ != loading ||
                             RecordListNeedsReload(organizerListShown_ ? &organizerShownRows_ : nullptr, organizerId,
                                                   result, count, organizerId);
        // 6.2.
        if (requestDue) {
            // The request is queued and a fast sync is started so it goes out now. Development
            // builds also play a sound.
            g.apiQueueRequest(AccountOrZero(shownOrganizer_.PimSrvPos), kPublicRecordsRequest, data.c_str(),
                              TNGlobal::kQueuePublicOrganizerRecords, 1);
            char caller[64];
            std::snprintf(caller, sizeof caller, "UpdatePages_Organizer->ID = %u", organizerId);
            g.FastSync(caller);
            if (App.IsDev != 0)
                PlaySoundA(1);
        }
        if (changed || requestDue) {
            // Each shown record is registered with the view before the list takes the records.
            for (int32_t i = 0; i < count; ++i)
                View.AddShownRecord(result.Items[static_cast<size_t>(i)]);
            SetListRecords(list, result, count);
            // 6.3.
            HandleNoSearchResults(inner, "inner_organizer->Records", loading && count == 0 ? 6 : 5);
            organizerListLoading_ = loading;
            PrepareInnerHeightsAndTops(inner, inner->Records != nullptr ? inner->Records->Count : 0);
            organizerShownRows_ = ShownRowsOf(result, count);
            organizerListShown_ = true;
            // Stores the stamp, so an unchanged SyncStamp does not trigger another refill.
            list->ChangeStamp = stamp;
        }
        // 7.
        ResizePagesComponents();
    });
}

bool TfrmMainDLMR1::ResetPagesOrganizerScrollboxes()
{
    return Guarded("[TfrmMainDLMR1::ResetPagesOrganizerScrollboxes]", false, [&] {
        TNViewItem* list = View.GetComponent(kOrganizerList);
        TNViewInner* inner = list != nullptr ? View.GetActiveInner(list) : nullptr;
        if (inner == nullptr)
            return false;
        // Empties the inner list and its rows, and marks its data as current. It also clears the
        // stamp and the remembered rows, so the next refill treats the list as new.
        inner->EmptyRecords(PIM[0]);
        inner->FirstRow = 0;
        inner->VisibleRows = 0;
        inner->DataGeneration = TNView::ShownDataGeneration();
        list->ColumnScrollPos = 0;
        list->ChangeStamp = 0;
        organizerShownRows_.clear();
        organizerListShown_ = false;
        organizerListLoading_ = false;
        View.ScrollScrollboxTo(list, 0);
        PaintRecordsComponentsList(list, false, "TfrmMainDLMR1::ResetPagesOrganizerScrollboxes", false);
        return true;
    });
}

void TfrmMainDLMR1::mnuShowAllOrganizersClick()
{
    Guarded("[TfrmMainDLMR1::mnuShowAllOrganizersClick]", [&] {
        // Forgets the organizer entirely, so the Pages button shows the lists.
        pagesShowingMode = kPagesLists;
        shownOrganizer_ = {};
        ClickOnControlButton("btnControlPages");
    });
}

void TfrmMainDLMR1::mnuCalendarClick(const plat::TMenuItem& item)
{
    Guarded("[TfrmMainDLMR1::mnuCalendarClick]", [&] {
        // A negative account means the item is not a calendar entry. An account out of range is
        // logged and ignored.
        const int32_t account = CalendarMenuAccount(item.Name());
        if (account < 0)
            return;
        if (account >= App.PimServersCount || !PIM.Has(account)) {
            LogWrite("[TfrmMainDLMR1::mnuCalendarClick][ERROR] pim_srv_pos = ", item.Name().c_str(), false);
            return;
        }
        Pages_ShowCalendarOrPage(account, static_cast<uint32_t>(item.Tag()));
    });
}

void TfrmMainDLMR1::Clear_mnuCalendars()
{
    Guarded("[TfrmMainDLMR1::Clear_mnuCalendars]", [&] {
        if (mnuCalendars == nullptr)
            return;
        // Deletes from the end so the remaining indices stay valid, and keeps the first three
        // items.
        for (int i = mnuCalendars->Count() - 1; i >= 3; --i)
            mnuCalendars->Delete(i);
    });
}

void TfrmMainDLMR1::btnPagesOrganizerTitleClick()
{
    Guarded("[TfrmMainDLMR1::btnPagesOrganizerTitleClick]", [&] {
        // Shows the organizer again if it still exists, otherwise the lists.
        pagesShowingMode = ShownOrganizer() != nullptr ? kPagesOrganizer : kPagesLists;
        UpdatePages();
    });
}

void TfrmMainDLMR1::btnPagesAddSomethingNewClick()
{
    Guarded("[TfrmMainDLMR1::btnPagesAddSomethingNewClick]", [&] {
        TNPIMOrganizer* organizer = ShownOrganizer();
        if (organizer == nullptr) {
            pagesShowingMode = kPagesLists;
            UpdatePages();
            return;
        }
        // Adding needs a role of at least kRightsToAdd; a lower role does nothing.
        if (organizer->GetRole() >= kRightsToAdd)
            EditNewRecordInOrganizer(0, organizer->ID, shownOrganizer_.PimSrvPos);
    });
}

void TfrmMainDLMR1::labelPagesOrganizerTitleDblClick()
{
    Guarded("[TfrmMainDLMR1::labelPagesOrganizerTitleDblClick]", [&] {
        TNPIMOrganizer* organizer = ShownOrganizer();
        if (organizer == nullptr) {
            pagesShowingMode = kPagesLists;
            UpdatePages();
            return;
        }
        if (!g.ActiveUserExists()) {
            LogText("[labelPagesOrganizerTitleDblClick][ERROR] ActiveUserExists() = false");
            return;
        }
        OpenOrganizerWeb(shownOrganizer_.PimSrvPos, organizer->ID, TextOf(organizer->Name));
    });
}

void TfrmMainDLMR1::OpenOrganizerWeb(int32_t pim_srv_pos, uint32_t organizerId, const std::string& webName)
{
    Guarded("[TfrmMainDLMR1::OpenOrganizerWeb]", [&] {
        // An account outside 0 to kMaxPimServers - 1 uses account 0's protocol and domain.
        const int32_t account = pim_srv_pos >= 0 && pim_srv_pos < kMaxPimServers ? pim_srv_pos : 0;
        const std::string address =
            OrganizerWebAddress(App.WebProtocol[account], App.WebDomain[account], webName, organizerId);
        // The one-time link is fetched on the worker; the window never waits.
        g.StartOpenWebPageLoggedIn(TNString(address.c_str()));
    });
}

void TfrmMainDLMR1::btnOrganizerSubscribeClick()
{
    Guarded("[TfrmMainDLMR1::btnOrganizerSubscribeClick]", [&] {
        int32_t subscribe = 0;
        {
            TNModelReadGuard readGuard;
            const TNPIMOrganizer* organizer = ShownOrganizer();
            const std::unique_ptr<TNUsersRights> rights =
                organizer != nullptr ? organizer->GetUsersRights() : std::unique_ptr<TNUsersRights>();
            if (rights == nullptr) {
                organizer = nullptr;
            } else {
                subscribe = rights->Subscribe;
            }
            // Both a vanished organizer and missing rights end as -1, which returns the page to
            // the lists.
            if (organizer == nullptr)
                subscribe = -1;
        }
        if (subscribe == -1) {
            pagesShowingMode = kPagesLists;
            shownOrganizer_ = {};
            UpdatePages();
            return;
        }
        TNPageJob job;
        job.Tag = 10;
        job.OrganizerID = shownOrganizer_.ID;
        job.pim_srv_pos = shownOrganizer_.PimSrvPos;
        // A Subscribe value below 1, or equal to 5, subscribes (Value 1) without asking. Any other
        // value unsubscribes (Value 0) only after the user confirms, and then returns to the
        // lists.
        if (subscribe < 1 || subscribe == 5) {
            job.Value = 1;
            RunPageJob(job);
            return;
        }
        if (plat::MessageBox("Opravdu si přejete odhlásit odběr tohoto organizéru?\nPokud jste správcem obsahu či "
                             "přispěvatelem, odhlášením odběru o tato oprávnění přijdete.",
                             "Odhlásit odběr", plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
            return;
        job.Value = 0;
        RunPageJob(job);
        pagesShowingMode = kPagesLists;
        shownOrganizer_ = {};
        ClickOnControlButton("btnControlPages");
        UpdatePagesToolbarButtons(pagesShowingMode);
    });
}

void TfrmMainDLMR1::timerResetViewTimer()
{
    // Disarmed first, so the reset runs once per arming.
    timerResetView->SetEnabled(false);
    ResetViewToDefaultAndToday();
}

void TfrmMainDLMR1::btnSubscribedCalendarMouseUp(plat::TMouseButton button, plat::TComponent* sender)
{
    Guarded("[TfrmMainDLMR1::btnSubscribedCalendarMouseUp]", [&] {
        if (button != plat::TMouseButton::mbRight)
            return;
        btnESCClick();
        TNViewItem* component = View.GetComponentByHandle(sender);
        if (component == nullptr)
            return;
        // Only the button's id is kept past this point; the account falls back to 0 when invalid.
        const uint32_t componentId = component->ComponentId;
        const int32_t account = AccountOrZero(component->pimSrvPos);
        int32_t role = 0;
        std::string title;
        {
            TNModelReadGuard readGuard;
            TNPIMOrganizers* organizers = PIM[account] != nullptr ? &PIM[account]->Organizers : nullptr;
            TNPIMOrganizer* organizer =
                organizers != nullptr ? organizers->GetOrganizerByID(component->UIntValue) : nullptr;
            if (organizer == nullptr && g.AvailableOrganizers != nullptr) {
                organizers = g.AvailableOrganizers.get();
                organizer = organizers->GetOrganizerByID(component->UIntValue);
            }
            if (organizer == nullptr)
                return;
            role = organizer->GetRole();
            title = TextOf(organizers->GetReadableTitleByID(organizer->ID));
        }
        View.ButtonHoverOn(component);
        // The previous menu has closed and its chosen item has run.
        if (plat::TPopupMenu* previous = organizerPopup_.Get())
            previous->Free();
        // The window owns the menu, and organizerPopup_ keeps it until the next right-click frees
        // it.
        auto* menu = new plat::TPopupMenu(this);
        menu->SetName("popupSubscribedOrganizer");
        organizerPopup_ = menu;
        for (const TNPopupItem& entry : OrganizerPopupItems(role, title)) {
            auto* item = new plat::TMenuItem(menu);
            item->SetName(entry.Name);
            item->SetCaption(entry.Caption);
            // A "-" caption makes a separator, which gets no tag or handler.
            if (entry.Caption != "-") {
                // The button travels as its id: a refill may delete it
                // before the chosen item runs.
                item->SetTag(componentId);
                item->OnClick = [this, item](plat::TComponent*) { btnSubscribedCalendarClickFromPopup(*item); };
            }
            menu->Items()->Add(item);
        }
        // Stored for the chosen item's handler, which runs after this method builds the menu.
        popupPimSrvPos = account;
        const plat::TPoint at = plat::Mouse::CursorPos();
        menu->Popup(at.x, at.y);
        // The button is looked up again by id, so a button deleted while the menu was open is not
        // touched.
        View.ButtonHoverOff(View.GetComponentById(componentId));
    });
}

void TfrmMainDLMR1::OrganizerRecordChanged(uint32_t organizerId)
{
    // Only a change to the organizer being shown matters. Zeroing ChangeStamp makes the next
    // refill re-read its records.
    if (!shownOrganizer_.Set || shownOrganizer_.ID != organizerId)
        return;
    if (TNViewItem* list = View.GetComponent(kOrganizerList))
        list->ChangeStamp = 0;
}

void TfrmMainDLMR1::ClearPagesState()
{
    // Each list stamp in the window state is zeroed, then the organizer view is reset to the lists
    // with no rows remembered.
    for (auto& stamp : ::WindowState.OrganizerListStamps)
        stamp.store(0);
    shownOrganizer_ = {};
    pagesShowingMode = kPagesLists;
    organizerShownRows_.clear();
    organizerListShown_ = false;
}
