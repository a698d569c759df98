/*
 * Computes the pixel layout, date ranges, highlight rules, candidate lists and popup menus for the
 * Zentor page, as free functions that keep no state between calls. ZentorLayout stacks these parts
 * top to bottom: the today box, up to two event rows, the add button, the day strip, three
 * three-column period rows, and a list that takes the remaining height. Date work goes through
 * Midnight, DayStep and ZentorMonday, so the strip, period ranges and day menu all count from the
 * Monday of the week holding now. CollectZentorOrganizers and ZentorUpcomingEvents read model
 * objects, and only the former takes the model read guard itself.
 */
#include "mainwindow/pages/zentor_rules.h"

#include "foundation/log.h"
#include "model/model_lock.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "model/record.h"

#include <algorithm>
#include <cstdio>

namespace {

// Spacing between neighbouring columns, strip cells, stacked rows and period blocks.
constexpr int32_t kGap = 1;
constexpr int32_t kRowGap = 3;
constexpr int32_t kStripGap = 4;
constexpr int32_t kPeriodGap = 12;
constexpr int32_t kTodayLeft = 1;
constexpr int32_t kTodayTop = 14;
// Off-screen, zero-size bounds given to event rows beyond shownEvents, so hidden rows still have a
// defined position.
constexpr TNBounds kHidden{-999, -999, 0, 0};

// One step across days: whole days plus or minus two hours, then 00:00, so
// that a daylight-saving change cannot land on the wrong day.
TNTime DayStep(const TNTime& from, int64_t seconds)
{
    TNTime day;
    day.Copy(&from);
    // Example: Monday 00:00 plus 93600 s (26 h) is Tuesday 02:00, or 01:00 or 03:00 across a clock
    // change; clearing the time below brings each back to Tuesday.
    day.SetTimestamp(from.Timestamp + seconds);
    day.NastavCas(0, 0);
    return day;
}

TNTime Midnight(int64_t timestamp)
{
    TNTime day;
    day.SetTimestamp(timestamp);
    day.NastavCas(0, 0);
    return day;
}

// Fills the three cells of one period row at the given top and height, using the shared column
// split.
void Row(TNBounds (&row)[3], int32_t width, int32_t top, int32_t height)
{
    const TNZentorColumns columns = ZentorThreeColumns(width);
    for (int32_t i = 0; i < 3; ++i)
        row[i] = {columns.Left[i], top, columns.Width[i], height};
}

std::string DayItemName(const TNTime& day)
{
    return "pmnuZentorDayBtn_" + day.ToYmdAnsiString();
}

} // namespace

// Splits width into three columns with kGap between them, and the last column absorbs the rounding
// remainder. Example: width 100 gives column (100-2)/3 = 32, widths 32, 32 and 34, and lefts 0, 33
// and 66, ending exactly at 100.
TNZentorColumns ZentorThreeColumns(int32_t width)
{
    TNZentorColumns columns;
    const int32_t column = (width - 2 * kGap) / 3;
    columns.Width[0] = column;
    columns.Width[1] = column;
    columns.Width[2] = width - 2 * kGap - 2 * column;
    columns.Left[0] = 0;
    columns.Left[1] = column + kGap;
    columns.Left[2] = 2 * (column + kGap);
    return columns;
}

// Places a strip cell on a grid of DayWidth by DayHeight cells with kGap spacing; row 0 starts at
// stripTop and column 0 starts at x 0.
TNBounds ZentorStripButton(int32_t row, int32_t column, int32_t stripTop, const TNZentorSizes& sizes)
{
    return {(sizes.DayWidth + kGap) * column, stripTop + (sizes.DayHeight + kGap) * row, sizes.DayWidth,
            sizes.DayHeight};
}

