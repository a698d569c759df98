// The password and e-mail pages: the signed-in user changes the account's
// password or one of its e-mail addresses directly on the service, with one
// request sent on the main thread.

#include "dialog/unidlg.h"

#include "dialog/new_account_check.h"
#include "foundation/common.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/users.h"
#include "online/answer_reader.h"
#include "online/download.h"
#include "online/form_builder.h"
#include "online/global.h"
#include "platform/gui/check_box.h"
#include "platform/gui/edit.h"
#include "platform/gui/label.h"
#include "platform/gui/panel.h"
#include "platform/gui/screen.h"
#include "view/view.h"
#include "view/view_item.h"

#include <algorithm>
#include <string>

namespace {

// Fields span 540 - 2 * 14 = 512 and sit 7 apart.
constexpr int32_t kPageWidth = 540;
constexpr int32_t kMargin = 14;
constexpr int32_t kGap = 7;
// Fields may be at most 128 long; the password fields need at least 6 and the new e-mail at least
// 5, counted as bytes of the std::string read from the view.
constexpr size_t kMaxText = 128;
constexpr size_t kMinPassword = 6;
constexpr size_t kMinEmail = 5;
// Passed as the third MB argument for every warning box on these pages.
constexpr int32_t kWarning = 0x30;

// Names in the top-down order StackComponents lays them out; Save_ChangePassword also pairs the
// three password names by index with its labels and request keys.
const char* const kPasswordFields[] = {"edit15CurrentPassword", "edit15NewPassword1", "edit15NewPassword2"};
const char* const kEmailFields[] = {"label16CurrentEmail", "edit16NewEmail", "check16Terms", "edit16Password",
                                    "label16Hint1"};

// Creates the component on the panel of the dialog's current page (dialog.Key) in the dialog's
// slot, with caption position 3.
TNViewItem* Make(TfrmUnidlgDLMR1& dialog, int8_t kind, const char* name, const char* caption)
{
    return View.CreateComponent(kind, name, &dialog, dialog.PagePanel(dialog.Key), 0, caption, 1, dialog.SlotIndex,
                                nullptr, nullptr, 3);
}

// The max length is set to 129, one over kMaxText, so a too-long entry can be typed and
// FieldLengthOk's too-long box can be reached. A missing item or edit skips the settings and is
// returned as it is.
TNViewItem* MakePasswordEdit(TfrmUnidlgDLMR1& dialog, const char* name, const char* caption)
{
    TNViewItem* item = Make(dialog, cmpEdit, name, caption);
    if (item != nullptr) {
        if (plat::TEdit* edit = item->Edits[0].Get()) {
            edit->SetPasswordChar('*');
            edit->SetMaxLength(static_cast<int>(kMaxText) + 1);
        }
    }
    return item;
}

// Labels are created with an empty caption and get their text through View.SetText afterwards.
// Wrapping is set on both the view item and the control, and accelerator characters are off, so an
// ampersand in the text shows as typed.
TNViewItem* MakeLabel(TfrmUnidlgDLMR1& dialog, const char* name, const std::string& text)
{
    TNViewItem* item = Make(dialog, cmpLabel, name, "");
    if (item != nullptr) {
        item->WordWrap = 1;
        if (plat::TLabel* label = item->Label(4)) {
            label->SetShowAccelChar(false);
            label->SetWordWrap(true);
        }
        View.SetText(name, text.c_str(), false, 0);
    }
    return item;
}

// Stacks the page's components top-down and fits the client to them.
void StackComponents(TfrmUnidlgDLMR1& dialog, const char* const* names, size_t count)
{
    // Worked numbers: two fields 40 high get tops 14 and 61, and top ends at 108. The page height
    // is then 108 + 14 - 7 = 115, which equals 14 + 40 + 7 + 40 + 14. With no field found, the
    // height is 21.
    int32_t top = kMargin;
    for (size_t i = 0; i < count; ++i) {
        TNViewItem* item = View.GetComponent(names[i]);
        // A name this page did not create is skipped and takes no room.
        if (item == nullptr)
            continue;
        View.ResizeComponent(item, kMargin, top, kPageWidth - 2 * kMargin, -1, true);
        // The advance reads the panel's height after ResizeComponent has run; an item without a
        // panel is placed but takes no room.
        if (plat::TPanel* panel = item->Panel.Get())
            top += panel->Height() + kGap;
    }
    plat::TPanel* page = dialog.PagePanel(dialog.Key);
    page->SetBounds(0, 0, kPageWidth, top + kMargin - kGap);
}

// One field's length rules; on a refusal its box, the focus on it, false.
bool FieldLengthOk(TfrmUnidlgDLMR1& dialog, const char* name, const char* label, size_t minimum)
{
    const std::string text = View.GetText(name);
    std::string message;
    const char* caption = nullptr;
    // Accepted lengths run from minimum through 128 inclusive. With a minimum of 6, a 5-byte
    // password gets the fill-in box and a 129-byte one gets the too-long box.
    if (text.size() < minimum) {
        message = std::string("Položka '") + label + "' není vyplněna nebo je krátká!";
        caption = "Vyplňte položku";
    } else if (text.size() > kMaxText) {
        message = std::string("Položka '") + label + "' je příliš dlouhá.\nMaximální délka je 128 znaků.";
        caption = "Zkraťte položku";
    } else {
        return true;
    }
    dialog.MB(message.c_str(), caption, kWarning);
    View.SetFocus(name);
    return false;
}

// Needs both an active user and a login status of exactly 1; otherwise the box is shown and the
// caller stops before building any request.
bool SignedInAndOnline(TfrmUnidlgDLMR1& dialog)
{
    if (g.ActiveUserExists() && g.UserLoginStatus.load() == 1)
        return true;
    dialog.MB("Pro tuto akci musíte být připojeni k internetu!", "Chyba", kWarning);
    return false;
}

// Returns 0 when GetActiveUser finds no user.
uint32_t ActiveUserID()
{
    TNUser user;
    return Uzivatele.GetActiveUser(&user) ? user.UserID : 0;
}

// Steps 4-7 of both pages: the post, the answer's checks and its boxes.
bool PostAndRead(TfrmUnidlgDLMR1& dialog, const TNFormBuilder& body, const char* caller)
{
    // The post runs synchronously, so the hourglass shows for its whole length; the saved cursor
    // is put back before any box appears.
    const plat::TCursor before = plat::Screen::Cursor();
    plat::Screen::SetCursor(plat::crHourGlass);
    TNDownload download;
    const bool posted = g.PostToApiAt(dialog.AccountIndex(), body.Text(), download);
    plat::Screen::SetCursor(before);
    if (!posted) {
        LogWrite(caller, " the request failed", false);
        // The download's own error text is preferred; the fixed message is used only when that
        // text is empty.
        std::string error(download.ResultString.View());
        if (error.empty())
            error = "Spojení se serverem se nepodařilo navázat.";
        dialog.MB(error.c_str(), "Chyba", kWarning);
        return false;
    }
    TNString answer(download.DocumentBytes());
    TNString instId;
    // An answer whose inst-id is missing or differs from this installation's InstID is treated
    // like a failed handshake and gets the same box.
    const bool sameInstallation = ReadAnswerText(&answer, "inst-id", &instId) && AnswerUInt(instId) == g.InstID.load();
    bool ok = false;
    TNString flag;
    if (!sameInstallation || !ReadAnswerText(&answer, "handshake", &flag) || AnswerInt(flag) != 1) {
        dialog.MB("Něco se nepovedlo (hodnota handshake = false).\nZkuste akci zopakovat.", "Chyba", kWarning);
    } else if (!ReadAnswerText(&answer, "success", &flag) || AnswerInt(flag) != 1) {
        // Success is checked only after the handshake passes. A refusal shows the server's
        // Response text, with HTML entities decoded, when the answer has one.
        TNString response;
        if (ReadAnswerText(&answer, "Response", &response) && response.Length > 0) {
            response.DecodeHtmlEntities();
            dialog.MB(response.Text, "Chyba", kWarning);
        } else {
            dialog.MB("Něco se nepovedlo (hodnota success = false).\nZkuste akci zopakovat.", "Chyba", kWarning);
        }
    } else {
        ok = true;
    }
    // True only when the inst-id matched and both handshake and success read 1.
    return ok;
}

} // namespace

