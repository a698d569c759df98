/*
 * Builds and runs the main window's sign-in page: its controls are created in code, the window is
 * shrunk and centred for the signed-out state, and the name and password are checked as they are
 * typed. Sign-in and log-out run mostly on timers. A TLogin thread is started, and hooks arm a
 * timer with a tag that the main-thread handler reads: tag 1 passes the result to
 * btn9LoginClick_afterSync and tag 2 finishes the sign-in. Log-out polls on timerLogOut until the
 * wait reports Done, closes open dialogs, ends from the message loop, and then FinishLogOut shows
 * this page again and runs the queued callback. The flags loginValid and passwordValid are shared
 * by the handlers and together gate the sign-in button. Small states travel in the tags of the
 * timers, of btn9NewAccount and of edit9Login.
 */
#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/dirs.h"
#include "foundation/globals.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/setup.h"
#include "foundation/string.h"
#include "foundation/users.h"
#include "mainwindow/dialog_bridge.h"
#include "mainwindow/main_window.h"
#include "model/pim.h"
#include "online/global.h"
#include "online/hooks.h"
#include "online/login.h"
#include "online/session_hooks.h"
#include "platform/core/clock.h"
#include "platform/core/codepage.h"
#include "platform/gui/button.h"
#include "platform/gui/combo_box.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit.h"
#include "platform/gui/flat_button.h"
#include "platform/gui/gradient.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/main_thread.h"
#include "platform/gui/menu.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "platform/gui/screen.h"
#include "platform/gui/timer.h"
#include "platform/gui/tray_icon.h"
#include "view/image_table.h"
#include "view/view.h"

#include <string>

namespace {

// Pixel size of the panel and its gradient; ShowLoginForm sizes the window's client area from the
// same two values.
constexpr int32_t kPanelWidth = 280;
constexpr int32_t kPanelHeight = 580;
// Below the panel: the main status bar and a margin.
constexpr int32_t kBelowPanel = 4;
// Also the password field's maximum length.
constexpr int32_t kMaxNameLength = 128;
// Tag that marks timerDblClickTimer as running the first-time blink, as opposed to tag 1, which
// waits for an organizer button's double click.
constexpr int32_t kBlinkTag = 999;
// Pause before the refusal box appears; it runs inside the deferred call, not in the timer
// handler.
constexpr int64_t kRefusalPauseMs = 300;
// The turns of a log-out that waits.
constexpr uint32_t kLogOutPollMs = 50;
// Used instead of kLogOutPollMs while LogOutWait reports SendingChanges.
constexpr uint32_t kLogOutSendingPollMs = 500;
// Delay before an automatic sign-in tries again after a failure that was not a refusal; it matches
// the "10 s" in the retry texts.
constexpr uint32_t kAutoLoginRetryMs = 10000;
// A sign-in that got no answer from the service: the first while it is
// tried again by itself.
constexpr const char* kNoAnswerRetrying = "Služba neodpovídá. Další pokus o přihlášení za 10 s.";
// Used when the transport gave no reason and no retry is scheduled.
constexpr const char* kNoAnswer = "Služba neodpovídá. Zkuste se přihlásit později.";
// The same with the transport's reason, which the page shortens to fit.
constexpr const char* kUnreachable = "Služba nedostupná nebo nedůvěryhodná: ";
// The suffix is chosen by the same retrying flag that picks between the two fixed texts.
constexpr const char* kShortRetrying = " Další pokus za 10 s.";
constexpr const char* kShortTryLater = " Zkuste to později.";
// Bytes taken off the reason's room on each pass of the fitting loop: a 30-byte reason is tried at
// 30, 22, 14, 6 and then 0.
constexpr size_t kReasonStep = 8;

// The new-account button and label9NewAccount share this hint.
constexpr const char* kNewAccountHint = "Kliknutím otevřete dialog pro vytvoření nového Uživatelského účtu.";
// Shown under the name field while it is empty or holds only the "@" placeholder.
constexpr const char* kFirstTimeHint = "Pokud jste ještě Dalmora nepoužívali, klikněte na tlačítko \"Jsem zde poprvé\"";
// Appended to the wrong-format message as the example of the form expected.
constexpr const char* kSampleAddress = "jan.novak@example.com";

// Colours of label9LoginTest: aqua for the first-time hint, silver for a name of no known kind,
// lime when the account exists and red when it does not.
const plat::TColor kAqua = plat::RGB(0x00, 0xFF, 0xFF);
const plat::TColor kSilver = plat::RGB(0xC0, 0xC0, 0xC0);
const plat::TColor kLime = plat::RGB(0x00, 0xFF, 0x00);
const plat::TColor kRed = plat::RGB(0xFF, 0x00, 0x00);
// The blink alternates this grey with black, one step per tick.
const plat::TColor kBlinkGrey = plat::RGB(0xC3, 0xC3, 0xC3);
// The bottom colour also draws the title's shadow, which sits 2 px lower than the title.
const plat::TColor kGradientTop = plat::RGB(0x19, 0x6E, 0xBE);
const plat::TColor kGradientBottom = plat::RGB(0x0F, 0x5A, 0x96);
const plat::TColor kSubtitleColour = plat::RGB(0xDC, 0xDC, 0xDC);

// Returns a transparent label in the view's font at size 9 with the given colour; callers that
// need another size or style change the font afterwards.
plat::TLabel* MakeLabel(plat::TComponent* owner, plat::TWinControl* parent, const char* name, const char* caption,
                        int left, int top, plat::TColor colour)
{
    auto* label = new plat::TLabel(owner);
    label->SetName(name);
    label->SetTransparent(true);
    label->Font().SetName(View.FontName);
    label->Font().SetSize(9);
    label->Font().SetColor(colour);
    label->SetCaption(caption);
    label->SetLeft(left);
    label->SetTop(top);
    label->SetParent(parent);
    return label;
}

// Returns the child item of that name if it exists, so building the page again reuses menu items
// instead of adding duplicates; an item that is found keeps its own caption.
plat::TMenuItem* FindOrAddItem(plat::TComponent* owner, plat::TMenuItem* parent, const char* name, const char* caption)
{
    if (plat::TMenuItem* found = parent->FindByName(name))
        return found;
    auto* item = new plat::TMenuItem(owner);
    item->SetName(name);
    item->SetCaption(caption);
    parent->Add(item);
    return item;
}

// The name check: which kind of name the text is; "" when none.
const char* NameKindText(const std::string& text)
{
    // The order sets the answer: a text that passes several checks is reported as the first kind
    // that matches, e-mail before ID before user name.
    if (c.CheckEmail(text.c_str(), false) == 1)
        return "E-mail vyplněn správně.";
    if (TNCommon::IsDigitsOnly(text.c_str()))
        return "ID uživatele vyplněno správně.";
    if (TNCommon::CheckLogin(text.c_str()))
        return "Uživatelské jméno vyplněno správně.";
    // Callers test the first character, so an empty result means the text is no valid name.
    return "";
}

// A sign-in without an answer of the service, never taken for a refused
// password: with at most `room` bytes of the transport's reason (a
// certificate or a redirect refused, a cut connection), cut at a space.
std::string NoAnswerText(const std::string& reason, size_t room, bool retrying)
{
    // With no reason, one of the two fixed texts is used and room is ignored.
    if (reason.empty())
        return retrying ? kNoAnswerRetrying : kNoAnswer;
    std::string shown = reason;
    // rfind searches back from index room, so the kept part ends before the last space at or
    // before room; for "certificate expired" with room 12 the space at 11 gives "certificate...".
    // With no space, or with room 0, the cut falls at room bytes exactly.
    if (shown.size() > room) {
        const size_t space = room == 0 ? std::string::npos : shown.rfind(' ', room);
        shown = shown.substr(0, space == std::string::npos ? room : space) + "...";
    }
    // For example "…: certificate.... Zkuste to později." when no retry is pending.
    return kUnreachable + shown + "." + (retrying ? kShortRetrying : kShortTryLater);
}

// The hooks test this pointer for null and do nothing then.
TfrmMainDLMR1* Main()
{
    return frmMainDLMR1;
}

} // namespace