TNZentorLayout ZentorLayout(int32_t width, int32_t height, int32_t shownEvents, const TNZentorSizes& sizes)
{
    TNZentorLayout layout;
    layout.Today = {kTodayLeft, kTodayTop, width - 2 * kTodayLeft, sizes.TodayHeight};
    int32_t bottom = layout.Today.Top + layout.Today.Height;
    // Only the first shownEvents of the two event rows get space. With shownEvents 1, the second
    // row is hidden and the add button follows the first row.
    for (int32_t i = 0; i < 2; ++i) {
        if (i < shownEvents) {
            layout.Events[i] = {0, bottom + kRowGap, width, sizes.EventHeight};
            bottom = layout.Events[i].Top + sizes.EventHeight;
        } else {
            layout.Events[i] = kHidden;
        }
    }
    layout.Add = {width - sizes.AddWidth, bottom + kRowGap, sizes.AddWidth, sizes.AddHeight};
    layout.StripTop = layout.Add.Top + sizes.AddHeight + kStripGap;
    // The strip holds Weeks+1 rows of cells, minus the trailing gap. Example: Weeks 4 and
    // DayHeight 20 give 5*21-1 = 104.
    layout.StripHeight = (sizes.Weeks + 1) * (sizes.DayHeight + kGap) - kGap;
    int32_t top = layout.StripTop + layout.StripHeight + kPeriodGap;
    Row(layout.WeekRow, width, top, sizes.WeekRowHeight);
    top += sizes.WeekRowHeight + kGap;
    Row(layout.MonthRow, width, top, sizes.MonthRowHeight);
    top += sizes.MonthRowHeight + kGap;
    Row(layout.PastRow, width, top, sizes.PastRowHeight);
    top += sizes.PastRowHeight + kPeriodGap;
    // The list takes whatever height is left, clamped to zero when the fixed parts already exceed
    // the height.
    layout.List = {0, top, width, std::max(0, height - top)};
    return layout;
}

TNTime ZentorMonday(int64_t timestamp)
{
    TNTime monday = Midnight(timestamp);
    // Shifts back so that DayNo 1 needs no move; for example, DayNo 3 adds -2 days. The time is
    // cleared again after the shift.
    monday.AddDays(1 - monday.DayNo);
    monday.NastavCas(0, 0);
    return monday;
}

std::vector<TNTime> ZentorStripDays(int64_t now, int32_t weeks)
{
    std::vector<TNTime> days;
    TNTime day = ZentorMonday(now);
    // Yields weeks*7 consecutive midnights starting from this week's Monday; weeks of zero or less
    // give an empty vector.
    for (int32_t i = 0; i < weeks * 7; ++i) {
        days.push_back(day);
        day = DayStep(day, 93600);
    }
    return days;
}

bool SameDate(const TNTime& a, const TNTime& b)
{
    // Compares calendar fields only, so the time of day is ignored.
    return a.Den == b.Den && a.Mesic == b.Mesic && a.Rok == b.Rok;
}

bool ZentorDayMarked(const TNTime& day, const TNTime& shownDay, const std::string& page, int32_t viewBy)
{
    // A day is highlighted only on the homepage or in the calendar's day view.
    return SameDate(day, shownDay) && (page == "Homepage" || (page == "Calendar" && viewBy == View_ByDay));
}

bool ZentorWeekMarked(const TNTime& monday, const std::string& page, int32_t viewBy, const TNTime& workWeekFrom,
                      const TNTime& weekFrom)
{
    if (page != "Calendar")
        return false;
    // Work-week view compares the work-week start and week view compares the week start; every
    // other calendar view marks no week.
    return (viewBy == View_ByWorkWeek && SameDate(workWeekFrom, monday)) ||
           (viewBy == View_ByWeek && SameDate(weekFrom, monday));
}

bool ZentorMonthMarked(const TNTime& month, const std::string& page, int32_t viewBy, const TNTime& shownMonth)
{
    return page == "Calendar" && viewBy == View_ByMonth && month.Mesic == shownMonth.Mesic &&
           month.Rok == shownMonth.Rok;
}

