/*
 * Registers Alt+Shift hot keys that the user switches on and off in the shortcut menu. Left, Right
 * and Home are registered only while the main window is in front, and the ids these registrations
 * deliver are dispatched in HotKey. kUserHotKeys ties each user key to its setting, menu-item
 * member and toggle method, so CreateShortcutMenu must run before RegisterHotkeysFromSettings for
 * the check marks to be set. A foreground hook, installed once, keeps the plain keys in step with
 * the front window. On the home page Left, Right and Home change the shown day; while a search
 * edit has focus they are sent on to that edit.
 */
#include "platform/gui/hot_keys.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/setup.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/page_services.h"
#include "platform/gui/foreground.h"
#include "platform/gui/menu.h"
#include "platform/gui/timer.h"

#include <cstring>

namespace {

// Hot-key ids. Registration, unregistration and the HotKey switch all tell keys apart by these, so
// each must be distinct.
constexpr int32_t kMainWindowKey = 101;
constexpr int32_t kAddSomethingNewKey = 105;
constexpr int32_t kNotepadKey = 106;
constexpr int32_t kLeftKey = 107;
constexpr int32_t kRightKey = 108;
constexpr int32_t kHomeKey = 109;

// Used both to register the plain focus keys and to send them on to the search field.
constexpr uint16_t kVkHome = 36;
constexpr uint16_t kVkLeft = 37;
constexpr uint16_t kVkRight = 39;

// The hot keys the user may switch off, in their order of registration.
struct UserHotKey {
    int32_t id;
    uint16_t key;
    // Setup key of a bool value. An absent key is created as 1 during registration, and 1 means
    // the hot key is registered.
    const char* setting;
    // Member pointer to the window field that holds this key's menu item. CreateShortcutMenu fills
    // it, and the check mark is set through it.
    plat::TMenuItem* TfrmMainDLMR1::*menu;
    // The window method that the item's click runs to flip this key.
    void (TfrmMainDLMR1::*toggle)();
    // Name looked up in MainMenu2. An item with this name and caption is created only when the
    // lookup finds none.
    const char* menuName;
    const char* caption;
};

// kMainWindowKey and kNotepadKey lead to the same action in HotKey: both show the window.
const UserHotKey kUserHotKeys[] = {
    {kAddSomethingNewKey, 'A', "Settings_ShortcutAddSomethingNew", &TfrmMainDLMR1::mnuShortcutAddSomethingNew,
     &TfrmMainDLMR1::mnuShortcutAddSomethingNewClick, "mnuShortcutAddSomethingNew", "Přidat něco nového (Alt+Shift+A)"},
    {kMainWindowKey, 'S', "Settings_ShortcutMainWindow", &TfrmMainDLMR1::mnuShortcutMainWindow,
     &TfrmMainDLMR1::mnuShortcutMainWindowClick, "mnuShortcutMainWindow", "Zobrazit hlavní okno (Alt+Shift+S)"},
    {kNotepadKey, 'D', "Settings_ShortcutNotepad", &TfrmMainDLMR1::mnuShortcutNotepad,
     &TfrmMainDLMR1::mnuShortcutNotepadClick, "mnuShortcutNotepad", "Poznámkový blok (Alt+Shift+D)"},
};

// Left, Right and Home: registered only while the main window is in front.
struct FocusKey {
    int32_t id;
    uint16_t key;
};

constexpr FocusKey kFocusKeys[] = {{kLeftKey, kVkLeft}, {kRightKey, kVkRight}, {kHomeKey, kVkHome}};

// Controls that use Left, Right and Home themselves: the select-all classes.
constexpr const char* kEditorClasses[] = {"TEdit",     "TFlatEdit", "TFlatComboBox",        "TFlatMemo",      "TMemo",
                                          "TRichEdit", "TListBox",  "TFlatSpinEditInteger", "TDateTimePicker"};

// Compares exact, case-sensitive class names, so a control class under any other name counts as no
// editor.
bool IsEditorClass(const char* className)
{
    for (const char* editor : kEditorClasses)
        if (std::strcmp(editor, className) == 0)
            return true;
    return false;
}

// Linear search. Returns null for any id not in kUserHotKeys, the focus keys included.
const UserHotKey* FindUserHotKey(int32_t id)
{
    for (const UserHotKey& hotKey : kUserHotKeys)
        if (hotKey.id == id)
            return &hotKey;
    return nullptr;
}

} // namespace

