// Clicks on record cards: selecting a task or a note, opening the side
// panel or the editor, and the card's popup menu.

#include "mainwindow/main_window.h"

#include "foundation/app_info.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "mainwindow/pages/page_services.h"
#include "model/record.h"
#include "model/users_rights.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/menu.h"
#include "platform/gui/mouse.h"
#include "platform/gui/panel.h"
#include "view/view.h"

#include <string>

namespace {

// These are the DisplayType values this file branches on; a click on a card with any other value
// opens its record in the sideboard.
constexpr int32_t kTaskCard = 1;
constexpr int32_t kNoteCard = 2;
constexpr int32_t kOrganizerCard = 222;

// Keeps pimSrvPos only within 0 to PimServersCount-1; for example, -1 is logged and becomes
// account 0.
int32_t CardAccount(const TNViewItem& card)
{
    if (card.pimSrvPos >= 0 && card.pimSrvPos < App.PimServersCount)
        return card.pimSrvPos;
    LogTextInt("[TfrmMainDLMR1::recordClick][ERROR] pim_srv_pos = ", card.pimSrvPos);
    return 0;
}

// Marks or unmarks a card and gives it the colours of that state.
void MarkCard(TNViewItem& card, bool selected)
{
    card.Selected = selected ? 1 : 0;
    // The card's colour combination is applied again after Selected changes, so the colours follow
    // the new state.
    card.SetRecordColorCombination(static_cast<int8_t>(card.ColorCombination), false, false);
}

// Whether the card lies in the list of that name.
bool CardLiesIn(const TNViewItem& card, const char* listName)
{
    // Walks every ancestor, not only the direct parent, and skips ancestors without a name.
    for (const TNViewItem* parent = card.ParentItem; parent != nullptr; parent = parent->ParentItem) {
        if (parent->Name.Text != nullptr && std::string(parent->Name.Text) == listName)
            return true;
    }
    return false;
}

} // namespace

void TfrmMainDLMR1::recordClick(plat::TComponent* sender)
{
    Guarded("[TfrmMainDLMR1::recordClick]", [&] {
        // 1. The card clicked.
        LogText("[TfrmMainDLMR1::recordClick][BEGIN] ===================================");
        // A handle that maps to no view item is ignored.
        TNViewItem* card = View.GetComponentByHandle(sender);
        if (card == nullptr)
            return;
        const int32_t account = CardAccount(*card);
        // 2. An organizer card opens its calendar or page.
        if (card->DisplayType == kOrganizerCard) {
            // The card's UIntValue is passed as the organizer to show.
            pages_->Pages_ShowCalendarOrPage(account, card->UIntValue);
            return;
        }
        // 3. The card's record.
        const uint32_t cardId = card->ComponentId;
        const uint32_t recordId = card->record_id;
        int32_t recordPos = -1;
        // A card whose record is missing in its account does nothing on a click.
        TNPIMRecord* record = GetRecordWithPos(account, recordId, recordPos);
        if (record == nullptr)
            return;
        // 4. The card's own elements (its check box, links) come first; what
        // they run may rebuild the list, so the card is looked up again.
        if (View.RecordMouseClick(card, record, sender))
            return;
        // Both the card and the record are looked up again by id, because the click on the card's
        // elements may have rebuilt the list.
        card = View.GetComponentById(cardId);
        record = GetRecordWithPos(account, recordId, recordPos);
        if (card == nullptr || record == nullptr)
            return;
        // 5. to 7. A task or a note is selected; anything else opens in the sideboard.
        if (card->DisplayType == kTaskCard)
            SelectTaskCard(*card, account);
        else if (card->DisplayType == kNoteCard)
            SelectNoteCard(*card, account);
        else
            pages_->OpenSideboard(recordId, account, true);
        // 8. Done.
        LogText("[TfrmMainDLMR1::recordClick][END] =====================================");
    });
}

void TfrmMainDLMR1::SelectTaskCard(TNViewItem& card, int32_t account)
{
    // Clicking the task that is already selected, matched on component, record and account, opens
    // the sideboard instead of selecting again.
    const uint32_t recordId = card.record_id;
    if (selectedTaskComponentId == card.ComponentId && selectedTaskRecordId == recordId &&
        selectedTaskPimSrvPos == account) {
        pages_->OpenSideboard(recordId, account, true);
        return;
    }
    // btnESCClick runs first. The previous card is found by its id, and nothing is unmarked when
    // it no longer exists.
    btnESCClick();
    if (TNViewItem* previous = View.GetComponentById(selectedTaskComponentId))
        MarkCard(*previous, false);
    MarkCard(card, true);
    selectedTaskComponentId = card.ComponentId;
    selectedTaskRecordId = recordId;
    selectedTaskPimSrvPos = account;
    // A card under scrollHpTasks at any depth resizes the homepage tasks; any other task card
    // resizes the tasks page components.
    if (CardLiesIn(card, "scrollHpTasks"))
        pages_->ResizeHpTasks();
    else
        pages_->ResizeTasksComponents(1);
}