TNZentorPeriodShown ZentorPeriod(TNZentorPeriod period, int64_t now)
{
    TNZentorPeriodShown shown;
    const TNTime today = Midnight(now);
    const TNTime monday = ZentorMonday(now);
    // Every week result takes From and To from CalendarWeekOf for the given day, so the range
    // depends on that call rather than on the passed day alone.
    const auto week = [&](const TNTime& from, bool stops) {
        const TNDateRange range = CalendarWeekOf(from, false);
        shown.Opens = TNZentorOpens::Week;
        shown.From = range.From;
        shown.To = range.To;
        shown.StopsReturnToToday = stops;
    };
    // Makes steps calls to SetPreviousMonday, then DayStep by -597600 (seven days less two hours)
    // goes one more week back. So weeksBack(0) is last week and weeksBack(3) is four weeks ago.
    const auto weeksBack = [&](int32_t steps) {
        TNTime from = monday;
        for (int32_t i = 0; i < steps; ++i)
            from.SetPreviousMonday();
        from.NastavCas(0, 0);
        week(DayStep(from, -597600), true);
    };
    // Moves steps times with SetNextMonday from this week's Monday; future weeks leave
    // StopsReturnToToday false.
    const auto weeksOn = [&](int32_t steps) {
        TNTime from = monday;
        for (int32_t i = 0; i < steps; ++i)
            from.SetNextMonday();
        from.NastavCas(0, 0);
        week(from, false);
    };
    const auto day = [&](const TNTime& which) {
        shown.Opens = TNZentorOpens::Day;
        shown.From = which;
        shown.To = which;
        shown.StopsReturnToToday = true;
    };
    // Starts from now and calls NextMonth steps times; the result is not moved to the first of the
    // month here.
    const auto month = [&](int32_t steps) {
        TNTime which;
        which.SetTimestamp(now);
        for (int32_t i = 0; i < steps; ++i)
            which.NextMonth();
        shown.Opens = TNZentorOpens::Month;
        shown.From = which;
        shown.To = which;
        shown.StopsReturnToToday = false;
    };
    switch (period) {
    case TNZentorPeriod::Tomorrow:
        // Day offsets from today's midnight: +26 h is tomorrow, -2 h is yesterday and -26 h is the
        // day before yesterday, each then cut back to 00:00.
        day(DayStep(today, 93600));
        break;
    case TNZentorPeriod::Yesterday:
        day(DayStep(today, -7200));
        break;
    case TNZentorPeriod::BeforeYesterday:
        day(DayStep(today, -93600));
        break;
    case TNZentorPeriod::FourWeeksAgo:
        weeksBack(3);
        break;
    case TNZentorPeriod::ThreeWeeksAgo:
        weeksBack(2);
        break;
    case TNZentorPeriod::PreLastWeek:
        weeksBack(1);
        break;
    case TNZentorPeriod::LastWeek:
        weeksBack(0);
        break;
    case TNZentorPeriod::ThisWeek:
        week(monday, true);
        break;
    case TNZentorPeriod::NextWeek:
        // 612000 s is seven days plus two hours and 1216800 s is fourteen days plus two hours,
        // giving next Monday and the Monday after.
        week(DayStep(monday, 612000), false);
        break;
    case TNZentorPeriod::InTwoWeeks:
        week(DayStep(monday, 1216800), false);
        break;
    case TNZentorPeriod::InThreeWeeks:
        weeksOn(3);
        break;
    case TNZentorPeriod::InFourWeeks:
        weeksOn(4);
        break;
    case TNZentorPeriod::InFiveWeeks:
        weeksOn(5);
        break;
    case TNZentorPeriod::ThisMonth:
        month(0);
        break;
    case TNZentorPeriod::NextMonth:
        month(1);
        break;
    case TNZentorPeriod::InTwoMonths:
        month(2);
        break;
    }
    // A period outside the listed cases returns shown as default-constructed.
    return shown;
}

TNTime ZentorWeekMonday(TNZentorPeriod period, int64_t now)
{
    // Returns the period's From whatever it opens; for day and month periods that is the day or
    // the month value.
    return ZentorPeriod(period, now).From;
}