// ---------------------------------------------------------------------------
// The page's controls

void TfrmMainDLMR1::CreateLoginPage()
{
    // The gradient is parented right after this, before every other control, so it lies beneath
    // them in the same way the shadow lies beneath the title.
    pLogin->SetBounds(0, 0, kPanelWidth, kPanelHeight);

    gradLogin = new plat::TJvGradient(this);
    gradLogin->SetName("gradLogin");
    gradLogin->SetColors(kGradientTop, kGradientBottom);
    gradLogin->SetBounds(0, 0, kPanelWidth, kPanelHeight);
    gradLogin->SetParent(pLogin);

    Image1 = new plat::TImage(this);
    Image1->SetName("Image1");
    Image1->SetStretch(true);
    // Left 76 is (280 − 128) / 2, which centres the 128 px logo on the panel.
    Image1->SetBounds(76, 27, 128, 128);
    // The page is made before the named images load: the logo comes from
    // its file, the larger one, as it is shown at 128 px.
    TNImageTable::LoadProgramPicture(Image1->Picture(), "images/dalmora-64x64.png");
    Image1->SetParent(pLogin);

    // The shadow goes first, so the title is drawn over it.
    labelLoginTitleShadow = MakeLabel(this, pLogin, "labelLoginTitleShadow", "", 0, 163, kGradientBottom);
    // Both titles start at left 0 with empty captions; PlaceLoginTitles fills them in and centres
    // them once the application title is known.
    labelLoginTitle = MakeLabel(this, pLogin, "labelLoginTitle", "", 0, 161, plat::clWhite);
    for (plat::TLabel* title : {labelLoginTitleShadow, labelLoginTitle}) {
        title->Font().SetSize(18);
        title->Font().SetStyle(plat::fsBold);
    }
    labelLoginSubtitle = MakeLabel(this, pLogin, "labelLoginSubtitle", "", 0, 190, kSubtitleColour);
    labelLoginSubtitle->Font().SetSize(10);

    btn9NewAccount = new plat::TFlatButton(this);
    btn9NewAccount->SetName("btn9NewAccount");
    btn9NewAccount->SetBounds(27, 242, 225, 57);
    btn9NewAccount->SetCaption("Jsem zde poprvé:\nVyzkoušet Dalmora");
    btn9NewAccount->SetHint(kNewAccountHint);
    btn9NewAccount->SetShowHint(true);
    // label9NewAccount uses the same handler, so the button and the label behave alike.
    btn9NewAccount->OnClick = [this](plat::TComponent*) { btn9NewAccountClick(); };
    btn9NewAccount->SetParent(pLogin);

    label9Login = MakeLabel(this, pLogin, "label9Login", "E-mail, Uživatelské jméno nebo ID", 27, 328, plat::clWhite);
    edit9Login = new plat::TComboBox(this);
    edit9Login->SetName("edit9Login");
    // A drop-down combo accepts a typed name as well as a choice from the remembered accounts.
    edit9Login->SetStyle(plat::TComboBoxStyle::csDropDown);
    edit9Login->SetBounds(27, 346, 226, 23);
    edit9Login->SetMaxLength(kMaxNameLength);
    edit9Login->SetDropDownCount(25);
    // edit9LoginChange treats "@" as empty and shows the first-time hint for it.
    edit9Login->SetText("@");
    // Code that sets the text also calls this handler directly (ShowLoginForm, the FillLoginFields
    // hook), so that the flags follow the new text.
    edit9Login->OnChange = [this](plat::TComponent*) { edit9LoginChange(); };
    edit9Login->SetParent(pLogin);

    label9Pass = MakeLabel(this, pLogin, "label9Pass", "Heslo", 27, 376, plat::clWhite);
    edit9Pass = new plat::TEdit(this);
    edit9Pass->SetName("edit9Pass");
    edit9Pass->SetBounds(27, 394, 225, 21);
    edit9Pass->SetMaxLength(kMaxNameLength);
    edit9Pass->SetPasswordChar('*');
    edit9Pass->OnChange = [this](plat::TComponent*) { edit9PassChange(); };
    edit9Pass->SetParent(pLogin);

    label9NewAccount = MakeLabel(this, pLogin, "label9NewAccount", "Nový účet [ZDARMA]", 27, 434, plat::clYellow);
    label9NewAccount->SetHint(kNewAccountHint);
    label9NewAccount->SetShowHint(true);
    label9NewAccount->SetCursor(plat::crHandPoint);
    label9NewAccount->OnClick = [this](plat::TComponent*) { btn9NewAccountClick(); };

    btn9Login = new plat::TButton(this);
    btn9Login->SetName("btn9Login");
    btn9Login->SetDefault(true);
    btn9Login->SetBounds(156, 434, 96, 29);
    btn9Login->SetCaption("Přihlásit");
    btn9Login->OnClick = [this](plat::TComponent*) { btn9LoginClick(); };
    btn9Login->SetParent(pLogin);

    label9LoginTest = MakeLabel(this, pLogin, "label9LoginTest", "", 27, 488, plat::clWhite);
    // Wrapped at the page's width; it grows to the lines the text needs.
    label9LoginTest->SetAutoSize(false);
    // Auto-size is off while the width is set and on again afterwards, so the label keeps 225 px
    // and grows downwards with the wrapped lines; btn9LoginClick_afterSync measures that height
    // against label9Proxy.
    label9LoginTest->SetBounds(27, 488, 225, 33);
    label9LoginTest->SetWordWrap(true);
    label9LoginTest->SetAutoSize(true);

    label9Proxy = MakeLabel(this, pLogin, "label9Proxy", "Proxy server", 27, 539, plat::clSilver);
    label9Proxy->SetHint("Pokud by se připojení nezdařilo, zkontrolujte nastavení proxy serveru.");
    label9Proxy->SetShowHint(true);
    label9Proxy->SetCursor(plat::crHandPoint);
    label9Proxy->OnClick = [this](plat::TComponent*) { label9ProxyClick(); };
    label9ForgotPassword =
        MakeLabel(this, pLogin, "label9ForgotPassword", "Zapomenuté heslo?", 158, 539, plat::clWhite);
    label9ForgotPassword->SetCursor(plat::crHandPoint);
    label9ForgotPassword->OnClick = [this](plat::TComponent*) { label9ForgotPasswordClick(); };

    // Each name change first disables this timer, so a pre-login test starts only after a valid
    // name has stood unchanged for the full second.
    timerRunPreloginTest = new plat::TTimer(this);
    timerRunPreloginTest->SetName("timerRunPreloginTest");
    timerRunPreloginTest->SetEnabled(false);
    timerRunPreloginTest->SetInterval(1000);
    timerRunPreloginTest->OnTimer = [this](plat::TComponent*) { timerRunPreloginTestTimer(); };
    // For the other timers only the handlers are bound here.
    timerAfterOnlineLogin->OnTimer = [this](plat::TComponent*) { timerAfterOnlineLoginTimer(); };
    timerAutoLogin->OnTimer = [this](plat::TComponent*) { timerAutoLoginTimer(); };
    timerMainFromOnline->OnTimer = [this](plat::TComponent*) { timerMainFromOnlineTimer(); };
    timerDblClickTimer->OnTimer = [this](plat::TComponent*) { timerDblClickTimerTimer(); };
    timerUpdateUI->OnTimer = [this](plat::TComponent*) { timerUpdateUITimer(); };

    // The main menu and the tray menu each get a log-out item; the tray's item goes through
    // RunOrKeepRequest and acts only while signedIn is 1.
    plat::TMenuItem* file = FindOrAddItem(this, MainMenu2->Items(), "mnuFile", "&Soubor");
    mnuUserLogout = FindOrAddItem(this, file, "mnuUserLogout", "Odhlásit uživatele");
    mnuUserLogout->OnClick = [this](plat::TComponent*) { mnuUserLogoutClick(); };
    pmnuUserLogout = FindOrAddItem(this, popupTray->Items(), "pmnuUserLogout", "Odhlásit uživatele");
    pmnuUserLogout->OnClick = [this](plat::TComponent*) { pmnuUserLogoutClick(); };
}

