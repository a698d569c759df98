// The menu bar, the tray menu and the text menu with their settings
// toggles, postpone times, default page, display font and help items.

#include "mainwindow/main_window.h"
#include "mainwindow/menu_items.h"

#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/dirs.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/program_start.h"
#include "foundation/setup.h"
#include "foundation/users.h"
#include "mainwindow/dialog_bridge.h"
#include "mainwindow/outside_addresses.h"
#include "mainwindow/pages/page_services.h"
#include "online/global.h"
#include "platform/core/file.h"
#include "platform/core/shell_open.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/font.h"
#include "platform/gui/menu.h"
#include "platform/gui/timer.h"
#include "platform/gui/tray_icon.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <span>
#include <string>

namespace {

// Radio items that share a group index act as one choice set, so the default-page and postpone
// groups keep distinct values.
constexpr int32_t kDefaultViewGroup = 97;
constexpr int32_t kPostponeGroup = 98;
// Must be one of the minutes in kPostponeChoices: it is checked at start and is the fallback when
// a stored value is not offered.
constexpr int32_t kDefaultPostponeMinutes = 9;
// Bounds for a clicked item's tag before it is stored, so a stray tag cannot store zero, a
// negative or a huge value.
constexpr int32_t kMinPostponeMinutes = 2;
// 366 days.
constexpr int32_t kMaxPostponeMinutes = 527040;
// The range a size picked in the font dialog is clamped into before it becomes DisplayFontSize and
// the DefaultFontSize setting.
constexpr int32_t kMinFontSize = 6;
constexpr int32_t kMaxFontSize = 26;
constexpr const char* kDefaultFontName = "Roboto Condensed";
constexpr int32_t kDefaultFontSize = 10;
// Key code given to ShortCut with no modifier for the about item.
constexpr uint16_t kKeyF1 = 0x70;
// Setup key written both by the click handler and by the menu update when it falls back to the
// default.
constexpr const char* kPostponeKey = "Settings_DefaultNotificationPostponeMinutes";

// The minutes also name the item and become its tag. For example, 45 gives
// "mnuSettingsDefaultPostponeMinutes45" with tag 45.
struct PostponeChoice {
    int32_t minutes;
    const char* caption;
};
// Minutes must be unique, because item names derive from them and FindByName finds one item per
// value.
constexpr PostponeChoice kPostponeChoices[] = {
    {2, "2 minuty"},  {5, "5 minut"},   {7, "7 minut"},   {9, "9 minut"},     {10, "10 minut"},
    {12, "12 minut"}, {15, "15 minut"}, {20, "20 minut"}, {25, "25 minut"},   {30, "30 minut"},
    {45, "45 minut"}, {60, "60 minut"}, {90, "90 minut"}, {120, "120 minut"},
};

// The code goes to SetDefaultView, is stored under controlDefaultView and selects which item gets
// checked.
struct DefaultView {
    const char* name;
    const char* caption;
    int32_t code;
};
// SetDefaultView looks items up by these names, so a code listed here must have its item built by
// AddDefaultViews.
constexpr DefaultView kDefaultViews[] = {
    {"mnuDefaultView_Homepage", "Hlavní stránka", TfrmMainDLMR1::kHomepage},
    {"mnuDefaultView_Calendar", "Kalendář", TfrmMainDLMR1::kCalendar},
    {"mnuDefaultView_Tasks", "Úkoly", TfrmMainDLMR1::kTasks},
    {"mnuDefaultView_Notes", "Poznámky", TfrmMainDLMR1::kNotes},
    {"mnuDefaultView_Pages", "Stránky", TfrmMainDLMR1::kPages},
    {"mnuDefaultView_Search", "Hledání", TfrmMainDLMR1::kSearch},
};

// The tray's period items: item, caption, the page command after showing.
struct TrayPeriod {
    // Used both as the item name and as the request label passed to RunOrKeepRequest.
    const char* name;
    const char* caption;
    // Label passed to ShowFromTray when the item runs.
    const char* caller;
    // Run on the page services only if the user is still signed in after the window is shown.
    TNPageCommand command;
};
// Each row gives one tray item, in this order, between the two separators.
constexpr TrayPeriod kTrayPeriods[] = {
    {"pmnuSystrayToday", "Dnes", "TfrmMainDLMR1::pmnuSystrayTodayClick", TNPageCommand::btnTodayTodayClick},
    {"pmnuSystrayTomorrow", "Zítra", "TfrmMainDLMR1::pmnuSystrayTomorrowClick", TNPageCommand::btnZentorTomorrowClick},
    {"pmnuSystrayThisWeek", "Tento týden", "TfrmMainDLMR1::pmnuSystrayThisWeekClick",
     TNPageCommand::btnZentorThisWeekClick},
    {"pmnuSystrayNextWeek", "Příští týden", "TfrmMainDLMR1::pmnuSystrayNextWeekClick",
     TNPageCommand::btnZentorNextWeekClick},
    {"pmnuSystrayThisMonth", "Tento měsíc", "TfrmMainDLMR1::pmnuSystrayThisMonthClick",
     TNPageCommand::btnZentorThisMonthClick},
    {"pmnuSystrayNextMonth", "Příští měsíc", "TfrmMainDLMR1::pmnuSystrayNextMonthClick",
     TNPageCommand::btnZentorNextMonthClick},
};

// The items of the (hidden) edit menu and the text menu: edit-menu name,
// text-menu name, caption, short-cut letter (0 = none).
struct EditCommand {
    // Name of the item in the hidden bar menu, which carries the Ctrl short-cut.
    const char* menuName;
    // Name of the same command in the right-click text menu, which has no short-cut.
    const char* popupName;
    const char* caption;
    // Used with Ctrl for the short-cut. CreateTextMenus also places its separators by the letters
    // 'Z' and 'D'.
    char key;
    // Called on the form the same way from both menus.
    void (TfrmMainDLMR1::*handler)();
};
// Order matters: the text menu puts separators after the 'Z' and 'D' rows, so moving or
// relettering them moves the separators.
constexpr EditCommand kEditCommands[] = {
    {"mnuZpet", "pmnuZpet", "Zpět", 'Z', &TfrmMainDLMR1::mnuUndoClick},
    {"mnuKopirovat", "pmnuKopirovat", "Kopírovat", 'C', &TfrmMainDLMR1::mnuCopyClick},
    {"mnuVyjmout", "pmnuVyjmout", "Vyjmout", 'X', &TfrmMainDLMR1::mnuCutClick},
    {"mnuVlozit", "pmnuVlozit", "Vložit", 'V', &TfrmMainDLMR1::mnuPasteClick},
    {"mnuOdstranit", "pmnuOdstranit", "Odstranit", 'D', &TfrmMainDLMR1::mnuDeleteClick},
    {"mnuVybratVse", "pmnuVybratVse", "Vybrat vše", 'A', &TfrmMainDLMR1::mnuSelectAllClick},
    {"mnuKopirovatVse", "pmnuKopirovatVse", "Kopírovat vše", 'B', &TfrmMainDLMR1::mnuCopyAllClick},
};

// A page command's item: what Escape leaves is left first.
struct PageCommandItem {
    const char* name;
    const char* caption;
    TNPageCommand command;
};
// Each becomes a file-menu item that first runs btnESCClick and then the page command.
constexpr PageCommandItem kAddItems[] = {
    {"mnuFileAddSomethingNew", "Přidat něco nového do kalendáře...", TNPageCommand::mnuFileAddSomethingNewClick},
    {"mnuFileAddTask", "Přidat úkol...", TNPageCommand::mnuFileAddTaskClick},
    {"mnuFileAddBirthday", "Přidat narozeniny...", TNPageCommand::mnuFileAddBirthdayClick},
    {"mnuFileAddAnniversary", "Přidat výročí...", TNPageCommand::mnuFileAddAnniversaryClick},
};
// The calendars menu starts with these two; the separator added after them marks where organizer
// items follow.
constexpr PageCommandItem kOrganizerItems[] = {
    {"mnuShowAllOrganizers", "Ukázat všechny kalendáře a stránky", TNPageCommand::ShowOrganizerList},
    {"mnuAddNewOrganizer", "Vytvořit nový kalendář nebo stránku...", TNPageCommand::mnuAddNewOrganizerClick},
};

// An item whose click runs one of the window's handlers.
struct HandlerItem {
    const char* name;
    const char* caption;
    void (TfrmMainDLMR1::*handler)();
};
// Each toggles its setting and updates the item's check mark through its handler.
constexpr HandlerItem kAlertToggles[] = {
    {"mnuPovolitZvuk", "Povolit zvuk", &TfrmMainDLMR1::mnuPovolitZvukClick},
    {"mnuSettingsTurnMonitorOn", "Zapnout obrazovku při upozornění", &TfrmMainDLMR1::mnuSettingsTurnMonitorOnClick},
    {"mnuSettingsEnableNotificationBlink", "Povolit blikání notifikace",
     &TfrmMainDLMR1::mnuSettingsEnableNotificationBlinkClick},
};
// Kept apart from kAlertToggles because it sits in its own submenu.
constexpr HandlerItem kUrgentImportanceToggle = {
    "mnuSettingsUseUrgentImportanceFnc",
    "Používat na tomto zařízení antiprokrastinační funkci (když Důležitost=Urgentní)",
    &TfrmMainDLMR1::mnuSettingsUseUrgentImportanceFncClick};
constexpr HandlerItem kStartToggles[] = {
    {"mnuAutorun", "Spouštět automaticky po přihlášení do systému", &TfrmMainDLMR1::mnuAutorunClick},
    {"mnuStartupDalmoraCz", "Po spuštění otevřít web Dalmora", &TfrmMainDLMR1::mnuStartupDalmoraCzClick},
};
// Added directly to the settings menu after the startup submenus.
constexpr HandlerItem kWindowSettings[] = {
    {"mnuDontExit", "Neukončovat program", &TfrmMainDLMR1::mnuDontExitClick},
    {"mnuMinimizeInsteadOfHide", "Hlavní okno minimalizovat místo zavření",
     &TfrmMainDLMR1::mnuMinimizeInsteadOfHideClick},
    {"mnuShowTrayIcon", "Zobrazit ikonu v oznamovací oblasti hlavního panelu", &TfrmMainDLMR1::mnuShowTrayIconClick},
    {"mnuDblClickOnTrayIconOpensWeb", "Dvojklik na ikonu v oznamovací oblasti otevírá web Dalmora",
     &TfrmMainDLMR1::mnuDblClickOnTrayIconOpensWebClick},
    {"mnuSettingsAutoHide", "Automaticky skrývat hlavní okno", &TfrmMainDLMR1::mnuSettingsAutoHideClick},
    {"mnuSettingsShowHiddenRecords", "Zobrazit skryté úkoly a události",
     &TfrmMainDLMR1::mnuSettingsShowHiddenRecordsClick},
};

// A "-" caption shows as a divider line. The item gets no name, so FindByName never returns it.
void AddSeparator(plat::TComponent* owner, plat::TMenuItem* parent)
{
    auto* item = new plat::TMenuItem(owner);
    item->SetCaption("-");
    parent->Add(item);
}

// A help item of an outside address: hidden while the address is empty.
void AddOutsideItem(plat::TComponent* owner, plat::TMenuItem* parent, const char* name, const char* caption,
                    const std::string* address)
{
    // The log label comes from the name. For example, "mnuHelpIconSet" gives
    // "[TfrmMainDLMR1::mnuHelpIconSetClick]".
    const std::string caller = std::string("[TfrmMainDLMR1::") + name + "Click]";
    // Only the pointer is captured, so the address is read at click time and the pointed-to string
    // must outlive the item.
    plat::TMenuItem* item =
        AddMenuItem(owner, parent, name, caption, [address, caller] { OpenOutsideAddress(*address, caller.c_str()); });
    // Visibility is decided once, at creation; a later change to the address does not show or hide
    // the item.
    item->SetVisible(!address->empty());
}

void AddPageCommandItem(TfrmMainDLMR1& form, plat::TMenuItem* parent, const PageCommandItem& item)
{
    // The form is captured by reference; the form owns the item, so the item cannot outlive it.
    AddMenuItem(&form, parent, item.name, item.caption, [&form, command = item.command] {
        form.btnESCClick();
        form.Pages().RunCommand(command);
    });
}

plat::TMenuItem* AddHandlerItem(TfrmMainDLMR1& form, plat::TMenuItem* parent, const HandlerItem& item)
{
    // The member-function pointer is copied into the callback and called on the form at click
    // time.
    return AddMenuItem(&form, parent, item.name, item.caption, [&form, handler = item.handler] { (form.*handler)(); });
}

void AddHandlerItems(TfrmMainDLMR1& form, plat::TMenuItem* parent, std::span<const HandlerItem> items)
{
    for (const HandlerItem& item : items)
        AddHandlerItem(form, parent, item);
}

// An item that opens one of the program's own dialogs by its key.
void AddDialogItem(TfrmMainDLMR1& form, plat::TMenuItem* parent, const char* name, const char* caption, const char* key)
{
    // Only the key varies; every other argument to UniDialog is null or zero.
    AddMenuItem(&form, parent, name, caption, [&form, key] { form.UniDialog(key, nullptr, 0, 0, 0, 0, 0, 0, 0, 0); });
}

// What an alert does: the toggles and the urgent importance's own one.
void AddAlertSettings(TfrmMainDLMR1& form, plat::TMenuItem* settings)
{
    AddHandlerItems(form, settings, kAlertToggles);
    // The submenu has no click of its own and only holds the single urgent-importance toggle.
    plat::TMenuItem* urgent = AddMenuItem(&form, settings, "mnuSettingsUrgentImportance", "Antiprokrastinační funkce");
    AddHandlerItem(form, urgent, kUrgentImportanceToggle);
}

// The item's tag holds its minutes: the one handler serves them all.
void AddPostponeTimes(TfrmMainDLMR1& form, plat::TMenuItem* settings)
{
    // Items are built in kPostponeChoices order; only the default minutes start checked until the
    // stored value is applied.
    plat::TMenuItem* postpone =
        AddMenuItem(&form, settings, "mnuSettingsDefaultPostponeMinutesMenu", "Výchozí čas odložení notifikace");
    for (const PostponeChoice& choice : kPostponeChoices) {
        const std::string name = "mnuSettingsDefaultPostponeMinutes" + std::to_string(choice.minutes);
        plat::TMenuItem* item = AddMenuItem(&form, postpone, name.c_str(), choice.caption);
        // The tag is how the shared handler learns which minutes were picked.
        item->SetTag(choice.minutes);
        item->SetRadioItem(true);
        item->SetGroupIndex(kPostponeGroup);
        item->SetChecked(choice.minutes == kDefaultPostponeMinutes);
        // Set directly instead of through AddMenuItem, because this handler needs the sender to
        // read its tag.
        item->OnClick = [&form](plat::TComponent* sender) { form.mnuSettingsDefaultPostponeMinutes(sender); };
    }
}

void AddDefaultViews(TfrmMainDLMR1& form, plat::TMenuItem* settings)
{
    plat::TMenuItem* views = AddMenuItem(&form, settings, "mnuDefaultView", "Výchozí obrazovka");
    for (const DefaultView& view : kDefaultViews) {
        // Each item passes its own code, copied into the callback, to SetDefaultView.
        plat::TMenuItem* item = AddMenuItem(&form, views, view.name, view.caption,
                                            [&form, code = view.code] { form.SetDefaultView(code); });
        item->SetRadioItem(true);
        item->SetGroupIndex(kDefaultViewGroup);
    }
}

// The start with the system's sign-in, and what the window does after it.
void AddStartupSettings(TfrmMainDLMR1& form, plat::TMenuItem* settings)
{
    // Holds the two start toggles; the after-start modes go in a separate sibling submenu.
    plat::TMenuItem* start = AddMenuItem(&form, settings, "mnuStartup", "Spuštění");
    AddHandlerItems(form, start, kStartToggles);
    plat::TMenuItem* afterStart = AddMenuItem(&form, settings, "mnuAfterStartup", "Po spuštění");
    const std::pair<const char*, const char*> modes[] = {{"mnuAfterStartupKeepHidden", "Skrýt do systémové lišty"},
                                                         {"mnuAfterStartupShow", "Zobrazit hlavní okno"},
                                                         {"mnuAfterStartupMinimize", "Minimalizovat hlavní okno"}};
    // The index 0, 1 or 2 is both the row of modes and the value given to SetAfterStartupMode, so
    // rows must stay in mode order.
    for (int32_t mode = 0; mode < 3; ++mode) {
        plat::TMenuItem* item = AddMenuItem(&form, afterStart, modes[mode].first, modes[mode].second,
                                            [&form, mode] { form.SetAfterStartupMode(mode); });
        item->SetRadioItem(true);
    }
}

// The log (shown to developers), the proxy, the profile and the display
// font.
void AddToolItems(TfrmMainDLMR1& form, plat::TMenuItem* settings)
{
    // Added like the others but hidden unless App.IsDev is nonzero.
    AddMenuItem(&form, settings, "mnuShowLogWindow", "Zobrazit log", [&form] {
        form.mnuShowLogWindowClick();
    })->SetVisible(App.IsDev != 0);
    AddDialogItem(form, settings, "mnuProxyServer", "Proxy server...", "Proxy");
    AddDialogItem(form, settings, "mnuBasicProfileSettings", "Základní nastavení profilu...", "BasicProfileSettings");
    // HandlerItem is built in place for single items that have no table.
    AddHandlerItem(form, settings,
                   {"mnuSettingsChangeFont", "Změnit písmo...", &TfrmMainDLMR1::mnuSettingsChangeFontClick});
    AddHandlerItem(form, settings,
                   {"mnuSettingsResetFont", "Obnovit výchozí písmo", &TfrmMainDLMR1::mnuSettingsResetFontClick});
}

// Why the data file was not reset, in the words of what is known: a change
// sent with no answer in time is not said to be unsent.
const char* ResetKeptMessage(TNSessionEnd::ResetOutcome kept)
{
    // The caller returns before this on Done, so only the not-reset outcomes reach it.
    switch (kept) {
    case TNSessionEnd::ResetOutcome::ChangesLost:
        return "Datový soubor nebyl resetován, protože se do něj nepodařilo uložit změny.\n\n"
               "Změny, které se nepodařilo uložit na disk ani odeslat na server Dalmora, byly ztraceny. Změny, které "
               "už byly uloženy v tomto počítači, se odešlou po Vašem příštím přihlášení. Poté můžete reset "
               "datového souboru zopakovat.";
    case TNSessionEnd::ResetOutcome::ChangesUnconfirmed:
        return "Datový soubor nebyl resetován: obsahuje změny, o kterých se nepodařilo zjistit, zda je server "
               "Dalmora přijal.\n\nZměny zůstávají uloženy v tomto počítači a po Vašem příštím přihlášení se "
               "odešlou znovu. Poté můžete reset datového souboru zopakovat.";
    // Every other outcome gets the message about changes not yet sent.
    default:
        return "Datový soubor nebyl resetován: obsahuje změny, které se zatím nepodařilo odeslat na server "
               "Dalmora.\n\nZměny zůstávají uloženy v tomto počítači a odešlou se po Vašem příštím přihlášení. "
               "Poté můžete reset datového souboru zopakovat.";
    }
}

} // namespace

