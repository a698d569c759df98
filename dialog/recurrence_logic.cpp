/*
 * Translates between a record's recurrence rule and the recurrence page's components, and checks
 * them. RecurrencePresets fills TNRecurrenceComponents from today's date and, when given, a
 * record; CheckRecurrenceRule tests the edited components; WriteRecurrenceRule resets the rule,
 * writes back the chosen frequency's fields and regenerates the settings JSON. Combo positions and
 * stored numbers differ for the day and week pickers, so the Value/Index pairs convert both ways
 * and Presets and Write must use them as mirror images. RecurrenceShownComponents picks names out
 * of RecurrenceSwitchedComponents, and RecurrencePreviewText formats the begin and the listed
 * occurrences.
 */
#include "dialog/recurrence_logic.h"

#include "foundation/common.h"
#include "foundation/time.h"

#include <cstdio>

namespace {

// Day combo positions 29..32, the four end-of-month entries, are stored as 96..99: position 29
// gives 96 and 32 gives 99; positions 1..28 are stored as they are.
constexpr int32_t kFirstEndDayIndex = 29;
constexpr int32_t kEndDayShift = 67;
// Week combo position 5, the last week, is stored as 99; positions 0..4 as they are.
constexpr int32_t kLastWeekIndex = 5;
constexpr int32_t kLastWeekValue = 99;
constexpr int32_t kMaxInterval = 999;
constexpr int32_t kMaxCount = 1000;

// Indexed by weekday - 1, with 1 Monday as WeekdayOf counts.
constexpr const char* kWeekdayAbbrevs[7] = {"Po", "Út", "St", "Čt", "Pá", "So", "Ne"};

std::string Number(int32_t value)
{
    return std::to_string(value);
}

int32_t ToInt(const std::string& text)
{
    return TNCommon::StrToInt(text.c_str());
}

bool InRange(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}

// The weekday of a civil date, 1 Monday .. 7 Sunday.
int32_t WeekdayOf(int32_t year, int32_t month, int32_t day)
{
    // January and February count to the previous year so that the leap day falls at the end of a
    // March-based year.
    year -= month <= 2 ? 1 : 0;
    // Floor division into 400-year cycles, also for negative years.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // Day of the March-based year: March is month 0, so the 1st of March gives (153*0 + 2)/5 + 0 =
    // 0.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Days since the epoch day; for that day era 4, yearOfEra 369 and dayOfYear 306 give days 0.
    const int64_t days = era * 146097 + dayOfEra - 719468;
    // 1 January 1970 was a Thursday.
    const int64_t weekday = ((days % 7) + 7 + 3) % 7;
    // The +7 makes a negative remainder for days before the epoch non-negative; the epoch day
    // gives (0 + 7 + 3) % 7 = 3, returned as 4.
    return static_cast<int32_t>(weekday) + 1;
}

struct PreviewEntry {
    int32_t Weekday;
    int32_t Day;
    int32_t Month;
    int32_t Year;
    int32_t Hour;
    int32_t Minute;
};

std::string PreviewEntryText(const PreviewEntry& entry, bool withTime)
{
    // A weekday outside 1..7 prints as an empty abbreviation. Each entry reads " - <abbreviation>
    // <day>. <month>. <four-digit year>", with " HH:MM" when timed, and ends in a space.
    const char* weekday = InRange(entry.Weekday, 1, 7) ? kWeekdayAbbrevs[entry.Weekday - 1] : "";
    char text[64];
    if (withTime)
        std::snprintf(text, sizeof text, " - %s %d. %d. %04d %02d:%02d ", weekday, entry.Day, entry.Month, entry.Year,
                      entry.Hour, entry.Minute);
    else
        std::snprintf(text, sizeof text, " - %s %d. %d. %04d ", weekday, entry.Day, entry.Month, entry.Year);
    return text;
}

// Accepts 1..999 as read by TNCommon::StrToInt; the refusal names the caption and gives `focus` as
// the field.
TNRecurrenceCheck IntervalCheck(const std::string& text, const char* caption, const char* focus)
{
    if (InRange(ToInt(text), 1, kMaxInterval))
        return {};
    return {std::string("Položka '") + caption + "' musí být číslo od 1 do 999.", focus};
}

} // namespace