// The captions are set before the centring because the label widths are read afterwards. For
// example, a 280 px panel and a 150 px title give left 140 − 75 = 65, and the shadow sits at 66.
void TfrmMainDLMR1::PlaceLoginTitles()
{
    for (plat::TLabel* title : {labelLoginTitle, labelLoginTitleShadow})
        title->SetCaption(App.ApplicationTitle);
    labelLoginSubtitle->SetCaption(App.ApplicationMotto);
    labelLoginTitle->SetLeft(pLogin->Width() / 2 - labelLoginTitle->Width() / 2);
    labelLoginTitleShadow->SetLeft(labelLoginTitle->Left() + 1);
    labelLoginSubtitle->SetLeft(pLogin->Width() / 2 - labelLoginSubtitle->Width() / 2);
}

// ---------------------------------------------------------------------------
// Showing the page

void TfrmMainDLMR1::ShowLoginForm()
{
    // Puts the window in the signed-out state and shows this page. Every numbered step runs inside
    // Guarded, and FinishLogOut calls this method again after a successful log-out.
    Guarded("[TfrmMainDLMR1::ShowLoginForm]", [&] {
        // 1. The window hides while the page is built.
        LogText("[TfrmMainDLMR1::ShowLoginForm][BEGIN]");
        // Clearing the minimum size lets the window shrink to the login size.
        SetMinSize(0, 0);
        SetAlphaBlend(true);
        SetAlphaBlendValue(0);

        // 2. Nobody is signed in now.
        signedIn = 0;
        // Clearing the pending flag lets edit9LoginChange start a new pre-login test, since it
        // tests this flag for 0.
        g.NewAccount.PreLoginTestPending = 0;
        loginValid = false;
        passwordValid = false;
        // With both flags false the button stays disabled until step 8 checks the fields again.
        EnableLoginButton();
        edit9Pass->SetText("");

        // 3. and 4. The login page's titles, shown alone.
        PlaceLoginTitles();
        ShowOrHideWindowPartsForLogin();
        gDesk->SetActivePage("Login");
        UpdateLogoutCaptions(false);
        // The page runs without a menu bar and with a fixed, non-maximizable frame.
        SetMenu(nullptr);
        SetWindowState(plat::TWindowState::wsNormal);
        SetBorderStyle(plat::TFormBorderStyle::bsSingle);
        SetBorderIcons(BorderIcons() & ~plat::biMaximize);

        // 5. The window manager owns the frame: the client area is the panel
        // and the status bar; the frame it reports joins the centring.
        SetClientWidth(kPanelWidth);
        // For example, with a 20 px status bar the client height is 580 + 20 + 4 = 604.
        SetClientHeight(kPanelHeight + View.StatusBarHeight + kBelowPanel);
        // A run started hidden stays unseen and off screen: showing it
        // brings it back into the work area.
        if (App.IsAutorun != 0) {
            SetAlphaBlendValue(0);
        } else {
            const plat::TRect area = plat::Screen::WorkArea();
            const int32_t areaWidth = area.Right - area.Left;
            const int32_t areaHeight = area.Bottom - area.Top;
            // The window is centred in the work area and raised 30 px. With a work area from 0 to
            // 1040 and a 640 px window, top = 520 − 320 − 30 = 170. If the result would lie above
            // the area, the plain centred offset is used instead.
            int32_t top = area.Top + areaHeight / 2 - Height() / 2 - 30;
            if (top < area.Top)
                top = (areaHeight - Height()) / 2;
            SetLeft(area.Left + (areaWidth - Width()) / 2);
            SetTop(top);
        }

        // 6. The layout of the new size places the status bar (and makes
        // its panels the first time).
        g.GeometryRestoredOnce = false;
        // Without autorun the window is already sized and placed at this point, so the layout
        // works on the final size.
        View.ResizeMainForm();
        View.StatusBars[kStatusTextPanel].SetText("Připraven", "");
        g.UpdateStatusBarVersion(true);
        // The remembered accounts load only when a users folder is returned.
        std::string usersFolder = TNGlobal::EnterUsersFolder();
        if (!usersFolder.empty())
            Uzivatele.Load(usersFolder);

        // 7. The remembered accounts.
        bool autoSignIn = false;
        bool passwordRemembered = false;
        // Both flags start false here and are only ever set to true by the call; step 9 reads
        // them.
        FillRememberedAccounts(autoSignIn, passwordRemembered);

        // 8. The fields run their change handlers.
        edit9LoginChange();
        // Calling both handlers directly sets loginValid, passwordValid and the hint from whatever
        // FillRememberedAccounts put into the fields.
        edit9PassChange();
        // An autorun start stays hidden at this point; the branches below show the window when
        // there is no sign-in to run.
        if (App.IsAutorun == 0)
            ShowApplication("TfrmMainDLMR1::ShowLoginForm", plat::Application::kShowNormal);

        // 9. An automatic sign-in for the remembered user.
        const bool active = Uzivatele.HasActiveUser();
        // With a remembered password, the fields are locked and timerAutoLogin fires after 1 ms;
        // its handler calls btn9LoginClick. Without one, the window is shown and the
        // newest-version test is flagged.
        if (autoLoginPending) {
            if (autoSignIn) {
                EnableLoginComponents(false);
                timerAutoLogin->SetTag(0);
                timerAutoLogin->SetInterval(1);
                timerAutoLogin->SetEnabled(true);
            } else {
                ShowApplication("TfrmMainDLMR1::ShowLoginForm", plat::Application::kShowNormal);
                RestoreApplication();
                g.NewAccount.NewestVersionTest = 1;
            }
        } else {
            // Without a pending auto sign-in, the window is brought forward unless there is an
            // active user whose password is remembered. The focus timer is armed with tag 1 in
            // both cases.
            if (!active || !passwordRemembered) {
                ShowApplication("TfrmMainDLMR1::ShowLoginForm", plat::Application::kShowNormal);
                RestoreApplication();
                g.NewAccount.NewestVersionTest = 1;
            }
            timerFocus->SetTag(1);
            timerFocus->SetInterval(250);
            timerFocus->SetEnabled(true);
        }

        // 10. The first-time-here blink.
        timerDblClickTimer->SetTag(kBlinkTag);
        timerDblClickTimer->SetInterval(1000);
        timerDblClickTimer->SetEnabled(true);
        btn9NewAccount->SetTag(0);
        btn9NewAccount->Font().SetColor(plat::clBlack);

        // 11. The report runs on a worker: an unreachable service must not
        // hold the page.
        if (Uzivatele.Count() == 0)
            g.StartEmptyLoginWindowStats();
        // The online timer is enabled even while nobody is signed in.
        timerOnline->SetEnabled(true);
        LogText("[TfrmMainDLMR1::ShowLoginForm][END]");
    });
}