// MainMenu2 must exist before CreateMenuBar, which adds to its items. The postpone popup is
// created empty here, before CreateRecordMenus.
void TfrmMainDLMR1::CreateMenus()
{
    MainMenu2 = new plat::TMainMenu(this);
    MainMenu2->SetName("MainMenu2");
    CreateMenuBar();
    CreateTrayMenu();
    CreateTextMenus();
    popupPostponeAlert = new plat::TPopupMenu(this);
    popupPostponeAlert->SetName("popupPostponeAlert");
    CreateRecordMenus();
}

void TfrmMainDLMR1::CreateMenuBar()
{
    // The menus appear on the bar in the order these calls add them.
    plat::TMenuItem* bar = MainMenu2->Items();
    CreateFileMenu(bar);
    CreateCalendarsMenu(bar);
    CreateEditMenu(bar);
    CreateSettingsMenu(bar);
    CreateHelpMenu(bar);
}

void TfrmMainDLMR1::CreateFileMenu(plat::TMenuItem* bar)
{
    // The "&" marks the accelerator letter of the caption.
    plat::TMenuItem* file = AddMenuItem(this, bar, "mnuFile", "&Soubor");
    for (const PageCommandItem& item : kAddItems)
        AddPageCommandItem(*this, file, item);
    AddSeparator(this, file);
    // Ctrl+F runs the same handler with no sender.
    AddMenuItem(this, file, "mnuFind", "Najít...", [this] {
        mnuFindClick(nullptr);
    })->SetShortCut(plat::ShortCut('F', plat::ssCtrl));
    AddMenuItem(this, file, "mnuCorrectWindowPosition", "Upravit pozici okna", [this] { KeepInWorkArea(); });
    AddSeparator(this, file);
    AddDialogItem(*this, file, "mnuChangeEmail", "Změnit e-mail...", "ChangeEmail");
    AddDialogItem(*this, file, "mnuChangePassword", "Změnit heslo...", "ChangePassword");
    AddMenuItem(this, file, "mnuUserLogout", "Odhlásit uživatele", [this] { mnuUserLogoutClick(); });
    AddSeparator(this, file);
    AddMenuItem(this, file, "mnuExit", "Ukončit aplikaci", [this] { mnuExitClick(); });
}

