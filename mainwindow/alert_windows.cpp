// The alert windows: the pool of five, handing an alert to a slot, laying
// it out and fading it in, the blink and ring schedules, freeing a slot, and
// waking the screen.

#include "mainwindow/main_window.h"

#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/program_start.h"
#include "foundation/setup.h"
#include "mainwindow/not_window.h"
#include "mainwindow/sound_table.h"
#include "online/global.h"
#include "online/hooks.h"
#include "online/session_hooks.h"
#include "online/window_state.h"
#include "platform/core/clock.h"
#include "platform/gui/flat_button.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/monitor.h"
#include "platform/gui/panel.h"
#include "platform/gui/screen.h"
#include "platform/gui/timer.h"
#include "platform/gui/tray_icon.h"
#include "view/image_table.h"

#include <algorithm>
#include <string>

namespace {

// Top edge, in screen pixels, of every alert window. timerNotTimer uses it when it places a
// window, and UpdateNotWindowPosition uses it when it moves one.
constexpr int32_t kNotTop = 75;
// Height a window gets when it takes an alert. nTimerTimer later replaces it with the height of
// the contents.
constexpr int32_t kFirstHeight = 100;
// Alpha added on each fade tick. Starting from 0, 28 ticks reach 252; the 29th would give 261, so
// FadeIn clamps it to 255 and stops.
constexpr int32_t kFadeStep = 9;
// TurnMonitorOn wakes the screen at most once in this many seconds.
constexpr int64_t kMonitorWakeEverySeconds = 55;
// The user must have been idle longer than this before the screen is woken. An idle time of
// exactly 55 seconds does not count.
constexpr uint32_t kIdleBeforeWakeSeconds = 55;
// Ring schedule: the first ring comes 2500 ms after a window shows. Each later wait is 2500 ms
// longer (2500, 5000, 7500, ...) until the wait reaches 300000 ms, after which it stays there.
constexpr uint32_t kRingStartMs = 2500;
constexpr uint32_t kRingStepMs = 2500;
constexpr uint32_t kRingLongestMs = 300000;

// kSilver is the idle colour of command labels and kLime their colour under the mouse. kGrey is
// the frame of a shown window. The two blink colours paint the frame and the inside during the
// blink phase.
constexpr plat::TColor kSilver = 0xC0C0C0;
constexpr plat::TColor kLime = 0x00FF00;
constexpr plat::TColor kGrey = 0x808080;
constexpr plat::TColor kBlinkOuter = 0x4B4B9B; // #9B4B4B
constexpr plat::TColor kBlinkInner = 0x000019; // #190000

// The window of a slot whose controls exist; null otherwise.
TfrmNotDLMR1* BuiltWindow(TfrmMainDLMR1& main, int32_t slot)
{
    // Any slot outside the slot range reads as not built.
    if (slot < 0 || slot >= TfrmMainDLMR1::kNotSlots)
        return nullptr;
    TfrmNotDLMR1* window = main.notSlots[slot].Window;
    // A slot counts as built only once nTimer exists. frmNotActivate creates the timer last, so a
    // build that stopped partway still reads as null here.
    return window != nullptr && window->nTimer != nullptr ? window : nullptr;
}

// The label is parented to window.pInner, so frmNotActivate must create the panels before calling
// this.
plat::TLabel* MakeLabel(TfrmNotDLMR1& window, const char* name, const char* caption, const char* font, int size,
                        plat::TFontStyles style, plat::TColor colour)
{
    auto* label = new plat::TLabel(&window);
    label->SetName(name);
    label->SetTransparent(true);
    label->Font().SetName(font);
    label->Font().SetSize(size);
    label->Font().SetStyle(style);
    label->Font().SetColor(colour);
    label->SetCaption(caption);
    label->SetParent(window.pInner);
    return label;
}

// A command label: silver, lime under the mouse, never underlined after.
void MakeCommand(plat::TLabel& label)
{
    // Both handlers clear the underline. lblPostpone is created underlined, so it loses the
    // underline on its first hover and never gets it back.
    label.SetCursor(plat::crHandPoint);
    label.OnMouseEnter = [&label](plat::TComponent*) {
        label.Font().SetColor(kLime);
        label.Font().SetStyle(label.Font().Style() & ~plat::fsUnderline);
    };
    label.OnMouseLeave = [&label](plat::TComponent*) {
        label.Font().SetColor(kSilver);
        label.Font().SetStyle(label.Font().Style() & ~plat::fsUnderline);
    };
}

int32_t Right(const plat::TControl& control)
{
    return control.Left() + control.Width();
}

int32_t Bottom(const plat::TControl& control)
{
    return control.Top() + control.Height();
}

// Activates the form remembered before a window showed, so an alert never
// keeps the keyboard.
void ActivateAgain(const plat::TWeakRef<plat::TForm>& remembered)
{
    // If the remembered form is gone by now, the weak reference yields null and nothing is
    // activated.
    if (plat::TForm* form = remembered.Get())
        form->Activate();
}

void FadeIn(TfrmNotDLMR1& window)
{
    // Each call raises the alpha by kFadeStep. While the result is below 255, the timer is
    // re-armed at 5 ms. At 255 or above, the alpha is pinned to 255 and the timer stops, which
    // ends the fade.
    const int alpha = window.AlphaBlendValue() + kFadeStep;
    if (alpha < 255) {
        window.SetAlphaBlendValue(alpha);
        // nTimerTimer starts the fade at 1 ms, so the interval is reset to 5 ms on every step.
        window.nTimer->SetInterval(5);
        window.nTimer->SetEnabled(true);
        return;
    }
    window.SetAlphaBlendValue(255);
    window.nTimer->SetEnabled(false);
}

} // namespace

