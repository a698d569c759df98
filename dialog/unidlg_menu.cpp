// The dialog's text menu and the hidden main menu that carries its short
// cuts: the edit commands, closing, the About page and the web site.

#include "dialog/unidlg.h"

#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/guard.h"
#include "mainwindow/menu_items.h"
#include "platform/gui/menu.h"
#include "platform/gui/win_control.h"

namespace {

constexpr uint16_t kKeyDelete = 0x2E;
constexpr uint16_t kKeyF1 = 0x70;

// Each entry yields one popup item and one hidden main-menu item, and both share run. run receives
// the form as a void pointer.
struct EditCommand {
    const char* menuName;
    const char* popupName;
    const char* caption;
    plat::TShortCut shortCut;
    bool (*run)(void* form);
};

bool CopyAll(void* form)
{
    // The copy runs only if select-all succeeded.
    return TNCommon::VyberVse(form) && TNCommon::KopirujDoSchranky(form);
}

const EditCommand kEditCommands[] = {
    {"mnuZpet", "pmnuZpet", "Zpět", plat::ShortCut('Z', plat::ssCtrl), &TNCommon::Zpet},
    {"mnuKopirovat", "pmnuKopirovat", "Kopírovat", plat::ShortCut('C', plat::ssCtrl), &TNCommon::KopirujDoSchranky},
    {"mnuVyjmout", "pmnuVyjmout", "Vyjmout", plat::ShortCut('X', plat::ssCtrl), &TNCommon::VyjmiDoSchranky},
    {"mnuVlozit", "pmnuVlozit", "Vložit", plat::ShortCut('V', plat::ssCtrl), &TNCommon::VlozZeSchranky},
    {"mnuOdstranit", "pmnuOdstranit", "Odstranit", plat::ShortCut(kKeyDelete, 0), &TNCommon::SmazVyber},
    {"mnuVybratVse", "pmnuVybratVse", "Vybrat vše", plat::ShortCut('A', plat::ssCtrl), &TNCommon::VyberVse},
    {"mnuKopirovatVse", "pmnuKopirovatVse", "Kopírovat vše", plat::ShortCut('B', plat::ssCtrl), &CopyAll},
};

void GiveTextMenu(plat::TComponent& owner, plat::TPopupMenu* menu)
{
    // Only the owner's direct components are visited. Each windowed control whose class name
    // IsTextMenuControl accepts gets the popup.
    for (int i = 0; i < owner.ComponentCount(); ++i) {
        auto* control = dynamic_cast<plat::TWinControl*>(owner.Components(i));
        if (control != nullptr && IsTextMenuControl(control->ClassName()))
            control->SetPopupMenu(menu);
    }
}

} // namespace

void TfrmUnidlgDLMR1::CreateShortcutMenu()
{
    popupText = new plat::TPopupMenu(this);
    popupText->SetName("popupText");
    // The handler runs each time the popup opens, so the enabled states are set for the control
    // under it.
    popupText->OnPopup = [this](plat::TComponent*) { popupTextPopup(); };
    mainMenuShortcuts = new plat::TMainMenu(this);
    mainMenuShortcuts->SetName("mainMenuShortcuts");
    // The top entry is hidden. The menu is attached to the form only at the end, through SetMenu.
    plat::TMenuItem* top = AddMenuItem(this, mainMenuShortcuts->Items(), "mnuUpravy", "Úpravy");
    top->SetVisible(false);

    // The redo entry stays hidden and disabled. It is not in kEditCommands, so popupTextPopup
    // never enables it.
    plat::TMenuItem* redo = AddMenuItem(this, popupText->Items(), "pmnuOpakovat", "Opakovat");
    redo->SetVisible(false);
    redo->SetEnabled(false);
    for (const EditCommand& command : kEditCommands) {
        // command is captured by value, so each lambda keeps its own entry after the loop. Every
        // run goes through Guarded.
        auto run = [this, command] { Guarded("[TfrmUnidlgDLMR1::EditCommand]", [&] { command.run(this); }); };
        AddMenuItem(this, popupText->Items(), command.popupName, command.caption, run);
        AddMenuItem(this, top, command.menuName, command.caption, run)->SetShortCut(command.shortCut);
    }
    AddMenuItem(this, top, "mnuKonec", "Zavřít toto okno", [this] { mnuKonecClick(); });
    AddMenuItem(this, top, "mnuOProgramu", "O programu...", [this] {
        mnuOProgramuClick();
    })->SetShortCut(plat::ShortCut(kKeyF1, plat::ssShift));
    AddMenuItem(this, top, "mnuHomepage", "Domovská www stránka...", [this] { mnuHomepageClick(); });
    SetMenu(mainMenuShortcuts);
}

void TfrmUnidlgDLMR1::NastavTextovePopupMenu()
{
    GiveTextMenu(*this, popupText);
}

void TfrmUnidlgDLMR1::popupTextPopup()
{
    Guarded("[TfrmUnidlgDLMR1::popupTextPopup]", [&] {
        auto* control = dynamic_cast<plat::TWinControl*>(popupText->PopupComponent());
        // With no control recorded by the popup, the form's active control is used.
        if (control == nullptr)
            control = ActiveControl();
        // Focus moves to the control so the commands act on it. Without an enabled text control,
        // every edit entry is disabled.
        const bool text = control != nullptr && IsTextMenuControl(control->ClassName()) && control->Enabled();
        if (text && control->CanFocus())
            control->SetFocus();
        for (const EditCommand& command : kEditCommands) {
            if (plat::TMenuItem* item = popupText->FindByName(command.popupName))
                item->SetEnabled(text);
        }
    });
}

void TfrmUnidlgDLMR1::mnuOProgramuClick()
{
    Guarded("[TfrmUnidlgDLMR1::mnuOProgramuClick]", [&] {
        // Nothing happens when this dialog already shows the OProgramu page.
        if (Key == "OProgramu")
            return;
        UniDialog("OProgramu", 0, 0, 0, 0, 0, AccountIndex(), 0, 0);
    });
}

void TfrmUnidlgDLMR1::mnuHomepageClick()
{
    c.OpenUrl(App.HomepageUrl);
}