// Two fixed items and a separator; the Zentor panel's update adds one item
// per organizer after them.
void TfrmMainDLMR1::CreateCalendarsMenu(plat::TMenuItem* bar)
{
    // Kept as a member so code outside this function can append items after the separator.
    mnuCalendars = AddMenuItem(this, bar, "mnuCalendars", "Kalendáře");
    for (const PageCommandItem& item : kOrganizerItems)
        AddPageCommandItem(*this, mnuCalendars, item);
    AddSeparator(this, mnuCalendars);
}

// Hidden: its items serve the short-cuts.
void TfrmMainDLMR1::CreateEditMenu(plat::TMenuItem* bar)
{
    plat::TMenuItem* edit = AddMenuItem(this, bar, "mnuEdit", "Úpravy");
    edit->SetVisible(false);
    for (const EditCommand& command : kEditCommands) {
        // The bar is hidden, but its items still carry the Ctrl short-cuts. For example, 'C' with
        // ssCtrl gives Ctrl+C for copy.
        AddHandlerItem(*this, edit, {command.menuName, command.caption, command.handler})
            ->SetShortCut(plat::ShortCut(static_cast<uint16_t>(command.key), plat::ssCtrl));
    }
}

void TfrmMainDLMR1::CreateSettingsMenu(plat::TMenuItem* bar)
{
    // Alert toggles, postpone times and default page come first, then a separator, startup, window
    // options, short-cuts and tools.
    plat::TMenuItem* settings = AddMenuItem(this, bar, "mnuSettings", "&Nastavení");
    AddAlertSettings(*this, settings);
    AddPostponeTimes(*this, settings);
    AddDefaultViews(*this, settings);
    AddSeparator(this, settings);
    AddStartupSettings(*this, settings);
    AddHandlerItems(*this, settings, kWindowSettings);
    // Its three items come with the hot keys they toggle.
    AddMenuItem(this, settings, "mnuShortcuts", "Klávesové zkratky");
    AddSeparator(this, settings);
    AddToolItems(*this, settings);
}