// Position 0 (unset) and 1..28 pass unchanged; 29 and above are shifted by 67.
int32_t RecurrenceDayValue(int32_t index)
{
    return index >= kFirstEndDayIndex ? index + kEndDayShift : index;
}

int32_t RecurrenceDayIndex(int32_t value)
{
    // Stored 1..28 and 96..99 map back; anything else, 0 included, becomes position 0, unset.
    if (InRange(value, 1, 28))
        return value;
    if (InRange(value, kFirstEndDayIndex + kEndDayShift, 99))
        return value - kEndDayShift;
    return 0;
}

int32_t RecurrenceWeekValue(int32_t index)
{
    return index == kLastWeekIndex ? kLastWeekValue : index;
}

int32_t RecurrenceWeekIndex(int32_t value)
{
    // Any other stored value becomes position 0.
    if (value == kLastWeekValue)
        return kLastWeekIndex;
    return InRange(value, 0, 4) ? value : 0;
}

std::vector<std::string> RecurrenceFrequencyEntries(bool hasTime)
{
    // Six entries either way, so positions do not shift when the begin has no time; only the text
    // of position 1 changes.
    return {"Neopakuje se", hasTime ? "Po hodinách" : "-----------", "Denně", "Týdně", "Měsíčně", "Ročně"};
}

std::vector<std::string> RecurrenceRangeEntries()
{
    return {"Bez konce (max. 1000 opakování)", "Ukončit po X opakováních", "Ukončit po datu"};
}

std::vector<std::string> RecurrenceMonthlyDayEntries()
{
    // 33 entries: 0 unset, 1..28 the days, 29..32 the end-of-month choices that RecurrenceDayValue
    // shifts.
    std::vector<std::string> entries{"Nenastaveno. Opakovat podle pravidla níže"};
    for (int32_t day = 1; day <= 28; ++day)
        entries.push_back("Každý " + Number(day) + ". den v měsíci");
    for (const char* end : {"Vždy tři dny před koncem měsíce", "Vždy dva dny před koncem měsíce",
                            "Každý předposlední den v měsíci", "Každý poslední den v měsíci"})
        entries.emplace_back(end);
    return entries;
}

std::vector<std::string> RecurrenceAnnualDayEntries()
{
    std::vector<std::string> entries{"Nenastaveno"};
    for (int32_t day = 1; day <= 28; ++day)
        entries.push_back("Každý " + Number(day) + ". den");
    for (const char* end :
         {"Tři dny před koncem měsíce", "Dva dny před koncem měsíce", "Každý předposlední den", "Každý poslední den"})
        entries.emplace_back(end);
    return entries;
}

std::vector<std::string> RecurrenceWeekEntries()
{
    // Position 5 is the last week, matching kLastWeekIndex.
    return {"----", "První", "Druhý", "Třetí", "Čtvrtý", "Poslední"};
}

std::vector<std::string> RecurrenceWeekdayEntries()
{
    // Position 0 is none and 1..7 run Monday to Sunday, the numbers stored as weekdays.
    return {"----", "pondělí", "úterý", "středa", "čtvrtek", "pátek", "sobota", "neděle"};
}

std::vector<std::string> RecurrenceMonthEntries()
{
    // Position = month - 1; Presets subtract 1 from stored months and Write adds it back.
    return {"v lednu",    "v únoru", "v březnu", "v dubnu", "v květnu",    "v červnu",
            "v červenci", "v srpnu", "v září",   "v říjnu", "v listopadu", "v prosinci"};
}