// One tick hands the current alert to the first built slot whose pOuter Tag is 0, then marks that
// slot taken with Tag 1. The window is parked invisible at the top right. Its lblTime Tag goes
// back to 0, so the next nTimer tick lays it out instead of fading it. Only one slot is taken per
// tick, and if no slot is free the alert gets no window here.
void TfrmMainDLMR1::timerNotTimer()
{
    Guarded("[TfrmMainDLMR1::timerNotTimer]", [&] {
        // An alert handed over before the first tick still finds the pool.
        if (notWindowsCount == 0)
            CreateNotWindows();
        // Nothing is shown unless the timer was armed with Tag 1 and the alert kind is 0 or above.
        // CloseNotWindow uses -1 to mark a free slot.
        if (timerNot->Tag() == 1 && notWindowsCount > 0 && g.AlertDisplay.NotValue >= 0) {
            for (int32_t slot = 0; slot < kNotPoolSize; ++slot) {
                TfrmNotDLMR1* window = BuiltWindow(*this, slot);
                if (window == nullptr || window->pOuter->Tag() != 0)
                    continue;
                window->pOuter->SetTag(1);
                window->SetAlphaBlendValue(0);
                // Example: with a screen 1920 wide and alertWindowWidth 400, the left edge is 1920
                // - 400 - 17 = 1503. nTimerTimer later moves the window to 20 px from the right
                // edge.
                window->SetBounds(plat::Screen::Width() - alertWindowWidth - 17, kNotTop, alertWindowWidth,
                                  kFirstHeight);
                notSlots[slot].Kind = g.AlertDisplay.NotValue;
                notSlots[slot].AlertID = g.AlertDisplay.NotAlertID;
                ::WindowState.NotWindowAlertID[slot] = notSlots[slot].AlertID;
                window->lblTime->SetTag(0);
                window->nTimer->SetTag(slot);
                window->nTimer->SetInterval(50);
                window->nTimer->SetEnabled(true);
                break;
            }
        }
    });
    // The timer is turned off after every tick, even when the guarded body threw, so each arming
    // produces exactly one tick.
    timerNot->SetEnabled(false);
}