// Builds the three password edits and stacks them, then fits the client to the page panel. The
// layout runs first, so the panel has its final size when the client is fitted; pageReady marks
// the page as built.
bool TfrmUnidlgDLMR1::AktivujDialog_ChangePassword()
{
    SetCaption("Změnit heslo");
    NastavNadpis("Změnit heslo", "Nastavte nové heslo k Vašemu uživatelskému účtu", true);
    MakePasswordEdit(*this, "edit15CurrentPassword", "Stávající heslo");
    MakePasswordEdit(*this, "edit15NewPassword1", "Nové heslo");
    MakePasswordEdit(*this, "edit15NewPassword2", "Nové heslo (znovu)");
    FormResize_ChangePassword();
    FitClientToPage(*PagePanel(Key));
    pageReady = 1;
    return true;
}

void TfrmUnidlgDLMR1::FormResize_ChangePassword()
{
    StackComponents(*this, kPasswordFields, std::size(kPasswordFields));
}

// The checks run in this order and stop at the first failure: signed in and online, the request
// head, each field's length, the two new passwords equal, then the password rules. Fields are
// added to the body while being checked, but a refused body is dropped without being posted.
bool TfrmUnidlgDLMR1::Save_ChangePassword()
{
    return Guarded("[TfrmUnidlgDLMR1::Save_ChangePassword]", false, [&] {
        if (!SignedInAndOnline(*this))
            return false;
        TNFormBuilder body;
        // A false result from filling the request head ends the save before any field is read.
        if (!g.Sync2SetRequest("change-password", nullptr, 1, &body))
            return false;
        body.AddUInt("userId", ActiveUserID());
        const char* const labels[] = {"Stávající heslo", "Nové heslo", "Nové heslo (znovu)"};
        const char* const keys[] = {"currentPassword", "newPassword1", "newPassword2"};
        // Index i pairs kPasswordFields[i] with its label and its request key; for example, i = 1
        // reads edit15NewPassword1 and sends it as newPassword1.
        for (int i = 0; i < 3; ++i) {
            if (!FieldLengthOk(*this, kPasswordFields[i], labels[i], kMinPassword))
                return false;
            body.Add(keys[i], View.GetText(kPasswordFields[i]));
        }
        const std::string password = View.GetText("edit15NewPassword1");
        if (password != View.GetText("edit15NewPassword2")) {
            MB("Položky 'Nové heslo' a 'Nové heslo (znovu)' nejsou stejné!", "Chyba", kWarning);
            View.SetFocus("edit15NewPassword2");
            return false;
        }
        // A password the login page would refuse would lock the user out.
        const TNNewAccountCheck check = CheckNewPassword(password);
        if (!check.Valid) {
            MB(check.Message.c_str(), "Chyba", kWarning);
            View.SetFocus("edit15NewPassword1");
            return false;
        }
        if (!PostAndRead(*this, body, "[Save_ChangePassword]"))
            return false;
        // Every later request's head authenticates with the new password.
        g.SetActivePassword(TNString(password.c_str()));
        return true;
    });
}

