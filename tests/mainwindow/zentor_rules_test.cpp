// The Zentor panel's logic free of controls: columns and layout, the day
// strip, the marks, the periods, the upcoming-event choice and the menus,
// checked against std::chrono's civil calendar.

#include "mainwindow/pages/zentor_rules.h"

#include "model/record.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;

TNTime Day(int y, int m, int d, uint16_t hour = 0, uint16_t minute = 0)
{
    TNTime t;
    t.SetDate(d, m, y);
    t.NastavCas(hour, minute);
    return t;
}

std::string Text(const TNTime& t)
{
    return std::to_string(t.Rok) + "-" + std::to_string(t.Mesic) + "-" + std::to_string(t.Den) + " " +
           std::to_string(t.Hodina);
}

std::string Text(sys_days d, int hour)
{
    const year_month_day ymd{d};
    return std::to_string(int(ymd.year())) + "-" + std::to_string(unsigned(ymd.month())) + "-" +
           std::to_string(unsigned(ymd.day())) + " " + std::to_string(hour);
}

sys_days Civil(int y, int m, int d)
{
    return sys_days{year_month_day{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}}};
}

TEST(ZentorRules, ThreeColumnsFillTheRowWithOnePixelGaps)
{
    const struct {
        int32_t width;
        TNZentorColumns expected;
    } cases[] = {
        {100, {{0, 33, 66}, {32, 32, 34}}},
        {301, {{0, 100, 200}, {99, 99, 101}}},
        {245, {{0, 82, 164}, {81, 81, 81}}},
    };
    for (const auto& c : cases) {
        const TNZentorColumns got = ZentorThreeColumns(c.width);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(got.Width[i], c.expected.Width[i]) << c.width << " column " << i;
            EXPECT_EQ(got.Left[i], c.expected.Left[i]) << c.width << " column " << i;
        }
        EXPECT_EQ(got.Left[2] + got.Width[2], c.width) << c.width;
    }
}

TEST(ZentorRules, LayoutStacksTheShownRowsAndHidesTheOthers)
{
    TNZentorSizes sizes;
    sizes.AddWidth = 150;
    sizes.Weeks = 3;
    for (int32_t shown = 0; shown <= 2; ++shown) {
        const TNZentorLayout layout = ZentorLayout(245, 700, shown, sizes);
        EXPECT_EQ(layout.Today, (TNBounds{1, 14, 243, 52}));
        int32_t bottom = 66;
        for (int32_t i = 0; i < 2; ++i) {
            if (i < shown) {
                EXPECT_EQ(layout.Events[i], (TNBounds{0, bottom + 3, 245, 26})) << shown << " row " << i;
                bottom += 3 + 26;
            } else {
                EXPECT_EQ(layout.Events[i].Left, -999) << shown << " row " << i;
                EXPECT_EQ(layout.Events[i].Top, -999) << shown << " row " << i;
            }
        }
        EXPECT_EQ(layout.Add, (TNBounds{245 - 150, bottom + 3, 150, 19})) << shown;
        EXPECT_EQ(layout.StripTop, layout.Add.Top + 19 + 4) << shown;
        // A name row and three week rows, 22 px apart.
        EXPECT_EQ(layout.StripHeight, 4 * 22 - 1);
        EXPECT_EQ(ZentorStripButton(3, 6, layout.StripTop, sizes), (TNBounds{210, layout.StripTop + 66, 34, 21}));
        const int32_t weeks = layout.StripTop + layout.StripHeight + 12;
        EXPECT_EQ(layout.WeekRow[0], (TNBounds{0, weeks, 81, 32})) << shown;
        EXPECT_EQ(layout.MonthRow[1], (TNBounds{82, weeks + 33, 81, 32})) << shown;
        EXPECT_EQ(layout.PastRow[2], (TNBounds{164, weeks + 66, 81, 32})) << shown;
        EXPECT_EQ(layout.List.Top, weeks + 66 + 32 + 12) << shown;
        EXPECT_EQ(layout.List.Top + layout.List.Height, 700) << shown;
    }
}

TEST(ZentorRules, StripDaysRunFromThisMondayAtMidnightAcrossTheClockChanges)
{
    const struct {
        TNTime now;
        int first;
        int month;
    } cases[] = {
        {Day(2025, 3, 26, 10), 24, 3},   // the spring change on Sunday 30 March
        {Day(2025, 10, 22, 10), 20, 10}, // the autumn change on Sunday 26 October
    };
    for (const auto& c : cases) {
        const std::vector<TNTime> days = ZentorStripDays(c.now.Timestamp, 2);
        ASSERT_EQ(days.size(), 14u);
        for (size_t i = 0; i < days.size(); ++i) {
            const sys_days expected = Civil(2025, c.month, c.first) + std::chrono::days{i};
            EXPECT_EQ(Text(days[i]), Text(expected, 0)) << Text(c.now) << " day " << i;
            TNTime midnight = days[i];
            EXPECT_EQ(midnight.GetTimestamp(), days[i].Timestamp);
            EXPECT_EQ(days[i].DayNo, static_cast<int32_t>(i % 7) + 1);
        }
    }
}