// Judged by the desk's active page, not by the signedIn field.
bool TfrmMainDLMR1::SignedOut() const
{
    return gDesk->ActivePage() == "Login";
}

// Fills the name list from every user GetUser returns, then picks the text. An active user comes
// first, then the selected index, and otherwise the "@" placeholder with no item chosen. Only an
// active user can set the two out flags.
void TfrmMainDLMR1::FillRememberedAccounts(bool& autoSignIn, bool& passwordRemembered)
{
    edit9Login->ClearItems();
    for (int32_t i = 0; i < Uzivatele.Count(); ++i) {
        TNUser user;
        if (Uzivatele.GetUser(i, &user))
            edit9Login->AddItem(std::string(user.Login.View()));
    }
    TNUser active;
    if (Uzivatele.GetActiveUser(&active)) {
        edit9Login->SetItemIndex(Uzivatele.AktivniUzivatel);
        edit9Login->SetText(std::string(active.Login.View()));
        passwordRemembered = !active.Password.IsEmpty();
        if (active.RememberPassword != 0) {
            autoSignIn = true;
            // Tag 99 keeps edit9LoginChange from starting a pre-login test for a name filled in
            // with its password; btn9LoginClick sets the tag back to 0.
            edit9Login->SetTag(99);
            edit9Pass->SetText(std::string(active.Password.View()));
        }
        return;
    }
    TNUser selected;
    if (Uzivatele.GetUser(Uzivatele.SelectedIndex, &selected)) {
        edit9Login->SetItemIndex(Uzivatele.SelectedIndex);
        edit9Login->SetText(std::string(selected.Login.View()));
        edit9Pass->SetText("");
        return;
    }
    edit9Login->SetItemIndex(-1);
    edit9Login->SetText("@");
}

// ---------------------------------------------------------------------------
// The checks as the user types

void TfrmMainDLMR1::edit9LoginChange()
{
    // Each change stops a pending test and clears loginValid first. A text that is no longer valid
    // therefore disables the button at once, and a timer armed for the old text never fires.
    Guarded("[TfrmMainDLMR1::edit9LoginChange]", [&] {
        timerRunPreloginTest->SetEnabled(false);
        loginValid = false;
        const std::string text = edit9Login->Text();
        if (text.empty() || text == "@") {
            label9LoginTest->SetCaption(kFirstTimeHint);
            label9LoginTest->Font().SetColor(kAqua);
        } else if (const char* kind = NameKindText(text); kind[0] != '\0') {
            label9LoginTest->SetCaption(kind);
            label9LoginTest->Font().SetColor(plat::clWhite);
            loginValid = true;
            // A test starts only when the name is not auto-filled, no test is pending, and the
            // name differs from the last one tested. Typing back a name that was already tested
            // starts nothing. The name is handed over now; the timer only requests the test.
            if (edit9Login->Tag() == 0 && g.NewAccount.PreLoginTestPending == 0 && text != lastTestedLogin_) {
                g.NewAccount.SetPreLoginTestName(TNString(text.c_str()));
                timerRunPreloginTest->SetEnabled(true);
            }
        } else {
            // Any non-empty text that is not "@" and matches no kind ends here, with loginValid
            // left false.
            label9LoginTest->SetCaption(std::string("Vyplňte Váš e-mail ve tvaru ") + kSampleAddress);
            label9LoginTest->Font().SetColor(kSilver);
        }
        EnableLoginButton();
    });
}

