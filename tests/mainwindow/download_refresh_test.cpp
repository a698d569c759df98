// What a download's pages bring to the screen: the refreshes of the shown
// page and of the home page's lists are merged across the pages, yet every
// change reaches the screen and nothing is dropped from the tag queue.

#include "tests/mainwindow/pages_fixture.h"

#include "foundation/pim_array.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "online/global.h"
#include "online/ui_tags.h"
#include "platform/gui/label.h"
#include "platform/gui/memo.h"
#include "platform/gui/panel.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace shell_test {
namespace {

constexpr const char* kWeekDaybox = "scrollCalendar_WeekDaybox";
constexpr int32_t kPageLength = 100;

// A record as the service sends it, on 2025-03-`day` from `from` to `to`
// o'clock (the end on `endDay`, the same day when 0).
struct ItemShape {
    uint32_t ID = 0;
    uint32_t Changed = 0;
    int32_t Type = rtEvent;
    const char* Text = "";
    int32_t Day = 11;
    int32_t From = 9;
    int32_t To = 10;
    int32_t EndDay = 0;
    const char* PlainNote = "";
};

std::string Item(const ItemShape& shape)
{
    char when[200];
    std::snprintf(when, sizeof when,
                  "<HasBegin>1</HasBegin><DateBegin>2025-03-%02d</DateBegin><TimeBegin>%02d:00:00</TimeBegin>"
                  "<HasEnd>1</HasEnd><DateEnd>2025-03-%02d</DateEnd><TimeEnd>%02d:00:00</TimeEnd>",
                  shape.Day, shape.From, shape.EndDay != 0 ? shape.EndDay : shape.Day, shape.To);
    return "<ID>" + std::to_string(shape.ID) + "</ID><Created>" + std::to_string(shape.Changed) +
           "</Created><Changed>" + std::to_string(shape.Changed) + "</Changed><Deleted>0</Deleted><OrganizerID>500" +
           "</OrganizerID><Type>" + std::to_string(shape.Type) + "</Type><Text>" + shape.Text + "</Text>" +
           (shape.Type == rtNote ? "<PlainNote>" + std::string(shape.PlainNote) + "</PlainNote>" : std::string(when));
}

// A card of a record in a day box: its day, caption and place.
struct Card {
    int32_t DayPos = -1;
    // The day box or its bar of all-day records.
    std::string Parent;
    std::string Caption;
    plat::TRect Bounds{};
    int32_t Serial = -1;
    int32_t SerialCount = -1;

    bool operator==(const Card&) const = default;
};

class DownloadRefresh : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        SignIn();
        TNPIMOrganizer& organizer = *Account(0).Organizers.GetOrganizerByID(kOrganizerID);
        organizer.Subscribe = 1;
        organizer.Selected = true;
        g.uiTags.Clear();
        g.downloadedRecords.Take();
    }

    void TearDown() override
    {
        g.uiTags.Clear();
        PagesTest::TearDown();
    }

    // The week of Monday 10 March 2025 on the calendar page.
    void OpenWeek()
    {
        Main().calendarViewBy = 3;
        Click(TfrmMainDLMR1::kCalendar);
        Drain();
    }

    // One page of a download taken in as the online pass takes it, ending as
    // the pass ends: more pages follow when it is full. The window does not
    // run meanwhile, as when it is busy. The largest queue seen is kept.
    void TakePage(const std::vector<ItemShape>& items)
    {
        std::string block = "<Records>";
        for (size_t i = 0; i < items.size(); ++i)
            block += "<" + std::to_string(i) + ">" + Item(items[i]) + "</" + std::to_string(i) + ">";
        block += "</Records>";
        TNString text(block.c_str());
        g.ArrayLimit = kPageLength;
        bool changed = false;
        const bool anotherPass = g.SyncPIM(&text, 1, &changed);
        ASSERT_EQ(anotherPass, static_cast<int32_t>(items.size()) >= kPageLength);
        g.QueueDownloadRefreshes(changed, anotherPass);
        largestQueue_ = std::max(largestQueue_, g.uiTags.Count());
    }

    // The window works off every queued tag, one per tick.
    void Drain()
    {
        for (int tick = 0; tick < 4096 && g.uiTags.Count() > 0; ++tick)
            Main().timerUpdateUITimer();
        ASSERT_EQ(g.uiTags.Count(), 0);
    }

    static std::vector<Card> Cards(const char* daybox, uint32_t id)
    {
        const std::string prefix = std::string(daybox) + "_recordCmp_";
        std::vector<Card> cards;
        for (int32_t i = 0; i < View.ItemsCount; ++i) {
            const TNViewItem* item = View.Items[i];
            if (item == nullptr || item->Name.Text == nullptr || item->record_id != id ||
                std::string(item->Name.Text).rfind(prefix, 0) != 0 || item->Panel.Get() == nullptr)
                continue;
            const plat::TPanel* panel = item->Panel.Get();
            const TNViewItem* parent = item->ParentItem;
            cards.push_back({item->dayPos, parent != nullptr && parent->Name.Text != nullptr ? parent->Name.Text : "",
                             item->TitleLabel.Get() != nullptr ? item->TitleLabel.Get()->Caption() : "",
                             plat::Rect(panel->Left(), panel->Top(), panel->Left() + panel->Width(),
                                        panel->Top() + panel->Height()),
                             item->RecordSerial, item->RecordSerialCount});
        }
        std::sort(cards.begin(), cards.end(), [](const Card& a, const Card& b) { return a.DayPos < b.DayPos; });
        return cards;
    }

    static std::vector<int32_t> Days(const std::vector<Card>& cards)
    {
        std::vector<int32_t> days;
        for (const Card& card : cards)
            days.push_back(card.DayPos);
        return days;
    }

    int32_t largestQueue_ = 0;
};