void TfrmMainDLMR1::CreateHelpMenu(plat::TMenuItem* bar)
{
    // The help items run top to bottom in the order added here, with separators grouping them.
    plat::TMenuItem* help = AddMenuItem(this, bar, "mnuHelp", "Nápo&věda");
    AddMenuItem(this, help, "mnuHomepage", "Domovská stránka programu", [this] { mnuHomepageClick(); });
    AddMenuItem(this, help, "mnuHelpAndroid", "Dalmora pro mobilní telefony", [this] {
        mnuHelpAndroidClick();
    })->SetVisible(!OutsideAddresses.MobileAppStore.empty());
    AddOutsideItem(this, help, "mnuHelpIconSet", "Autoři ikon...", &OutsideAddresses.IconSetAttribution);
    AddOutsideItem(this, help, "mnuHelpDownloadPortal", "Dalmora na portálu se software...",
                   &OutsideAddresses.DownloadPortal);
    AddSeparator(this, help);
    AddMenuItem(this, help, "mnuChangelog", "Otevřít changelog-cs.txt (seznam novinek a oprav)...",
                [this] { mnuChangelogClick(); });
    AddMenuItem(this, help, "mnuHelpResetDataFile", "Resetovat datový soubor...",
                [this] { mnuHelpResetDataFileClick(); });
    AddMenuItem(this, help, "mnuSupport", "Technická podpora a řešení problémů...",
                [] { g.StartOpenWebPageLoggedIn(TNString()); });
    AddSeparator(this, help);
    AddMenuItem(this, help, "mnuOProgramu", "O programu...", [this] {
        mnuOProgramuClick();
    })->SetShortCut(plat::ShortCut(kKeyF1, 0));
}