void TfrmMainDLMR1::edit9PassChange()
{
    // Runs unguarded: it only reads the field and updates the button.
    passwordValid = TNCommon::CheckPassword(edit9Pass->Text().c_str());
    EnableLoginButton();
}

void TfrmMainDLMR1::EnableLoginButton()
{
    // The single place where the button's state is derived from the two flags.
    btn9Login->SetEnabled(loginValid && passwordValid);
}

// Also sets g.LoginInProgress to the opposite of enable. Disabling leaves the sign-in button off
// as well; enabling does not turn it on directly but runs it through the checks again.
void TfrmMainDLMR1::EnableLoginComponents(bool enable)
{
    g.LoginInProgress = enable ? 0 : 1;
    for (plat::TControl* control :
         {static_cast<plat::TControl*>(label9ForgotPassword), static_cast<plat::TControl*>(edit9Login),
          static_cast<plat::TControl*>(edit9Pass), static_cast<plat::TControl*>(btn9NewAccount),
          static_cast<plat::TControl*>(btn9Login), static_cast<plat::TControl*>(label9NewAccount),
          static_cast<plat::TControl*>(label9Proxy)})
        control->SetEnabled(enable);
    // The button still follows the checks.
    if (enable)
        EnableLoginButton();
}

// The name to test was handed over at the change; the flag follows it.
void TfrmMainDLMR1::timerRunPreloginTestTimer()
{
    // Works as a one-shot timer. The name recorded as tested is read from the state that was
    // handed over at the change, so it matches the name the request sends.
    Guarded("[TfrmMainDLMR1::timerRunPreloginTestTimer]", [&] {
        timerRunPreloginTest->SetEnabled(false);
        lastTestedLogin_ = std::string(g.NewAccount.Get().TypedLogin.View());
        g.NewAccount.RequestPreLoginTest();
        g.FastSync("timerRunPreloginTestTimer");
    });
}

void TfrmMainDLMR1::timerMainFromOnlineTimer()
{
    // Shows the result of the account-exists test: tag 1 means the account exists and tag 2 means
    // it does not. Any other tag changes nothing, and the tag goes back to 0 afterwards.
    Guarded("[TfrmMainDLMR1::timerMainFormOnlineTimer]", [&] {
        LogText("[TfrmMainDLMR1::timerMainFormOnlineTimer][BEGIN]");
        timerMainFromOnline->SetEnabled(false);
        const int64_t tag = timerMainFromOnline->Tag();
        // The "exists" text is shown only if the field still holds a valid name, so a late answer
        // does not overwrite the hint for a field the user has cleared meanwhile.
        if (tag == 1 && NameKindText(edit9Login->Text())[0] != '\0') {
            label9LoginTest->SetCaption("V pořádku, účet existuje. Zadejte heslo");
            label9LoginTest->Font().SetColor(kLime);
        } else if (tag == 2) {
            label9LoginTest->SetCaption("Uživatelský účet neexistuje.");
            label9LoginTest->Font().SetColor(kRed);
        }
        timerMainFromOnline->SetTag(0);
        LogText("[TfrmMainDLMR1::timerMainFormOnlineTimer][END]");
    });
}

// One timer serves two jobs, told apart by its tag: 1 for an organizer button's pending single
// click and kBlinkTag for the first-time blink.
void TfrmMainDLMR1::timerDblClickTimerTimer()
{
    // Tag 1: an organizer button's single click, its double click not come.
    if (timerDblClickTimer->Tag() == 1) {
        timerDblClickTimer->SetEnabled(false);
        timerDblClickTimer->SetTag(0);
        // The button is held through a weak reference; if it is gone, the click is dropped. Its
        // tag is set to 1 before the click handler runs.
        if (plat::TComponent* button = dblClickButton_.Get()) {
            button->SetTag(1);
            btnSubscribedCalendarClick(button);
        }
        return;
    }
    // The blink ends once the name has two or more characters, or when the tag belongs to neither
    // job.
    if (timerDblClickTimer->Tag() != kBlinkTag || edit9Login->Text().size() >= 2) {
        timerDblClickTimer->SetEnabled(false);
        timerDblClickTimer->SetTag(0);
        return;
    }
    // The button's own tag records its colour: 0 means black, so the tick turns it grey and sets
    // the tag to 1, and the next tick reverses both.
    const bool grey = btn9NewAccount->Tag() == 0;
    btn9NewAccount->SetTag(grey ? 1 : 0);
    btn9NewAccount->Font().SetColor(grey ? kBlinkGrey : plat::clBlack);
}

void TfrmMainDLMR1::StopFirstTimeBlink()
{
    // Unlike a tick that ends the blink, this also puts the button back to black with tag 0, so a
    // blink stopped while grey does not stay grey.
    timerDblClickTimer->SetTag(0);
    timerDblClickTimer->SetInterval(250);
    timerDblClickTimer->SetEnabled(false);
    btn9NewAccount->SetTag(0);
    btn9NewAccount->Font().SetColor(plat::clBlack);
}

void TfrmMainDLMR1::FocusLoginEdits()
{
    // A name of three or more characters sends the focus to the password, and otherwise to the
    // name; "@" alone gives the name field. The chosen field's text is selected either way, so
    // typing replaces it.
    plat::TWinControl* edit = edit9Login->Text().size() >= 3 ? static_cast<plat::TWinControl*>(edit9Pass)
                                                             : static_cast<plat::TWinControl*>(edit9Login);
    if (edit == edit9Pass)
        edit9Pass->SelectAll();
    else
        edit9Login->SelectAll();
    // The selection is made even when focusLock or CanFocus prevents the focus itself.
    if (edit->CanFocus() && !focusLock)
        edit->SetFocus();
}

// ---------------------------------------------------------------------------
// Sign-in