void TfrmMainDLMR1::CreateNotWindows()
{
    Guarded("[TfrmMainDLMR1::CreateNotWindows]", [&] {
        // The remembered form is captured before any window shows, because each Show in
        // CreateOneNotWindow can activate its window.
        plat::TWeakRef<plat::TForm> remembered(plat::Application::ActiveForm());
        for (int32_t slot = 0; slot < kNotPoolSize; ++slot)
            CreateOneNotWindow(slot);
        // Setting the count makes timerNotTimer skip this build on later ticks.
        notWindowsCount = kNotPoolSize;
        ActivateAgain(remembered);
        // The postpone items are added only once. A second call finds them already present and
        // does not add them again.
        if (popupPostponeAlert->Items()->Count() > 0)
            return;
        // Each item stores its minutes in Tag, and its click handler passes the item itself to
        // pmnuPostponeAlertClick.
        for (int32_t minutes : {2, 5, 7, 9, 10, 12, 15, 20, 25, 30, 45, 60, 90, 120}) {
            auto* item = new plat::TMenuItem(this);
            item->SetName("pmnuPostponeAlert" + std::to_string(minutes));
            // The only entry below five minutes, 2, takes a different word ending from the others.
            item->SetCaption("Připomenout za " + std::to_string(minutes) + (minutes == 2 ? " minuty" : " minut"));
            item->SetTag(minutes);
            item->OnClick = [this, item](plat::TComponent*) { pmnuPostponeAlertClick(*item); };
            popupPostponeAlert->Items()->Add(item);
        }
    });
}

void TfrmMainDLMR1::CreateOneNotWindow(int32_t slot)
{
    auto* window = new TfrmNotDLMR1(this);
    window->SetName("frmNotDLMR1_" + std::to_string(slot));
    // The Tag holds the slot number, which frmNotActivate and frmNotCloseQuery read back.
    window->SetTag(slot);
    // A tool window with every style bit cleared: no caption, no frame, no
    // task-bar entry.
    window->SetBorderStyle(plat::TFormBorderStyle::bsNone);
    window->SetSkipTaskbar(true);
    window->SetColor(plat::clBlack);
    window->SetCaption("");
    // The window is parked with zero size, so the Show below builds it without it being seen.
    window->SetBounds(-32000, -32000, 0, 0);
    window->SetAlphaBlend(true);
    window->SetAlphaBlendValue(0);
    // The first activation builds the contents. frmNotActivate ignores every later activation.
    window->OnActivate = [this, window](plat::TComponent*) { frmNotActivate(*window); };
    window->OnCloseQuery = [this, window](plat::TComponent*, bool& canClose) { frmNotCloseQuery(*window, canClose); };
    window->SetStayOnTop(true);
    notSlots[slot].Window = window;
    // The first show builds the contents (frmNotActivate); after it the
    // window never takes the keyboard, even from a window manager that
    // focuses what it raises or what is clicked: an alert that falls due
    // while a record is typed must not swallow the letters.
    window->Show();
    window->SetNoActivate(true);
    // The bounds are set again after Show, so the window stays at the same parked position that
    // CloseNotWindow uses.
    window->SetBounds(-32000, -32000, 0, 0);
}