TEST(ZentorRules, DayWeekAndMonthMarksFollowThePageShown)
{
    const TNTime monday = Day(2025, 3, 10);
    const TNTime nextMonday = Day(2025, 3, 17);
    const TNTime shown = Day(2025, 3, 11);
    const TNTime nothing;
    const struct {
        const char* name;
        bool got;
        bool expected;
    } cases[] = {
        {"day on the home page", ZentorDayMarked(shown, shown, "Homepage", 3), true},
        {"day in the one-day view", ZentorDayMarked(shown, shown, "Calendar", 1), true},
        {"day in the week view", ZentorDayMarked(shown, shown, "Calendar", 3), false},
        {"another day", ZentorDayMarked(monday, shown, "Homepage", 1), false},
        {"work week on this Monday", ZentorWeekMarked(monday, "Calendar", 2, monday, nothing), true},
        {"week view on next Monday", ZentorWeekMarked(nextMonday, "Calendar", 3, monday, nextMonday), true},
        {"work week mode, week view's date", ZentorWeekMarked(nextMonday, "Calendar", 2, monday, nextMonday), false},
        {"week on the home page", ZentorWeekMarked(monday, "Homepage", 2, monday, monday), false},
        {"month view on its month", ZentorMonthMarked(Day(2025, 4, 1), "Calendar", 4, Day(2025, 4, 1)), true},
        {"month view on another", ZentorMonthMarked(Day(2025, 4, 1), "Calendar", 4, Day(2025, 3, 1)), false},
        {"month on the home page", ZentorMonthMarked(Day(2025, 4, 1), "Homepage", 4, Day(2025, 4, 1)), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(ZentorRules, PeriodsLandOnWholeDaysAndWeeks)
{
    using P = TNZentorPeriod;
    struct Row {
        P period;
        int days;
        bool week;
        bool stops;
    };
    // Offsets from today (days) or from this Monday (weeks).
    const Row rows[] = {
        {P::Tomorrow, 1, false, true},      {P::Yesterday, -1, false, true},     {P::BeforeYesterday, -2, false, true},
        {P::FourWeeksAgo, -28, true, true}, {P::ThreeWeeksAgo, -21, true, true}, {P::PreLastWeek, -14, true, true},
        {P::LastWeek, -7, true, true},      {P::ThisWeek, 0, true, true},        {P::NextWeek, 7, true, false},
        {P::InTwoWeeks, 14, true, false},   {P::InThreeWeeks, 21, true, false},  {P::InFourWeeks, 28, true, false},
        {P::InFiveWeeks, 35, true, false},
    };
    const struct {
        TNTime now;
        sys_days today;
    } nows[] = {
        {Day(2025, 3, 30, 10), Civil(2025, 3, 30)},   // a Sunday, the day of the spring change
        {Day(2025, 10, 29, 10), Civil(2025, 10, 29)}, // a Wednesday after the autumn change
    };
    for (const auto& now : nows) {
        const sys_days monday = now.today - (weekday{now.today} - Monday);
        for (const Row& row : rows) {
            const TNZentorPeriodShown shown = ZentorPeriod(row.period, now.now.Timestamp);
            const std::string what = Text(now.now) + " period " + std::to_string(static_cast<int>(row.period));
            const sys_days from = (row.week ? monday : now.today) + std::chrono::days{row.days};
            EXPECT_EQ(shown.Opens, row.week ? TNZentorOpens::Week : TNZentorOpens::Day) << what;
            EXPECT_EQ(Text(shown.From), Text(from, 0)) << what;
            EXPECT_EQ(Text(shown.To), row.week ? Text(from + std::chrono::days{6}, 24) : Text(from, 0)) << what;
            EXPECT_EQ(shown.StopsReturnToToday, row.stops) << what;
        }
        const year_month_day today{now.today};
        for (int steps = 0; steps <= 2; ++steps) {
            const P period = steps == 0 ? P::ThisMonth : steps == 1 ? P::NextMonth : P::InTwoMonths;
            const TNZentorPeriodShown shown = ZentorPeriod(period, now.now.Timestamp);
            const year_month expected = year_month{today.year(), today.month()} + months{steps};
            EXPECT_EQ(shown.Opens, TNZentorOpens::Month);
            EXPECT_EQ(shown.From.Mesic, unsigned(expected.month())) << steps;
            EXPECT_EQ(shown.From.Rok, int(expected.year())) << steps;
            EXPECT_FALSE(shown.StopsReturnToToday);
        }
    }
    const TNZentorPeriodShown february = ZentorPeriod(P::NextMonth, Day(2025, 1, 31, 10).Timestamp);
    EXPECT_EQ(february.From.Mesic, 2);
    EXPECT_EQ(february.From.Den, 1);
}

TEST(ZentorRules, UpcomingEventsQualifyOnTimestampsAndRunningOnesComeFirst)
{
    const TNTime now = Day(2025, 3, 12, 10);
    std::vector<std::unique_ptr<TNPIMRecord>> owned;
    const auto make = [&](uint32_t id, TNTime begin, const TNTime* end) {
        auto record = std::make_unique<TNPIMRecord>();
        record->ID = id;
        record->OrganizerID = 500;
        record->HasBegin = true;
        record->Begin = begin;
        if (end != nullptr) {
            record->HasEnd = true;
            record->End = *end;
        }
        owned.push_back(std::move(record));
        return owned.back().get();
    };
    const TNTime eleven = Day(2025, 3, 12, 11);
    const TNTime tomorrow8 = Day(2025, 3, 13, 8);
    const TNTime today8 = Day(2025, 3, 12, 8);
    const struct {
        const char* name;
        TNPIMRecord* record;
        bool listed;
    } cases[] = {
        {"begins 10:00", make(1, Day(2025, 3, 12, 10), nullptr), true},
        {"began 09:50 without end", make(2, Day(2025, 3, 12, 9, 50), nullptr), true},
        {"began 09:40 without end", make(3, Day(2025, 3, 12, 9, 40), nullptr), false},
        {"09:00 to 11:00", make(4, Day(2025, 3, 12, 9), &eleven), true},
        {"yesterday 22:00 to today 08:00", make(5, Day(2025, 3, 11, 22), &today8), false},
        {"today 07:00 to tomorrow 08:00", make(6, Day(2025, 3, 12, 7), &tomorrow8), true},
        {"yesterday 20:00 to tomorrow", make(7, Day(2025, 3, 11, 20), &tomorrow8), true},
    };
    TNZentorUpcomingInput input;
    input.Now = now.Timestamp;
    input.TodayStart = Day(2025, 3, 12).Timestamp;
    input.OrganizerSelected = [](uint32_t id) { return id == 500; };
    for (const auto& c : cases) {
        TNPIMRecord* items[] = {c.record};
        EXPECT_EQ(ZentorUpcomingEvents(items, 1, input)[0] == c.record, c.listed) << c.name;
    }

    // Excluded whatever their time: types 7 and 8, finished, deleted, hidden
    // with the setting off, an unselected organizer.
    const struct {
        const char* name;
        void (*spoil)(TNPIMRecord&);
    } spoiled[] = {
        {"anniversary", [](TNPIMRecord& r) { r.Type = 7; }},
        {"birthday", [](TNPIMRecord& r) { r.Type = 8; }},
        {"finished", [](TNPIMRecord& r) { r.Finished = 1; }},
        {"deleted", [](TNPIMRecord& r) { r.Deleted = 1; }},
        {"hidden", [](TNPIMRecord& r) { r.Hidden = true; }},
        {"other organizer", [](TNPIMRecord& r) { r.OrganizerID = 501; }},
        {"no begin", [](TNPIMRecord& r) { r.HasBegin = false; }},
    };
    for (const auto& s : spoiled) {
        TNPIMRecord* record = make(20, Day(2025, 3, 12, 12), nullptr);
        s.spoil(*record);
        TNPIMRecord* items[] = {record};
        EXPECT_EQ(ZentorUpcomingEvents(items, 1, input)[0], nullptr) << s.name;
    }
    TNPIMRecord* hidden = make(21, Day(2025, 3, 12, 12), nullptr);
    hidden->Hidden = true;
    input.ShowHidden = true;
    TNPIMRecord* shownHidden[] = {hidden};
    EXPECT_EQ(ZentorUpcomingEvents(shownHidden, 1, input)[0], hidden);
    input.ShowHidden = false;

    // Order: the running one from yesterday, then by begin; equal begins in
    // the entry's order.
    TNPIMRecord* later = make(30, Day(2025, 3, 12, 15), nullptr);
    TNPIMRecord* twinA = make(31, Day(2025, 3, 12, 12), nullptr);
    TNPIMRecord* twinB = make(32, Day(2025, 3, 12, 12), nullptr);
    TNPIMRecord* entry[] = {later, twinA, twinB, cases[6].record};
    auto chosen = ZentorUpcomingEvents(entry, 4, input);
    EXPECT_EQ(chosen[0], cases[6].record);
    EXPECT_EQ(chosen[1], twinA);
    TNPIMRecord* nineToEleven[] = {later, cases[3].record};
    chosen = ZentorUpcomingEvents(nineToEleven, 2, input);
    EXPECT_EQ(chosen[0], cases[3].record);
    EXPECT_EQ(chosen[1], later);
}

TEST(ZentorRules, MonthMenuListsSixBackThisMonthAndFourteenOn)
{
    const std::vector<TNZentorMenuItem> items = ZentorMonthMenu(Day(2025, 3, 12, 10).Timestamp);
    ASSERT_EQ(items.size(), 23u);
    EXPECT_EQ(items[0].Caption, "Září 2024");
    EXPECT_EQ(items[0].Tag, 202409);
    EXPECT_EQ(items[5].Tag, 202502);
    EXPECT_EQ(items[6].Caption, "-");
    EXPECT_EQ(items[7].Caption, "Březen 2025");
    EXPECT_EQ(items[7].Kind, TNZentorMenuItem::Period);
    EXPECT_EQ(items[7].Which, TNZentorPeriod::ThisMonth);
    EXPECT_EQ(items[8].Caption, "-");
    EXPECT_EQ(items[9].Caption, "Duben 2025");
    EXPECT_EQ(items[22].Caption, "Květen 2026");
    EXPECT_EQ(items[22].Tag, 202605);
    EXPECT_EQ(items[22].Kind, TNZentorMenuItem::MonthByTag);
}

TEST(ZentorRules, DayMenuListsFiveWeeksFromLastMondayAcrossTheSpringChange)
{
    // Wednesday 2 April 2025: last Monday is 24 March, the week of the change.
    const TNTime now = Day(2025, 4, 2, 10);
    const std::vector<TNZentorMenuItem> items = ZentorDayMenu(now.Timestamp, Day(2025, 3, 30));
    ASSERT_EQ(items.size(), 39u);
    int separators = 0;
    int day = 0;
    for (const TNZentorMenuItem& item : items) {
        if (item.Caption == "-") {
            EXPECT_EQ(item.Name, "pmnuZentorDayBtn_Spacer");
            ++separators;
            continue;
        }
        const sys_days expected = Civil(2025, 3, 24) + std::chrono::days{day++};
        const year_month_day ymd{expected};
        char name[40];
        std::snprintf(name, sizeof name, "pmnuZentorDayBtn_%04d%02u%02u", int(ymd.year()), unsigned(ymd.month()),
                      unsigned(ymd.day()));
        EXPECT_EQ(item.Name, name);
        TNTime at;
        at.SetTimestamp(item.Tag);
        EXPECT_EQ(Text(at), Text(expected, 0)) << name;
        EXPECT_EQ(item.Caption.find(" [DNES]") != std::string::npos, expected == Civil(2025, 4, 2)) << name;
        EXPECT_EQ(item.Checked, expected == Civil(2025, 3, 30)) << name;
    }
    EXPECT_EQ(separators, 4);
    EXPECT_EQ(items[0].Caption, "24. Pondělí");
}

TEST(ZentorRules, AddAndWeekMenusHoldTheirItems)
{
    std::vector<std::string> names;
    for (const TNZentorMenuItem& item : ZentorAddMenu())
        names.push_back(item.Name + "=" + item.Caption);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "pmnuZentorAddBtn_AddSomethingNew=Nová událost...", "pmnuZentorAddBtn_AddTask=Nový úkol...",
                         "pmnuZentorAddBtn_AddNote=Nová poznámka...", "pmnuZentorAddBtn_AddBirthday=Nové narozeniny...",
                         "pmnuZentorAddBtn_AddAnniversary=Nové výročí..."}));
    const std::vector<TNZentorMenuItem> week = ZentorWeekMenu();
    ASSERT_EQ(week.size(), 12u);
    EXPECT_EQ(week[4].Name, "pmnuZentorWeekBtn_Sep1");
    EXPECT_EQ(week[4].Kind, TNZentorMenuItem::None);
    EXPECT_EQ(week[7].Caption, "Příští týden");
    EXPECT_EQ(week[7].Which, TNZentorPeriod::NextWeek);
    EXPECT_EQ(week[11].Caption, "Za pět týdnů");
    EXPECT_EQ(week[11].Which, TNZentorPeriod::InFiveWeeks);
}

} // namespace