void TfrmMainDLMR1::btn9LoginClick()
{
    // The checks are repeated here because timerAutoLoginTimer calls this method directly, without
    // the button being enabled.
    Guarded("[TfrmMainDLMR1::btn9LoginClick]", [&] {
        if (!loginValid || !passwordValid)
            return;
        StopFirstTimeBlink();
        // Clearing tag 99 lets later edits of the name run the pre-login test again.
        edit9Login->SetTag(0);
        EnableLoginComponents(false);
        btn9Login->SetCaption("Přihlašování...");
        plat::Screen::SetCursor(plat::crHourGlass);
        // Job 1 is the sign-in; btn9NewAccountClick starts job 3 on the same path.
        RunLoginThreadNow(1);
    });
}

void TfrmMainDLMR1::RunLoginThreadNow(int32_t job)
{
    // The thread gets the texts of both fields as they are at this moment. When Resume fails the
    // object is deleted here and the job is only logged.
    auto* thread = new TLogin();
    thread->Tag = job;
    thread->Username.Set(edit9Login->Text().c_str());
    thread->Password.Set(edit9Pass->Text().c_str());
    if (!thread->Resume()) {
        delete thread;
        LogTextInt("[TfrmMainDLMR1::RunLoginThreadNow][ERROR] no thread for job ", job);
    }
}

void TfrmMainDLMR1::timerAfterOnlineLoginTimer()
{
    Guarded("[TfrmMainDLMR1::timerAfterOnlineLoginTimer]", [&] {
        // The tag is taken and cleared, and the timer stopped, before any work, so each arming is
        // handled once.
        const int64_t tag = timerAfterOnlineLogin->Tag();
        timerAfterOnlineLogin->SetTag(0);
        timerAfterOnlineLogin->SetEnabled(false);
        if (tag == 1) {
            btn9Login->SetCaption("Načítání...");
            // Tag 1 passes the result that the worker left in g, along with its text, to the
            // after-sync step.
            btn9LoginClick_afterSync(g.loginResult, g.loginResNo, std::string(g.LoginResultText().View()));
        } else if (tag == 2) {
            g.CompleteSignIn();
            plat::Screen::SetCursor(plat::crDefault);
            btn9Login->SetCaption("Přihlásit");
            EnableLoginComponents(true);
            Setup.Load(Uzivatele, std::string(Dirs.UsersSetupFile.View()));
            AktivujNastaveni();
            signedIn = 1;
            UpdateLogoutCaptions(true);
            autoLoginPending = false;
            App.IsAutorun = 0;
            timerSaveChanges->SetEnabled(true);
            RunOnlineNow();
        }
    });
}

// Handles the sign-in answer. Success passes the typed name and password on and returns with the
// controls still locked; the tag-2 turn of timerAfterOnlineLoginTimer is what unlocks them. A
// negative resno is a refusal, and 0 is no answer from the service.
void TfrmMainDLMR1::btn9LoginClick_afterSync(bool success, int32_t resno, const std::string& message)
{
    Guarded("[TfrmMainDLMR1::btn9LoginClick_afterSync]", [&] {
        if (success) {
            g.ContinueAcceptedSignIn(TNString(edit9Login->Text().c_str()), TNString(edit9Pass->Text().c_str()));
            return;
        }
        EnableLoginComponents(true);
        btn9Login->SetCaption("Přihlásit");
        // A refusal ends autorun and any pending auto sign-in, so no retry follows it. The
        // server's text has its HTML entities decoded before it is shown.
        if (resno < 0) {
            App.IsAutorun = 0;
            autoLoginPending = false;
            TNString text(message.c_str());
            text.DecodeHtmlEntities();
            // The sign-in's answer comes on a timer's tick: the box waits
            // for its return.
            AskFromLoop("sign-in refused", [this, refusal = std::string(text.View())] {
                ShowApplication("TfrmMainDLMR1::btn9LoginClick_afterSync", plat::Application::kShowNormal);
                plat::SleepMilliseconds(kRefusalPauseMs);
                {
                    // MessageBoxShown is 1 only while the box is open; the scope guard clears it
                    // on any exit from the block.
                    MessageBoxShown = 1;
                    TNScopeExit closed([] { MessageBoxShown = 0; });
                    plat::MessageBox(refusal, "Chyba přihlašování", plat::MB_OK | plat::MB_ICONERROR);
                }
                plat::Screen::SetCursor(plat::crDefault);
                // The name field gets the focus back unless painting is frozen.
                if (edit9Login->CanFocus() && !paintingFrozen_)
                    edit9Login->SetFocus();
            });
        } else if (autoLoginPending) {
            timerAutoLogin->SetTag(0);
            timerAutoLogin->SetInterval(kAutoLoginRetryMs);
            timerAutoLogin->SetEnabled(true);
        }
        if (resno == 0) {
            // The text keeps to the lines above the proxy link; the whole
            // reason is the hint.
            const std::string reason = plat::Utf8ToCp1250(g.LoginTransportReason());
            // Starts with the whole reason and shrinks room by kReasonStep after each text that
            // pushes label9LoginTest's bottom past label9Proxy's top; it stops at the first text
            // that fits, or at room 0.
            for (size_t room = reason.size();; room = room > kReasonStep ? room - kReasonStep : 0) {
                ShowInfoText(NoAnswerText(reason, room, autoLoginPending).c_str());
                if (room == 0 || label9LoginTest->Top() + label9LoginTest->Height() <= label9Proxy->Top())
                    break;
            }
            // The full reason goes into the hint, which is shown only when there is a reason.
            label9LoginTest->SetHint(reason);
            label9LoginTest->SetShowHint(!reason.empty());
        }
        signedIn = 0;
    });
}

void TfrmMainDLMR1::timerAutoLoginTimer()
{
    // Works as a one-shot timer; the hourglass is set before the click, which sets it again when
    // it goes ahead.
    timerAutoLogin->SetEnabled(false);
    plat::Screen::SetCursor(plat::crHourGlass);
    btn9LoginClick();
}

// ---------------------------------------------------------------------------
// The page's other commands

void TfrmMainDLMR1::btn9NewAccountClick()
{
    Guarded("[TfrmMainDLMR1::btn9NewAccountClick]", [&] {
        // Clears the new-account state's tests and texts before the dialog opens, so the dialog
        // starts empty. Job 3 runs on the same thread path as the sign-in.
        g.NewAccount.RequestPending = 0;
        g.NewAccount.UserPathTest = 0;
        g.NewAccount.EmailTest = 0;
        g.NewAccount.Update([](TNNewAccountState::Texts& texts) {
            texts.UserName.Set("");
            texts.UserPath.Set("");
            texts.Email.Set("");
        });
        StopFirstTimeBlink();
        RunLoginThreadNow(3);
        UniDialog("NewUser", btn9NewAccount, 0, 0, 0, 0, 0, 0, 0, 0);
    });
}