void TfrmMainDLMR1::frmNotActivate(TfrmNotDLMR1& window)
{
    Guarded("[TfrmMainDLMR1::frmNotActivate]", [&] {
        // An existing pOuter means the contents were already built. Every activation after the
        // first returns here.
        if (window.pOuter != nullptr)
            return;
        // The slot is captured by the label handlers below. nTimer instead reads its slot from its
        // own Tag.
        const int32_t slot = static_cast<int32_t>(window.Tag());
        window.pOuter = new plat::TPanel(&window);
        window.pInner = new plat::TPanel(&window);
        // Both panels fill their parents. The 2 px border of pOuter leaves a frame of pOuter's
        // colour around pInner, and nTimerTimer and the blink timer recolour that frame.
        for (plat::TPanel* panel : {window.pOuter, window.pInner}) {
            panel->SetBevelOuter(plat::TBevelCut::bvNone);
            panel->SetBevelInner(plat::TBevelCut::bvNone);
            panel->SetColor(plat::clBlack);
            panel->SetCaption("");
            panel->SetAlign(plat::TAlign::alClient);
        }
        window.pOuter->SetBorderWidth(2);
        window.pOuter->SetParent(&window);
        window.pInner->SetParent(window.pOuter);

        window.btnClose = new plat::TFlatButton(&window);
        window.btnClose->SetCaption("x");
        window.btnClose->SetHint("Zavřít");
        window.btnClose->Font().SetName("Arial");
        window.btnClose->Font().SetSize(7);
        window.btnClose->Font().SetColor(plat::clWhite);
        window.btnClose->SetBounds(0, 0, 19, 19);
        // The close button is created hidden, so an alert can be dismissed only through the
        // command labels.
        window.btnClose->SetVisible(false);
        window.btnClose->SetParent(window.pInner);

        window.imgPicture = new plat::TImage(&window);
        window.imgPicture->SetBounds(8, 8, 64, 64);
        window.imgPicture->SetStretch(true);
        window.imgPicture->SetTransparent(true);
        // A missing picture leaves the place empty; the alert still shows.
        TNImageTable::LoadProgramPicture(window.imgPicture->Picture(), "images/dalmora-64x64.png");
        window.imgPicture->SetParent(window.pInner);

        window.lblTime = MakeLabel(window, "lblTime", "--:--", "Arial", 12, plat::fsBold, plat::clWhite);
        // The text column starts 12 px right of the picture: 8 + 64 + 12 = 84.
        window.lblTime->SetLeft(Right(*window.imgPicture) + 12);
        window.lblTime->SetTop(10);
        window.lblMinutes = MakeLabel(window, "lblMinutes", "[za -- minut]", "Arial", 7, plat::fsBold, kSilver);
        window.lblMinutes->SetLeft(Right(*window.lblTime) + 4);
        window.lblMinutes->SetTop(15);
        window.lblText = MakeLabel(window, "lblText", "--- Žádný text ---", "Arial", 11, 0, plat::clWhite);
        window.lblText->SetWordWrap(true);
        window.lblText->SetLeft(window.lblTime->Left());
        // lblText starts 4 px below the time and at the same left edge, so it shares the column
        // with lblTime.
        window.lblText->SetTop(Bottom(*window.lblTime) + 4);

        window.lblPostpone =
            MakeLabel(window, "lblPostpone", "Připomenout za ", "Arial", 9, plat::fsUnderline, kSilver);
        MakeCommand(*window.lblPostpone);
        window.lblPostpone->OnClick = [this, slot](plat::TComponent*) { nPostponeClick(slot); };
        window.lblPostponeArrow = MakeLabel(window, "lblPostponeArrow", "6", "Webdings", 15, 0, kSilver);
        MakeCommand(*window.lblPostponeArrow);
        // Only the left button opens the remind menu. Other buttons do nothing.
        window.lblPostponeArrow->OnMouseDown = [this, slot](plat::TComponent*, plat::TMouseButton button,
                                                            plat::TShiftState, int, int) {
            if (button == plat::TMouseButton::mbLeft)
                nRemindMenuMouseDown(slot);
        };
        window.lblAccept = MakeLabel(window, "lblAccept", "Beru na vědomí", "Arial", 10, 0, kSilver);
        MakeCommand(*window.lblAccept);
        window.lblAccept->OnClick = [this, slot](plat::TComponent*) { nAcceptClick(slot); };
        window.lblOpen = MakeLabel(window, "lblOpen", "Otevřít", "Arial", 10, 0, kSilver);
        MakeCommand(*window.lblOpen);
        window.lblOpen->OnClick = [this, slot](plat::TComponent*) { nOpenClick(slot); };

        // Last: a slot counts as built once its timer exists.
        window.nTimer = new plat::TTimer(&window);
        window.nTimer->SetEnabled(false);
        window.nTimer->SetInterval(50);
        // The slot comes from nTimer's Tag at each tick, which timerNotTimer sets when the slot is
        // taken.
        window.nTimer->OnTimer = [this, &window](plat::TComponent*) {
            nTimerTimer(static_cast<int32_t>(window.nTimer->Tag()));
        };
    });
}

