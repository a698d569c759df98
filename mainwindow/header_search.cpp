// The search entry of the header and of the search page: the placeholder,
// the focus colours, starting a search and the switch to the search page.

#include "foundation/guard.h"
#include "foundation/log.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/page_services.h"
#include "online/global.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "view/view.h"

#include <cstring>
#include <string>

namespace {

// While the edit is empty and unfocused it shows this text in grey. Tag 0 marks an edit not yet
// typed in, and Tag 1 one the user has typed in.
constexpr const char* kPlaceholder = "Hledat...";
constexpr plat::TColor kPlaceholderGrey = 0x808080;
// Frame colour while an edit has focus; kFrame is used at rest.
constexpr plat::TColor kFocusedFrame = 0xD77800;
constexpr plat::TColor kFrame = 0xA9A9A9;
// Both key-down handlers check for this code to start a search on Enter.
constexpr uint16_t kVkReturn = 13;
// Shorter text is refused with a message. One typed character, or only the placeholder, is not
// searched.
constexpr size_t kShortestSearch = 2;

// Returns the first edit of the view component with this name, or null when the view has no such
// component.
plat::TFlatEdit* EditOf(const char* name)
{
    TNViewItem* item = View.GetComponent(name);
    return item != nullptr ? item->Edits[0].Get() : nullptr;
}

// Returns null unless the sender is exactly the first edit of the record the view maps it to.
// Events from other controls are ignored this way.
plat::TFlatEdit* AsEdit(plat::TComponent* sender)
{
    TNViewItem* item = View.GetComponentByHandle(sender);
    return item != nullptr && item->Edits[0].Get() == sender ? item->Edits[0].Get() : nullptr;
}

// The text the user asked for: the placeholder and an edit never typed in
// count as nothing.
std::string TypedText(const plat::TFlatEdit& edit)
{
    const std::string text = edit.Text();
    // For example, text "ab" with Tag 0 returns "": text that code put in an edit the user never
    // typed in counts as empty.
    return edit.Tag() == 1 && text != kPlaceholder ? text : "";
}

// A null-safe name check; a record without a name never matches.
bool NameIs(const TNViewItem* item, const char* name)
{
    return item != nullptr && item->Name.Text != nullptr && std::strcmp(item->Name.Text, name) == 0;
}

} // namespace

// Gives a search edit its focus handlers: the header's handlers for "editHeaderSearch" and the
// search page's for any other name. It also sets the resting frame colour. A null item, or one
// without an edit, is left alone.
void TfrmMainDLMR1::BindSearchEdit(TNViewItem* item)
{
    plat::TFlatEdit* edit = item != nullptr ? item->Edits[0].Get() : nullptr;
    if (edit == nullptr)
        return;
    if (NameIs(item, "editHeaderSearch")) {
        edit->OnEnter = [this](plat::TComponent* sender) { editHeaderSearchEnter(sender); };
        edit->OnExit = [this](plat::TComponent* sender) { editHeaderSearchExit(sender); };
    } else {
        edit->OnEnter = [this](plat::TComponent* sender) { editSearchSearchEnter(sender); };
        edit->OnExit = [this](plat::TComponent* sender) { editSearchSearchExit(sender); };
    }
    edit->SetBorderColor(kFrame);
}

// On focus this hides the sideboard and records the field so that hot keys can forward keys to it.
// It then clears the placeholder, switches to black text and the focused frame, installs the Enter
// handler and places the suggestor panel.
void TfrmMainDLMR1::editHeaderSearchEnter(plat::TComponent* sender)
{
    Guarded("[TfrmMainDLMR1::editHeaderSearchEnter]", [&] {
        plat::TFlatEdit* edit = AsEdit(sender);
        // The closing window hands its focus on as its parts go.
        if (edit == nullptr || formClosed_)
            return;
        pages_->HideSideboard();
        // HomepageTakesKey and SendKeyToSearchField read this field.
        SetFocusedSearchField(edit);
        // Clears both the placeholder and text the user never typed (Tag 0), so typing starts from
        // empty.
        if (edit->Text() == kPlaceholder || edit->Tag() == 0)
            edit->SetText("");
        edit->Font().SetColor(plat::clBlack);
        edit->SetBorderColor(kFocusedFrame);
        // The key-down handler exists only while the edit has focus; Exit removes it.
        edit->OnKeyDown = [this](plat::TComponent* key, uint16_t& code, plat::TShiftState) {
            editHeaderSearchKeyDown(key, code);
        };
        ShowAndResizeSuggestorPanel();
    });
}

