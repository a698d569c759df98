// Runs under Xvfb (CTest label "xvfb"): an event made by a double click in
// the week view invites the contact Dana from the share-with page. Her chip
// shows her name, the service keeps the invitation, and the event reopened
// once the service's copy is back shows the same chip.
#include "platform/gui/screen.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace real_program;

constexpr const char* kEventText = "Oslava narozenin";
constexpr const char* kDanaLastName = "Veselá";
// A contact as the service's sharing names it.
constexpr const char* kSharedWithContact = "2";
// Where the parts show in a fresh installation's window, in the record
// editor and on its share-with page, from their top left corners.
constexpr plat::TPoint kInviteButton{112, 558};
constexpr plat::TPoint kDanaLine{335, 128};
constexpr plat::TPoint kShareOkButton{460, 395};
// The left part of the editor's "Pozvaní" box: "Přidat" and the first chip.
constexpr plat::TRect kInvitedArea{96, 544, 420, 572};
constexpr const char* kChipGolden = DALMORA_TEST_DATA_DIR "invited_contact_chip.png";
constexpr int kTolerance = 24;
constexpr double kMaxShare = 0.01;

class InvitationOnScreen : public RealProgramOnScreen {
protected:
    // The event is reopened in the week it was made in, and the demo the
    // slot is free of is dated from the service's start: all on one day. A
    // minute of passes and screen checks at most, five under a heavy load.
    void SetUp() override
    {
        WaitOutADayChangeWithin(300);
        RealProgramOnScreen::SetUp();
    }

    // The "Pozvaní" box as the user sees it, with the pointer out of the way.
    static ::testing::AssertionResult InvitedBoxShowsDana(const ScreenWindow& editor)
    {
        if (!ParkPointer())
            return ::testing::AssertionFailure() << "the pointer did not move";
        return ScreenComesToMatchGolden(AreaIn(editor, kInvitedArea), kChipGolden, kTolerance, kMaxShare);
    }

    uint32_t DanasContactId()
    {
        for (const ServiceItem& contact : ServiceItems(kServiceContacts, "LastName")) {
            if (contact.value == kDanaLastName)
                return contact.id;
        }
        return 0;
    }

    // The record's live sharing on the service, as "type object" texts.
    std::set<std::string> ServiceSharingOf(uint32_t recordId)
    {
        const std::vector<ServiceItem> records = ServiceItems(kServiceSharing, "RecordID");
        const std::vector<ServiceItem> types = ServiceItems(kServiceSharing, "Type");
        const std::vector<ServiceItem> objects = ServiceItems(kServiceSharing, "ObjectID");
        std::set<std::string> shared;
        for (size_t i = 0; i < records.size() && i < types.size() && i < objects.size(); ++i) {
            if (!records[i].deleted && records[i].value == std::to_string(recordId))
                shared.insert(types[i].value + " " + objects[i].value);
        }
        return shared;
    }
};

TEST_F(InvitationOnScreen, AnInvitedContactsChipShowsHerNameAndLastsAfterReopening)
{
    auto copy = StartSignedIn();
    const pid_t pid = copy->Pid();
    const ScreenWindow main = FocusedMainWindow(pid);
    ASSERT_NE(main.id, 0u);
    ASSERT_TRUE(OpenWeekView(main));

    ScreenWindow editor;
    ASSERT_TRUE(EditFromWeekSlot(pid, main, editor));
    ASSERT_TRUE(TypeText(kEventText));

    // "Přidat" opens the share-with page; Dana ticked, its OK.
    const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
    ASSERT_TRUE(ClickIn(editor, kInviteButton));
    ScreenWindow share;
    ASSERT_TRUE(WaitForNewWindow(pid, known, share)) << "Přidat opened no share-with page";
    SettledScreenPng(share.area);
    ASSERT_TRUE(ClickIn(share, kDanaLine));
    ASSERT_TRUE(ClickIn(share, kShareOkButton));
    ASSERT_TRUE(WaitUntilUnmapped(pid, share.id)) << "the share-with page stayed open";
    EXPECT_TRUE(InvitedBoxShowsDana(editor)) << "the chip does not show Dana's name";

    ASSERT_TRUE(SaveEditor(pid, editor));

    // The service shares the event with Dana's contact entry.
    uint32_t id = 0;
    ASSERT_TRUE(testenv::WaitUntil([&] { return (id = ServiceRecordWithText(kEventText)) != 0; }, 60000))
        << "the event never reached the service\n"
        << UploadDiagnosis();
    const uint32_t dana = DanasContactId();
    ASSERT_NE(dana, 0u);
    EXPECT_EQ(ServiceSharingOf(id),
              std::set<std::string>{std::string(kSharedWithContact) + " " + std::to_string(dana)});
    EXPECT_EQ(ServiceField(id, "Shared"), "1");

    // A whole pass begun after the service held the event brings its copy
    // back (the pass under way may be the upload's own); the reopened event
    // shows what the service holds.
    ASSERT_TRUE(WaitForLog(kPassEnd, Count(ProgramLog(), kPassEnd) + 2, 120000));
    // The week shows the copy before the slot is clicked: during its redraw
    // a busy machine's double click met an empty slot and opened a new event.
    ASSERT_TRUE(WaitForScreenUpdates());
    ASSERT_TRUE(EditFromWeekSlot(pid, main, editor));
    EXPECT_TRUE(InvitedBoxShowsDana(editor)) << "the reopened event lost its invitation";

    EXPECT_TRUE(ClosingUtilityEnds(*copy));
}

} // namespace