// Fills today's defaults first and then overrides them field by field from the record; a null
// record returns the defaults alone. Record fields that are 0 or out of range keep the defaults.
TNRecurrenceComponents RecurrencePresets(const TNPIMRecord* record, const TNRecurrenceToday& today)
{
    TNRecurrenceComponents c;
    // Defaults. A day after the 28th is no day every month has.
    const int32_t todaysDay = InRange(today.Day, 1, 28) ? today.Day : 0;
    // Today's month as a month-combo position and today's weekday as a weekday position; values
    // out of range fall back to 0.
    const int32_t todaysMonth = InRange(today.Month, 1, 12) ? today.Month - 1 : 0;
    const int32_t todaysWeekday = InRange(today.Weekday, 1, 7) ? today.Weekday : 0;
    c.Count = "5";
    // The end-date default is today, also on a day after the 28th; a record replaces it below.
    c.EndDate = TNEditorDate::DateOnly(today.Year, today.Month, today.Day);
    c.HourlyHours = "3";
    c.HourlyMinutes = "0";
    c.Daily = c.Weekly = c.Monthly = c.Annually = "1";
    if (todaysWeekday > 0)
        c.WeeklyDays[todaysWeekday - 1] = true;
    c.MonthlyDay = todaysDay;
    c.MonthlyWeekday = todaysWeekday;
    c.AnnualDay = todaysDay;
    c.AnnualDayMonth = todaysMonth;
    c.AnnualWeekday = todaysWeekday;
    c.AnnualWeekMonth = todaysMonth;
    if (record == nullptr)
        return c;

    const TNPIMRecord& r = *record;
    const TNRecurrenceRule& rule = r.Rule();
    c.Frequency = InRange(r.RecurrenceFrequency, 0, 5) ? r.RecurrenceFrequency : 0;
    c.Range = InRange(rule.Range, 0, 2) ? rule.Range : 0;
    if (rule.Count > 0)
        c.Count = Number(rule.Count);
    // Up to 1 January 1980 the date was never set.
    const TNEditorDate stored = TNEditorDate::DateOnly(rule.EndDate.Rok, rule.EndDate.Mesic, rule.EndDate.Den);
    // Only a date strictly after 1 January 1980 counts as set; otherwise the end date defaults to
    // a week after today.
    if (rule.EndDate.Rok > 1980 || (rule.EndDate.Rok == 1980 && (rule.EndDate.Mesic > 1 || rule.EndDate.Den > 1))) {
        c.EndDate = stored;
    } else {
        TNTime week;
        week.SetDate(today.Day, today.Month, today.Year);
        week.AddDays(7);
        c.EndDate = TNEditorDate::DateOnly(week.Rok, week.Mesic, week.Den);
    }
    // Hourly values are taken only for an hourly rule with a non-zero step, so 0:00 leaves the
    // 3:00 default.
    if (r.RecurrenceFrequency == rfHourly && (rule.RepeatHourly.Hodina != 0 || rule.RepeatHourly.Minuta != 0)) {
        c.HourlyHours = Number(rule.RepeatHourly.Hodina);
        c.HourlyMinutes = Number(rule.RepeatHourly.Minuta);
    }
    // Only a positive stored interval replaces the "1" default.
    const auto interval = [](int32_t value, std::string& text) {
        if (value > 0)
            text = Number(value);
    };
    interval(rule.RepeatDaily, c.Daily);
    interval(rule.RepeatWeekly, c.Weekly);
    interval(rule.RepeatMonthly, c.Monthly);
    interval(rule.RepeatAnnually, c.Annually);
    // Weekday boxes come from the rule only for a weekly rule; WeeklyDay takes 1 for Monday up to
    // 7.
    if (r.RecurrenceFrequency == rfWeekly) {
        for (int32_t d = 0; d < 7; ++d)
            c.WeeklyDays[d] = *rule.WeeklyDay(d + 1) != 0;
    }

    // A stored day 97 gives position 30; with neither a day nor a week stored, today's day is
    // preselected.
    c.MonthlyWeek = RecurrenceWeekIndex(rule.RepeatMonthlyDayOfWeekInMonth1);
    c.MonthlyDay = RecurrenceDayIndex(rule.RepeatMonthlyDayOfMonth);
    if (c.MonthlyDay == 0 && c.MonthlyWeek == 0)
        c.MonthlyDay = todaysDay;
    if (InRange(rule.RepeatMonthlyDayOfWeekInMonth2, 1, 7))
        c.MonthlyWeekday = rule.RepeatMonthlyDayOfWeekInMonth2;

    c.AnnualWeek = RecurrenceWeekIndex(rule.RepeatAnnuallyDayOfWeekInMonth1);
    c.AnnualDay = RecurrenceDayIndex(rule.RepeatAnnuallyDayInMonth1);
    if (c.AnnualDay == 0 && c.AnnualWeek == 0)
        c.AnnualDay = todaysDay;
    // Stored months 1..12 become positions 0..11.
    if (InRange(rule.RepeatAnnuallyDayInMonth2, 1, 12))
        c.AnnualDayMonth = rule.RepeatAnnuallyDayInMonth2 - 1;
    if (InRange(rule.RepeatAnnuallyDayOfWeekInMonth2, 1, 7))
        c.AnnualWeekday = rule.RepeatAnnuallyDayOfWeekInMonth2;
    if (InRange(rule.RepeatAnnuallyDayOfWeekInMonth3, 1, 12))
        c.AnnualWeekMonth = rule.RepeatAnnuallyDayOfWeekInMonth3 - 1;
    return c;
}