// lblTime's Tag selects what a tick does. At 0, this is the one-off layout pass that sizes, shows
// and places the window, then sets the Tag to 1 and restarts the timer at 1 ms. At 1, every later
// tick is a fade step.
void TfrmMainDLMR1::nTimerTimer(int32_t slot)
{
    Guarded("[TfrmMainDLMR1::nTimerTimer]", [&] {
        TfrmNotDLMR1* window = BuiltWindow(*this, slot);
        if (window == nullptr)
            return;
        if (window->lblTime->Tag() == 1) {
            FadeIn(*window);
            return;
        }
        // 1. The window stops and takes its colours.
        window->nTimer->SetEnabled(false);
        plat::TWeakRef<plat::TForm> remembered(plat::Application::ActiveForm());
        window->pOuter->SetColor(plat::clBlack);
        window->pInner->SetColor(plat::clBlack);

        // 2. An alarm turns the monitor on and cannot be closed at once.
        if (notSlots[slot].Kind == 1) {
            TurnMonitorOn();
            notSlots[slot].MayClose = false;
            AlertToNot(slot, static_cast<uint32_t>(notSlots[slot].AlertID));
            plat::TLabel& text = *window->lblText;
            text.SetAutoSize(true);
            text.SetWidth(window->pInner->Width() - text.Left() - 12);
        }

        // 3. The links under the text.
        const int32_t textBottom = Bottom(*window->lblText);
        plat::TLabel& open = *window->lblOpen;
        open.SetBounds(window->pInner->Width() - open.Width() - 16, textBottom + 8, open.Width(), open.Height());
        plat::TLabel& accept = *window->lblAccept;
        accept.SetBounds(open.Left() - accept.Width() - 16, textBottom + 8, accept.Width(), accept.Height());
        plat::TLabel& postpone = *window->lblPostpone;
        postpone.SetBounds(window->lblText->Left(), textBottom + 9, postpone.Width(), postpone.Height());
        plat::TLabel& arrow = *window->lblPostponeArrow;
        arrow.SetBounds(Right(postpone) + 2, postpone.Top() - 5, arrow.Width(), arrow.Height());

        // 4. The window as high as its contents.
        const int32_t pictureHeight = 2 * window->imgPicture->Top() + window->imgPicture->Height();
        window->SetHeight(std::max(pictureHeight, Bottom(accept) + 16));

        // 5. The tray icon, blinking while an alert rings.
        trayIcon->SetIconIndex(App.TrayIconNormal);
        // Each ringing alert restarts the sound schedule from its first 2500 ms wait.
        if (g.AlertDisplay.Ring != 0) {
            timerAlertBlink->SetEnabled(true);
            timerAlertSound->SetInterval(kRingStartMs);
            timerAlertSound->SetEnabled(true);
        }

        // 6. A window without a kind stays as it is.
        if (notSlots[slot].Kind == -1)
            return;
        window->SetWidth(alertWindowWidth);
        window->SetLeft(plat::Screen::Width() - window->Width() - 20);
        window->pOuter->SetColor(kGrey);
        // The alpha is reset to 0 so the fade starts from fully transparent.
        window->SetAlphaBlendValue(0);
        LogText(("[frmNotDLMR1[" + std::to_string(slot) + "]][BringToFront]").c_str());
        // A window closed while it was free comes back.
        if (!window->Visible())
            window->Show();
        window->BringToFront();
        ActivateAgain(remembered);
        // From here on, ticks go to FadeIn. The first step comes after 1 ms and later steps after
        // 5 ms.
        window->lblTime->SetTag(1);
        window->nTimer->SetInterval(1);
        window->nTimer->SetEnabled(true);
    });
}

// Frees a slot without destroying its window: it allows closing, clears the kind and the mirrored
// alert, and parks the window invisible. pOuter's Tag goes back to 0 so timerNotTimer can reuse
// the slot. The blink and sound timers are shared by all slots, so closing any slot stops them.
void TfrmMainDLMR1::CloseNotWindow(int32_t slot)
{
    Guarded("[TfrmMainDLMR1::CloseNotWindow]", [&] {
        if (slot < 0 || slot >= kNotSlots)
            return;
        NotSlot& entry = notSlots[slot];
        entry.MayClose = true;
        entry.Kind = -1;
        ::WindowState.NotWindowAlertID[slot] = -1;
        if (TfrmNotDLMR1* window = BuiltWindow(*this, slot)) {
            // A fade still running would show the parked window again.
            window->nTimer->SetEnabled(false);
            window->pOuter->SetTag(0);
            window->SetBounds(-32000, -32000, 0, 0);
            // Alpha blending stays on with a value of 0, so the window's next fade starts from
            // invisible.
            window->SetAlphaBlend(true);
            window->SetAlphaBlendValue(0);
        }
        // Only the blink's icon goes: an offline icon set by a log-out that
        // closes these windows must stay.
        if (trayIcon->IconIndex() == App.TrayIconBlink)
            trayIcon->SetIconIndex(App.TrayIconNormal);
        timerAlertBlink->SetEnabled(false);
        timerAlertSound->SetEnabled(false);
    });
}