bool ZentorListsOrganizer(const TNPIMOrganizer& organizer)
{
    // Lists an organizer only when it is not deleted, has a title, is subscribed and does not have
    // origin 20.
    return organizer.Deleted == 0 && !organizer.ReadableTitle.IsEmpty() && organizer.Subscribe != 0 &&
           organizer.Origin != 20;
}

std::vector<TNZentorOrganizerRef> CollectZentorOrganizers(const std::vector<TNPIM*>& accounts)
{
    std::vector<TNZentorOrganizerRef> listed;
    // The model read guard spans the whole scan of every account; the result keeps only account
    // positions and IDs.
    TNModelReadGuard lock;
    for (int32_t pimSrvPos = 0; pimSrvPos < static_cast<int32_t>(accounts.size()); ++pimSrvPos) {
        const TNPIM* pim = accounts[static_cast<size_t>(pimSrvPos)];
        if (pim == nullptr)
            continue;
        int32_t held = 0;
        // held counts only listed organizers, so each account gives at most
        // kZentorOrganizersPerAccount entries, and skipped organizers do not use up that limit.
        for (int32_t aa = 0; aa < pim->Organizers.Count && held < kZentorOrganizersPerAccount; ++aa) {
            const TNPIMOrganizer* organizer = pim->Organizers.Items[aa];
            if (organizer == nullptr) {
                LogTextInt("[TfrmMainDLMR1::UpdateZentor][ERROR][NULL] PIM[pim_srv_pos]->Organizers.Items[aa] = "
                           "NULL; aa = ",
                           aa);
                continue;
            }
            if (ZentorListsOrganizer(*organizer)) {
                listed.push_back({pimSrvPos, organizer->ID});
                ++held;
                continue;
            }
            // Deleted organizers, origin-20 organizers and unsubscribed origin-0 organizers are
            // left out without logging. Any other rejected organizer, such as an untitled one or
            // an unsubscribed one of another origin, has its fields logged.
            if (organizer->Origin == 20 || (organizer->Origin == 0 && organizer->Subscribe == 0) ||
                organizer->Deleted != 0)
                continue;
            LogTextInt("[TfrmMainDLMR1::UpdateZentor][ERROR] aa = ", aa);
            LogTextUInt("[TfrmMainDLMR1::UpdateZentor][ERROR] PIM[pim_srv_pos]->Organizers.Items[aa]->ID = ",
                        organizer->ID);
            LogTextInt("[TfrmMainDLMR1::UpdateZentor][ERROR] "
                       "PIM[pim_srv_pos]->Organizers.Items[aa]->ReadableTitle.Length = ",
                       organizer->ReadableTitle.Length);
            LogTextUInt("[TfrmMainDLMR1::UpdateZentor][ERROR] PIM[pim_srv_pos]->Organizers.Items[aa]->Subscribe = ",
                        organizer->Subscribe);
            LogTextUInt("[TfrmMainDLMR1::UpdateZentor][ERROR] PIM[pim_srv_pos]->Organizers.Items[aa]->Origin = ",
                        organizer->Origin);
        }
    }
    return listed;
}

std::string ZentorStatsEntry(uint32_t id, bool accessible, int32_t titleLength, uint32_t subscribe, uint32_t origin)
{
    // Writes five fields, each followed by a semicolon. Example: id 7, accessible, title length 5,
    // subscribe 1 and origin 0 give "7;1;5;1;0;".
    return std::to_string(id) + ";" + (accessible ? "1" : "0") + ";" + std::to_string(titleLength) + ";" +
           std::to_string(subscribe) + ";" + std::to_string(origin) + ";";
}