void TfrmMainDLMR1::CreateTrayMenu()
{
    // Stored as a member; trayIcon code outside this file is what shows it.
    popupTray = new plat::TPopupMenu(this);
    popupTray->SetName("popupTray");
    plat::TMenuItem* tray = popupTray->Items();
    // What opens a dialog or changes the window and data under one waits
    // for open dialogs; the window's position and the exit do not.
    AddMenuItem(this, tray, "pmnuShowApplication", "Otevřít Dalmora",
                [this] { RunOrKeepRequest("restore", [this] { RestoreApplication(); }); });
    AddMenuItem(this, tray, "pmnuSystrayAddSomethingNew", "Přidat něco nového do kalendáře...", [this] {
        RunOrKeepRequest("add something new", [this] {
            ShowFromTray("TfrmMainDLMR1::pmnuSystrayAddSomethingNewClick");
            // Showing may find the user signed out; the timer is started only for a signed-in
            // user.
            if (!SignedOut())
                timerAddSomethingNew->SetEnabled(true);
        });
    });
    AddMenuItem(this, tray, "pmnuOpenDalmora", "Otevřít web Dalmora", [] {
        g.StartOpenWebPageLoggedIn(TNString());
    })->SetVisible(false);
    AddSeparator(this, tray);
    for (const TrayPeriod& period : kTrayPeriods) {
        // The row is copied into both callbacks, and its pointers refer to the static table.
        AddMenuItem(this, tray, period.name, period.caption, [this, period] {
            RunOrKeepRequest(period.name, [this, period] {
                ShowFromTray(period.caller);
                // Same rule as the add item: the page command runs only when signed in.
                if (!SignedOut())
                    pages_->RunCommand(period.command);
            });
        });
    }
    AddSeparator(this, tray);
    // Runs at once, not through RunOrKeepRequest.
    AddMenuItem(this, tray, "pmnuCorrectWindowPosition", "Upravit pozici okna", [this] { KeepInWorkArea(); });
    AddMenuItem(this, tray, "pmnuUserLogout", "Odhlásit uživatele", [this] { pmnuUserLogoutClick(); });
    AddMenuItem(this, tray, "pmnuHide", "Skrýt do systémové lišty",
                [this] { RunOrKeepRequest("hide", [this] { pmnuHideClick(); }); });
    // Exit, like logout and window position, bypasses the dialog wait.
    AddMenuItem(this, tray, "pmnuExit", "Ukončit aplikaci", [this] { pmnuExitClick(); });
}

