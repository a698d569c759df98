// Runs under Xvfb (CTest label "xvfb"): a new user's first run. A fresh
// dalmora1 shows its login page; its new-account button opens the wizard,
// whose five steps are typed with the keyboard, each continued with Enter
// once the page allows it; the account made signs in, the mandatory profile
// dialog asks for the names, and the data file the program leaves holds the
// user's own calendar titled with them.
#include "model/organizers.h"
#include "model/pim.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

using namespace real_program;

// The new-account button's middle in the login page's window (the panel
// fills the client area from its top left corner; Xvfb draws no frame).
constexpr int kNewAccountX = 27 + 112;
constexpr int kNewAccountY = 242 + 28;

constexpr const char* kStepShown = "[TfrmUnidlgDLMR1::timerNewUserTimer] shown step ";
constexpr const char* kAnsweredFree = "[TfrmUnidlgDLMR1::SetNewAccountResult] free: ";

// The service numbers the accounts it makes from 2001, their calendars from
// 7001.
constexpr uint32_t kNewUserID = 2001;
constexpr uint32_t kNewOrganizerID = 7001;
constexpr const char* kUserPath = "jana-nova";
constexpr const char* kEmail = "jana.nova@example.test";
constexpr const char* kPassword = "Jana-heslo1";
constexpr const char* kFirstName = "Jana";
// The program's texts are in its own character set; the keyboard types
// UTF-8.
constexpr const char* kLastName = "Nováková";
constexpr const char* kLastNameTyped = "Nov\xC3\xA1kov\xC3\xA1";
// The ASCII ends of the windows' titles ("Nový uživatelský účet",
// "Základní nastavení profilu").
constexpr const char* kWizardTitle = "Nov";
constexpr const char* kProfileTitle = "profilu";

class NewAccountOnScreen : public RealProgramOnScreen {
protected:
    void SetUp() override
    {
        RealProgramOnScreen::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A first run: nobody is remembered.
        ASSERT_EQ(std::remove(UsersListPath().c_str()), 0);
    }

    // Waits until the wizard has shown the whole step.
    bool StepShown(int step) { return WaitForLog(kStepShown + std::to_string(step), 1); }
};

TEST_F(NewAccountOnScreen, ANewUserMakesAnAccountSignsInAndNamesTheirCalendar)
{
    testenv::Child copy;
    ASSERT_TRUE(copy.Spawn({program_}));
    ASSERT_TRUE(WaitForLog(kLoginPageShown, 1, 30000)) << ProgramLog();
    const ScreenWindow page = LoginPageWindow(copy.Pid());
    ASSERT_NE(page.id, 0u);
    ASSERT_TRUE(FocusWindow(page.id));

    // The new-account button opens the wizard.
    const std::set<uint64_t> before = IdsOf(VisibleWindowsOf(copy.Pid()));
    ASSERT_TRUE(ClickAt(page.area.Left + kNewAccountX, page.area.Top + kNewAccountY));
    ScreenWindow wizard;
    ASSERT_TRUE(WaitForNewWindow(copy.Pid(), before, wizard, kWizardTitle)) << "no wizard";
    ASSERT_TRUE(FocusWindow(wizard.id));

    // 0. The user name: Continue once the service said it is free.
    ASSERT_TRUE(StepShown(0));
    ASSERT_TRUE(TypeText(kUserPath));
    ASSERT_TRUE(WaitForLog(kAnsweredFree + std::string(kUserPath) + "\r\n", 1)) << "the name was not found free";
    ASSERT_TRUE(PressKeys("Return"));
    // 1. The password: Continue as soon as it passes the check.
    ASSERT_TRUE(StepShown(1));
    ASSERT_TRUE(TypeText(kPassword));
    ASSERT_TRUE(PressKeys("Return"));
    // 2. The address: once the service said it is free.
    ASSERT_TRUE(StepShown(2));
    ASSERT_TRUE(TypeText(kEmail));
    ASSERT_TRUE(WaitForLog(kAnsweredFree + std::string(kEmail) + "\r\n", 1)) << "the address was not found free";
    ASSERT_TRUE(PressKeys("Return"));
    // 3. The terms.
    ASSERT_TRUE(StepShown(3));
    ASSERT_TRUE(PressKeys("Return"));
    // 4. The password again: the account is made and the wizard closes.
    ASSERT_TRUE(StepShown(4));
    ASSERT_TRUE(TypeText(kPassword));
    ASSERT_TRUE(PressKeys("Return"));
    ASSERT_TRUE(WaitUntilUnmapped(copy.Pid(), wizard.id, 20000)) << "the wizard stayed\n" << ProgramLog();
    // Taken before the sign-in: the clock's minute may ask for the names as
    // soon as the home page shows.
    const std::set<uint64_t> signedIn = IdsOf(VisibleWindowsOf(copy.Pid()));

    // The login page signs the new account in, and the clock's next minute
    // asks for the names the account has not got.
    ASSERT_TRUE(WaitForLog(kHomePage, 1, 60000)) << "the new account did not sign in\n" << ProgramLog();
    EXPECT_NE(ProgramLog().find("&Username=jana%2Enova%40example%2Etest&"), std::string::npos) << "not the new login";
    ScreenWindow profile;
    ASSERT_TRUE(WaitForNewWindow(copy.Pid(), signedIn, profile, kProfileTitle, 75000)) << "no profile dialog";
    ASSERT_TRUE(FocusWindow(profile.id));
    const int passesBefore = Count(ProgramLog(), kPassEnd);
    ASSERT_TRUE(TypeText(kFirstName));
    ASSERT_TRUE(PressKeys("Tab"));
    ASSERT_TRUE(TypeText(kLastNameTyped));
    ASSERT_TRUE(PressKeys("Return"));
    ASSERT_TRUE(WaitUntilUnmapped(copy.Pid(), profile.id, 20000)) << "the profile dialog stayed\n" << ProgramLog();

    // The next pass, then the program ends and leaves its data file.
    ASSERT_TRUE(WaitForLog(kPassEnd, passesBefore + 1, 30000));
    EXPECT_TRUE(ClosingUtilityEnds(copy));

    std::string title = "(missing)";
    ReadStoredData(
        [&](TNPIM& pim) {
            const int32_t position = pim.Organizers.GetOrganizerPosByID(kNewOrganizerID);
            if (position >= 0)
                title = std::string(pim.Organizers.Items[position]->Title.View());
        },
        kNewUserID, kEmail);
    EXPECT_EQ(title, std::string(kFirstName) + " " + kLastName);

    // The log holds the password in no form.
    const std::string log = ProgramLog();
    EXPECT_EQ(log.find(kPassword), std::string::npos);
    EXPECT_EQ(log.find("Jana%2Dheslo1"), std::string::npos);
}

} // namespace