// i1() picks the address slot: 1, 2 or 3 choose the primary, secondary or tertiary texts, and any
// other value falls back to slot 0, the general texts. Slots 0 and 1 both show the primary Email.
bool TfrmUnidlgDLMR1::AktivujDialog_ChangeEmail()
{
    struct Slot {
        const char* title;
        const char* subtitle;
    };
    static const Slot kSlots[] = {
        {"Změnit e-mail", "Nastavte nový e-mail k Vašemu uživatelskému účtu"},
        {"Změnit primární e-mail", "Změnit primární (hlavní) e-mailovou adresu Vašeho uživatelského účtu"},
        {"Změnit sekundární e-mail", "Změnit sekundární (druhou) e-mailovou adresu Vašeho uživatelského účtu"},
        {"Změnit terciární e-mail", "Změnit terciární (třetí) e-mailovou adresu Vašeho uživatelského účtu"},
    };
    const int32_t slot = i1() >= 1 && i1() <= 3 ? i1() : 0;
    SetCaption(kSlots[slot].title);
    NastavNadpis(kSlots[slot].title, kSlots[slot].subtitle, true);

    // account is a local copy, so the pointers stored in current stay valid for the rest of this
    // function.
    const TNAccount account = g.Account();
    const TNString* current[] = {&account.Email, &account.Email, &account.SecondaryEmail, &account.TertiaryEmail};
    std::string address(current[slot]->View());
    // An address that is not set is shown as a placeholder word instead of an empty value.
    if (address.empty())
        address = "Nenastaveno";
    MakeLabel(*this, "label16CurrentEmail", "Stávající e-mail: " + address);
    if (TNViewItem* edit = Make(*this, cmpEdit, "edit16NewEmail", "Nový e-mail"))
        if (plat::TEdit* control = edit->Edits[0].Get())
            control->SetMaxLength(static_cast<int>(kMaxText) + 1);
    if (TNViewItem* terms = Make(*this, cmpCheckbox, "check16Terms", "Autorizace e-mailu"))
        if (plat::TLabel* text = terms->Label(4))
            text->SetCaption("Beru na vědomí, že nová e-mailová adresa bude nastavena až po dokončení autorizace "
                             "kliknutím na odkaz v e-mailu, zaslaném na zadanou adresu");
    MakePasswordEdit(*this, "edit16Password", "Vaše heslo");
    MakeLabel(*this, "label16Hint1", "Změnu potvrďte heslem, kterým se přihlašujete do Dalmora.");
    FormResize_ChangeEmail();
    FitClientToPage(*PagePanel(Key));
    pageReady = 1;
    return true;
}