std::array<TNPIMRecord*, 2> ZentorUpcomingEvents(TNPIMRecord* const* items, int32_t count,
                                                 const TNZentorUpcomingInput& input)
{
    constexpr size_t kMaxCandidates = 1440;
    constexpr int32_t kUsed = 1560;
    struct Candidate {
        TNPIMRecord* Record;
        int32_t Key;
    };
    std::vector<Candidate> candidates;
    // Collection stops once the count exceeds kMaxCandidates, so at most 1441 candidates are held;
    // a null items array yields none.
    for (int32_t i = 0; items != nullptr && i < count && candidates.size() <= kMaxCandidates; ++i) {
        TNPIMRecord* record = items[i];
        if (record == nullptr || record->Deleted != 0 || !record->HasBegin || record->Finished != 0)
            continue;
        // Hidden records need ShowHidden, and types 7 and 8 are always left out.
        if ((record->Hidden && !input.ShowHidden) || record->Type == 7 || record->Type == 8)
            continue;
        // On timestamps: the day entry also holds records that began on an
        // earlier day or end on a later one.
        const int64_t begin = record->Begin.Timestamp;
        // A record counts if it begins now or later, still runs at now, or has no end and began
        // less than 900 s (15 minutes) ago.
        const bool timeQualifies = begin >= input.Now || (record->HasEnd && record->End.Timestamp >= input.Now) ||
                                   (!record->HasEnd && begin + 900 > input.Now);
        // An empty OrganizerSelected callable rejects every record.
        if (!timeQualifies || !input.OrganizerSelected || !input.OrganizerSelected(record->OrganizerID))
            continue;
        // Records that began before today's start sort first with key 0. Others sort by minutes
        // after midnight, so 09:30 gives 570.
        const int32_t key = begin < input.TodayStart ? 0 : record->Begin.Hodina * 60 + record->Begin.Minuta;
        candidates.push_back({record, key});
    }
    std::array<TNPIMRecord*, 2> chosen{};
    // Each of the two passes picks the smallest key below 1500, and the earlier candidate wins
    // ties. The pick is then set to kUsed (1560), so the second pass skips it. With fewer
    // candidates, the remaining slots stay null.
    for (TNPIMRecord*& row : chosen) {
        Candidate* best = nullptr;
        for (Candidate& candidate : candidates) {
            if (candidate.Key < 1500 && (best == nullptr || candidate.Key < best->Key))
                best = &candidate;
        }
        if (best == nullptr)
            break;
        best->Key = kUsed;
        row = best->Record;
    }
    return chosen;
}

std::vector<TNZentorMenuItem> ZentorAddMenu()
{
    const struct {
        const char* name;
        const char* caption;
    } rows[] = {
        {"pmnuZentorAddBtn_AddSomethingNew", "Nová událost..."}, {"pmnuZentorAddBtn_AddTask", "Nový úkol..."},
        {"pmnuZentorAddBtn_AddNote", "Nová poznámka..."},        {"pmnuZentorAddBtn_AddBirthday", "Nové narozeniny..."},
        {"pmnuZentorAddBtn_AddAnniversary", "Nové výročí..."},
    };
    std::vector<TNZentorMenuItem> items;
    // Command is the row index, so the five add commands are numbered 0 to 4 in row order.
    for (int32_t i = 0; i < 5; ++i) {
        TNZentorMenuItem item;
        item.Name = rows[i].name;
        item.Caption = rows[i].caption;
        item.Kind = TNZentorMenuItem::AddCommand;
        item.Command = i;
        items.push_back(item);
    }
    return items;
}

std::vector<TNZentorMenuItem> ZentorWeekMenu()
{
    const struct {
        const char* name;
        const char* caption;
        TNZentorPeriod period;
    } rows[] = {
        {"FourWeeksAgo", "Před čtyřmi týdny", TNZentorPeriod::FourWeeksAgo},
        {"ThreeWeeksAgo", "Před třemi týdny", TNZentorPeriod::ThreeWeeksAgo},
        {"PreLastWeek", "Předminulý týden", TNZentorPeriod::PreLastWeek},
        {"LastWeek", "Minulý týden", TNZentorPeriod::LastWeek},
        {"Sep1", "-", TNZentorPeriod::ThisWeek},
        {"ThisWeek", "Tento týden", TNZentorPeriod::ThisWeek},
        {"Sep2", "-", TNZentorPeriod::ThisWeek},
        {"NextWeek", "Příští týden", TNZentorPeriod::NextWeek},
        {"InTwoWeeks", "Za dva týdny", TNZentorPeriod::InTwoWeeks},
        {"InThreeWeeks", "Za tři týdny", TNZentorPeriod::InThreeWeeks},
        {"InFourWeeks", "Za čtyři týdny", TNZentorPeriod::InFourWeeks},
        {"InFiveWeeks", "Za pět týdnů", TNZentorPeriod::InFiveWeeks},
    };
    std::vector<TNZentorMenuItem> items;
    for (const auto& row : rows) {
        TNZentorMenuItem item;
        item.Name = std::string("pmnuZentorWeekBtn_") + row.name;
        item.Caption = row.caption;
        // Separator rows keep the item's default Kind and Which, and their period field in rows
        // goes unused.
        if (item.Caption != "-") {
            item.Kind = TNZentorMenuItem::Period;
            item.Which = row.period;
        }
        items.push_back(item);
    }
    return items;
}

