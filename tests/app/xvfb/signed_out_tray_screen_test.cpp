// Runs under Xvfb (CTest label "xvfb"): signed out through the tray, each of
// its items that would act for a user only brings the login page to the
// front, and each such hot key, given back at the log-out, does nothing: no
// record editor opens, no page moves, and the next sign-in's home page shows
// today.
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace {

using namespace real_program;

constexpr const char* kEditorOpened = "[TfrmMainDLMR1::EditRecord][BEGIN]";
constexpr const char* kPageMoved = "[StepHomepageDay] caller = ";
constexpr const char* kPeriodOpened = "[TfrmMainDLMR1::OpenZentorPeriod]";
constexpr const char* kShownBy = "[TfrmMainDLMR1::ShowApplication][BEGIN] caller = ";

// A request fired on the login page: a tray item (its place from the top of
// the menu, counted by Down) with the caller its showing logs, or keys.
struct Request {
    const char* name;
    int downs;
    const char* caller;
    const char* keys;
};

const Request kRequests[] = {
    {"Přidat něco nového", 2, "TfrmMainDLMR1::pmnuSystrayAddSomethingNewClick", nullptr},
    {"Dnes", 3, "TfrmMainDLMR1::pmnuSystrayTodayClick", nullptr},
    {"Zítra", 4, "TfrmMainDLMR1::pmnuSystrayTomorrowClick", nullptr},
    {"Tento týden", 5, "TfrmMainDLMR1::pmnuSystrayThisWeekClick", nullptr},
    {"Příští týden", 6, "TfrmMainDLMR1::pmnuSystrayNextWeekClick", nullptr},
    {"Tento měsíc", 7, "TfrmMainDLMR1::pmnuSystrayThisMonthClick", nullptr},
    {"Příští měsíc", 8, "TfrmMainDLMR1::pmnuSystrayNextMonthClick", nullptr},
    {"Alt+Shift+S", 0, nullptr, "alt+shift+s"},
    {"Alt+Shift+A", 0, nullptr, "alt+shift+a"},
    {"Alt+Shift+D", 0, nullptr, "alt+shift+d"},
    // Home between the arrows: a day left moved stays moved.
    {"Left", 0, nullptr, "Left"},
    {"Home", 0, nullptr, "Home"},
    {"Right", 0, nullptr, "Right"},
    // Last, so that what the others left armed has run by its showing.
    {"Otevřít Dalmora", 1, "TfrmMainDLMR1::RestoreApplication", nullptr},
};

class SignedOutTrayOnScreen : public RealProgramOnScreen {
protected:
    // The tray menu at the docked icon, its item `downs` places from the
    // top chosen by the keyboard (the pointer stays where the menu opened,
    // so that no hover picks an item).
    ::testing::AssertionResult ChooseTrayItem(pid_t pid, const plat::TRect& icon, int downs)
    {
        ScreenWindow menu;
        if (!OpenTrayMenu(pid, icon, menu))
            return ::testing::AssertionFailure() << "the tray opened no menu";
        for (int down = 0; down < downs; ++down) {
            if (!PressKeys("Down"))
                return ::testing::AssertionFailure() << "the menu took no keys";
        }
        if (!PressKeys("Return") || !WaitUntilUnmapped(pid, menu.id))
            return ::testing::AssertionFailure() << "the menu did not close on its item";
        return ::testing::AssertionSuccess();
    }
    // A right click on the docked icon, at its corners in turn: a second
    // click at the same place soon after is a double click, which opens no
    // menu.
    bool OpenTrayMenu(pid_t pid, const plat::TRect& icon, ScreenWindow& menu)
    {
        const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
        const int inset = (clicks_++ % 2 == 0) ? 3 : icon.Width() - 4;
        return ClickAt(icon.Left + inset, icon.Top + inset, 3) && WaitForNewMenu(pid, known, menu);
    }
    int Logged(const std::string& line) { return Count(ProgramLog(), line); }

private:
    int clicks_ = 0;
};

TEST_F(SignedOutTrayOnScreen, ItemsAndHotKeysForAUserOnlyShowTheLoginPage)
{
    testenv::Child tray;
    ASSERT_TRUE(tray.Spawn({DALMORA_TRAY_HOST}));
    ASSERT_TRUE(tray.ReadUntil("ready"));
    auto copy = StartSignedIn();
    const pid_t pid = copy->Pid();
    ASSERT_NE(FocusedMainWindow(pid).id, 0u);
    std::string docked;
    ASSERT_TRUE(tray.ReadUntilPrefix("docked ", docked)) << "no icon docked in the tray";
    std::optional<plat::TRect> icon;
    ASSERT_TRUE(testenv::WaitUntil([&] { return (icon = WindowArea(std::stoull(docked.substr(7)))).has_value(); }));

    // "Odhlásit uživatele alice": third from the end of the tray menu.
    const int loginPages = Logged(kLoginPageShown);
    {
        ScreenWindow menu;
        ASSERT_TRUE(OpenTrayMenu(pid, *icon, menu)) << "the tray opened no menu";
        for (int up = 0; up < 3; ++up)
            ASSERT_TRUE(PressKeys("Up"));
        ASSERT_TRUE(PressKeys("Return"));
    }
    ASSERT_TRUE(WaitForLog(kLoginPageShown, loginPages + 1, kScreenHangMs)) << "the tray did not log out";
    const ScreenWindow page = LoginPageWindow(pid);
    ASSERT_NE(page.id, 0u);

    // Checked before each request, for what the one before did, and after
    // the last.
    const int editors = Logged(kEditorOpened);
    const int steps = Logged(kPageMoved);
    const int periods = Logged(kPeriodOpened);
    const auto nothingRanForNobody = [&]() -> ::testing::AssertionResult {
        if (Logged(kEditorOpened) != editors)
            return ::testing::AssertionFailure() << "a record editor opened for nobody";
        if (Logged(kPageMoved) != steps)
            return ::testing::AssertionFailure() << "the home page's day moved for nobody";
        if (Logged(kPeriodOpened) != periods)
            return ::testing::AssertionFailure() << "a period opened for nobody";
        if (!VisibleWindowsOf(pid, "Nov").empty())
            return ::testing::AssertionFailure() << "a new record's editor shows";
        return ::testing::AssertionSuccess();
    };
    for (const Request& request : kRequests) {
        SCOPED_TRACE(request.name);
        ASSERT_TRUE(nothingRanForNobody());
        if (request.keys != nullptr) {
            ASSERT_TRUE(FocusWindow(page.id));
            ASSERT_TRUE(PressKeys(request.keys));
            continue;
        }
        const std::string shown = std::string(kShownBy) + request.caller;
        const int before = Logged(shown);
        ASSERT_TRUE(ChooseTrayItem(pid, *icon, request.downs));
        EXPECT_TRUE(WaitForLog(shown, before + 1)) << "the login page was not brought to the front";
    }
    EXPECT_TRUE(nothingRanForNobody());

    ASSERT_TRUE(SignInOnTheLoginPage(pid));
    // The login page's window widens into the main window.
    ASSERT_TRUE(testenv::WaitUntil([&] {
        const std::optional<plat::TRect> area = WindowArea(page.id);
        return area && area->Width() > 2 * page.area.Width();
    })) << "the main window did not take the login page's place";
    const ScreenWindow main = FocusedMainWindow(pid);
    EXPECT_TRUE(testenv::WaitUntil([&] { return HomeDayCaptionShows(main, kHomeToday); }))
        << "the next sign-in's home page is not on today";

    EXPECT_TRUE(ClosingUtilityEnds(*copy));
}

} // namespace
