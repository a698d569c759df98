// Runs under Xvfb (CTest label "xvfb"): the signed-in program's Pages page
// with the demo account's organizers, a public page opened from its list
// and subscribed to, and what the run stored and the service holds after it
// ended.
//
// Goldens: see menu_screen_test.cpp (DALMORA_UPDATE_GOLDENS=1). The places
// below are the window's as the program lays it out on the demo account at
// the start size (client 1240 x 984).
#include "model/organizers.h"
#include "model/pim.h"
#include "platform/testing/gui_harness.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using namespace real_program;

constexpr int kTolerance = 24;
constexpr double kMaxShare = 0.0005;

constexpr plat::TPoint kPagesControl{52, 443};
// The three column heads ("Moje:", "Odebírané:", "Populární a nové:").
const plat::TRect kColumnHeads = plat::Rect(105, 137, 1226, 168);
// A point of each list's first row, of the offered list's second row, and
// one below the subscribed list's only row.
constexpr plat::TPoint kMineFirst{300, 260};
constexpr plat::TPoint kSubscribedFirst{680, 260};
constexpr plat::TPoint kBelowSubscribed{680, 420};
constexpr plat::TPoint kOfferedFirst{1080, 260};
constexpr plat::TPoint kOfferedSecond{1080, 420};
// The public page's row, and the toolbar's "Přihlásit k odběru" once it is open.
constexpr plat::TPoint kPublicPage{1000, 360};
constexpr plat::TPoint kSubscribe{400, 112};
constexpr plat::TColor kWhite = 0xFFFFFF;
constexpr uint32_t kPublicOrganizer = 601;

class PagesPageOnScreen : public RealProgramOnScreen {
protected:
    void Click(const ScreenWindow& main, plat::TPoint at)
    {
        ASSERT_TRUE(ClickAt(main.area.Left + at.x, main.area.Top + at.y));
    }
    static plat::TColor Probe(const ScreenWindow& main, plat::TPoint at)
    {
        return plat::testing::ProbeScreen(main.area.Left + at.x, main.area.Top + at.y);
    }
    // The service's subscriber count of the organizer, from its stored item.
    std::string ServiceSubscribers(uint32_t organizerId)
    {
        std::istringstream lines(Get(baseUrl_ + "/__test/sync/items?type=10&field=SubscribersCount"));
        std::string id, changed, deleted, count;
        while (lines >> id >> changed >> deleted >> count) {
            if (id == std::to_string(organizerId))
                return count;
        }
        return "(missing)";
    }
};

TEST_F(PagesPageOnScreen, APublicPageOpensFromItsListAndIsSubscribed)
{
    auto copy = StartSignedIn();
    const ScreenWindow main = FocusedMainWindow(copy->Pid());
    ASSERT_NE(main.id, 0u);
    const int left = main.area.Left;
    const int top = main.area.Top;
    ASSERT_EQ(ServiceSubscribers(kPublicOrganizer), "12");

    // The lists: Alice and Práce own, the theatre subscribed, the
    // invitation above the public page offered.
    Click(main, kPagesControl);
    ASSERT_TRUE(WaitForLog("[gDeskPageChanged][END] gDesk->ActivePage = Pages", 1)) << "the Pages page was not chosen";
    ASSERT_TRUE(WaitForLog("[UpdatePages][END]", 1));
    // The screen settles on the home page too, before the page's paint: a
    // slow build grabbed the home page. The first list's row shows it came.
    ASSERT_TRUE(testenv::WaitUntil([&] { return Probe(main, kMineFirst) == kWhite; }, kScreenHangMs))
        << "the Pages page was not painted";
    const plat::TRect heads = plat::Rect(left + kColumnHeads.Left, top + kColumnHeads.Top, left + kColumnHeads.Right,
                                         top + kColumnHeads.Bottom);
    EXPECT_TRUE(ScreenComesToMatchGolden(heads, DALMORA_TEST_DATA_DIR "pages_column_heads.png", kTolerance, kMaxShare));
    EXPECT_EQ(Probe(main, kMineFirst), kWhite);
    EXPECT_EQ(Probe(main, kSubscribedFirst), kWhite);
    EXPECT_NE(Probe(main, kBelowSubscribed), kWhite) << "one subscribed page";
    EXPECT_EQ(Probe(main, kOfferedFirst), kWhite);
    EXPECT_EQ(Probe(main, kOfferedSecond), kWhite);
    EXPECT_EQ(Count(ProgramLog(), "[HandleNoSearchResults] orecords_"), 0) << "no list is empty";

    // The public page opens with today's records and its subscribe button.
    Click(main, kPublicPage);
    ASSERT_TRUE(WaitForLog("[PaintRecordsComponentsList] inner->ListItemsCount = 2", 1, 20000))
        << "the public records did not arrive";
    ASSERT_TRUE(WaitForLog("get-available-records-of-public-organizer", 1));

    // Subscribing runs on the job thread and comes back to the page.
    Click(main, kSubscribe);
    ASSERT_TRUE(WaitForLog("[TNGlobal::Sync2SubscribeOrganizer][SUCCESS]", 1, 20000)) << "no subscription";
    ASSERT_TRUE(WaitForLog("__uiOpenEditedOrganizer", 1));
    EXPECT_EQ(ServiceSubscribers(kPublicOrganizer), "1") << "the service relates Alice to the page";

    EXPECT_TRUE(ClosingUtilityEnds(*copy));
    int found = 0;
    uint32_t subscribe = 0;
    uint32_t origin = 0;
    ReadStoredData([&](TNPIM& pim) {
        if (const TNPIMOrganizer* organizer = pim.Organizers.GetOrganizerByID(kPublicOrganizer)) {
            ++found;
            subscribe = organizer->Subscribe;
            origin = organizer->Origin;
        }
    });
    EXPECT_EQ(found, 1);
    EXPECT_EQ(subscribe, 1u);
    EXPECT_EQ(origin, 50u);
}

} // namespace