void TfrmMainDLMR1::SelectNoteCard(TNViewItem& card, int32_t account)
{
    const uint32_t cardId = card.ComponentId;
    const uint32_t recordId = card.record_id;
    // Only siblings under the same parent that are records and currently selected are unmarked,
    // then resized at their current left, top and width.
    for (int32_t i = 0; card.ParentItem != nullptr && i < card.ParentItem->ChildrenCount; ++i) {
        TNViewItem* sibling = card.ParentItem->Children[i];
        if (sibling != nullptr && sibling != &card && sibling->Type == cmpRecord && sibling->Selected == 1) {
            MarkCard(*sibling, false);
            if (plat::TPanel* panel = sibling->Panel.Get())
                View.ResizeRecord(sibling, panel->Left(), panel->Top(), panel->Width(), 0, true);
        }
    }
    // The note is shown only when the record or the account differs from the shown one, so
    // clicking the shown note again only marks it.
    if (recordId != shownNoteRecordId || account != shownNotePimSrvPos)
        pages_->ShowSelectedNote(recordId, account, 0, true);
    shownNoteRecordId = recordId;
    shownNotePimSrvPos = account;
    // Showing the note may have rebuilt the list.
    if (TNViewItem* still = View.GetComponentById(cardId))
        MarkCard(*still, true);
}

void TfrmMainDLMR1::recordDblClick(plat::TComponent* sender)
{
    Guarded("[TfrmMainDLMR1::recordDblClick]", [&] {
        LogText("[TfrmMainDLMR1::recordDblClick][BEGIN]");
        TNViewItem* card = View.GetComponentByHandle(sender);
        if (card == nullptr)
            return;
        LogTextUInt("[recordDblClick] component->UIntValue = ", card->record_id);
        int32_t recordPos = -1;
        TNPIMRecord* record = GetRecordWithPos(CardAccount(*card), card->record_id, recordPos);
        if (record == nullptr) {
            // A missing record shows its id only when App.IsDev is nonzero; otherwise the double
            // click does nothing.
            if (App.IsDev != 0)
                plat::MessageBox(std::to_string(card->record_id) + " (This shows only if App.IsDev == true)",
                                 "recordDblClick", plat::MB_OK);
        } else if (const auto rights = record->GetUsersRights("recordDblClick");
                   rights != nullptr && rights->Role == 0) {
            // The sideboard gets the record's own GetParentPIMPos rather than the card's account.
            pages_->OpenSideboard(record->ID, record->GetParentPIMPos(), true);
        } else {
            // The card is passed as the component, so the editor repaints its list after the
            // dialog.
            EditRecord(record, record->ParentID, 0, card, 0, 0);
        }
        LogText("[TfrmMainDLMR1::recordDblClick][END]");
    });
}

void TfrmMainDLMR1::recordMouseUp(plat::TComponent* sender, plat::TMouseButton button)
{
    Guarded("[TfrmMainDLMR1::recordMouseUp]", [&] {
        // Only the right button opens the menu.
        if (button != plat::TMouseButton::mbRight)
            return;
        // btnESCClick runs before the card lookup, so it also runs for an unknown handle.
        btnESCClick();
        TNViewItem* card = View.GetComponentByHandle(sender);
        if (card == nullptr)
            return;
        // An organizer card has the organizer's menu.
        if (card->DisplayType == kOrganizerCard) {
            btnSubscribedCalendarMouseUp(button, sender);
            return;
        }
        const int32_t account = CardAccount(*card);
        int32_t recordPos = -1;
        TNPIMRecord* record = GetRecordWithPos(account, card->record_id, recordPos);
        if (record == nullptr)
            return;
        const uint32_t recordId = record->ID;
        // The popup carries the record id in its tag and the account in popupPimSrvPos.
        popupRecord->SetTag(recordId);
        popupPimSrvPos = account;
        // A note is shown and becomes the shown note before its menu opens.
        if (record->Type == rtNote) {
            pages_->ShowSelectedNote(recordId, account, 0, true);
            shownNoteRecordId = recordId;
            shownNotePimSrvPos = account;
        }
        // The menu opens at the cursor's position.
        const plat::TPoint at = plat::Mouse::CursorPos();
        popupRecord->Popup(at.x, at.y);
    });
}