const std::vector<std::string>& RecurrenceSwitchedComponents()
{
    // Built on the first call; every name RecurrenceShownComponents can return is in this list,
    // and label8Range is the one it never returns.
    static const std::vector<std::string> names = {
        "label8Range",
        "list8Range",
        "edit8Count",
        "date8EndDate",
        "label8Settings",
        "edit8RepeatHourly",
        "edit8RepeatDaily",
        "edit8RepeatWeekly",
        "check8WeeklyDay1",
        "check8WeeklyDay2",
        "check8WeeklyDay3",
        "check8WeeklyDay4",
        "check8WeeklyDay5",
        "check8WeeklyDay6",
        "check8WeeklyDay7",
        "edit8RepeatMonthly",
        "select8MonthlyDayOfMonth",
        "select8MonthlyDayOfWeekInMonth",
        "edit8RepeatAnnually",
        "select8AnnuallyDayInMonth",
        "select8AnnuallyDayOfWeekInMonth",
    };
    return names;
}

const char* RecurrenceNoFrequencyHint()
{
    return "Zvolte možnost opakování ve sloupci Frekvence\n"
           "\n"
           "Tip:\n"
           "Možná nepotřebujete použít opakování...\n"
           "V okně editace záznamu se podívejte na položku \"Při nesplnění\",\n"
           "která dokáže záznam posouvat např. na každý další den,\n"
           "takže jej můžete mít na očích, aniž byste měli v kalendáři mnohokrát opakovaný záznam.";
}

TNRecurrenceShown RecurrenceShownComponents(int32_t frequency, int32_t range)
{
    TNRecurrenceShown shown;
    auto& v = shown.Visible;
    // label8Settings comes first for every frequency; with none it carries the hint text and
    // nothing else is shown.
    v.push_back("label8Settings");
    if (frequency == rfNone) {
        shown.SettingsText = RecurrenceNoFrequencyHint();
        return shown;
    }
    v.push_back("list8Range");
    // Range 0 shows only the range list; 1 adds the count, 2 the end date.
    if (range == 1)
        v.push_back("edit8Count");
    else if (range == 2)
        v.push_back("date8EndDate");
    // Weekly with range 1 gives 11 names: label, range list, count, weekly interval and seven day
    // boxes.
    switch (frequency) {
    case rfHourly:
        v.push_back("edit8RepeatHourly");
        break;
    case rfDaily:
        v.push_back("edit8RepeatDaily");
        break;
    case rfWeekly:
        v.push_back("edit8RepeatWeekly");
        for (int32_t d = 1; d <= 7; ++d)
            v.push_back("check8WeeklyDay" + Number(d));
        break;
    case rfMonthly:
        v.insert(v.end(), {"edit8RepeatMonthly", "select8MonthlyDayOfMonth", "select8MonthlyDayOfWeekInMonth"});
        break;
    case rfAnnually:
        v.insert(v.end(), {"edit8RepeatAnnually", "select8AnnuallyDayInMonth", "select8AnnuallyDayOfWeekInMonth"});
        break;
    default:
        break;
    }
    return shown;
}