void TfrmUnidlgDLMR1::FormResize_ChangeEmail()
{
    StackComponents(*this, kEmailFields, std::size(kEmailFields));
}

// The request carries i1() as emailType without clamping, while the page texts use the clamped
// slot; for example, an i1() of 0 sends 0 and shows the general texts.
bool TfrmUnidlgDLMR1::Save_ChangeEmail()
{
    return Guarded("[TfrmUnidlgDLMR1::Save_ChangeEmail]", false, [&] {
        if (!SignedInAndOnline(*this))
            return false;
        TNFormBuilder body;
        if (!g.Sync2SetRequest("change-email", nullptr, 1, &body))
            return false;
        body.AddUInt("userId", ActiveUserID());
        body.AddInt("emailType", i1());
        if (!FieldLengthOk(*this, "edit16NewEmail", "Nový e-mail", kMinEmail))
            return false;
        const std::string email = View.GetText("edit16NewEmail");
        // Any result other than 1 refuses the address; no box is shown here, and only the focus
        // moves back to the field.
        if (c.CheckEmail(email.c_str(), true) != 1) {
            View.SetFocus("edit16NewEmail");
            return false;
        }
        body.Add("newEmail", email);
        // The terms box must be ticked; the focus goes to the check box control itself when the
        // component has one.
        if (!View.GetCheckboxValue("check16Terms")) {
            MB("Položka 'Autorizace e-mailu' Musí být zaškrtnuta.", "Souhlas s podmínkami", kWarning);
            if (TNViewItem* terms = View.GetComponent("check16Terms"); terms != nullptr && terms->CheckBox.Get())
                terms->CheckBox->SetFocus();
            return false;
        }
        if (!FieldLengthOk(*this, "edit16Password", "Vaše heslo", kMinPassword))
            return false;
        body.Add("password", View.GetText("edit16Password"));
        // The result is PostAndRead's; unlike the password page, nothing is stored locally after a
        // successful change.
        return PostAndRead(*this, body, "[Save_ChangeEmail]");
    });
}