void TfrmMainDLMR1::label9ProxyClick()
{
    // Anchored at the proxy label.
    UniDialog("Proxy", label9Proxy, 0, 0, 0, 0, 0, 0, 0, 0);
}

void TfrmMainDLMR1::label9ForgotPasswordClick()
{
    c.OpenUrl(App.ForgottenPasswordUrl);
}

void TfrmMainDLMR1::mnuChangeEmailClick(int32_t which)
{
    // which is passed through as the dialog's first number.
    UniDialog("ChangeEmail", nullptr, which, 0, 0, 0, 0, 0, 0, 0);
}

void TfrmMainDLMR1::mnuChangePasswordClick()
{
    UniDialog("ChangePassword", nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
}

void TfrmMainDLMR1::mnuUserLogoutClick()
{
    LogOutThen(nullptr);
}

void TfrmMainDLMR1::LogOutThen(std::function<void()> then)
{
    // A second request during a log-out only queues its callback behind the one under way.
    // Otherwise, whatever was left queued is taken and dropped, and the new callback is queued. If
    // BeginLogOut returns false, the log-out finishes at once as logged out.
    Guarded("[TfrmMainDLMR1::mnuUserLogoutClick]", [&] {
        if (g.SessionEnd.LogOutUnderWay()) {
            LogText("[TfrmMainDLMR1::mnuUserLogoutClick][RETURN] a log-out is under way");
            g.SessionEnd.AddAfterLogOut(std::move(then));
            return;
        }
        SetBorderIcons(BorderIcons() & ~plat::biMaximize);
        g.SessionEnd.TakeAfterLogOut();
        g.SessionEnd.AddAfterLogOut(std::move(then));
        if (!g.BeginLogOut(false)) {
            FinishLogOut(true);
            return;
        }
        // Nothing to wait for ends the log-out at once.
        LogOutTurn(false);
    });
}

bool TfrmMainDLMR1::LoggingOut() const
{
    // True while the session end is waiting on a log-out.
    return g.SessionEnd.LogOutWaiting();
}

void TfrmMainDLMR1::timerLogOutTimer()
{
    // A turn from the timer passes true, so the final step is deferred out of the handler.
    LogOutTurn(true);
}

void TfrmMainDLMR1::LogOutTurn(bool inTimerHandler)
{
    // The timer is stopped first; each branch that must wait arms it again, so at most one turn is
    // pending at a time.
    timerLogOut->SetEnabled(false);
    Guarded("[TfrmMainDLMR1::timerLogOutTimer]", [&] {
        // The exit logs the user out itself.
        if (g.Close != 0) {
            g.SessionEnd.LeaveToExit();
            return;
        }
        // Any step other than Done means another turn: it shows the progress text and comes back
        // after the poll interval.
        const TNLogOutStep step = g.LogOutWait();
        if (step != TNLogOutStep::Done) {
            const bool sending = step == TNLogOutStep::SendingChanges;
            View.StatusBars[kStatusTextPanel].SetText(
                sending ? "Odhlašuji: odesílám změny na server Dalmora..." : "Odhlašuji...", "");
            // The panel grows to its text from where it stood: laid out
            // again, it stays within the window.
            View.ResizeMainStatusBar();
            // Whether changes are pending is a walk over the data set: asked
            // a few times a second, not at every turn.
            timerLogOut->SetInterval(sending ? kLogOutSendingPollMs : kLogOutPollMs);
            timerLogOut->SetEnabled(true);
            return;
        }
        // A question or dialog opened meanwhile would act on the data the
        // log-out takes away: it closes first, and once its loop has ended a
        // later turn ends the log-out.
        if (DialogsOpen()) {
            LogText("[TfrmMainDLMR1::timerLogOutTimer] closing the dialogs first");
            CloseDialogsAndQuestions();
            timerLogOut->SetInterval(kLogOutPollMs);
            timerLogOut->SetEnabled(true);
            return;
        }
        // The end may ask about changes at risk and wait for the user: not
        // inside this handler, whose timer would stand still under the
        // question, but from the loop once it has returned.
        if (inTimerHandler) {
            // The deferred call holds a weak reference, so a window destroyed before the call runs
            // is skipped.
            plat::RunOnMainThread([window = plat::TWeakRef<TfrmMainDLMR1>(this)] {
                if (TfrmMainDLMR1* form = window.Get())
                    form->EndLogOutNow();
            });
            return;
        }
        EndLogOutNow();
    });
}

void TfrmMainDLMR1::EndLogOutNow()
{
    // Checks everything again, because it can run later from the loop: the log-out may be over,
    // the exit may have taken over, or a dialog may have opened in between.
    Guarded("[TfrmMainDLMR1::EndLogOutNow]", [&] {
        if (!g.SessionEnd.LogOutWaiting())
            return;
        // The exit took over meanwhile and logs the user out itself.
        if (g.Close != 0) {
            g.SessionEnd.LeaveToExit();
            return;
        }
        // A question opened before this call came: the next turn closes it.
        if (DialogsOpen()) {
            timerLogOut->SetInterval(kLogOutPollMs);
            timerLogOut->SetEnabled(true);
            return;
        }
        View.StatusBars[kStatusTextPanel].SetText("", "");
        // A false result means the user chose to stay signed in.
        const bool loggedOut = g.EndLogOut(false);
        // A user who chose to stay keeps the saves going.
        if (loggedOut)
            timerSaveChanges->SetEnabled(false);
        FinishLogOut(loggedOut);
    });
}

void TfrmMainDLMR1::FinishLogOut(bool loggedOut)
{
    // The joined-exit flag is taken before any early return, so it is consumed on every path.
    const bool exitFollows = g.SessionEnd.TakeJoinedExit();
    // An exit at the end of the session closed the window under the
    // question: nothing of it comes back.
    if (formClosed_) {
        g.SessionEnd.LeaveToExit();
        return;
    }
    if (loggedOut) {
        // The data sets went with the log-out, and their failing saves.
        g.ShowSaveFailing(false);
        // Logging out shows this page again before the queued callback runs.
        ShowLoginForm();
    }
    std::function<void()> then = g.SessionEnd.TakeAfterLogOut();
    if (then)
        then();
    if (!exitFollows)
        return;
    if (!loggedOut) {
        LogText("[TfrmMainDLMR1::FinishLogOut] The user stays signed in; the exit does not go on");
        return;
    }
    LogText("[TfrmMainDLMR1::FinishLogOut] The exit asked for during the log-out goes on");
    // The exit goes on only when the log-out really ended.
    Close();
}

// Returns true when the exit waits for the log-out, and false when the exit goes ahead by itself.
bool TfrmMainDLMR1::ExitJoinsLogOut()
{
    // Under the log-out's question: its answer decides the exit too. At the
    // end of the session nobody answers it; the changes go as at any such
    // end.
    if (g.SessionEnd.Is(TNSessionEnd::Phase::Asking)) {
        g.SessionEnd.JoinExit();
        LogText("[TfrmMainDLMR1::ExitJoinsLogOut] The exit waits for the log-out's question");
        // When nobody can answer, the open boxes are closed so the question ends at once.
        if (g.SessionEnd.NobodyToAsk())
            plat::CloseMessageBoxes();
        return true;
    }
    if (!g.SessionEnd.LogOutWaiting() || g.Close != 0)
        return false;
    // An exit that asks nothing takes the log-out over at once.
    if (g.SessionEnd.NobodyToAsk() || g.SessionEnd.ExitAgreedToLose())
        return false;
    if (g.SessionEnd.ExitJoined())
        return true;
    // Saves first; an exit with nothing at risk goes ahead by itself.
    if (g.SaveAndListChangesAtRisk().empty())
        return false;
    // Its question would be closed by the log-out's end, which asks its own:
    // the log-out asks once, for the exit, and stops sending, as the exit
    // would.
    g.SessionEnd.JoinExit();
    LogText("[TfrmMainDLMR1::ExitJoinsLogOut] Changes at risk: the exit asks at the log-out's end");
    g.EndLogOutSendingForExit();
    return true;
}

void TfrmMainDLMR1::pmnuUserLogoutClick()
{
    // The tray stays usable beside an open dialog, whose data the log-out
    // would take away.
    RunOrKeepRequest("log out", [this] {
        if (signedIn == 1)
            mnuUserLogoutClick();
    });
}

// ---------------------------------------------------------------------------
// How the workers reach the page

void TfrmMainDLMR1::InstallLoginPageHooks()
{
    // Each hook finds the window again through Main() and does nothing without one. Most hooks
    // only set a timer's tag and enable it, so the work itself runs in the timer handlers.
    MainWindowHooks.WakeUiTagConsumer = [] {
        if (TfrmMainDLMR1* form = Main())
            form->timerUpdateUI->SetEnabled(true);
    };
    MainWindowHooks.ArmAfterOnlineLogin = [](int32_t tag) {
        if (TfrmMainDLMR1* form = Main()) {
            form->timerAfterOnlineLogin->SetTag(tag);
            // The 5 ms interval makes the handler run on the next turns of the main loop.
            form->timerAfterOnlineLogin->SetInterval(5);
            form->timerAfterOnlineLogin->SetEnabled(true);
        }
    };
    MainWindowHooks.ArmAutoLogin = [](int32_t tag, int32_t intervalMs) {
        if (TfrmMainDLMR1* form = Main()) {
            form->timerAutoLogin->SetTag(tag);
            form->timerAutoLogin->SetInterval(static_cast<uint32_t>(intervalMs));
            form->timerAutoLogin->SetEnabled(true);
        }
    };
    MainWindowHooks.ArmMainFromOnline = [](int32_t tag) {
        if (TfrmMainDLMR1* form = Main()) {
            form->timerMainFromOnline->SetTag(tag);
            // Keeps the timer's interval as it was; only the tag and the start change.
            form->timerMainFromOnline->SetEnabled(true);
        }
    };
    SessionHooks.FillLoginFields = [](const char* login, const char* password) {
        if (TfrmMainDLMR1* form = Main()) {
            // Null strings become empty, and both handlers then recompute the flags and the
            // button.
            form->edit9Login->SetText(login != nullptr ? login : "");
            form->edit9Pass->SetText(password != nullptr ? password : "");
            form->edit9LoginChange();
            form->edit9PassChange();
        }
    };
    // Sets the tag only, without starting the timer.
    SessionHooks.SetAfterOnlineLoginTag = [](int32_t tag) {
        if (TfrmMainDLMR1* form = Main())
            form->timerAfterOnlineLogin->SetTag(tag);
    };
    SessionHooks.AskToLoseUnsavedChanges = [](const char* question) {
        TfrmMainDLMR1* form = Main();
        // Without a window the answer is false.
        return form != nullptr && form->AskToLoseUnsavedChanges(question);
    };
    SessionHooks.ResumeAfterCancelledLogOut = [] {
        if (TfrmMainDLMR1* form = Main())
            form->ResumeAfterCancelledLogOut();
    };
    SessionHooks.StopClockAndOnlineTimers = [] {
        if (TfrmMainDLMR1* form = Main()) {
            // The same tag goes on the timer and into g.OnlineTimerTag, and the three timers stop.
            form->timerOnline->SetTag(999);
            g.OnlineTimerTag = 999;
            form->timerOnline->SetEnabled(false);
            form->timerHodiny->SetEnabled(false);
            form->timerAlertDue->SetEnabled(false);
        }
    };
    PagesHooks.SetOrganizerToOpen = [](int32_t account, uint32_t organizerId) {
        if (TfrmMainDLMR1* form = Main()) {
            form->organizerToOpenAccount = account;
            form->organizerToOpen = organizerId;
        }
    };
}

void TfrmMainDLMR1::RemoveLoginPageHooks()
{
    // Clears each of the ten hooks that InstallLoginPageHooks sets.
    MainWindowHooks.WakeUiTagConsumer = nullptr;
    MainWindowHooks.ArmAfterOnlineLogin = nullptr;
    MainWindowHooks.ArmAutoLogin = nullptr;
    MainWindowHooks.ArmMainFromOnline = nullptr;
    SessionHooks.FillLoginFields = nullptr;
    SessionHooks.SetAfterOnlineLoginTag = nullptr;
    SessionHooks.StopClockAndOnlineTimers = nullptr;
    SessionHooks.AskToLoseUnsavedChanges = nullptr;
    SessionHooks.ResumeAfterCancelledLogOut = nullptr;
    PagesHooks.SetOrganizerToOpen = nullptr;
}