void TfrmMainDLMR1::CreateTextMenus()
{
    popupText = new plat::TPopupMenu(this);
    popupText->SetName("popupText");
    // popupTextPopup runs each time the menu opens, before the user picks an item.
    popupText->OnPopup = [this](plat::TComponent*) { popupTextPopup(); };
    plat::TMenuItem* items = popupText->Items();
    for (const EditCommand& command : kEditCommands) {
        // Uses popupName, so names differ from the bar's items and lookups by name on the bar do
        // not find these.
        AddHandlerItem(*this, items, {command.popupName, command.caption, command.handler});
        // Separators after "Zpět" and before "Vybrat vše".
        if (command.key == 'Z' || command.key == 'D')
            AddSeparator(this, items);
    }
}

void TfrmMainDLMR1::ShowFromTray(const char* caller)
{
    // The tray's add and period items show the window through here, with the caller label and a
    // fixed second argument.
    ShowApplication(caller, 5);
}

// ---------------------------------------------------------------------------
// Settings toggles

void TfrmMainDLMR1::ToggleSetting(const char* key, plat::TMenuItem* item)
{
    // Writes the inverse of the stored bool, then re-reads it, so the mark shows what was stored,
    // not what was clicked.
    Setup.SetValue(key, Setup.GetBool(key) ? 0 : 1, TNSetupItem::kBool);
    // A null item only flips the setting; callers with an inverted mark pass null and set it
    // themselves.
    if (item != nullptr)
        item->SetChecked(Setup.GetBool(key));
}

void TfrmMainDLMR1::mnuPovolitZvukClick()
{
    ToggleSetting("PovolitZvuk", MainMenu2->FindByName("mnuPovolitZvuk"));
    // Applied after the toggle, so it sees the new value.
    ApplyPovolitZvuk();
}

void TfrmMainDLMR1::mnuSettingsTurnMonitorOnClick()
{
    ToggleSetting("Settings_TurnMonitorOn", MainMenu2->FindByName("mnuSettingsTurnMonitorOn"));
}

void TfrmMainDLMR1::mnuSettingsEnableNotificationBlinkClick()
{
    ToggleSetting("Settings_EnableNotificationBlink", MainMenu2->FindByName("mnuSettingsEnableNotificationBlink"));
}

void TfrmMainDLMR1::mnuSettingsUseUrgentImportanceFncClick()
{
    ToggleSetting("Settings_UseUrgentImportanceFnc", MainMenu2->FindByName("mnuSettingsUseUrgentImportanceFnc"));
}

void TfrmMainDLMR1::mnuAutorunClick()
{
    Guarded("[TfrmMainDLMR1::mnuAutorunClick]", [&] {
        ToggleSetting("Settings_RunAppWithWindowsBoot", MainMenu2->FindByName("mnuAutorun"));
        // The autorun registration follows the setting just stored: 1 when on, 0 when off.
        g.SetAutorun(Setup.GetBool("Settings_RunAppWithWindowsBoot") ? 1 : 0, 0);
    });
}

void TfrmMainDLMR1::mnuStartupDalmoraCzClick()
{
    ToggleSetting("SettingsStartupDalmoraCz", MainMenu2->FindByName("mnuStartupDalmoraCz"));
}

void TfrmMainDLMR1::mnuDontExitClick()
{
    // Passed null because the item's mark is the inverse of this setting.
    ToggleSetting("SettingsAppExitAllowed", nullptr);
    // Checked means closing the window keeps the program running.
    MainMenu2->FindByName("mnuDontExit")->SetChecked(!Setup.GetBool("SettingsAppExitAllowed"));
}

void TfrmMainDLMR1::mnuMinimizeInsteadOfHideClick()
{
    ToggleSetting("SettingsMinimizeInsteadOfHide", MainMenu2->FindByName("mnuMinimizeInsteadOfHide"));
}

