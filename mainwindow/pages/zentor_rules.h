#pragma once

// The Zentor panel's logic, free of controls: the rows' columns and the
// panel's vertical layout, the day strip's days and marks, the week and
// month marks, which organizers the list shows, the upcoming-event choice,
// the periods of the period buttons and the contents of their menus.

#include "foundation/time.h"
#include "mainwindow/pages/calendar_dates.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TNPIM;
class TNPIMOrganizer;
class TNPIMRecord;

// A three-column row filling `width` with 1-px gaps: the first two columns
// (width - 2) / 3, the third the rest.
struct TNZentorColumns {
    int32_t Left[3] = {};
    int32_t Width[3] = {};
};
TNZentorColumns ZentorThreeColumns(int32_t width);

// What the layout needs besides the panel's size.
struct TNZentorSizes {
    int32_t DayWidth = 34;
    int32_t DayHeight = 21;
    int32_t WeekRowHeight = 32;
    int32_t MonthRowHeight = 32;
    int32_t PastRowHeight = 32;
    int32_t TodayHeight = 52;
    int32_t EventHeight = 26;
    int32_t AddWidth = 0;
    int32_t AddHeight = 19;
    // Week rows of the strip (its name row comes on top).
    int32_t Weeks = 3;
};

// Where every part of the panel goes; an event row without a record stands
// at (-999, -999).
struct TNZentorLayout {
    TNBounds Today;
    TNBounds Events[2];
    TNBounds Add;
    int32_t StripTop = 0;
    int32_t StripHeight = 0;
    TNBounds WeekRow[3];
    TNBounds MonthRow[3];
    TNBounds PastRow[3];
    TNBounds List;
};
TNZentorLayout ZentorLayout(int32_t width, int32_t height, int32_t shownEvents, const TNZentorSizes& sizes);
// The day strip's button at (row 0 names, 1.. days; column) from the strip's top.
TNBounds ZentorStripButton(int32_t row, int32_t column, int32_t stripTop, const TNZentorSizes& sizes);

// Monday 00:00 of the week of `timestamp`.
TNTime ZentorMonday(int64_t timestamp);
// The strip's days: `weeks` × 7 from this Monday, each at 00:00.
std::vector<TNTime> ZentorStripDays(int64_t now, int32_t weeks);
bool SameDate(const TNTime& a, const TNTime& b);
// A day (strip, yesterday, before yesterday) is marked while it is the shown
// day of the home page or of the one-day view.
bool ZentorDayMarked(const TNTime& day, const TNTime& shownDay, const std::string& page, int32_t viewBy);
// A week button is marked while the work-week or week view shows its week.
bool ZentorWeekMarked(const TNTime& monday, const std::string& page, int32_t viewBy, const TNTime& workWeekFrom,
                      const TNTime& weekFrom);
// A month button is marked while the month view shows its month.
bool ZentorMonthMarked(const TNTime& month, const std::string& page, int32_t viewBy, const TNTime& shownMonth);

// The periods of the period buttons and menus.
enum class TNZentorPeriod : int32_t {
    Tomorrow,
    Yesterday,
    BeforeYesterday,
    FourWeeksAgo,
    ThreeWeeksAgo,
    PreLastWeek,
    LastWeek,
    ThisWeek,
    NextWeek,
    InTwoWeeks,
    InThreeWeeks,
    InFourWeeks,
    InFiveWeeks,
    ThisMonth,
    NextMonth,
    InTwoMonths,
};
enum class TNZentorOpens : int32_t { Day, Week, Month };
struct TNZentorPeriodShown {
    TNZentorOpens Opens = TNZentorOpens::Day;
    // Day: the day at 00:00 in both. Week: Monday 00:00 to Sunday 24:00.
    // Month: a day of the month (ThisMonth: now).
    TNTime From;
    TNTime To;
    // The calendar is kept from going back to today.
    bool StopsReturnToToday = false;
};
TNZentorPeriodShown ZentorPeriod(TNZentorPeriod period, int64_t now);
// The Monday a week button stands for (ThisWeek, NextWeek, InTwoWeeks, LastWeek).
TNTime ZentorWeekMonday(TNZentorPeriod period, int64_t now);

// The organizer list: an organizer is listed when it has a readable title,
// a subscription relation and is not another user's page.
bool ZentorListsOrganizer(const TNPIMOrganizer& organizer);
constexpr int32_t kZentorOrganizersPerAccount = 256;
struct TNZentorOrganizerRef {
    int32_t PimSrvPos = 0;
    uint32_t ID = 0;
    bool operator==(const TNZentorOrganizerRef&) const = default;
};
// The listed organizers of the accounts, in order, at most 256 an account.
std::vector<TNZentorOrganizerRef> CollectZentorOrganizers(const std::vector<TNPIM*>& accounts);

// What the buttons of one listed organizer show, taken under the model's
// lock so that they are built without it.
struct TNZentorListedOrganizer {
    TNZentorOrganizerRef Ref;
    // Still in its data set when the walk took it.
    bool Found = false;
    std::string Title;
    bool Selected = false;
    uint8_t ColorCombination = 0;
    // The walk changed its selected flag or colour combination.
    bool StateChanged = false;
};

// One organizer's entry of the extended statistics: ID, whether the user
// may write to it, its readable title's length, Subscribe and Origin, each
// followed by ";".
std::string ZentorStatsEntry(uint32_t id, bool accessible, int32_t titleLength, uint32_t subscribe, uint32_t origin);

// The upcoming-event choice: the two records the rows show (null when
// fewer qualify), running ones first, then by begin time.
struct TNZentorUpcomingInput {
    int64_t Now = 0;
    // Today's 00:00.
    int64_t TodayStart = 0;
    bool ShowHidden = false;
    std::function<bool(uint32_t organizerId)> OrganizerSelected;
};
std::array<TNPIMRecord*, 2> ZentorUpcomingEvents(TNPIMRecord* const* items, int32_t count,
                                                 const TNZentorUpcomingInput& input);

// One item of a pop-up menu of the panel.
struct TNZentorMenuItem {
    std::string Name;
    // "-" for a separator.
    std::string Caption;
    int64_t Tag = 0;
    bool Checked = false;
    // What the item opens: a period, a month by Tag or a day by Tag.
    enum Action : int32_t { None, Period, MonthByTag, DayByTag, AddCommand } Kind = None;
    TNZentorPeriod Which = TNZentorPeriod::ThisWeek;
    // AddCommand: 0 event, 1 task, 2 note, 3 birthday, 4 anniversary.
    int32_t Command = 0;
};
std::vector<TNZentorMenuItem> ZentorAddMenu();
std::vector<TNZentorMenuItem> ZentorWeekMenu();
// Six months back, this month, fourteen on; Tag year × 100 + month.
std::vector<TNZentorMenuItem> ZentorMonthMenu(int64_t now);
// Five weeks from last Monday, the shown day checked.
std::vector<TNZentorMenuItem> ZentorDayMenu(int64_t now, const TNTime& shownDay);