// Resets the record's recurrence first and then writes only the chosen frequency's fields, so
// values of another frequency do not stay behind; with no frequency the reset rule is kept.
void WriteRecurrenceRule(TNPIMRecord& r, const TNRecurrenceComponents& c)
{
    TNRecurrenceRule& rule = r.MutableRule();
    // The rule cleared.
    r.RecurrenceMasterID = 0;
    r.RecurrenceFrequency = 0;
    r.RecurrenceSettings.Set("");
    rule.ResetNumbers();
    // The reset end date is a fixed date at 0:00; it stays unless range 2 with a date sets
    // another.
    rule.EndDate.SetDate(1, 1, 2000);
    rule.EndDate.NastavCas(0, 0);
    rule.RepeatHourly.Hodina = 0;
    rule.RepeatHourly.Minuta = 0;
    rule.RepeatHourly.Sekunda = 0;

    r.RecurrenceFrequency = c.Frequency;
    if (c.Frequency != rfNone) {
        // Count is written only for range 1 and the end date only for range 2 with a date; range 0
        // keeps the reset values.
        rule.Range = c.Range;
        if (c.Range == 1)
            rule.Count = ToInt(c.Count);
        if (c.Range == 2 && c.EndDate.HasDate) {
            rule.EndDate.SetDate(c.EndDate.Day, c.EndDate.Month, c.EndDate.Year);
            rule.EndDate.NastavCas(0, 0);
        }
        switch (c.Frequency) {
        case rfHourly:
            rule.RepeatHourly.Hodina = static_cast<uint16_t>(ToInt(c.HourlyHours));
            rule.RepeatHourly.Minuta = static_cast<uint16_t>(ToInt(c.HourlyMinutes));
            break;
        case rfDaily:
            rule.RepeatDaily = ToInt(c.Daily);
            break;
        case rfWeekly: {
            rule.RepeatWeekly = ToInt(c.Weekly);
            for (int32_t d = 0; d < 7; ++d)
                *rule.WeeklyDay(d + 1) = c.WeeklyDays[d] ? 1 : 0;
            break;
        }
        case rfMonthly:
            rule.RepeatMonthly = ToInt(c.Monthly);
            // Combo positions turn back into stored numbers here, mirroring Presets: day position
            // 30 becomes 97, week position 5 becomes 99.
            rule.RepeatMonthlyDayOfMonth = RecurrenceDayValue(c.MonthlyDay);
            rule.RepeatMonthlyDayOfWeekInMonth1 = RecurrenceWeekValue(c.MonthlyWeek);
            rule.RepeatMonthlyDayOfWeekInMonth2 = c.MonthlyWeekday;
            break;
        case rfAnnually:
            rule.RepeatAnnually = ToInt(c.Annually);
            rule.RepeatAnnuallyDayInMonth1 = RecurrenceDayValue(c.AnnualDay);
            // Month positions 0..11 are stored as 1..12.
            rule.RepeatAnnuallyDayInMonth2 = c.AnnualDayMonth + 1;
            rule.RepeatAnnuallyDayOfWeekInMonth1 = RecurrenceWeekValue(c.AnnualWeek);
            rule.RepeatAnnuallyDayOfWeekInMonth2 = c.AnnualWeekday;
            rule.RepeatAnnuallyDayOfWeekInMonth3 = c.AnnualWeekMonth + 1;
            break;
        default:
            break;
        }
    }
    // Runs after every field above is set, so the settings JSON is made from the rule just
    // written.
    r.StringifyRecurrenceSettingsToJSON();
}