void TfrmMainDLMR1::mnuShowTrayIconClick()
{
    plat::TMenuItem* item = MainMenu2->FindByName("mnuShowTrayIcon");
    // Flips from the item's mark, not from the stored value, then re-reads the setting for the
    // mark.
    Setup.SetValue("ShowTrayIcon", item->Checked() ? 0 : 1, TNSetupItem::kBool);
    item->SetChecked(Setup.GetBool("ShowTrayIcon"));
    // The tray icon's activity and visibility follow the new mark.
    trayIcon->SetActive(item->Checked());
    trayIcon->SetIconVisible(item->Checked());
}

void TfrmMainDLMR1::mnuDblClickOnTrayIconOpensWebClick()
{
    plat::TMenuItem* item = MainMenu2->FindByName("mnuDblClickOnTrayIconOpensWeb");
    // Like the tray-icon toggle, the mark decides the new value; trayIconDblClick reads the
    // setting.
    Setup.SetValue("DblClickOnTrayIconOpensWeb", item->Checked() ? 0 : 1, TNSetupItem::kBool);
    item->SetChecked(Setup.GetBool("DblClickOnTrayIconOpensWeb"));
}

void TfrmMainDLMR1::mnuSettingsShowHiddenRecordsClick()
{
    Guarded("[TfrmMainDLMR1::mnuSettingsShowHiddenRecordsClick]", [&] {
        ToggleSetting("Settings_ShowHiddenRecords", MainMenu2->FindByName("mnuSettingsShowHiddenRecords"));
        // Refreshes shown data after the setting changes, so hidden records appear or vanish at
        // once.
        UpdateActuallyShownData("mnuSettingsShowHiddenRecordsClick");
    });
}

// ---------------------------------------------------------------------------
// Default postpone time and default page

void TfrmMainDLMR1::mnuSettingsDefaultPostponeMinutes(plat::TComponent* sender)
{
    Guarded("[TfrmMainDLMR1::mnuSettingsDefaultPostponeMinutes]", [&] {
        // A call with no sender is logged and leaves the setting unchanged.
        if (sender == nullptr) {
            LogText("[TfrmMainDLMR1::mnuSettingsDefaultPostponeMinutes][NULL]");
            return;
        }
        const int64_t tag = sender->Tag();
        // Clamped in 64 bits before narrowing, so the cast cannot overflow. For example, a tag of
        // 1 stores 2, and 600000 stores 527040.
        const auto minutes = static_cast<int32_t>(std::clamp<int64_t>(tag, kMinPostponeMinutes, kMaxPostponeMinutes));
        Setup.SetValue(kPostponeKey, minutes, TNSetupItem::kInt32);
        // The update may store the default instead. For example, a clamped 527040 is not offered,
        // so 9 ends up stored.
        UpdateDefaultPostponeMinutesMenus(minutes);
    });
}

void TfrmMainDLMR1::UpdateDefaultPostponeMinutesMenus(int32_t minutes)
{
    Guarded("[TfrmMainDLMR1::UpdateDefaultPostponeMinutesMenus]", [&] {
        // The menu offers only its choices; any other value becomes the
        // default one.
        const bool offered = std::any_of(std::begin(kPostponeChoices), std::end(kPostponeChoices),
                                         [&](const PostponeChoice& choice) { return choice.minutes == minutes; });
        if (!offered) {
            minutes = kDefaultPostponeMinutes;
            Setup.SetValue(kPostponeKey, minutes, TNSetupItem::kInt32);
        }
        const std::string name = "mnuSettingsDefaultPostponeMinutes" + std::to_string(minutes);
        // Only the matching item is checked here; this code does not clear the others of the
        // group. A missing item is skipped.
        if (plat::TMenuItem* item = MainMenu2->FindByName(name))
            item->SetChecked(true);
    });
}

void TfrmMainDLMR1::SetDefaultView(int32_t code)
{
    Guarded("[TfrmMainDLMR1::SetDefaultView]", [&] {
        // A code not in kDefaultViews checks no item but is still stored and opened.
        for (const DefaultView& view : kDefaultViews) {
            if (view.code == code)
                MainMenu2->FindByName(view.name)->SetChecked(true);
        }
        Setup.SetValue("controlDefaultView", code, TNSetupItem::kInt32);
        // For the homepage, the setup is saved at once to the users' setup file, if that path is
        // set.
        if (code == kHomepage && !Dirs.UsersSetupFile.IsEmpty())
            Setup.Save(Uzivatele, std::string(Dirs.UsersSetupFile.View()));
        // Choosing the pages view also shows the organizer list before the view opens.
        if (code == kPages)
            pages_->RunCommand(TNPageCommand::ShowOrganizerList);
        // Reads the code back from Setup, so the opened view is whatever was stored.
        controlOpenRequestedView(Setup.GetInt("controlDefaultView"));
    });
}

// ---------------------------------------------------------------------------
// Display font, data reset, changelog, about and the tray's double click

