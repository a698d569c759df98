// The popup menus of the header's buttons: page, user and add menus, and
// the common way each button shows its menu.

#include "foundation/app_info.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "mainwindow/main_window.h"
#include "mainwindow/menu_items.h"
#include "mainwindow/pages/page_services.h"
#include "online/global.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/panel.h"
#include "view/view.h"

#include <string>

namespace {

} // namespace

// Frees the menu this header slot showed last time and puts a new popup in its place. headerMenus
// therefore holds at most one menu per slot. The new menu comes back empty, named, and ready for
// the caller to fill.
plat::TPopupMenu* TfrmMainDLMR1::NewHeaderMenu(HeaderMenu which, const char* name)
{
    // The previous menu has closed and its chosen item has run: each click
    // builds a new one, so the old one goes now.
    if (plat::TPopupMenu* previous = headerMenus[which].Get())
        previous->Free();
    auto* menu = new plat::TPopupMenu(this);
    menu->SetName(name);
    // Stored before returning so that the next click on the same button finds this menu and frees
    // it.
    headerMenus[which] = menu;
    return menu;
}

// This is the shared path of the three header buttons. Only a left press on a control that the
// view maps to a record with a panel opens a menu. The button is drawn hovered while its menu is
// open. The menu is rebuilt by fill on every press, then aligned and popped up under the button.
// The press coordinates are not used, because the place comes from the button's panel.
void TfrmMainDLMR1::PopUpHeaderMenu(plat::TComponent* sender, plat::TMouseButton button, int32_t, int32_t,
                                    HeaderMenu which, const char* name, bool rightAligned,
                                    const std::function<void(plat::TPopupMenu&)>& fill)
{
    // Right and middle presses open nothing.
    if (button != plat::TMouseButton::mbLeft)
        return;
    // The sender is the platform control. The view maps it back to its record, and the record's
    // panel gives the button's size and screen position. A control the view does not know, or a
    // record without a panel, opens no menu.
    TNViewItem* item = View.GetComponentByHandle(sender);
    plat::TPanel* panel = item != nullptr ? item->Panel.Get() : nullptr;
    if (panel == nullptr)
        return;
    // The id is kept instead of the item pointer. After Popup returns, the button is looked up
    // again by this id rather than through the old pointer.
    const uint32_t id = item->ComponentId;
    View.ButtonHoverOn(item);
    plat::TPopupMenu* menu = NewHeaderMenu(which, name);
    fill(*menu);
    menu->SetAlignment(rightAligned ? plat::TPopupAlignment::paRight : plat::TPopupAlignment::paLeft);
    // Below the button: its bottom-left corner, or bottom-right for a
    // right-aligned menu.
    const plat::TPoint corner = panel->ClientToScreen({rightAligned ? panel->Width() : 0, panel->Height()});
    // For a 40 x 30 button, a right-aligned menu opens at the screen point of client (40, 30), and
    // a left-aligned one at (0, 30).
    menu->Popup(corner.x, corner.y);
    // Timers run while the menu is open; the button may be gone.
    View.ButtonHoverOff(View.GetComponentById(id));
}

// Left press on the menu button opens the page menu, aligned to the button's left edge and filled
// by FillPageMenu on each press.
void TfrmMainDLMR1::btnHeaderMenuMouseDown(plat::TComponent* sender, plat::TMouseButton button, int32_t x, int32_t y)
{
    Guarded("[TfrmMainDLMR1::btnHeaderMenuMouseDown]", [&] {
        PopUpHeaderMenu(sender, button, x, y, hmMenu, "popupHeaderMenu", false,
                        [this](plat::TPopupMenu& menu) { FillPageMenu(menu); });
    });
}

// Left press on the user button opens the account menu, aligned to the button's right edge.
void TfrmMainDLMR1::btnHeaderUserMouseDown(plat::TComponent* sender, plat::TMouseButton button, int32_t x, int32_t y)
{
    Guarded("[TfrmMainDLMR1::btnHeaderUserMouseDown]", [&] {
        PopUpHeaderMenu(sender, button, x, y, hmUser, "popupHeaderUser", true,
                        [this](plat::TPopupMenu& menu) { FillUserMenu(menu); });
    });
}

// Left press on the add button opens the menu of new items, aligned to the button's right edge.
void TfrmMainDLMR1::btnHeaderAddMouseDown(plat::TComponent* sender, plat::TMouseButton button, int32_t x, int32_t y)
{
    Guarded("[TfrmMainDLMR1::btnHeaderAddMouseDown]", [&] {
        PopUpHeaderMenu(sender, button, x, y, hmAdd, "popupHeaderAdd", true,
                        [this](plat::TPopupMenu& menu) { FillAddMenu(menu); });
    });
}

// Adds one radio item per page, all in group 1, so that checking one item unchecks the rest. Each
// item's tag holds its page constant, and its click goes to ControlButtonClick with the item as
// sender.
void TfrmMainDLMR1::FillPageMenu(plat::TPopupMenu& menu)
{
    struct PageItem {
        const char* caption;
        const char* name;
        int8_t page;
    };
    // The table order is the menu order, top to bottom.
    static constexpr PageItem kPageItems[] = {{"Hlavní stránka", "pmnuHeaderMenu_Homepage", kHomepage},
                                              {"Kalendář", "pmnuHeaderMenu_Calendar", kCalendar},
                                              {"Úkoly", "pmnuHeaderMenu_Tasks", kTasks},
                                              {"Poznámky", "pmnuHeaderMenu_Notes", kNotes},
                                              {"Stránky", "pmnuHeaderMenu_Pages", kPages},
                                              {"Hledání", "pmnuHeaderMenu_Search", kSearch}};
    for (const PageItem& page : kPageItems) {
        plat::TMenuItem* item = AddMenuItem(&menu, menu.Items(), page.name, page.caption);
        item->SetTag(page.page);
        item->SetRadioItem(true);
        item->SetGroupIndex(1);
        // Only the item of the page in controlActive is checked. If controlActive matches no
        // entry, none is checked.
        item->SetChecked(controlActive == page.page);
        item->OnClick = [this](plat::TComponent* sender) { ControlButtonClick(sender); };
    }
}