// Undoes Enter. It forgets the field, drops the key handler, and restores the resting frame and
// grey text. An empty edit gets the placeholder back with Tag 0, while typed text stays and is
// drawn grey.
void TfrmMainDLMR1::editHeaderSearchExit(plat::TComponent* sender)
{
    Guarded("[TfrmMainDLMR1::editHeaderSearchExit]", [&] {
        plat::TFlatEdit* edit = AsEdit(sender);
        if (edit == nullptr)
            return;
        SetFocusedSearchField(nullptr);
        edit->OnKeyDown = nullptr;
        edit->SetBorderColor(kFrame);
        edit->Font().SetColor(kPlaceholderGrey);
        if (edit->Text().empty()) {
            edit->SetTag(0);
            edit->SetText(kPlaceholder);
        }
        HideSuggestorPanel();
    });
}

void TfrmMainDLMR1::editHeaderSearchKeyDown(plat::TComponent* sender, uint16_t& key)
{
    Guarded("[TfrmMainDLMR1::editHeaderSearchKeyDown]", [&] {
        // Any key marks the edit as typed in, so TypedText counts its text from now on.
        if (sender != nullptr)
            sender->SetTag(1);
        // Enter starts the search with this edit as sender, which tells mnuFindClick which edit to
        // read.
        if (key == kVkReturn) {
            mnuFindClick(sender);
            // Handled: the panels and the window around never see it.
            key = 0;
        }
    });
}

// The search page's edit behaves as the header's.
void TfrmMainDLMR1::editSearchSearchEnter(plat::TComponent* sender)
{
    // Runs the header's focus steps, then replaces the key handler so that Enter on this page
    // first forgets the last search text.
    editHeaderSearchEnter(sender);
    if (plat::TFlatEdit* edit = AsEdit(sender))
        edit->OnKeyDown = [this](plat::TComponent* key, uint16_t& code, plat::TShiftState) {
            editSearchSearchKeyDown(key, code);
        };
}

void TfrmMainDLMR1::editSearchSearchExit(plat::TComponent* sender)
{
    editHeaderSearchExit(sender);
}

void TfrmMainDLMR1::editSearchSearchKeyDown(plat::TComponent* sender, uint16_t& key)
{
    // Enter on the page searches again, even for the same text.
    if (key == kVkReturn)
        ForgetLastSearchText();
    editHeaderSearchKeyDown(sender, key);
}