TEST_F(DownloadRefresh, AChangedRecordShowsItsNewCardOnlyOnItsNewDays)
{
    OpenWeek();
    // The service stamps every change later than the last.
    struct Case {
        const char* name;
        ItemShape before;
        ItemShape after;
        std::vector<int32_t> days;
    };
    const Case cases[] = {
        {"new text", {9301, 101, rtEvent, "Porada"}, {9301, 102, rtEvent, "Porada u ředitele"}, {1}},
        {"new time", {9302, 103, rtEvent, "Oběd", 11, 9, 10}, {9302, 104, rtEvent, "Oběd", 11, 14, 15}, {1}},
        {"another day", {9303, 105, rtEvent, "Školení", 11}, {9303, 106, rtEvent, "Školení", 13}, {3}},
        {"over three days",
         {9304, 107, rtEvent, "Veletrh", 12},
         {9304, 108, rtEvent, "Veletrh", 11, 10, 11, 13},
         {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TakePage({c.before});
        Drain();
        const std::vector<Card> old = Cards(kWeekDaybox, c.before.ID);
        ASSERT_EQ(old.size(), 1u);
        ASSERT_EQ(old[0].Caption, c.before.Text);

        TakePage({c.after});
        Drain();
        const std::vector<Card> shown = Cards(kWeekDaybox, c.after.ID);
        EXPECT_EQ(Days(shown), c.days);
        for (const Card& card : shown) {
            EXPECT_EQ(card.Caption, c.after.Text);
            // Numbered among the record's cards of the same parent.
            std::vector<int32_t> serials;
            for (const Card& other : shown) {
                if (other.Parent == card.Parent)
                    serials.push_back(other.Serial);
            }
            std::sort(serials.begin(), serials.end());
            EXPECT_EQ(card.SerialCount, static_cast<int32_t>(serials.size())) << card.DayPos;
            for (size_t i = 0; i < serials.size(); ++i)
                EXPECT_EQ(serials[i], static_cast<int32_t>(i)) << card.Parent;
        }
        EXPECT_NE(shown, old);
        // Just as a fill of the week from scratch places them.
        Main().RefreshAllDayboxes("test");
        EXPECT_EQ(Cards(kWeekDaybox, c.after.ID), shown);
    }
}

TEST_F(DownloadRefresh, MorePagesThanTheQueueHoldsEndWithEverythingShownAndNothingDropped)
{
    constexpr uint32_t kPinned = 9400;
    const int32_t noteAt = AddRecord(Account(0), {.ID = kPinned, .Type = rtNote, .Year = 0, .Text = ""});
    RecordAt(Account(0), noteAt).PlainNote.Set("Nákup");
    Main().hpNoteId = kPinned;
    Main().hpNotePimSrvPos = 0;
    Main().UpdateHpNote("test");
    OpenWeek();

    // Eleven full pages and a short one: 1,150 records, more than the 1,024
    // tags the queue holds; the pinned note comes changed on the last full
    // page, the tasks and events spread over the week's days and thirteen
    // hours, few enough an hour that each gets a card some pixels wide.
    constexpr int kPages = 12;
    uint32_t id = 10000;
    uint32_t stamp = 1000;
    for (int page = 0; page < kPages; ++page) {
        std::vector<ItemShape> items;
        const int length = page + 1 < kPages ? kPageLength : 50;
        for (int i = 0; i < length; ++i) {
            ++stamp;
            if (page == kPages - 2 && i == 0) {
                items.push_back({kPinned, stamp, rtNote, "", 0, 0, 0, 0, "Nákup\nchleba"});
                continue;
            }
            const uint32_t n = ++id;
            items.push_back({n, stamp, n % 2 == 0 ? rtEvent : rtTask, "Schůzka", static_cast<int32_t>(10 + n % 7),
                             static_cast<int32_t>(7 + n % 13), static_cast<int32_t>(8 + n % 13)});
        }
        TakePage(items);
    }
    EXPECT_LE(largestQueue_, 8) << "the pages' updates are merged, not one per record";
    Drain();

    EXPECT_EQ(LogCount("uiTagsCount >= __uiTagsMaxCount"), 0);
    // The week shows the first record and the last one.
    EXPECT_EQ(Cards(kWeekDaybox, 10001).size(), 1u);
    EXPECT_EQ(Cards(kWeekDaybox, id).size(), 1u);
    // The last page's refresh came after the pages: a fill from scratch
    // shows nothing the refreshed week did not.
    int32_t shownCards = 0;
    for (uint32_t record = 10001; record <= id; ++record)
        shownCards += static_cast<int32_t>(Cards(kWeekDaybox, record).size());
    Main().RefreshAllDayboxes("test");
    int32_t freshCards = 0;
    for (uint32_t record = 10001; record <= id; ++record)
        freshCards += static_cast<int32_t>(Cards(kWeekDaybox, record).size());
    EXPECT_EQ(shownCards, freshCards);
    EXPECT_GT(shownCards, 0);
    // The home page's pinned note took its new text.
    const TNViewItem* memo = View.GetComponent("memoHpNote");
    ASSERT_NE(memo, nullptr);
    ASSERT_NE(memo->Memo.Get(), nullptr);
    std::string text = memo->Memo.Get()->Text();
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    EXPECT_EQ(text, "Nákup\nchleba");
}

} // namespace
} // namespace shell_test
