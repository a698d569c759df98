/*
 * Tests the "OProgramu" page of the universal dialog: the version line built from App's major and
 * minor numbers, the bottom bar's screen facts and titles, which outside-address links show and
 * what a click opens, and the page's look against a golden picture. Each test changes the global
 * App and OutsideAddresses, which the fixture saves in SetUp and puts back in TearDown, so no
 * test's values reach the next. Each test registers an OnShown step for the page key before Open;
 * the step copies what it needs into locals and closes the page, and the checks run after Open.
 */
#include "foundation/app_info.h"
#include "mainwindow/outside_addresses.h"
#include "platform/gui/label.h"
#include "platform/gui/panel.h"
#include "platform/testing/gui_harness.h"
#include "tests/dialog/dialog_fixture.h"
#include "tests/support/golden_paths.h"

namespace dialog_test {
namespace {

using golden_paths::kGoldens;
using golden_paths::kOutput;

class AboutPageTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        savedApp_ = App;
        savedAddresses_ = OutsideAddresses;
    }
    void TearDown() override
    {
        // Restored before the base TearDown, the reverse of the order SetUp took.
        App = savedApp_;
        OutsideAddresses = savedAddresses_;
        DialogTest::TearDown();
    }

private:
    TNAppInfo savedApp_;
    TNOutsideAddresses savedAddresses_;
};

TEST_F(AboutPageTest, ShowsTheVersionWithTwoMinorDigits)
{
    // The minor number always takes two digits: 7 becomes "1.07", while 10 stays "2.10".
    const struct {
        int32_t major, minor;
        const char* text;
    } cases[] = {{1, 7, "Verze: 1.07\n"}, {2, 10, "Verze: 2.10\n"}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.text);
        App.VersionMajor = item.major;
        App.VersionMinor = item.minor;
        std::string version;
        OnShown("OProgramu", [&](TfrmUnidlgDLMR1& about) {
            version = about.label1Verze->Caption();
            about.Close();
        });
        Open("OProgramu");
        // rfind with position 0 only matches at the start, so this holds only when the caption
        // begins with the expected version line.
        EXPECT_EQ(version.rfind(item.text, 0), 0u) << version;
        // The file's time and path change from run to run, so only the prefixes of their lines are
        // checked.
        EXPECT_NE(version.find("\nDatum a čas hlavního exe souboru: "), std::string::npos);
        EXPECT_NE(version.find("\nCesta: /"), std::string::npos);
    }
}

TEST_F(AboutPageTest, TheBottomBarShowsTheScreenFactsAndTheTitleTheProgram)
{
    // The main window is given a known size; the third fact is compared with its client size read
    // after the page has closed.
    Main().SetBounds(0, 0, 1016, 739);
    std::vector<std::string> facts;
    std::string caption;
    std::string title;
    bool barShown = false;
    OnShown("OProgramu", [&](TfrmUnidlgDLMR1& about) {
        for (const plat::TLabel* label : {about.labelOdkaz, about.labelKlonovat, about.labelCreated})
            facts.push_back(label->Caption() + " | " + label->Hint());
        caption = about.Caption();
        title = about.label1Nadpis->Caption();
        // True only when Close shows with the caption "Zavřít" and Save is hidden.
        barShown = about.btnZavrit->Visible() && !about.btnUlozit->Visible() && about.btnZavrit->Caption() == "Zavřít";
        about.Close();
    });
    Open("OProgramu");
    const std::string mainClient = std::to_string(Main().ClientWidth()) + "x" + std::to_string(Main().ClientHeight());
    EXPECT_EQ(facts, (std::vector<std::string>{"1280x1024 | Rozlišení obrazovky",
                                               "0x30x1280x994 | Pozice a rozlišení pracovní plochy",
                                               mainClient + " | Vnitřní velikost hlavního okna"}));
    EXPECT_EQ(caption, std::string("O programu ") + App.ApplicationName);
    EXPECT_EQ(title, App.ApplicationTitle);
    EXPECT_TRUE(barShown);
}

TEST_F(AboutPageTest, AnEmptyAddressHidesItsLinkAndASetOneOpens)
{
    // Records what the page hands the shell to open; the last check expects exactly the news
    // address.
    shell_test::ShellRecorder shell;
    OutsideAddresses.NewsPage = "https://news.example/dalmora";
    OutsideAddresses.SupportMail.clear();
    // InstagramUrl is a character array, emptied by ending it at its first character; with
    // SupportMail cleared, both links should hide.
    App.InstagramUrl[0] = '\0';
    bool newsShown = false;
    // These start opposite to the expected values, so a step that never runs fails the checks.
    bool supportShown = true;
    bool instagramShown = true;
    OnShown("OProgramu", [&](TfrmUnidlgDLMR1& about) {
        newsShown = about.label1News->Visible();
        supportShown = about.label1Support->Visible();
        instagramShown = about.label1Social2->Visible();
        about.label1News->Click();
        about.Close();
    });
    Open("OProgramu");
    EXPECT_TRUE(newsShown);
    EXPECT_FALSE(supportShown);
    EXPECT_FALSE(instagramShown);
    EXPECT_EQ(shell.Opened(), (std::vector<std::string>{"https://news.example/dalmora"}));
}

TEST_F(AboutPageTest, LooksAsDesigned)
{
    OutsideAddresses.NewsPage = "https://news.example/dalmora";
    OutsideAddresses.AuthorWeb = "https://maker.example/";
    OnShown("OProgramu", [&](TfrmUnidlgDLMR1& about) {
        // The program file's time and path differ from run to run.
        about.label1Verze->SetCaption("Verze: 1.07\nDatum a čas hlavního exe souboru: 01.02.2026 10:20:30\nCesta: "
                                      "/opt/dalmora1");
        about.labelCreated->SetCaption("1016x739");
        // The resize handlers run again so the layout follows the new captions, and Flush draws it
        // before the comparison.
        about.FormResize();
        about.pBottom0Resize();
        plat::testing::Flush();
        EXPECT_TRUE(plat::testing::MatchesGolden(about, kGoldens + "about_page.png", kOutput));
        about.Close();
    });
    App.VersionMajor = 1;
    App.VersionMinor = 7;
    Open("OProgramu");
}

} // namespace
} // namespace dialog_test
