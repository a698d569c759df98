#include "tests/app/screen_driver.h"

#include "platform/gui/gui_application.h"
#include "platform/gui/screen.h"
#include "platform/testing/gui_harness.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <thread>

namespace real_program {
namespace {

// An alert's window keeps this far from the screen's right edge.
constexpr int kAlertRightMargin = 20;
// Where the parts show in a fresh installation's window and in the record
// editor, from their top left corners: the control bar's "KALENDÁŘ", the
// calendar's week button, the side panel's "Za dva týdny", a slot of the
// week view's first day below its all-day bar, the width of a day's column,
// and the editor's "Uložit".
constexpr plat::TPoint kCalendarButton{52, 211};
constexpr plat::TPoint kWeekButton{945, 112};
constexpr plat::TPoint kInTwoWeeksButton{307, 347};
constexpr plat::TPoint kWeekSlot{475, 600};
constexpr plat::TPoint kEditorSaveButton{975, 641};
// Where the caption under the home page's big day number lies in the main
// window's client area (1240 x 984 on the test's screen).
constexpr plat::TRect kHomeDayCaption{380, 120, 420, 160};
// The service's refusal of a sign-in.
constexpr const char* kRefused = "<resno>-1</resno>";
// A page of the main window shown, and a view of the calendar page (the
// first at the page's build).
constexpr const char* kPageShown = "[gDeskPageChanged][END] gDesk->ActivePage = ";
constexpr const char* kCalendarViewShown = "[ShowCalendarView][BEGIN]";

// xdotool's "--shell" geometry: X=, Y=, WIDTH=, HEIGHT= lines.
std::optional<plat::TRect> ParseGeometry(const std::string& shell)
{
    int x = 0, y = 0, width = -1, height = -1;
    std::istringstream lines(shell);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const int value = std::atoi(line.c_str() + equals + 1);
        if (key == "X")
            x = value;
        else if (key == "Y")
            y = value;
        else if (key == "WIDTH")
            width = value;
        else if (key == "HEIGHT")
            height = value;
    }
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return plat::Rect(x, y, x + width, y + height);
}

template <typename Wanted>
bool WaitForNewWindowThat(pid_t pid, const std::set<uint64_t>& known, ScreenWindow& found, const std::string& title,
                          int ms, Wanted wanted)
{
    return testenv::WaitUntil(
        [&] {
            for (const ScreenWindow& window : VisibleWindowsOf(pid, title)) {
                if (known.count(window.id) == 0 && wanted(window)) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        ms);
}

} // namespace

namespace {

// A tool run to its end; its output, or nothing when it failed.
std::optional<std::string> RunTool(const std::vector<std::string>& argv)
{
    testenv::Child tool;
    if (!tool.Spawn(argv))
        return std::nullopt;
    std::string output = tool.ReadToEnd();
    int status = -1;
    if (!tool.Wait(status) || !ExitedWithZero(status))
        return std::nullopt;
    return output;
}

// The ids xdotool's search prints, one a line. It ends with status 1 both
// when nothing matches and when a window closes while it looks at it (an X
// error, on its standard error). The second is no answer: that search is
// made again, so that a window closing elsewhere never reads as "none" to a
// test that waits for a window to come or to go.
std::optional<std::string> SearchWindows(const std::vector<std::string>& search)
{
    std::vector<std::string> argv{DALMORA_XDOTOOL};
    argv.insert(argv.end(), search.begin(), search.end());
    for (int attempt = 0; attempt < 10; ++attempt) {
        testenv::Child tool;
        if (!tool.Spawn(argv, true))
            return std::nullopt;
        const std::string output = tool.ReadToEnd();
        int status = -1;
        if (!tool.Wait(status))
            return std::nullopt;
        if (ExitedWithZero(status))
            return output;
        if (output.find("X Error") == std::string::npos)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> Xdotool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{DALMORA_XDOTOOL};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunTool(argv);
}

std::optional<plat::TRect> WindowArea(uint64_t id)
{
    const std::optional<std::string> shell = Xdotool({"getwindowgeometry", "--shell", std::to_string(id)});
    return shell ? ParseGeometry(*shell) : std::nullopt;
}

std::vector<ScreenWindow> VisibleWindowsOf(pid_t pid, const std::string& title)
{
    std::vector<std::string> search{"search", "--onlyvisible", "--pid", std::to_string(pid)};
    // Without --all, xdotool takes a window of the process or of the title.
    if (!title.empty())
        search.insert(search.end(), {"--all", "--name", title});
    const std::optional<std::string> ids = SearchWindows(search);
    std::vector<ScreenWindow> windows;
    if (!ids)
        return windows;
    std::istringstream lines(*ids);
    for (std::string id; std::getline(lines, id);) {
        // Its standard error shares the lines.
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::optional<plat::TRect> area = WindowArea(std::stoull(id));
        if (area)
            windows.push_back({std::stoull(id), *area});
    }
    return windows;
}

bool WaitForNewWindow(pid_t pid, const std::set<uint64_t>& known, ScreenWindow& found, const std::string& title, int ms)
{
    return WaitForNewWindowThat(pid, known, found, title, ms, [](const ScreenWindow& window) {
        return !plat::testing::WindowBypassesManager(window.id);
    });
}

ScreenWindow LoginPageWindow(pid_t pid)
{
    constexpr int kWidth = 280;
    constexpr int kHeight = 580;
    ScreenWindow page;
    testenv::WaitUntil(
        [&] {
            for (const ScreenWindow& window : VisibleWindowsOf(pid)) {
                if (window.area.Left >= 0 && window.area.Top >= 0 && window.area.Width() >= kWidth &&
                    window.area.Width() < 2 * kWidth && window.area.Height() >= kHeight)
                    page = window;
            }
            return page.id != 0;
        },
        kScreenHangMs);
    return page;
}

bool WaitForNewMenu(pid_t pid, const std::set<uint64_t>& known, ScreenWindow& found, int ms)
{
    return WaitForNewWindowThat(pid, known, found, {}, ms, [](const ScreenWindow& window) {
        return plat::testing::WindowBypassesManager(window.id);
    });
}

bool WaitForAlertWindow(pid_t pid, ScreenWindow& found, int ms)
{
    // The program keeps its alert windows mapped off the screen while free;
    // its main window may end at the same margin, but is wider.
    return WaitForNewWindowThat(pid, {}, found, {}, ms, [](const ScreenWindow& window) {
        return window.area.Right == plat::Screen::Width() - kAlertRightMargin &&
               window.area.Width() <= plat::Screen::Width() / 2 && window.area.Top >= 0 &&
               window.area.Bottom <= plat::Screen::Height() && window.area.Height() > 0;
    });
}

bool WaitUntilUnmapped(pid_t pid, uint64_t id, int ms)
{
    return testenv::WaitUntil([&] { return IdsOf(VisibleWindowsOf(pid)).count(id) == 0; }, ms);
}

::testing::AssertionResult EditorClosesAfterItsSave(pid_t pid, const std::set<uint64_t>& known,
                                                    const ScreenWindow& editor)
{
    // The warning shows before the editor closes, so whichever comes first
    // tells: a loaded program may take any time to show it.
    ScreenWindow warning;
    const bool settled = testenv::WaitUntil(
        [&] {
            if (IdsOf(VisibleWindowsOf(pid)).count(editor.id) == 0)
                return true;
            for (const ScreenWindow& window : VisibleWindowsOf(pid, "Upozorn")) {
                if (known.count(window.id) == 0) {
                    warning = window;
                    return true;
                }
            }
            return false;
        },
        kScreenHangMs);
    if (!settled)
        return ::testing::AssertionFailure() << "the editor stayed open";
    if (warning.id != 0 && (!FocusWindow(warning.id) || !PressKeys("Return")))
        return ::testing::AssertionFailure() << "the warning was not accepted";
    if (!WaitUntilUnmapped(pid, editor.id))
        return ::testing::AssertionFailure() << "the save was refused";
    return ::testing::AssertionSuccess();
}

std::set<uint64_t> IdsOf(const std::vector<ScreenWindow>& windows)
{
    std::set<uint64_t> ids;
    for (const ScreenWindow& window : windows)
        ids.insert(window.id);
    return ids;
}

bool FocusWindow(uint64_t id)
{
    // A window just mapped may refuse the focus for a moment (X gives
    // BadMatch until it is viewable, and a window manager may map it again in
    // its frame), longer on a loaded machine: asked again up to the hang
    // bound.
    return testenv::WaitUntil(
        [&] {
            return Xdotool({"windowfocus", "--sync", std::to_string(id)}).has_value();
        },
        kScreenHangMs);
}

bool PressKeys(const std::string& keys)
{
    return Xdotool({"key", "--clearmodifiers", keys}).has_value();
}

bool TypeText(const std::string& utf8)
{
    return Xdotool({"type", "--clearmodifiers", "--delay", "20", utf8}).has_value();
}

bool ClickIn(const ScreenWindow& window, plat::TPoint at)
{
    return ClickAt(window.area.Left + at.x, window.area.Top + at.y);
}

bool ClickInUntil(const ScreenWindow& window, plat::TPoint at, const std::function<bool()>& taken, int ms)
{
    // Not a bound on the program: a click it takes late meets a second one
    // that changes nothing.
    constexpr int kClickAgainMs = 10000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        if (!ClickIn(window, at))
            return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (testenv::WaitUntil(taken, std::max(0, std::min(kClickAgainMs, static_cast<int>(left.count())))))
            return true;
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

bool ParkPointer()
{
    return MovePointer(plat::Screen::Width() - 1, plat::Screen::Height() - 1);
}

void WaitOutADayChangeWithin(int seconds)
{
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    const int untilMidnight = 24 * 3600 - (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    if (untilMidnight < seconds)
        std::this_thread::sleep_for(std::chrono::seconds(untilMidnight + 2));
}

plat::TRect AreaIn(const ScreenWindow& window, const plat::TRect& area)
{
    return plat::Rect(window.area.Left + area.Left, window.area.Top + area.Top, window.area.Left + area.Right,
                      window.area.Top + area.Bottom);
}

bool MovePointer(int x, int y)
{
    // Not "--sync": it waits for the pointer to move, forever when it is
    // already there (left by an earlier test on the same display).
    if (!Xdotool({"mousemove", std::to_string(x), std::to_string(y)}))
        return false;
    return testenv::WaitUntil(
        [&] {
            const std::optional<std::string> shell = Xdotool({"getmouselocation", "--shell"});
            const std::optional<plat::TRect> at = shell ? ParseGeometry(*shell + "WIDTH=1\nHEIGHT=1\n") : std::nullopt;
            return at && at->Left == x && at->Top == y;
        },
        kScreenHangMs);
}

bool ClickAt(int x, int y, int button)
{
    return MovePointer(x, y) && Xdotool({"click", std::to_string(button)}).has_value();
}

std::string SettledScreenPng(const plat::TRect& area, int ms)
{
    std::string last = plat::testing::GrabScreenPng(area);
    testenv::WaitUntil(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::string grab = plat::testing::GrabScreenPng(area);
            const bool settled = !grab.empty() && grab == last;
            last = std::move(grab);
            return settled;
        },
        ms);
    return last;
}

::testing::AssertionResult ScreenComesToMatchGolden(const plat::TRect& area, const std::string& golden, int tolerance,
                                                    double maxShare, const std::vector<plat::TRect>& ignored, int ms)
{
    ::testing::AssertionResult matches = ::testing::AssertionFailure();
    testenv::WaitUntil(
        [&] {
            matches = plat::testing::PngMatchesGoldenOutside(SettledScreenPng(area), ignored, golden,
                                                             DALMORA_GUI_OUTPUT_DIR, tolerance, maxShare);
            return static_cast<bool>(matches);
        },
        ms);
    return matches;
}

bool HomeDayCaptionShows(const ScreenWindow& main, plat::TColor color)
{
    for (int y = kHomeDayCaption.Top; y < kHomeDayCaption.Bottom; y += 2) {
        for (int x = kHomeDayCaption.Left; x < kHomeDayCaption.Right; x += 2) {
            if (plat::testing::ProbeScreen(main.area.Left + x, main.area.Top + y) == color)
                return true;
        }
    }
    return false;
}

void RealProgramOnScreen::SetUp()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "no X11 display";
    // This process grabs the screen through the GUI layer on the same display.
    plat::GuiApplication::Start();
    ASSERT_EQ(plat::GuiApplication::PlatformName(), "xcb");
    // The Czech letters the tests type come from the keyboard map's second
    // group. A letter the map lacks xdotool binds to a spare key for its
    // press alone, and a loaded program read the key after the binding was
    // gone and lost the letter.
    ASSERT_TRUE(RunTool({DALMORA_SETXKBMAP, "-layout", "us,cz"})) << "setxkbmap failed";
    RealProgram::SetUp();
    if (!HasFatalFailure()) {
        ASSERT_TRUE(WithdrawServiceAlerts());
    }
}

namespace {

// The largest of the program's windows: the others that may show (tool
// tips, the hint, a toast) are small. Waits for one to show.
ScreenWindow MainWindowOf(pid_t pid)
{
    ScreenWindow main;
    testenv::WaitUntil(
        [&] {
            for (const ScreenWindow& window : VisibleWindowsOf(pid)) {
                if (window.area.Width() * window.area.Height() > main.area.Width() * main.area.Height())
                    main = window;
            }
            return main.id != 0;
        },
        kScreenHangMs);
    return main;
}

} // namespace

ScreenWindow RealProgramOnScreen::FocusedMainWindow(pid_t pid)
{
    ScreenWindow main = MainWindowOf(pid);
    EXPECT_NE(main.id, 0u) << "no window on the screen";
    EXPECT_TRUE(FocusWindow(main.id));
    EXPECT_TRUE(ParkPointer());
    return main;
}

::testing::AssertionResult RealProgramOnScreen::OpenMenuByKeys(pid_t pid, const std::string& keys, ScreenWindow& menu)
{
    // How long one press has to open its menu before the keys go again. A
    // menu slower than that meets its own column's keys, which keep it open.
    constexpr int kPressAgainMs = 10000;
    const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
    const bool opened = testenv::WaitUntil(
        [&] {
            const ScreenWindow main = MainWindowOf(pid);
            return main.id != 0 && FocusWindow(main.id) && PressKeys(keys) &&
                   WaitForNewMenu(pid, known, menu, kPressAgainMs);
        },
        kScreenHangMs);
    if (opened)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << keys << " opened no menu; message boxes open: "
                                         << VisibleWindowsOf(pid, "Chyba").size();
}

::testing::AssertionResult RealProgramOnScreen::ChooseFromMenu(pid_t pid, const std::string& keys, int upFromEnd)
{
    ScreenWindow menu;
    if (::testing::AssertionResult opened = OpenMenuByKeys(pid, keys, menu); !opened)
        return opened;
    for (int up = 0; up < upFromEnd; ++up) {
        if (!PressKeys("Up"))
            return ::testing::AssertionFailure() << "the menu took no keys";
    }
    return PressKeys("Return") ? ::testing::AssertionSuccess()
                               : ::testing::AssertionFailure() << "the menu took no Return";
}

::testing::AssertionResult RealProgramOnScreen::LogOutByTheMenu(pid_t pid)
{
    constexpr const char* kLogOutBegins = "[g.OdhlasUzivatele][BEGIN] closing_application = 0";
    const int logOuts = Count(ProgramLog(), kLogOutBegins);
    if (::testing::AssertionResult chosen = ChooseFromMenu(pid, "alt+s", 2); !chosen)
        return chosen;
    if (!WaitForLog(kLogOutBegins, logOuts + 1))
        return ::testing::AssertionFailure() << "no log-out began";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult RealProgramOnScreen::OpenNewTaskEditor(pid_t pid, ScreenWindow& editor)
{
    // The editor of a task saved just before has closed: the menu's keys
    // reach the main window only once it has the focus again, which the
    // window manager gives it late on a loaded machine.
    ScreenWindow menu;
    if (::testing::AssertionResult opened = OpenMenuByKeys(pid, "alt+s", menu); !opened)
        return opened;
    std::set<uint64_t> before = IdsOf(VisibleWindowsOf(pid));
    if (!PressKeys("Down") || !PressKeys("Return") || !WaitForNewWindow(pid, before, editor, "Nov"))
        return ::testing::AssertionFailure() << "no record editor opened";
    // Mapped is not yet focused: keys typed in between went to the main
    // window and the task lost its first letters.
    if (!FocusWindow(editor.id))
        return ::testing::AssertionFailure() << "the record editor took no focus";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult RealProgramOnScreen::SaveNewTask(pid_t pid, const std::string& text)
{
    ScreenWindow editor;
    if (::testing::AssertionResult opened = OpenNewTaskEditor(pid, editor); !opened)
        return opened;
    if (!TypeText(text))
        return ::testing::AssertionFailure() << "the task was not typed";
    const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
    if (!PressKeys("Return"))
        return ::testing::AssertionFailure() << "the editor took no Return";
    return EditorClosesAfterItsSave(pid, known, editor);
}

::testing::AssertionResult RealProgramOnScreen::OpenWeekView(const ScreenWindow& main)
{
    const auto calendarShown = [&] {
        const std::string log = ProgramLog();
        const size_t last = log.rfind(kPageShown);
        return last != std::string::npos && log.compare(last + strlen(kPageShown), 8, "Calendar") == 0;
    };
    if (!ClickInUntil(main, kCalendarButton, calendarShown))
        return ::testing::AssertionFailure() << "KALENDÁŘ opened no calendar";
    if (!ClickInUntil(main, kWeekButton, LogGrows(kCalendarViewShown)))
        return ::testing::AssertionFailure() << "no week view";
    if (!ClickInUntil(main, kInTwoWeeksButton, LogGrows(kCalendarViewShown)))
        return ::testing::AssertionFailure() << "Za dva týdny showed no week";
    SettledScreenPng(main.area);
    return ::testing::AssertionSuccess();
}

std::function<bool()> RealProgramOnScreen::LogGrows(const std::string& line)
{
    const int before = Count(ProgramLog(), line);
    return [this, line, before] { return Count(ProgramLog(), line) > before; };
}

::testing::AssertionResult RealProgramOnScreen::EditFromWeekSlot(pid_t pid, const ScreenWindow& main,
                                                                 ScreenWindow& editor)
{
    const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
    const plat::TPoint slot = FreeWeekSlot();
    if (!MovePointer(main.area.Left + slot.x, main.area.Top + slot.y) ||
        !Xdotool({"click", "--repeat", "2", "--delay", "80", "1"}) || !WaitForNewWindow(pid, known, editor))
        return ::testing::AssertionFailure() << "the double click opened no editor";
    if (!FocusWindow(editor.id))
        return ::testing::AssertionFailure() << "the record editor took no focus";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult RealProgramOnScreen::SaveEditor(pid_t pid, const ScreenWindow& editor)
{
    const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
    if (!ClickIn(editor, kEditorSaveButton))
        return ::testing::AssertionFailure() << "no click on Uložit";
    return EditorClosesAfterItsSave(pid, known, editor);
}

::testing::AssertionResult RealProgramOnScreen::AskForTheReset(pid_t pid, ScreenWindow& question)
{
    ScreenWindow menu;
    if (::testing::AssertionResult opened = OpenMenuByKeys(pid, "alt+v", menu); !opened)
        return opened;
    // Third from its end whichever of its web entries show.
    const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
    for (int up = 0; up < 3; ++up) {
        if (!PressKeys("Up"))
            return ::testing::AssertionFailure() << "the menu took no keys";
    }
    if (!PressKeys("Return") || !WaitForNewWindow(pid, known, question, "Resetovat"))
        return ::testing::AssertionFailure() << "the reset asked nothing";
    if (!FocusWindow(question.id))
        return ::testing::AssertionFailure() << "the question took no focus";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult RealProgramOnScreen::SignInOnTheLoginPage(pid_t pid)
{
    const ScreenWindow page = LoginPageWindow(pid);
    if (page.id == 0 || !FocusWindow(page.id))
        return ::testing::AssertionFailure() << "no login page to focus";
    // On a loaded machine a letter can be lost, or the page's own focus on
    // the password field, which comes a moment after it shows, can cut into
    // what is being typed: the service then refuses the sign-in. Both fields
    // are typed again after its "Chyba přihlašování" is answered, as a user
    // would.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const int homePages = Count(ProgramLog(), kHomePage);
        const int refusals = Count(ProgramLog(), kRefused);
        if (!ClickIn(page, kLoginEdit) || !PressKeys("ctrl+a") || !TypeText(kAliceLogin))
            return ::testing::AssertionFailure() << "the login field took no keys";
        const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
        if (!ClickIn(page, kPasswordEdit) || !PressKeys("ctrl+a") || !TypeText(kAlicePassword) || !PressKeys("Return"))
            return ::testing::AssertionFailure() << "the password field took no keys";
        if (!testenv::WaitUntil(
                [&] {
                    const std::string log = ProgramLog();
                    return Count(log, kHomePage) > homePages || Count(log, kRefused) > refusals;
                },
                kScreenHangMs))
            return ::testing::AssertionFailure() << "the sign-in got no answer";
        if (Count(ProgramLog(), kHomePage) > homePages)
            return ::testing::AssertionSuccess();
        ScreenWindow refusal;
        if (!WaitForNewWindow(pid, known, refusal, "Chyba", kScreenHangMs) || !FocusWindow(refusal.id) ||
            !PressKeys("Return") || !WaitUntilUnmapped(pid, refusal.id) || !FocusWindow(page.id))
            return ::testing::AssertionFailure() << "the refusal's message took no OK";
    }
    return ::testing::AssertionFailure() << "the service refused the password three times\n"
                                         << ProgramLog().substr(ProgramLog().rfind(kLoginPageShown));
}

// A slot no demo record covers in the week after next: the demo's records
// lie within a week of its start, but for a weekly training two days after
// it, at the hour of the start. Its Monday's slot, or Tuesday's when the
// training falls on Mondays.
plat::TPoint FreeWeekSlot()
{
    const time_t inTwoDays = time(nullptr) + 2 * 24 * 3600;
    struct tm local {};
    localtime_r(&inTwoDays, &local);
    constexpr int kMonday = 1;
    return {kWeekSlot.x + (local.tm_wday == kMonday ? kWeekDayWidth : 0), kWeekSlot.y};
}

} // namespace real_program
