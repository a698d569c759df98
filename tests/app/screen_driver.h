#pragma once

// The user's side of a real program on the X11 display: its windows found,
// keys and clicks sent through xdotool (the X test extension, as a keyboard
// and a mouse would), and regions of the screen grabbed for golden images.
#include "platform/gui/types.h"
#include "tests/app/real_program.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace real_program {

// A window on the screen: its X11 id and where it shows, in screen pixels.
struct ScreenWindow {
    uint64_t id = 0;
    plat::TRect area;
};

// xdotool run to its end with `arguments`; its output, or nothing when it
// failed or hung.
std::optional<std::string> Xdotool(const std::vector<std::string>& arguments);

// The mapped windows of a process whose title holds `title` (every one for
// an empty title), menus and pop-ups included.
std::vector<ScreenWindow> VisibleWindowsOf(pid_t pid, const std::string& title = {});
// Where the window shows on the screen; nothing once it is gone.
std::optional<plat::TRect> WindowArea(uint64_t id);
// Waits until a mapped window of the process that is not in `known` shows
// with a title holding `title`; false after `ms`. Only a window the window
// manager may frame counts: the hint a hovered box shows ("Hodina") is a
// window of its own, and on a loaded machine it can show before the picker
// or dialog that the click opens.
bool WaitForNewWindow(pid_t pid, const std::set<uint64_t>& known, ScreenWindow& found, const std::string& title = {},
                      int ms = kScreenHangMs);
// The same for a menu: a new window that bypasses the window manager. The
// reminder toast, which may slide in at any time from above the screen, is
// a window of its own that no menu wait may take.
// The login page's window once it shows: the main window narrows to it.
ScreenWindow LoginPageWindow(pid_t pid);
// Where the login page's edits lie in its window (the panel fills the
// client area from its top left corner; Xvfb draws no frame).
constexpr plat::TPoint kLoginEdit{27 + 100, 346 + 11};
constexpr plat::TPoint kPasswordEdit{27 + 100, 394 + 10};
bool WaitForNewMenu(pid_t pid, const std::set<uint64_t>& known, ScreenWindow& found, int ms = kScreenHangMs);
// Waits until an alert window of the process shows at its place at the
// screen's right edge; false after `ms`.
bool WaitForAlertWindow(pid_t pid, ScreenWindow& found, int ms);
// Waits until the window is no longer mapped; false after `ms`.
bool WaitUntilUnmapped(pid_t pid, uint64_t id, int ms = kScreenHangMs);
// After a save in the editor: waits until it closes, accepting on the way
// the warning a save into an unticked calendar gives. `known` are the
// process's windows before the save.
::testing::AssertionResult EditorClosesAfterItsSave(pid_t pid, const std::set<uint64_t>& known,
                                                    const ScreenWindow& editor);
std::set<uint64_t> IdsOf(const std::vector<ScreenWindow>& windows);

// Gives the window the keyboard focus and waits until it has it.
bool FocusWindow(uint64_t id);
// Key chords to the focused window, as xdotool names them ("alt+s",
// "Escape", "ctrl+F1").
bool PressKeys(const std::string& keys);
// Text typed key by key into the focused control.
bool TypeText(const std::string& utf8);
// Moves the pointer (and waits until it is there); a click there.
bool MovePointer(int x, int y);
bool ClickAt(int x, int y, int button = 1);
// A click at a place of the window, from its top left corner.
bool ClickIn(const ScreenWindow& window, plat::TPoint at);
// Clicks at a place of the window until the program shows it took the click
// (`taken`): a click that meets a window still being built or re-made is
// answered by nothing. Only for a click whose repeat does no harm. False
// when `taken` never holds within `ms`.
bool ClickInUntil(const ScreenWindow& window, plat::TPoint at, const std::function<bool()>& taken,
                  int ms = kScreenHangMs);
// The pointer to the screen's far corner, where no hover changes what a
// test looks at.
bool ParkPointer();
// Waits until the local day has changed when it would change within
// `seconds`: at a new day the program's calendar returns to today, under a
// test that steps through the weeks.
void WaitOutADayChangeWithin(int seconds);
// The slot of the week view that EditFromWeekSlot double-clicks, from the
// main window's top left corner, and the width of a day's column there.
plat::TPoint FreeWeekSlot();
constexpr int kWeekDayWidth = 114;
// A region of the window, given from its top left corner, on the screen.
plat::TRect AreaIn(const ScreenWindow& window, const plat::TRect& area);