// Records the page to return to and reads the query from the edit the request came from. The query
// is copied into the page edit and stored as the search text. Queries under two characters are
// refused. Otherwise the window switches to the search page and timerFocus is armed.
void TfrmMainDLMR1::mnuFindClick(plat::TComponent* sender)
{
    Guarded("[TfrmMainDLMR1::mnuFindClick]", [&] {
        // Only a page other than search is remembered. A second search started from the search
        // page keeps the first return page.
        if (controlActive != kSearch)
            searchReturnPage = controlActive;
        const TNViewItem* from = View.GetComponentByHandle(sender);
        const bool fromHeader = NameIs(from, "btnHeaderFind") || NameIs(from, "editHeaderSearch");
        const bool fromPage = NameIs(from, "btnSearchFind") || NameIs(from, "editSearchSearch");
        // controlClickBusy is nonzero during a page switch, and focus is not moved then.
        const bool pageChanging = controlClickBusy != 0;
        plat::TFlatEdit* pageEdit = EditOf("editSearchSearch");
        if (fromHeader || fromPage) {
            plat::TFlatEdit* edit = fromHeader ? EditOf("editHeaderSearch") : pageEdit;
            if (edit == nullptr)
                return;
            const std::string text = TypedText(*edit);
            // Keeps the page edit showing the header's query. An empty query gives the page its
            // placeholder, Tag 0 and grey text, so it reads as untyped.
            if (pageEdit != nullptr && pageEdit != edit) {
                pageEdit->SetText(text.empty() ? kPlaceholder : text);
                pageEdit->SetTag(text.empty() ? 0 : 1);
                pageEdit->Font().SetColor(text.empty() ? kPlaceholderGrey : plat::clBlack);
            }
            // Stored before the length check, so even a refused query replaces the old text.
            g.SetSearchText(TNString(text.c_str()));
            // Example: "a" has size 1, which is below 2. A message is shown, focus goes back to
            // the edit unless a page switch is running, and the page does not change.
            if (text.size() < kShortestSearch) {
                plat::MessageBox("Pro vyhledávání zadejte nejméně dva znaky.", "Hledání", plat::MB_ICONINFORMATION);
                if (!pageChanging)
                    edit->SetFocus();
                return;
            }
        } else if (pageEdit != nullptr && !pageChanging) {
            // A sender that is none of the four search controls moves focus straight to the page
            // edit when that is possible. Otherwise focus is left to timerFocus.
            pageEdit->SetFocus();
        } else {
            timerFocus->SetTag(2);
            timerFocus->SetInterval(250);
            timerFocus->SetEnabled(true);
        }
        btnHeaderSearchClick();
        timerFocus->SetTag(2);
        timerFocus->SetInterval(50);
        timerFocus->SetEnabled(true);
    });
}

void TfrmMainDLMR1::btnHeaderSearchClick()
{
    Guarded("[TfrmMainDLMR1::btnHeaderSearchClick]", [&] {
        pages_->HideSideboard();
        // Shows the search page in gDesk before ControlButtonClick runs.
        gDesk->SetActivePage("Search");
        ControlButtonClick(nullptr);
    });
}

// Hides the sideboard and focuses the page edit, but not during a page switch.
void TfrmMainDLMR1::btnSearchSearchClick()
{
    Guarded("[TfrmMainDLMR1::btnSearchSearchClick]", [&] {
        pages_->HideSideboard();
        plat::TFlatEdit* edit = EditOf("editSearchSearch");
        if (edit != nullptr && controlClickBusy == 0)
            edit->SetFocus();
    });
}

// The panel has no content yet, so it stays 0 x 0 where it is placed.
void TfrmMainDLMR1::ShowAndResizeSuggestorPanel()
{
    Guarded("[TfrmMainDLMR1::ShowAndResizeSuggestorPanel]", [&] {
        TNViewItem* item = View.GetComponent("editHeaderSearch");
        plat::TPanel* editPanel = item != nullptr ? item->Panel.Get() : nullptr;
        if (pSuggestor == nullptr || editPanel == nullptr || pHeader == nullptr)
            return;
        // Placed at the left edge just under the header edit: header top plus edit top plus edit
        // height. For example, 0 + 8 + 24 gives y = 32.
        pSuggestor->SetBounds(0, pHeader->Top() + editPanel->Top() + editPanel->Height(), 0, 0);
        pSuggestor->BringToFront();
        LogText("[ShowAndResizeSuggestorPanel][BringToFront]");
    });
}

void TfrmMainDLMR1::HideSuggestorPanel()
{
    Guarded("[TfrmMainDLMR1::HideSuggestorPanel]", [&] {
        if (pSuggestor == nullptr)
            return;
        pSuggestor->SendToBack();
        // Shrinks the panel to 0 x 0 where it stands, so it covers nothing.
        pSuggestor->SetBounds(pSuggestor->Left(), pSuggestor->Top(), 0, 0);
    });
}

// A one-shot timer that disables itself first. Only a tick armed with Tag 1 updates the search,
// and resetting the tag to 0 makes a later tick without re-arming do nothing.
void TfrmMainDLMR1::timerSearchTimer()
{
    Guarded("[TfrmMainDLMR1::timerSearchTimer]", [&] {
        timerSearch->SetEnabled(false);
        if (timerSearch->Tag() == 1)
            pages_->UpdateSearch(1);
        timerSearch->SetTag(0);
    });
}