void TfrmMainDLMR1::mnuSettingsChangeFontClick()
{
    Guarded("[TfrmMainDLMR1::mnuSettingsChangeFontClick]", [&] {
        // The dialog edits a copy of the form's font, preset to DisplayFontName; on cancel nothing
        // is changed.
        plat::TFont font;
        font.Assign(Font());
        font.SetName(DisplayFontName);
        if (!plat::FontDialog::Execute(font))
            return;
        LogWrite("[mnuSettingsChangeFontClick] Font->Name = ", font.Name().c_str(), false);
        LogTextInt("[mnuSettingsChangeFontClick] Font->Size = ", font.Size());
        bool changed = false;
        // An empty name from the dialog leaves the current font name and the stored name as they
        // were.
        if (!font.Name().empty()) {
            DisplayFontName = DisplayFontName2 = font.Name();
            Font().SetName(font.Name());
            Font().SetSize(font.Size());
            Setup.SetString("DefaultFontName", font.Name().c_str(), TNSetupItem::kText32);
            changed = true;
        }
        // A new size is clamped. For example, 30 becomes 26 and 4 becomes 6, and both the form
        // font and Setup get the clamped size.
        if (font.Size() != DisplayFontSize) {
            DisplayFontSize = std::clamp(font.Size(), kMinFontSize, kMaxFontSize);
            Font().SetSize(DisplayFontSize);
            Setup.SetValue("DefaultFontSize", DisplayFontSize, TNSetupItem::kInt32);
            changed = true;
        }
        // Every view is built again with the new font at the next sign-in.
        if (changed)
            mnuUserLogoutClick();
    });
}

void TfrmMainDLMR1::mnuSettingsResetFontClick()
{
    Guarded("[TfrmMainDLMR1::mnuSettingsResetFontClick]", [&] {
        DisplayFontName = DisplayFontName2 = kDefaultFontName;
        DisplayFontSize = kDefaultFontSize;
        Font().SetName(kDefaultFontName);
        Font().SetSize(kDefaultFontSize);
        // Stores an empty name; DefaultFontSize in Setup is not written here.
        Setup.SetString("DefaultFontName", "", TNSetupItem::kText32);
        // Always signs out, even if the font already was the default.
        mnuUserLogoutClick();
    });
}

void TfrmMainDLMR1::mnuHelpResetDataFileClick()
{
    Guarded("[TfrmMainDLMR1::mnuHelpResetDataFileClick]", [&] {
        // The flag is set only while the modal box is up, and cleared right after it closes.
        MessageBoxShown = 1;
        const int answer = plat::MessageBox(
            "Resetování datového souboru může pomoci v případě, že ve svém kalendáři nevidíte očekávaná data.\n"
            "Všechny místní záznamy z Vašeho kalendáře (uložené v tomto počítači) budou vymazány a následně budou "
            "znovu staženy ze serveru Dalmora a obnoveny.\n\nOperace je bezpečná, nepřijdete o žádná data.\n\n"
            "Během akce Vás program odhlásí a budete se muset znovu přihlásit zadáním hesla do Dalmora.\n\n"
            "Přejete si pokračovat a resetovat datový soubor?",
            "Resetovat datový soubor", plat::MB_YESNO | plat::MB_ICONQUESTION);
        MessageBoxShown = 0;
        if (answer != plat::IDYES)
            return;
        // A log-out under way meanwhile resets the data file as it ends.
        g.SessionEnd.AskForReset();
        // Takes and discards any earlier outcome, so the take after logout reports this request
        // only.
        g.SessionEnd.TakeResetOutcome();
        // The callback runs after logout; Done stays silent, and any other outcome shows
        // ResetKeptMessage.
        LogOutThen([] {
            const TNSessionEnd::ResetOutcome kept = g.SessionEnd.TakeResetOutcome();
            if (kept == TNSessionEnd::ResetOutcome::Done)
                return;
            MessageBoxShown = 1;
            plat::MessageBox(ResetKeptMessage(kept), "Resetovat datový soubor", plat::MB_ICONWARNING);
            MessageBoxShown = 0;
        });
    });
}

void TfrmMainDLMR1::mnuChangelogClick()
{
    Guarded("[TfrmMainDLMR1::mnuChangelogClick]", [&] {
        // The file is looked up by name in the program's folder.
        const std::string path = GetProgramFolder() + "changelog-cs.txt";
        if (plat::FileExists(path)) {
            // Opened with the "edit" verb; the function returns so the warning is not shown.
            plat::ShellOpen(path, "edit");
            return;
        }
        MessageBoxShown = 1;
        // The box shows the full path looked for as its text.
        plat::MessageBox(path, "Soubor neexistuje!", plat::MB_ICONWARNING);
        MessageBoxShown = 0;
    });
}

void TfrmMainDLMR1::mnuOProgramuClick()
{
    // Also reached by F1 through the help menu's short-cut.
    UniDialog("OProgramu", nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
}

void TfrmMainDLMR1::trayIconDblClick()
{
    Guarded("[TfrmMainDLMR1::trayIconDblClick]", [&] {
        // With the setting off, a double click does nothing here.
        if (!Setup.GetBool("DblClickOnTrayIconOpensWeb"))
            return;
        g.StartOpenWebPageLoggedIn(TNString());
        // The tray icon's tag is reset to 0 only after the page opens.
        trayIcon->SetTag(0);
    });
}

void TfrmMainDLMR1::UpdateMainMenuItems()
{
    // Only what needs the service at once; every other item stays as it is.
    const bool connected = g.UserLoginStatus.load() == 1 && g.Online.load() != 0;
    // These four are enabled only while connected. A name not found is skipped, because each
    // lookup is null-checked.
    for (const char* name : {"mnuChangeEmail", "mnuChangePassword", "mnuBasicProfileSettings", "mnuAddNewOrganizer"}) {
        if (plat::TMenuItem* item = MainMenu2->Items()->FindByName(name))
            item->SetEnabled(connected);
    }
}