// For each user key, reuses the menu item of its name or creates one under mnuShortcuts. The
// item's click is wired to the key's toggle, and the item is stored in the window's member.
// Without mnuShortcuts and without an existing item, the member keeps its previous value.
void TfrmMainDLMR1::CreateShortcutMenu()
{
    mnuShortcuts = MainMenu2->FindByName("mnuShortcuts");
    for (const UserHotKey& hotKey : kUserHotKeys) {
        plat::TMenuItem* item = MainMenu2->FindByName(hotKey.menuName);
        if (item == nullptr && mnuShortcuts != nullptr) {
            item = new plat::TMenuItem(this);
            item->SetName(hotKey.menuName);
            item->SetCaption(hotKey.caption);
            mnuShortcuts->Add(item);
        }
        if (item == nullptr)
            continue;
        const auto toggle = hotKey.toggle;
        // Only the method pointer is captured, copied into the closure rather than referring to
        // the table entry.
        item->OnClick = [this, toggle](plat::TComponent*) { (this->*toggle)(); };
        this->*hotKey.menu = item;
    }
}

void TfrmMainDLMR1::RegisterHotkeysFromSettings()
{
    Guarded("[TfrmMainDLMR1::RegisterHotkeysFromSettings]", [&] {
        for (const UserHotKey& hotKey : kUserHotKeys) {
            // A setting missing from Setup is created as on, so on a first run all three keys are
            // active.
            if (Setup.Find(hotKey.setting) < 0)
                Setup.SetValue(hotKey.setting, 1, TNSetupItem::kBool);
            // A key without a menu item still keeps its setting, but no check mark is set.
            if (plat::TMenuItem* item = this->*hotKey.menu)
                item->SetChecked(Setup.GetBool(hotKey.setting));
        }
        // A failed registration (another program holds the keys) is logged
        // by the layer; the check mark stays.
        for (const UserHotKey& hotKey : kUserHotKeys)
            if (Setup.GetBool(hotKey.setting))
                plat::HotKeys::Register(*this, hotKey.id, plat::MOD_ALT | plat::MOD_SHIFT, hotKey.key);
        // Once a run: a later sign-in finds it.
        if (!foregroundHookInstalled_) {
            plat::SetForegroundHook([this](plat::TForm* form) { ForegroundWindowChanged(form); });
            foregroundHookInstalled_ = true;
            LogText("[AktivujNastaveni] SetWinEventHook(EVENT_SYSTEM_FOREGROUND)");
        }
        // The hook reports only later changes of the front window. A window that is already in
        // front gets its focus keys here.
        if (plat::GetForegroundForm() == this)
            RegisterFocusDependentHotkeys();
    });
}

// Registered with no modifier, so these keys are taken as hot keys only while this window is in
// front.
void TfrmMainDLMR1::RegisterFocusDependentHotkeys()
{
    for (const FocusKey& focusKey : kFocusKeys)
        plat::HotKeys::Register(*this, focusKey.id, 0, focusKey.key);
}

void TfrmMainDLMR1::UnregisterFocusDependentHotkeys()
{
    for (const FocusKey& focusKey : kFocusKeys)
        plat::HotKeys::Unregister(*this, focusKey.id);
}

// Drops the three user keys and the three focus keys alike, whatever their settings.
void TfrmMainDLMR1::UnregisterAllHotkeys()
{
    for (const UserHotKey& hotKey : kUserHotKeys)
        plat::HotKeys::Unregister(*this, hotKey.id);
    UnregisterFocusDependentHotkeys();
}

// The hook calls this with the new front form. Any other form, or null, drops the focus keys.
void TfrmMainDLMR1::ForegroundWindowChanged(plat::TForm* form)
{
    if (form == this)
        RegisterFocusDependentHotkeys();
    else
        UnregisterFocusDependentHotkeys();
}

void TfrmMainDLMR1::mnuShortcutMainWindowClick()
{
    ToggleShortcut(kMainWindowKey);
}

void TfrmMainDLMR1::mnuShortcutAddSomethingNewClick()
{
    ToggleShortcut(kAddSomethingNewKey);
}

void TfrmMainDLMR1::mnuShortcutNotepadClick()
{
    ToggleShortcut(kNotepadKey);
}

// Flips the stored setting, mirrors it in the check mark, and registers or unregisters the key at
// once. For example, a setting of 1 becomes 0, the item is unchecked and the key is unregistered.
// An id not in kUserHotKeys changes nothing.
void TfrmMainDLMR1::ToggleShortcut(int32_t id)
{
    Guarded("[TfrmMainDLMR1::ToggleShortcut]", [&] {
        const UserHotKey* hotKey = FindUserHotKey(id);
        if (hotKey == nullptr)
            return;
        const bool on = !Setup.GetBool(hotKey->setting);
        Setup.SetValue(hotKey->setting, on ? 1 : 0, TNSetupItem::kBool);
        if (plat::TMenuItem* item = this->*hotKey->menu)
            item->SetChecked(on);
        if (on)
            plat::HotKeys::Register(*this, hotKey->id, plat::MOD_ALT | plat::MOD_SHIFT, hotKey->key);
        else
            plat::HotKeys::Unregister(*this, hotKey->id);
    });
}