// Keeps a built window 20 px from the right edge at kNotTop. The blink timer calls this on every
// tick, so a change in screen width moves shown windows.
void TfrmMainDLMR1::UpdateNotWindowPosition(int32_t slot)
{
    Guarded("[TfrmMainDLMR1::UpdateNotWindowPosition]", [&] {
        if (TfrmNotDLMR1* window = BuiltWindow(*this, slot))
            window->SetBounds(plat::Screen::Width() - window->Width() - 20, kNotTop, window->Width(), window->Height());
    });
}

void TfrmMainDLMR1::frmNotCloseQuery(const TfrmNotDLMR1& window, bool& canClose)
{
    Guarded("[TfrmMainDLMR1::frmNotCloseQuery]", [&] {
        const int64_t slot = window.Tag();
        if (slot < 0 || slot >= kNotSlots) {
            canClose = true;
            return;
        }
        const NotSlot& entry = notSlots[slot];
        // A free slot, an exit in progress or MayClose lets the window close. Only an alarm sets
        // MayClose to false, and only CloseNotWindow sets it back to true.
        canClose = entry.Kind == -1 || c.ExitAllowed != 0 || c.RealExit != 0 || entry.MayClose;
    });
}

void TfrmMainDLMR1::TurnMonitorOn()
{
    Guarded("[TfrmMainDLMR1::TurnMonitorOn]", [&] {
        if (!Setup.GetBool("Settings_TurnMonitorOn"))
            return;
        const int64_t now = plat::UnixSeconds();
        // Example: a last wake at 960 and now 1000 gives 40 < 55, so nothing happens.
        if (now - lastMonitorWakeTime < kMonitorWakeEverySeconds)
            return;
        if (TNCommon::GetIdleSeconds() <= kIdleBeforeWakeSeconds)
            return;
        // The screen wakes as input would wake it, and the pointer stays
        // where the user left it.
        if (WakeMonitor)
            WakeMonitor();
        else
            plat::Monitor::Wake();
        // The time is stored only after an actual wake, so checks that returned early do not push
        // the next wake further out.
        lastMonitorWakeTime = now;
    });
}

void TfrmMainDLMR1::timerAlertBlinkTimer()
{
    Guarded("[TfrmMainDLMR1::timerAlertBlinkTimer]", [&] {
        // The icon alternates every 750 ms. The tick that restores the normal icon paints the
        // frames in the blink colours, and the tick that shows the blink icon paints them grey and
        // black.
        const bool lightPhase = trayIcon->IconIndex() != App.TrayIconNormal;
        trayIcon->SetIconIndex(lightPhase ? App.TrayIconNormal : App.TrayIconBlink);
        const plat::TMenuItem* blink = MainMenu2->FindByName("mnuSettingsEnableNotificationBlink");
        // If the menu item is missing or unchecked, frames keep their colours but windows are
        // still repositioned.
        const bool paintFrame = blink != nullptr && blink->Checked();
        for (int32_t slot = 0; slot < kNotSlots; ++slot) {
            TfrmNotDLMR1* window = BuiltWindow(*this, slot);
            // Only taken slots, with pOuter Tag 1, are moved and painted.
            if (window == nullptr || window->pOuter->Tag() != 1)
                continue;
            UpdateNotWindowPosition(slot);
            if (!paintFrame)
                continue;
            window->pOuter->SetColor(lightPhase ? kBlinkOuter : kGrey);
            window->pInner->SetColor(lightPhase ? kBlinkInner : plat::clBlack);
        }
    });
}

void TfrmMainDLMR1::timerAlertSoundTimer()
{
    Guarded("[TfrmMainDLMR1::timerAlertSoundTimer]", [&] {
        const uint32_t interval = timerAlertSound->Interval();
        // An interval of 1 jumps straight to one minute instead of growing. Otherwise the interval
        // grows by 2500 ms until it reaches kRingLongestMs. The ring plays on every tick either
        // way.
        if (interval == 1)
            timerAlertSound->SetInterval(60000);
        else if (interval < kRingLongestMs)
            timerAlertSound->SetInterval(interval + kRingStepMs);
        PlaySoundA(TNSoundTable::kAlertRing);
    });
}

