// Runs under Xvfb (CTest label "xvfb"): a note with Czech letters typed on
// the Notes page of the delivered program, its title on the screen in the
// list and above the editor, then again after the program starts anew on
// the data it left.
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "platform/gui/screen.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace real_program;

// Places in the main window's client area (1240 x 984 on the test's screen):
// the control bar's Notes button, the list's add button, the note editor,
// the list's first row and the title bar above the editor.
constexpr plat::TPoint kNotesControl{52, 366};
constexpr plat::TPoint kNotesAdd{600, 122};
constexpr plat::TPoint kEditor{900, 400};
constexpr plat::TRect kFirstRow{366, 140, 612, 182};
constexpr plat::TRect kEditorTitle{630, 108, 1220, 136};
constexpr int kTolerance = 24;
constexpr double kMaxShare = 0.0005;
// Typed as UTF-8; the program keeps it in its code page, as this file's
// plain literals are.
constexpr const char* kTyped = "D\xC3\xA1rek pro m\xC3\xA1mu: \xC5\xA1\xC3\xA1la a \xC4\x8D"
                               "aj";
constexpr const char* kStored = "Dárek pro mámu: šála a čaj";
constexpr const char* kShown = "[ShowSelectedNote][END]";

class NoteTitleOnScreen : public RealProgramOnScreen {
protected:
    void Click(const ScreenWindow& main, plat::TPoint at)
    {
        ASSERT_TRUE(ClickIn(main, at));
        ASSERT_TRUE(ParkPointer());
    }
    void OpenNotes(const ScreenWindow& main)
    {
        const int filled = Count(ProgramLog(), "[timerNotesAfterTagSelectTimer][END]");
        Click(main, kNotesControl);
        ASSERT_TRUE(WaitForLog("[timerNotesAfterTagSelectTimer][END]", filled + 1)) << "the Notes page did not fill";
    }
    // The list's first row and the editor's title show the title with its
    // letters, once the passes so far are on the screen.
    void ExpectTitleShown(const ScreenWindow& main)
    {
        ASSERT_TRUE(WaitForScreenUpdates()) << "the passes' screen updates were not worked off";
        EXPECT_TRUE(ScreenComesToMatchGolden(AreaIn(main, kFirstRow), DALMORA_TEST_DATA_DIR "note_title_list_row.png",
                                             kTolerance, kMaxShare));
        EXPECT_TRUE(ScreenComesToMatchGolden(AreaIn(main, kEditorTitle), DALMORA_TEST_DATA_DIR "note_title_editor.png",
                                             kTolerance, kMaxShare));
    }
    void Close(testenv::Child& copy)
    {
        EXPECT_TRUE(ClosingUtilityEnds(copy));
    }
};

TEST_F(NoteTitleOnScreen, ATitleKeepsItsCzechLettersInTheListAndAboveTheEditorAlsoAfterARestart)
{
    auto copy = StartSignedIn();
    ScreenWindow main = FocusedMainWindow(copy->Pid());
    ASSERT_NE(main.id, 0u);
    OpenNotes(main);
    const int adds = Count(ProgramLog(), "[btnNotesListAddClick]");
    Click(main, kNotesAdd);
    ASSERT_TRUE(WaitForLog("[btnNotesListAddClick]", adds + 1)) << "the add button was not hit";
    Click(main, kEditor);
    ASSERT_TRUE(TypeText(kTyped));
    ASSERT_TRUE(WaitForLog("[SaveEditedNote][END]", 1)) << "the note was not saved";
    ExpectTitleShown(main);
    ASSERT_NO_FATAL_FAILURE(Close(*copy));
    int notes = 0;
    ReadStoredData([&](TNPIM& pim) {
        for (int32_t i = 0; i < pim.Records->Count; ++i) {
            const TNPIMRecord* record = pim.Records->Items[i];
            if (record != nullptr && record->PlainNote.Text != nullptr &&
                std::string(record->PlainNote.Text) == kStored)
                ++notes;
        }
    });
    ASSERT_EQ(notes, 1) << "the typed letters were not stored as typed";

    // Started anew on the same data, the list shows the note first; chosen,
    // it shows in the editor under its title.
    copy = StartSignedIn();
    main = FocusedMainWindow(copy->Pid());
    ASSERT_NE(main.id, 0u);
    OpenNotes(main);
    const int shown = Count(ProgramLog(), kShown);
    Click(main, {kFirstRow.Left + 20, (kFirstRow.Top + kFirstRow.Bottom) / 2});
    ASSERT_TRUE(WaitForLog(kShown, shown + 1)) << "the note was not chosen";
    ExpectTitleShown(main);
    Close(*copy);
}

} // namespace