void TfrmMainDLMR1::SetFocusedSearchField(plat::TWinControl* field)
{
    focusedSearchField_ = field;
}

// Dispatches a hot-key id. It returns 1 for every id except Left, Right and Home when the home
// page did not use them; then it returns 0, even if the key was sent on to a search field.
plat::LRESULT TfrmMainDLMR1::HotKey(plat::WPARAM id)
{
    return Guarded("[TfrmMainDLMR1::HotKey]", plat::LRESULT{1}, [&]() -> plat::LRESULT {
        switch (static_cast<int32_t>(id)) {
        case kMainWindowKey:
        case kNotepadKey:
            RunOrKeepRequest("show",
                             [this] { ShowApplication("TfrmMainDLMR1::HotKey", plat::Application::kShowNormal); });
            return 1;
        case kAddSomethingNewKey:
            RunOrKeepRequest("add something new", [this] {
                ShowApplication("TfrmMainDLMR1::HotKey", plat::Application::kShowNormal);
                // A signed-out window is still shown, but timerAddSomethingNew is not armed.
                if (SignedOut())
                    return;
                timerAddSomethingNew->SetTag(0);
                timerAddSomethingNew->SetEnabled(true);
            });
            return 1;
        case kLeftKey:
        case kRightKey:
            return HandleArrowKeyPress(static_cast<int32_t>(id)) ? 1 : 0;
        case kHomeKey:
            return HandleHomeKeyPress(static_cast<int32_t>(id)) ? 1 : 0;
        default:
            return 1;
        }
    });
}

// The home page takes the key only when no search field has focus, the home page is shown and a
// user is signed in. The focused control must also not be a showing editor.
bool TfrmMainDLMR1::HomepageTakesKey() const
{
    // The home page a log-out left keeps its day for the next sign-in.
    if (focusedSearchField_ || controlActive != kHomepage || SignedOut())
        return false;
    // Typing in the note editor or a list, the key moves the caret. An
    // editor its page hid keeps nothing: after a sign-in the login page's
    // password edit is still the active control.
    const plat::TWinControl* focused = ActiveControl();
    // Example: with a showing TFlatMemo focused this returns false and the caret moves. With the
    // same memo hidden it returns true.
    return focused == nullptr || !focused->Showing() || !IsEditorClass(focused->ClassName());
}

// Sends the key as a key-down to the focused search field and returns true only when it was sent.
// With no field it returns false. With key 0 it logs the warning and returns false.
bool TfrmMainDLMR1::SendKeyToSearchField(uint16_t virtualKey, const char* warning)
{
    plat::TWinControl* field = focusedSearchField_.Get();
    if (field == nullptr)
        return false;
    if (virtualKey == 0) {
        LogText(warning);
        return false;
    }
    plat::SendKeyDown(*field, virtualKey);
    return true;
}

// On the home page, Left shows the previous day and Right the next, and true is returned.
// Otherwise the key goes to the search field, if any, and false is returned.
bool TfrmMainDLMR1::HandleArrowKeyPress(int32_t id)
{
    return Guarded("[TfrmMainDLMR1::HandleArrowKeyPress]", false, [&] {
        if (HomepageTakesKey()) {
            if (id == kLeftKey)
                pages_->RunCommand(TNPageCommand::btnTodayPreviousClick);
            else
                pages_->RunCommand(TNPageCommand::btnTodayNextClick);
            return true;
        }
        // Only an id that is neither arrow gives 0, which SendKeyToSearchField logs instead of
        // sending.
        const uint16_t key = id == kLeftKey ? kVkLeft : id == kRightKey ? kVkRight : 0;
        SendKeyToSearchField(key, "[TfrmMainDLMR1::HandleArrowKeyPress][WARNING] SendMessage() keycode = 0");
        return false;
    });
}

// On the home page, Home shows today and true is returned. Otherwise the key goes to the search
// field, if any, and false is returned.
bool TfrmMainDLMR1::HandleHomeKeyPress(int32_t id)
{
    return Guarded("[TfrmMainDLMR1::HandleHomeKeyPress]", false, [&] {
        if (HomepageTakesKey()) {
            pages_->RunCommand(TNPageCommand::btnTodayTodayClick);
            return true;
        }
        const uint16_t key = id == kHomeKey ? kVkHome : 0;
        SendKeyToSearchField(key, "[TfrmMainDLMR1::HandleHomeKeyPress][WARNING] SendMessage() keycode = 0");
        return false;
    });
}