void TfrmMainDLMR1::FillUserMenu(plat::TPopupMenu& menu)
{
    // The account is read once per fill, and its three address flags decide which e-mail items
    // appear.
    const TNAccount account = g.Account();
    const bool hasEmail = !account.Email.IsEmpty();
    const bool hasSecond = !account.SecondaryEmail.IsEmpty();
    const bool hasThird = !account.TertiaryEmail.IsEmpty();
    plat::TMenuItem* root = menu.Items();
    for (int32_t server = 0; server < App.PimServersCount; ++server) {
        AddMenuItem(&menu, root, "pmnuHeaderUser_OpenDalmoraWeb", std::string("Otevřít ") + App.WebDomain[server],
                    [this] { mnuOpenDalmoraWebClick(); });
        AddMenuItem(&menu, root, "pmnuHeaderUser_BasicProfileSettings", "Základní nastavení profilu...",
                    [this] { mnuBasicProfileSettingsClick(); });
        // With a primary address and at least one more, the e-mail entry becomes a submenu. It
        // always has the primary item, then the second or third only where that address is set.
        // The numbers 1 to 3 tell mnuChangeEmailClick which address to change. For example,
        // primary and third set gives a submenu with items 1 and 3.
        if (hasEmail && (hasSecond || hasThird)) {
            plat::TMenuItem* change = AddMenuItem(&menu, root, "pmnuHeaderUser_ChangeEmail", "Změnit e-mail...");
            AddMenuItem(&menu, change, "pmnuHeaderUser_ChangePrimaryEmail",
                        "Změnit primární (hlavní) e-mailovou adresu...", [this] { mnuChangeEmailClick(1); });
            if (hasSecond)
                AddMenuItem(&menu, change, "pmnuHeaderUser_ChangeSecondaryEmail",
                            "Změnit sekundární (druhou) e-mailovou adresu...", [this] { mnuChangeEmailClick(2); });
            if (hasThird)
                AddMenuItem(&menu, change, "pmnuHeaderUser_ChangeTertiaryEmail",
                            "Změnit terciární (třetí) e-mailovou adresu...", [this] { mnuChangeEmailClick(3); });
        } else if (hasEmail) {
            // A lone primary address gets a plain item passing 0 instead of a submenu. Without a
            // primary address there is no e-mail item, even when a secondary one is set.
            AddMenuItem(&menu, root, "pmnuHeaderUser_ChangeEmail", "Změnit e-mail...",
                        [this] { mnuChangeEmailClick(0); });
        }
        AddMenuItem(&menu, root, "pmnuHeaderUser_ChangePassword", "Změnit heslo...",
                    [this] { mnuChangePasswordClick(); });
        AddMenuItem(&menu, root, "pmnuHeaderUser_Logout", "Odhlásit", [this] { mnuUserLogoutClick(); });
    }
}

// Adds five new-item entries, a separator item and a final entry for a new calendar or page. Every
// click first runs btnESCClick and then hands the entry's command to the page services.
void TfrmMainDLMR1::FillAddMenu(plat::TPopupMenu& menu)
{
    struct AddEntry {
        const char* caption;
        const char* name;
        TNPageCommand command;
    };
    static constexpr AddEntry kNewItems[] = {
        {"Nová událost...", "pmnuHeaderNew_Record", TNPageCommand::mnuFileAddSomethingNewClick},
        {"Nový úkol...", "pmnuHeaderNew_Task", TNPageCommand::mnuFileAddTaskClick},
        {"Nová poznámka...", "pmnuHeaderNew_Note", TNPageCommand::btnNotesListAddClick},
        {"Nové narozeniny...", "pmnuHeaderNew_Birthday", TNPageCommand::mnuFileAddBirthdayClick},
        {"Nové výročí...", "pmnuHeaderNew_Anniversary", TNPageCommand::mnuFileAddAnniversaryClick}};
    auto add = [&](const AddEntry& entry) {
        // The command is copied into the closure by value. The last call to add passes a temporary
        // entry that is gone once add returns, so referring to it later would not work.
        const TNPageCommand command = entry.command;
        AddMenuItem(&menu, menu.Items(), entry.name, entry.caption, [this, command] {
            btnESCClick();
            pages_->RunCommand(command);
        });
    };
    for (const AddEntry& entry : kNewItems)
        add(entry);
    // Caption "-" separates the new-item entries from the last entry.
    AddMenuItem(&menu, menu.Items(), "pmnuHeaderNew_Space1", "-");
    add({"Vytvořit nový kalendář nebo stránku...", "pmnuHeaderNew_Organizer", TNPageCommand::mnuAddNewOrganizerClick});
}

void TfrmMainDLMR1::mnuOpenDalmoraWebClick()
{
    // Signed in through a one-time link, fetched on a worker.
    g.StartOpenWebPageLoggedIn(TNString(""));
}

// Opens the profile dialog by its name; all further arguments are zero or null.
void TfrmMainDLMR1::mnuBasicProfileSettingsClick()
{
    UniDialog("BasicProfileSettings", nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
}
