// Runs under Xvfb (CTest label "xvfb"): a new user of the signed-in program
// creates a calendar from the menu "Kalendáře", opens its properties from its
// page and deletes it with the password; the page gives way to the lists, the
// service tombstones it and the data file no longer holds it.
//
// The places below are the edit-organizer dialog's client as the program
// lays it out (see tests/dialog/data/edit_organizer.png).
#include "model/organizers.h"
#include "model/pim.h"
#include "platform/testing/gui_harness.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace {

using namespace real_program;

// Typed as UTF-8 by xdotool: plain letters keep the check simple.
constexpr const char* kTitle = "Prace a rodina";
constexpr plat::TPoint kTypeCombo{330, 298};
// The organizer page's "Vlastnosti", and the properties dialog's delete link.
constexpr plat::TPoint kProperties{413, 112};
constexpr int kDeleteLinkX = 170;
// The Pages page's three column heads ("Moje:", "Odebírané:", "Populární a nové:").
const plat::TRect kColumnHeads = plat::Rect(105, 137, 1226, 168);

class OrganizerDialogsOnScreen : public RealProgramOnScreen {
protected:
    // The service's organizer of a web name: "<id> <deleted>", or "" when none.
    std::string ServiceOrganizer(const std::string& webName)
    {
        std::istringstream lines(Get(baseUrl_ + "/__test/sync/items?type=10&field=Name"));
        std::string id, changed, deleted, name;
        while (lines >> id >> changed >> deleted >> name) {
            if (name == webName)
                return id + " " + deleted;
        }
        return "";
    }
};

TEST_F(OrganizerDialogsOnScreen, ACalendarCreatedFromTheMenuIsKeptUnderItsTitle)
{
    auto copy = StartSignedIn();
    const pid_t pid = copy->Pid();
    const ScreenWindow main = FocusedMainWindow(pid);
    ASSERT_NE(main.id, 0u);

    // "Soubor", then right to "Kalendáře", its second item.
    std::set<uint64_t> before = IdsOf(VisibleWindowsOf(pid));
    ASSERT_TRUE(PressKeys("alt+s"));
    ScreenWindow menu;
    ASSERT_TRUE(WaitForNewMenu(pid, before, menu)) << "no menu opened";
    ASSERT_TRUE(PressKeys("Right"));
    ASSERT_TRUE(PressKeys("Down"));
    before = IdsOf(VisibleWindowsOf(pid));
    ASSERT_TRUE(PressKeys("Return"));
    ScreenWindow dialog;
    ASSERT_TRUE(WaitForNewWindow(pid, before, dialog, "Vytvo")) << "no organizer dialog opened";
    ASSERT_TRUE(FocusWindow(dialog.id));

    // The title in the focused field, a type from the combo, Enter saves.
    ASSERT_TRUE(TypeText(kTitle));
    before = IdsOf(VisibleWindowsOf(pid));
    ASSERT_TRUE(ClickAt(dialog.area.Left + kTypeCombo.x, dialog.area.Top + kTypeCombo.y));
    ScreenWindow list;
    ASSERT_TRUE(WaitForNewMenu(pid, before, list)) << "the type list did not open";
    ASSERT_TRUE(PressKeys("Down"));
    ASSERT_TRUE(PressKeys("Return"));
    // A click while the list is still open would only close it.
    ASSERT_TRUE(WaitUntilUnmapped(pid, list.id)) << "the type list stayed open";
    // OK: the bar's right button.
    ASSERT_TRUE(ClickAt(dialog.area.Right - 110, dialog.area.Bottom - 18));
    ASSERT_TRUE(WaitUntilUnmapped(pid, dialog.id, 20000)) << "the dialog stayed open";
    ASSERT_TRUE(WaitForLog("[Save_EditOrganizer] answer = ", 1));
    ASSERT_TRUE(WaitForLog("__uiOpenEditedOrganizer", 1));
    const std::string created = ServiceOrganizer("prace-a-rodina");
    ASSERT_FALSE(created.empty()) << "the service has no such calendar";
    ASSERT_EQ(created.substr(created.find(' ') + 1), "0");

    // The new calendar's page opened: "Vlastnosti" in its toolbar, the
    // delete link at the bar's left, the demo password, OK.
    before = IdsOf(VisibleWindowsOf(pid));
    ASSERT_TRUE(ClickAt(main.area.Left + kProperties.x, main.area.Top + kProperties.y));
    ScreenWindow properties;
    ASSERT_TRUE(WaitForNewWindow(pid, before, properties, "Vlastnosti")) << "no properties dialog";
    before = IdsOf(VisibleWindowsOf(pid));
    ASSERT_TRUE(ClickAt(properties.area.Left + kDeleteLinkX, properties.area.Bottom - 18));
    ScreenWindow removal;
    ASSERT_TRUE(WaitForNewWindow(pid, before, removal, "Smazat")) << "no delete dialog";
    ASSERT_TRUE(FocusWindow(removal.id));
    ASSERT_TRUE(TypeText(kAlicePassword));
    ASSERT_TRUE(ClickAt(removal.area.Right - 94, removal.area.Bottom - 18));
    ASSERT_TRUE(WaitUntilUnmapped(pid, removal.id, 20000)) << "the delete dialog stayed open";
    ASSERT_TRUE(WaitForLog("[Save_DeleteOrganizer] answer = ", 1));
    ASSERT_TRUE(WaitForLog(kPassEnd, Count(ProgramLog(), kPassEnd) + 1, 60000));
    EXPECT_NE(ServiceOrganizer("prace-a-rodina"), created) << "the service still holds it live";
    // Its page gives way to the lists at once: their column heads show.
    EXPECT_TRUE(ScreenComesToMatchGolden(AreaIn(main, kColumnHeads), DALMORA_TEST_DATA_DIR "pages_column_heads.png", 24,
                                         0.0005));

    EXPECT_TRUE(ClosingUtilityEnds(*copy));
    int found = 0;
    ReadStoredData([&](TNPIM& pim) {
        for (int32_t i = 0; i < pim.Organizers.Count; ++i) {
            const TNPIMOrganizer& organizer = *pim.Organizers.Items[i];
            if (organizer.Title.View() == std::string(kTitle) && organizer.Deleted == 0)
                ++found;
        }
    });
    EXPECT_EQ(found, 0) << "the deleted calendar is still in the data file";
}

} // namespace