std::vector<TNZentorMenuItem> ZentorMonthMenu(int64_t now)
{
    TNTime month;
    month.SetTimestamp(now);
    // Starts at the first of the current month and goes six months back. So i = 6 is the current
    // month, and the 21 months run from six before to fourteen after.
    month.SetDate(1, month.Mesic, month.Rok);
    month.AddMonths(-6);
    std::vector<TNZentorMenuItem> items;
    const auto separator = [&](const char* name) {
        TNZentorMenuItem item;
        item.Name = name;
        item.Caption = "-";
        items.push_back(item);
    };
    for (int32_t i = 0; i < 21; ++i) {
        // The current month is framed by two separators and opens as the ThisMonth period; every
        // other month opens by its Tag.
        if (i == 6)
            separator("pmnuZentorMonthBtn_Sep1");
        TNZentorMenuItem item;
        TNString name;
        TNTime::MonthNameToStr(month.Mesic, &name);
        item.Caption = std::string(name.View()) + " " + std::to_string(month.Rok);
        // Tag is year*100 + month, the same digits as the item name, so month 3 ends the tag in
        // 03.
        item.Tag = int64_t{month.Rok} * 100 + month.Mesic;
        char itemName[40];
        std::snprintf(itemName, sizeof itemName, "pmnuZentorMonthBtn_%04d%02d", month.Rok, month.Mesic);
        item.Name = itemName;
        if (i == 6) {
            item.Kind = TNZentorMenuItem::Period;
            item.Which = TNZentorPeriod::ThisMonth;
        } else {
            item.Kind = TNZentorMenuItem::MonthByTag;
        }
        items.push_back(item);
        if (i == 6)
            separator("pmnuZentorMonthBtn_Sep2");
        month.AddMonths(1);
    }
    return items;
}

std::vector<TNZentorMenuItem> ZentorDayMenu(int64_t now, const TNTime& shownDay)
{
    const TNTime today = Midnight(now);
    // Starts on the previous week's Monday: -597600 s is seven days less two hours, which lands at
    // 02:00 on that Monday before midnight is taken.
    TNTime day = DayStep(ZentorMonday(now), -597600);
    std::vector<TNZentorMenuItem> items;
    // 35 days cover five weeks, from last week to three weeks ahead, with a spacer item before
    // each week after the first.
    for (int32_t i = 0; i < 35; ++i) {
        if (i > 0 && i % 7 == 0) {
            TNZentorMenuItem spacer;
            spacer.Name = "pmnuZentorDayBtn_Spacer";
            spacer.Caption = "-";
            items.push_back(spacer);
        }
        TNZentorMenuItem item;
        item.Name = DayItemName(day);
        const char* dayName = TNTime::DayName(day.DayNo);
        // A missing weekday name leaves only the day number and the dot.
        item.Caption = std::to_string(day.Den) + ". " + (dayName != nullptr ? dayName : "");
        if (SameDate(day, today))
            item.Caption += " [DNES]";
        item.Tag = day.Timestamp;
        // Checked marks the day currently shown, independent of the today marker.
        item.Checked = SameDate(day, shownDay);
        item.Kind = TNZentorMenuItem::DayByTag;
        items.push_back(item);
        day = DayStep(day, 93600);
    }
    return items;
}