// The colours of the caption under the home page's big day number: today's
// " DNES " and the coming days'.
constexpr plat::TColor kHomeToday = 0x77CA90;
constexpr plat::TColor kHomeComingDays = 0xDDC681;
// Whether that caption shows in the colour in the signed-in main window
// (somewhere in its place: the text's width varies with the day).
bool HomeDayCaptionShows(const ScreenWindow& main, plat::TColor color);

// The region as PNG bytes once two grabs in a row agree (the window has
// painted); the last grab when they never agree within `ms`.
std::string SettledScreenPng(const plat::TRect& area, int ms = 5000);
// Whether the region comes to match the golden within `ms`, blind to
// `ignored` (as PngMatchesGoldenOutside, its output in the GUI tests'
// folder): a program busy on its main thread leaves a window it has just
// mapped unpainted for a while, and grabs that agree then show what lies
// beneath it. The last comparison's result. A check first waits on the
// program's log for what the picture depends on: `ms` only catches a
// program that never paints it.
::testing::AssertionResult ScreenComesToMatchGolden(const plat::TRect& area, const std::string& golden, int tolerance,
                                                    double maxShare, const std::vector<plat::TRect>& ignored = {},
                                                    int ms = kScreenHangMs);

// A program on the X11 display of the test (under xvfb-run), with the GUI
// layer of this process on the same display for its grabs. Skips without a
// display. The demo's own alerts, due a minute and five after the service's
// start, are withdrawn before the program starts: on a loaded machine a test
// still runs when the first falls due, and its window slides in over what
// the test clicks, types into or grabs, and takes the keyboard and open
// menus. A test of alerts adds its own.
class RealProgramOnScreen : public RealProgram {
protected:
    RealProgramOnScreen() : RealProgram(Display::X11) {}
    void SetUp() override;

    // Waits for the signed-in program's main window on the screen, gives it
    // the focus and parks the pointer in the screen's bottom right corner,
    // so that no hover changes what a grab shows.
    ScreenWindow FocusedMainWindow(pid_t pid);
    // "Soubor", "Přidat úkol..." by the keyboard; the record editor that
    // opens on a new task.
    ::testing::AssertionResult OpenNewTaskEditor(pid_t pid, ScreenWindow& editor);
    // A new task saved through that editor, until the editor has closed.
    ::testing::AssertionResult SaveNewTask(pid_t pid, const std::string& text);
    // A check that the log holds the line more often than now.
    std::function<bool()> LogGrows(const std::string& line);
    // "KALENDÁŘ", then the week view of the week after next, painted.
    ::testing::AssertionResult OpenWeekView(const ScreenWindow& main);
    // A double click on a slot of that week that no demo record covers at
    // any hour or weekday; the focused editor that opens, on a new event or
    // on the one the slot shows.
    ::testing::AssertionResult EditFromWeekSlot(pid_t pid, const ScreenWindow& main, ScreenWindow& editor);
    // The editor's "Uložit" (with the warning a save into an unticked
    // calendar gives accepted), until the editor has closed.
    ::testing::AssertionResult SaveEditor(pid_t pid, const ScreenWindow& editor);
    // Signs in as Alice through the login page, once its window shows,
    // until the home page shows.
    ::testing::AssertionResult SignInOnTheLoginPage(pid_t pid);
    // "Nápověda", "Resetovat datový soubor...": the question it asks, focused.
    ::testing::AssertionResult AskForTheReset(pid_t pid, ScreenWindow& question);
    // A column of the main window's menu bar opened by its keys ("alt+s"),
    // the main window focused first. A key that comes while the window
    // manager still hands the window the focus is lost on a busy machine:
    // focused and pressed again until a menu opens.
    ::testing::AssertionResult OpenMenuByKeys(pid_t pid, const std::string& keys, ScreenWindow& menu);
    // The item of that column `upFromEnd` from its end, chosen with Return.
    ::testing::AssertionResult ChooseFromMenu(pid_t pid, const std::string& keys, int upFromEnd);
    // "Soubor", "Odhlásit uživatele", until the log-out has begun.
    ::testing::AssertionResult LogOutByTheMenu(pid_t pid);
};

} // namespace real_program