// A rule the expansion cannot list (a step of 0, 0:00 or no count) would be
// saved as a series that never happens.
TNRecurrenceCheck CheckRecurrenceRule(const TNRecurrenceComponents& c)
{
    // No frequency passes; otherwise the count is checked first, only with range 1, then the
    // chosen frequency's fields, and the first failure is returned with its field to focus. The
    // end date of range 2 is not checked.
    if (c.Frequency == rfNone)
        return {};
    if (c.Range == 1 && !InRange(ToInt(c.Count), 1, kMaxCount))
        return {"Položka 'Počet opakování' musí být číslo od 1 do 1000.", "edit8Count"};
    switch (c.Frequency) {
    case rfHourly:
        // Hours and minutes together must exceed 0 minutes: 0 hours 0 minutes is refused, 0 hours
        // 30 minutes passes.
        if (ToInt(c.HourlyHours) * 60 + ToInt(c.HourlyMinutes) <= 0)
            return {"Položka 'Opakovat po hodinách a minutách' musí být delší než 0 minut.", "edit8RepeatHourly"};
        return {};
    case rfDaily:
        return IntervalCheck(c.Daily, "Opakovat každých X dní", "edit8RepeatDaily");
    case rfWeekly: {
        if (TNRecurrenceCheck interval = IntervalCheck(c.Weekly, "Opakovat každých X týdnů", "edit8RepeatWeekly");
            !interval.Passed())
            return interval;
        // One ticked weekday is enough.
        for (bool day : c.WeeklyDays) {
            if (day)
                return {};
        }
        return {"Zaškrtněte nejméně jeden den v týdnu.", "check8WeeklyDay1"};
    }
    case rfMonthly:
        if (TNRecurrenceCheck interval = IntervalCheck(c.Monthly, "Opakovat každých X měsíců", "edit8RepeatMonthly");
            !interval.Passed())
            return interval;
        if (c.MonthlyDay == 0 && c.MonthlyWeek == 0)
            return {"Vyberte den opakování.", "select8MonthlyDayOfMonth"};
        return {};
    case rfAnnually:
        if (TNRecurrenceCheck interval = IntervalCheck(c.Annually, "Opakovat každých X roků", "edit8RepeatAnnually");
            !interval.Passed())
            return interval;
        // An annual rule passes with a day, a week or a weekday set, while the monthly one needs a
        // day or a week.
        if (c.AnnualDay == 0 && c.AnnualWeek == 0 && c.AnnualWeekday == 0)
            return {"Vyberte den opakování.", "select8AnnuallyDayInMonth"};
        return {};
    default:
        return {};
    }
}

std::string RecurrencePreviewText(const TNTime& begin, const std::vector<TNRecurrenceEntry>& occurrences)
{
    // Without occurrences there is no preview, not even of the begin.
    if (occurrences.empty())
        return {};
    // The begin decides whether times are shown for every entry.
    const bool withTime = begin.Hodina != TNTime::NoTime;
    std::vector<PreviewEntry> entries;
    // The begin itself comes first with its weekday computed; occurrences bring their own weekday.
    entries.push_back(
        {WeekdayOf(begin.Rok, begin.Mesic, begin.Den), begin.Den, begin.Mesic, begin.Rok, begin.Hodina, begin.Minuta});
    for (const TNRecurrenceEntry& o : occurrences)
        entries.push_back({o.Weekday, o.Day, o.Month, o.Year, o.Hour, o.Minute});
    std::string text;
    for (size_t i = 0; i < entries.size(); ++i) {
        text += PreviewEntryText(entries[i], withTime);
        // Entries are separated by spaces with a line break after every third: five entries give
        // e1 e2 e3, a break, then e4 e5.
        if (i + 1 < entries.size())
            text += (i + 1) % 3 == 0 ? "\n" : " ";
    }
    return text;
}
