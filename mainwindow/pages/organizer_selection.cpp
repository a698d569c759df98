// The organizer buttons of the Zentor panel and the Pages page: a click
// opens the organizer page after the double-click time, a double click adds
// a record, the popup's choices, and the organizer dialogs.

#include "foundation/app_info.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/page_services.h"
#include "mainwindow/pages/pages_page.h"
#include "model/model_lock.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "model/record.h"
#include "online/global.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/timer.h"
#include "view/view.h"

namespace {

// Turns clicks on organizer buttons into actions. A button with Tag 0 only arms timerDblClickTimer
// and remembers the button. The click handler shows the organizer's page only when it is entered
// with a non-zero Tag, which the double-click and popup paths set to kPendingClickTag. A double
// click cancels the pending click and opens a new record when the user has add rights. The view
// item found for a button supplies the organizer ID (UIntValue) and its account position
// (pimSrvPos), which AccountOrZero clamps before records are made.
constexpr int64_t kPendingClickTag = 1;
// Interval handed to timerDblClickTimer each time a first click arms it.
constexpr int32_t kDblClickInterval = 250;

// Falls back to account 0 for any position outside 0..PimServersCount-1 or absent from PIM; with 3
// servers, -1 and 5 both give 0, while 2 gives 2 only if PIM.Has(2).
int32_t AccountOrZero(int32_t pim_srv_pos)
{
    return pim_srv_pos >= 0 && pim_srv_pos < App.PimServersCount && PIM.Has(pim_srv_pos) ? pim_srv_pos : 0;
}

} // namespace

void TfrmMainDLMR1::btnSubscribedCalendarClick(plat::TComponent* sender)
{
    Guarded("[TfrmMainDLMR1::btnSubscribedCalendarClick]", [&] {
        if (sender == nullptr) {
            LogText("[btnSubscribedCalendarClick][ERROR] Sender = NULL");
            return;
        }
        // 1. A first click waits for a second one.
        if (sender->Tag() == 0) {
            // The timer is stopped before its tag and interval are set and then started again, so
            // the pending state always belongs to this latest first click.
            dblClickButton_ = sender;
            timerDblClickTimer->SetEnabled(false);
            timerDblClickTimer->SetTag(kPendingClickTag);
            timerDblClickTimer->SetInterval(kDblClickInterval);
            timerDblClickTimer->SetEnabled(true);
            return;
        }
        // 4. The delayed single click.
        sender->SetTag(0);
        // Clearing the Tag first makes the next click on this button wait for a double click
        // again, and dblClickButton_ is dropped because nothing is pending any more.
        dblClickButton_ = nullptr;
        TNViewItem* component = View.GetComponentByHandle(sender);
        if (component == nullptr) {
            LogText("[btnSubscribedCalendarClick][ERROR] component = NULL");
            return;
        }
        pages_->Pages_ShowCalendarOrPage(component->pimSrvPos, component->UIntValue);
    });
}

void TfrmMainDLMR1::btnSubscribedCalendarDblClick(plat::TComponent* sender)
{
    Guarded("[TfrmMainDLMR1::btnSubscribedCalendarDblClick]", [&] {
        // 2.
        timerDblClickTimer->SetEnabled(false);
        if (timerDblClickTimer->Tag() == kPendingClickTag)
            timerDblClickTimer->SetTag(0);
        // Stopping the timer and clearing its pending tag cancels the single click armed by the
        // first half of this double click.
        dblClickButton_ = nullptr;
        TNViewItem* component = sender != nullptr ? View.GetComponentByHandle(sender) : nullptr;
        if (component == nullptr)
            return;
        const int32_t account = AccountOrZero(component->pimSrvPos);
        int32_t role = -1;
        {
            TNModelReadGuard readGuard;
            const TNPIMOrganizer* organizer =
                PIM[account] != nullptr ? PIM[account]->Organizers.GetOrganizerByID(component->UIntValue) : nullptr;
            if (organizer == nullptr && g.AvailableOrganizers != nullptr)
                organizer = g.AvailableOrganizers->GetOrganizerByID(component->UIntValue);
            if (organizer == nullptr)
                return;
            const std::unique_ptr<TNUsersRights> rights = organizer->GetUsersRights();
            // A missing rights object yields role -1, which is compared with kRightsToAdd like any
            // other role.
            role = rights != nullptr ? rights->Role : -1;
        }
        // Without add rights the double click acts as a single click: the set Tag makes
        // btnSubscribedCalendarClick show the page at once instead of waiting again.
        if (role < kRightsToAdd) {
            sender->SetTag(kPendingClickTag);
            btnSubscribedCalendarClick(sender);
            return;
        }
        // Kind 0 is also what the popup's NewEvent choice reaches, since it routes through this
        // handler.
        EditNewRecordInOrganizer(0, component->UIntValue, account);
        LogText("[btnSubscribedCalendarDblClick][END] by EditRecord");
    });
}