// nTimerTimer and CloseNotWindow use these timers, and the sound methods below use Sounds, so this
// must run before any alert is shown or sound played.
void TfrmMainDLMR1::CreateAlertTimers()
{
    Sounds = std::make_unique<TNSoundTable>();
    timerNot->OnTimer = [this](plat::TComponent*) { timerNotTimer(); };
    timerHint->OnTimer = [this](plat::TComponent*) { timerHintTimer(); };
    timerAlertBlink = new plat::TTimer(this);
    timerAlertBlink->SetName("timerAlertBlink");
    timerAlertBlink->SetEnabled(false);
    // Each icon phase lasts 750 ms, so one full blink takes 1.5 s.
    timerAlertBlink->SetInterval(750);
    timerAlertBlink->OnTimer = [this](plat::TComponent*) { timerAlertBlinkTimer(); };
    timerAlertSound = new plat::TTimer(this);
    timerAlertSound->SetName("timerAlertSound");
    timerAlertSound->SetEnabled(false);
    timerAlertSound->SetInterval(kRingStartMs);
    timerAlertSound->OnTimer = [this](plat::TComponent*) { timerAlertSoundTimer(); };
}

void TfrmMainDLMR1::InstallAlertHooks()
{
    // Each hook goes through the global frmMainDLMR1. While that is null a call does nothing, and
    // NotTimerEnabled reports false.
    MainWindowHooks.ArmNotTimer = [](int32_t tag, int32_t intervalMs) {
        if (TfrmMainDLMR1* form = frmMainDLMR1) {
            // Tag 1 makes the next timerNotTimer tick take a slot. Any other Tag only builds the
            // pool if it is missing.
            form->timerNot->SetTag(tag);
            form->timerNot->SetInterval(static_cast<uint32_t>(intervalMs));
            form->timerNot->SetEnabled(true);
        }
    };
    MainWindowHooks.ArmHintTimer = [](int32_t tag, int32_t intervalMs) {
        if (TfrmMainDLMR1* form = frmMainDLMR1) {
            form->timerHint->SetTag(tag);
            form->timerHint->SetInterval(static_cast<uint32_t>(intervalMs));
            form->timerHint->SetEnabled(true);
        }
    };
    MainWindowHooks.CloseNotWindow = [](int32_t slot) {
        if (TfrmMainDLMR1* form = frmMainDLMR1)
            form->CloseNotWindow(slot);
    };
    MainWindowHooks.UpdateNotWindowPosition = [](int32_t slot) {
        if (TfrmMainDLMR1* form = frmMainDLMR1)
            form->UpdateNotWindowPosition(slot);
    };
    MainWindowHooks.TurnMonitorOn = [] {
        if (TfrmMainDLMR1* form = frmMainDLMR1)
            form->TurnMonitorOn();
    };
    MainWindowHooks.PlaySoundA = [](int32_t sound) {
        if (TfrmMainDLMR1* form = frmMainDLMR1)
            form->PlaySoundA(sound);
    };
    SessionHooks.NotTimerEnabled = [] { return frmMainDLMR1 != nullptr && frmMainDLMR1->timerNot->Enabled(); };
}

void TfrmMainDLMR1::RemoveAlertHooks()
{
    // After this, every alert hook installed by InstallAlertHooks is empty.
    MainWindowHooks.ArmNotTimer = nullptr;
    MainWindowHooks.ArmHintTimer = nullptr;
    MainWindowHooks.CloseNotWindow = nullptr;
    MainWindowHooks.UpdateNotWindowPosition = nullptr;
    MainWindowHooks.TurnMonitorOn = nullptr;
    MainWindowHooks.PlaySoundA = nullptr;
    SessionHooks.NotTimerEnabled = nullptr;
}

void TfrmMainDLMR1::NactiZvuky()
{
    // Sounds is created in CreateAlertTimers, which must therefore run first.
    Sounds->NactiZvuky(GetProgramFolder());
}

void TfrmMainDLMR1::UvolniZvuky()
{
    Sounds->UvolniZvuky();
}

void TfrmMainDLMR1::PlaySoundA(int32_t index)
{
    // The index is a TNSoundTable sound such as kAlertRing, which the ring timer plays.
    Sounds->PlaySoundA(index);
}