void TfrmMainDLMR1::btnSubscribedCalendarClickFromPopup(const plat::TMenuItem& item)
{
    Guarded("[TfrmMainDLMR1::btnSubscribedCalendarClickFromPopup]", [&] {
        // The button may have gone with a refill while the menu was open.
        TNViewItem* component = View.GetComponentById(static_cast<uint32_t>(item.Tag()));
        // The menu item's Tag carries the view item's ID, and that item's title label is passed to
        // the click handlers as the sender.
        plat::TComponent* button = component != nullptr ? component->TitleLabel.Get() : nullptr;
        if (component == nullptr || button == nullptr)
            return;
        const uint32_t organizerId = component->UIntValue;
        const int32_t account = AccountOrZero(component->pimSrvPos);
        switch (PopupChoiceOf(item.Name())) {
        case TNPopupChoice::Properties:
            UniDialog("EditOrganizer", this, static_cast<int32_t>(organizerId), account, 0, 0, 0, 0, 0, 0);
            break;
        case TNPopupChoice::ShowOrganizer:
            // Setting the Tag skips the double-click wait, so the page opens immediately.
            button->SetTag(kPendingClickTag);
            btnSubscribedCalendarClick(button);
            break;
        case TNPopupChoice::NewTask:
            EditNewRecordInOrganizer(rtTask, organizerId, account);
            break;
        case TNPopupChoice::NewBirthday:
            EditNewRecordInOrganizer(rtBirthday, organizerId, account);
            break;
        case TNPopupChoice::NewAnniversary:
            EditNewRecordInOrganizer(rtAnniversary, organizerId, account);
            break;
        case TNPopupChoice::NewNote:
            btnNotesListAddClick();
            // After the note is added, the memo and shownNotePimSrvPos take the organizer's
            // clamped account.
            if (TNViewItem* memo = View.GetComponent("memoNotesNote"))
                memo->pimSrvPos = account;
            shownNotePimSrvPos = account;
            break;
        case TNPopupChoice::NewEvent:
            // Going through the double-click handler keeps its rights check, so a user without add
            // rights sees the organizer shown instead.
            btnSubscribedCalendarDblClick(button);
            break;
        }
    });
}

void TfrmMainDLMR1::mnuAddNewOrganizerClick()
{
    Guarded("[TfrmMainDLMR1::mnuAddNewOrganizerClick]",
            [&] { UniDialog("EditOrganizer", this, 0, 0, 0, 0, 0, 0, 0, 0); });
}

void TfrmMainDLMR1::btnOrganizerPropertiesClick(plat::TComponent* sender)
{
    Guarded("[TfrmMainDLMR1::btnOrganizerPropertiesClick]", [&] {
        TNViewItem* component = sender != nullptr ? View.GetComponentByHandle(sender) : nullptr;
        if (component == nullptr)
            return;
        // pimSrvPos is passed as stored, without AccountOrZero.
        UniDialog("EditOrganizer", this, static_cast<int32_t>(component->UIntValue), component->pimSrvPos, 0, 0, 0, 0,
                  0, 0);
    });
}

void TfrmMainDLMR1::EditNewRecordInOrganizer(int32_t kind, uint32_t organizerId, int32_t pim_srv_pos)
{
    // The record pointer and other leading arguments are left empty, and the account is clamped
    // here, so callers may pass an unchecked position.
    EditRecord(nullptr, 0, 0, nullptr, kind, static_cast<int32_t>(organizerId), AccountOrZero(pim_srv_pos));
}
