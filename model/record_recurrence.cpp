// The repeat rule of a record: its text, its expansion into occurrences with
// their request strings, and the sentence that describes it.

#include "foundation/civil_date.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "model/numbers.h"
#include "model/record.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

namespace {

// Bounds that keep a rule's loop finite; each lets 1000 occurrences and one
// skipped start through.
constexpr int32_t kMaxOccurrences = 1000;
constexpr int32_t kMaxSteps = 1001;
constexpr int32_t kMaxWeeks = 1002;
// ExpandMonthlyOnWeekday counts months against this bound, including months that yield no day.
constexpr int32_t kMaxMonthSteps = 7000;
// A date beyond it cannot be held.
constexpr int32_t kLastYear = 9999;

// Reads a number key into a field that the caller has reset; false when absent.
bool ReadJsonNumber(TNString* text, const char* key, int32_t& field)
{
    // Most records hold no rule: a key not in the text is not looked for,
    // and an empty text (the most common) is not even measured against it.
    if (text->IsEmpty() || text->View().find(key) == std::string_view::npos) {
        return false;
    }
    TNString value;
    // The key may appear only inside a longer key, as "RepeatWeekly" does inside
    // "RepeatWeeklyDay1", so GetJsonValue can still fail. The field then keeps its reset value.
    if (!TNString::GetJsonValue(text, key, &value)) {
        return false;
    }
    // TextToNumber's result is narrowed to int32_t.
    field = static_cast<int32_t>(TextToNumber(value));
    return true;
}

// "H:MM:SS" with 1 to 3 hour digits: hourly steps can be longer than a day.
bool ParseHourlyStep(const TNString& value, uint16_t& hours, uint16_t& minutes, uint16_t& seconds)
{
    int32_t parts[3] = {0, 0, 0};
    int32_t digits[3] = {0, 0, 0};
    int32_t part = 0;
    // Digits accumulate into the current part, and ':' moves on to the next part; a third ':' or
    // any non-digit rejects the text.
    for (int32_t i = 0; i < value.Length; ++i) {
        char ch = value.Text[i];
        if (ch == ':') {
            if (++part > 2) {
                return false;
            }
            continue;
        }
        if (ch < '0' || ch > '9') {
            return false;
        }
        parts[part] = parts[part] * 10 + (ch - '0');
        ++digits[part];
    }
    // Accepted texts have at least one ':', 1 to 3 hour digits and 1 to 2 minute digits, plus 1 to
    // 2 second digits after a second ':'. Examples: "12:30" gives 12 h 30 min 0 s and "168:00:00"
    // gives 168 h, while "1:5:" and "1234:00" fail. On failure the outputs are left untouched.
    if (part < 1 || digits[0] < 1 || digits[0] > 3 || digits[1] < 1 || digits[1] > 2 || digits[2] > 2 ||
        (part == 2 && digits[2] < 1)) {
        return false;
    }
    hours = static_cast<uint16_t>(parts[0]);
    minutes = static_cast<uint16_t>(parts[1]);
    seconds = static_cast<uint16_t>(parts[2]);
    return true;
}

// Steps from 1 to 999 are accepted for the daily, weekly, monthly and annual rules.
bool StepInRange(int32_t step)
{
    return step >= 1 && step <= 999;
}

// Days 1 to 28 exist in every month; days 29 to 31 are not accepted as fixed days, and 96 to 99
// are resolved against each month's length by CodedDay.
bool DayCodeInRange(int32_t code)
{
    return (code >= 1 && code <= 28) || (code >= 96 && code <= 99);
}

// Ordinals 1 to 4, and 99 for the last, are the values Ordinal names.
bool OrdinalInRange(int32_t ordinal)
{
    return (ordinal >= 1 && ordinal <= 4) || ordinal == 99;
}

bool WeekdayInRange(int32_t weekday)
{
    return weekday >= 1 && weekday <= 7;
}

bool MonthInRange(int32_t month)
{
    return month >= 1 && month <= 12;
}

// Every range error is logged under the CreateRecurrenceArray tag, the caller of RuleIsInRange;
// snprintf truncates a longer text to the buffer.
void LogRuleError(const char* name, int32_t value)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s = %d", name, value);
    LogWrite("[TNPIMRecord::CreateRecurrenceArray][ERROR] ", text, false);
}

// Day codes 1-28 stand for themselves; 96-99 count back from the last day.
int32_t CodedDay(int64_t year, int32_t month, int32_t code)
{
    // Example: in a 31-day month code 99 gives day 31 and code 96 gives day 28; in a 28-day
    // February they give 28 and 25.
    return code <= 28 ? code : civil::DaysInMonth(year, month) - (99 - code);
}

// The n-th (1-4) or last (99) weekday of a month, on or after a day; 0 when
// none.
int32_t NthWeekdayOnOrAfter(int32_t year, int32_t month, int32_t fromDay, int32_t n, int32_t weekday)
{
    TNTime work;
    work.SetDate(fromDay, month, year);
    return work.GetNthWeekdayOfMonth(n, weekday);
}

// Copies the date, the hour, the minute and DayNo into the compact entry; seconds are dropped, and
// fields narrow to uint8_t.
TNRecurrenceEntry EntryOf(const TNTime& time)
{
    TNRecurrenceEntry entry;
    entry.Hour = static_cast<uint8_t>(time.Hodina);
    entry.Minute = static_cast<uint8_t>(time.Minuta);
    entry.Year = time.Rok;
    entry.Month = static_cast<uint8_t>(time.Mesic);
    entry.Day = static_cast<uint8_t>(time.Den);
    entry.Weekday = static_cast<uint8_t>(time.DayNo);
    return entry;
}

// Weekday flags of a weekly rule: [1] Monday .. [7] Sunday.
using WeekdayFlags = std::array<bool, 8>;

// Index 0 stays false, so a weekday number from civil::WeekdayFromDays indexes the array directly.
WeekdayFlags WeekdaysOf(const TNRecurrenceRule& rule)
{
    WeekdayFlags days{};
    for (int32_t d = 1; d <= 7; ++d) {
        days[static_cast<size_t>(d)] = *rule.WeeklyDay(d) != 0;
    }
    return days;
}

// Texts of a number in the three Czech forms: 1, 2 to 4, the rest.
const char* ByNumber(int32_t n, const char* one, const char* few, const char* many)
{
    // Only 1 and 2 to 4 get their own forms, so 5, 21 and 0 all take many.
    if (n == 1) {
        return one;
    }
    if (n >= 2 && n <= 4) {
        return few;
    }
    return many;
}

// The number sits between a word and a suffix, both chosen by it; e.g. 3 with "Každé " and " dny"
// gives "Každé 3 dny".
void AppendCounted(TNString* out, int32_t n, const char* one, const char* few, const char* many, const char* oneAfter,
                   const char* fewAfter, const char* manyAfter)
{
    out->Append(ByNumber(n, one, few, many));
    out->AppendInt(n);
    out->Append(ByNumber(n, oneAfter, fewAfter, manyAfter));
}

const char* WeekdayAccusative(int32_t weekday)
{
    static const char* const names[] = {"pondělí", "úterý", "středu", "čtvrtek", "pátek", "sobotu", "neděli"};
    // A weekday outside 1 to 7 gives an empty text rather than indexing past names.
    return WeekdayInRange(weekday) ? names[weekday - 1] : "";
}

// Ordinal of a weekday in its month; the form of 2 and 4 follows the weekday.
const char* Ordinal(int32_t ordinal, int32_t weekday)
{
    int32_t form = 0; // Thursday, Friday
    // Weekdays 1 and 2 take the second form, and 3, 6 and 7 the third; e.g. ordinal 2 with weekday
    // 3 gives "druhou".
    if (weekday == 1 || weekday == 2) {
        form = 1;
    } else if (weekday == 3 || weekday == 6 || weekday == 7) {
        form = 2;
    }
    switch (ordinal) {
    case 1:
        return "první";
    case 2: {
        static const char* const forms[] = {"druhá", "druhé", "druhou"};
        return forms[form];
    }
    case 3:
        return "třetí";
    case 4: {
        static const char* const forms[] = {"čtvrtý", "čtvrté", "čtvrtou"};
        return forms[form];
    }
    case 99:
        return "poslední";
    default:
        return "";
    }
}

} // namespace

// Zeroes the numeric fields and all seven weekday flags; EndDate, RepeatHourly and RecurrenceArray
// are left as they are.
void TNRecurrenceRule::ResetNumbers()
{
    Range = 0;
    Count = 0;
    RepeatDaily = 0;
    RepeatWeekly = 0;
    for (int32_t d = 1; d <= 7; ++d) {
        *WeeklyDay(d) = 0;
    }
    RepeatMonthly = 0;
    RepeatMonthlyDayOfMonth = 0;
    RepeatMonthlyDayOfWeekInMonth1 = 0;
    RepeatMonthlyDayOfWeekInMonth2 = 0;
    RepeatAnnually = 0;
    RepeatAnnuallyDayInMonth1 = 0;
    RepeatAnnuallyDayInMonth2 = 0;
    RepeatAnnuallyDayOfWeekInMonth1 = 0;
    RepeatAnnuallyDayOfWeekInMonth2 = 0;
    RepeatAnnuallyDayOfWeekInMonth3 = 0;
}

// Maps weekday 1 to 7 onto its separate flag field, so loops can address the seven members by
// number. Any other value gives null, so callers pass only 1 to 7.
uint8_t* TNRecurrenceRule::WeeklyDay(int32_t weekday)
{
    switch (weekday) {
    case 1:
        return &RepeatWeeklyDay1;
    case 2:
        return &RepeatWeeklyDay2;
    case 3:
        return &RepeatWeeklyDay3;
    case 4:
        return &RepeatWeeklyDay4;
    case 5:
        return &RepeatWeeklyDay5;
    case 6:
        return &RepeatWeeklyDay6;
    case 7:
        return &RepeatWeeklyDay7;
    default:
        return nullptr;
    }
}

// The const overload reuses the mutable lookup and hands its result out as a pointer to const.
const uint8_t* TNRecurrenceRule::WeeklyDay(int32_t weekday) const
{
    return const_cast<TNRecurrenceRule*>(this)->WeeklyDay(weekday);
}

// Fills the record's rule from the RecurrenceSettings JSON text. An empty text with an existing
// rule still zeroes that rule's numbers, so a cleared setting leaves none of the old counts
// behind.
void TNPIMRecord::ParseRecurrenceSettingsFromJSON()
{
    Guarded("[TNPIMRecord::ParseRecurrenceSettingsFromJSON]", [&] {
        TNString* text = &RecurrenceSettings;
        // Most records hold no rule at all: they keep no part to reset.
        if (text->IsEmpty() && !HasRule()) {
            return;
        }
        TNRecurrenceRule& rule = MutableRule();

        // Every number is reset, whether its key is there or not.
        rule.ResetNumbers();
        if (text->IsEmpty()) {
            return;
        }

        // value is reused for the EndDate and RepeatHourly strings.
        TNString value;
        ReadJsonNumber(text, "Range", rule.Range);
        ReadJsonNumber(text, "Count", rule.Count);

        // The service's key first; this program writes "EndDate", which must
        // read back the same.
        if (text->View().find("EndDate") != std::string_view::npos &&
            (TNString::GetJsonValue(text, "EndDate_Date", &value) || TNString::GetJsonValue(text, "EndDate", &value))) {
            rule.EndDate.SetDateFromString(&value);
        }

        if (text->View().find("RepeatHourly") != std::string_view::npos &&
            TNString::GetJsonValue(text, "RepeatHourly", &value)) {
            uint16_t hours = 0;
            uint16_t minutes = 0;
            uint16_t seconds = 0;
            // A malformed step leaves RepeatHourly unchanged; RuleIsInRange checks its hours and
            // minutes later.
            if (ParseHourlyStep(value, hours, minutes, seconds)) {
                rule.RepeatHourly.Hodina = hours;
                rule.RepeatHourly.Minuta = minutes;
                rule.RepeatHourly.Sekunda = seconds;
            }
        }

        ReadJsonNumber(text, "RepeatDaily", rule.RepeatDaily);

        ReadJsonNumber(text, "RepeatWeekly", rule.RepeatWeekly);
        static const char* const weeklyKeys[] = {"RepeatWeeklyDay1", "RepeatWeeklyDay2", "RepeatWeeklyDay3",
                                                 "RepeatWeeklyDay4", "RepeatWeeklyDay5", "RepeatWeeklyDay6",
                                                 "RepeatWeeklyDay7"};
        // A missing key writes 0 because flag starts at 0, and any nonzero value becomes 1.
        for (int32_t d = 1; d <= 7; ++d) {
            int32_t flag = 0;
            ReadJsonNumber(text, weeklyKeys[d - 1], flag);
            *rule.WeeklyDay(d) = flag != 0 ? 1 : 0;
        }

        ReadJsonNumber(text, "RepeatMonthly", rule.RepeatMonthly);
        ReadJsonNumber(text, "RepeatMonthlyDayOfMonth", rule.RepeatMonthlyDayOfMonth);
        ReadJsonNumber(text, "RepeatMonthlyDayOfWeekInMonth1", rule.RepeatMonthlyDayOfWeekInMonth1);
        ReadJsonNumber(text, "RepeatMonthlyDayOfWeekInMonth2", rule.RepeatMonthlyDayOfWeekInMonth2);

        ReadJsonNumber(text, "RepeatAnnually", rule.RepeatAnnually);
        ReadJsonNumber(text, "RepeatAnnuallyDayInMonth1", rule.RepeatAnnuallyDayInMonth1);
        ReadJsonNumber(text, "RepeatAnnuallyDayInMonth2", rule.RepeatAnnuallyDayInMonth2);
        ReadJsonNumber(text, "RepeatAnnuallyDayOfWeekInMonth1", rule.RepeatAnnuallyDayOfWeekInMonth1);
        ReadJsonNumber(text, "RepeatAnnuallyDayOfWeekInMonth2", rule.RepeatAnnuallyDayOfWeekInMonth2);
        ReadJsonNumber(text, "RepeatAnnuallyDayOfWeekInMonth3", rule.RepeatAnnuallyDayOfWeekInMonth3);
    });
}

// Writes Range, then Count or EndDate as Range selects, then only the keys of the current
// RecurrenceFrequency, so the text carries no fields of other frequencies. Example: a daily rule
// with Range 1, Count 5 and a step of 2 gives {"Range":1,"Count":5,"RepeatDaily":2}.
void TNPIMRecord::StringifyRecurrenceSettingsToJSON()
{
    const TNRecurrenceRule& rule = Rule();
    Guarded("[TNPIMRecord::StringifyRecurrenceSettingsToJSON]", [&] {
        LogTextInt("[StringifyRecurrenceSettingsToJSON][BEGIN] RecurrenceFrequency = ", RecurrenceFrequency);
        // Longer frequencies append their keys in several pieces, each formatted into this 96-byte
        // buffer; snprintf truncates anything longer.
        char buffer[96];
        TNString text("{");
        std::snprintf(buffer, sizeof buffer, "\"Range\":%d", rule.Range);
        text.Append(buffer);
        if (rule.Range == 1) {
            std::snprintf(buffer, sizeof buffer, ",\"Count\":%d", rule.Count);
            text.Append(buffer);
        } else if (rule.Range == 2) {
            // Written under the key "EndDate" as year-month-day with zero padding, which the
            // parser accepts once "EndDate_Date" is absent.
            std::snprintf(buffer, sizeof buffer, ",\"EndDate\":\"%04d-%02d-%02d\"", rule.EndDate.Rok,
                          rule.EndDate.Mesic, rule.EndDate.Den);
            text.Append(buffer);
        }
        switch (RecurrenceFrequency) {
        case rfHourly:
            // Hours are written with at least two digits, a form ParseHourlyStep reads back with
            // up to three.
            std::snprintf(buffer, sizeof buffer, ",\"RepeatHourly\":\"%02d:%02d:%02d\"", rule.RepeatHourly.Hodina,
                          rule.RepeatHourly.Minuta, rule.RepeatHourly.Sekunda);
            text.Append(buffer);
            break;
        case rfDaily:
            std::snprintf(buffer, sizeof buffer, ",\"RepeatDaily\":%d", rule.RepeatDaily);
            text.Append(buffer);
            break;
        case rfWeekly:
            std::snprintf(buffer, sizeof buffer, ",\"RepeatWeekly\":%d", rule.RepeatWeekly);
            text.Append(buffer);
            for (int32_t d = 1; d <= 7; ++d) {
                std::snprintf(buffer, sizeof buffer, ",\"RepeatWeeklyDay%d\":%d", d, *rule.WeeklyDay(d) != 0 ? 1 : 0);
                text.Append(buffer);
            }
            break;
        case rfMonthly:
            std::snprintf(buffer, sizeof buffer,
                          ",\"RepeatMonthly\":%d,\"RepeatMonthlyDayOfMonth\":%d,"
                          "\"RepeatMonthlyDayOfWeekInMonth1\":%d",
                          rule.RepeatMonthly, rule.RepeatMonthlyDayOfMonth, rule.RepeatMonthlyDayOfWeekInMonth1);
            text.Append(buffer);
            std::snprintf(buffer, sizeof buffer, ",\"RepeatMonthlyDayOfWeekInMonth2\":%d",
                          rule.RepeatMonthlyDayOfWeekInMonth2);
            text.Append(buffer);
            break;
        case rfAnnually:
            std::snprintf(buffer, sizeof buffer,
                          ",\"RepeatAnnually\":%d,\"RepeatAnnuallyDayInMonth1\":%d,"
                          "\"RepeatAnnuallyDayInMonth2\":%d",
                          rule.RepeatAnnually, rule.RepeatAnnuallyDayInMonth1, rule.RepeatAnnuallyDayInMonth2);
            text.Append(buffer);
            std::snprintf(buffer, sizeof buffer,
                          ",\"RepeatAnnuallyDayOfWeekInMonth1\":%d,"
                          "\"RepeatAnnuallyDayOfWeekInMonth2\":%d",
                          rule.RepeatAnnuallyDayOfWeekInMonth1, rule.RepeatAnnuallyDayOfWeekInMonth2);
            text.Append(buffer);
            std::snprintf(buffer, sizeof buffer, ",\"RepeatAnnuallyDayOfWeekInMonth3\":%d",
                          rule.RepeatAnnuallyDayOfWeekInMonth3);
            text.Append(buffer);
            break;
        default:
            break;
        }
        text.Append("}");
        RecurrenceSettings = text;
        LogWrite("[StringifyRecurrenceSettingsToJSON] ", RecurrenceSettings.Text, false);
    });
}

// A negative or zero n empties the array. Allocation failure is logged and reported as false,
// which makes OccurrenceGate stop the expansion.
bool TNPIMRecord::ResizeRecurrenceArray(int32_t n)
{
    return Guarded("[TNPIMRecord::ResizeRecurrenceArray]", false, [&] {
        try {
            MutableRule().RecurrenceArray.resize(n > 0 ? static_cast<size_t>(n) : 0);
        } catch (const std::bad_alloc&) {
            LogText("[TNPIMRecord::ResizeRecurrenceArray][ERROR]");
            return false;
        }
        return true;
    });
}

// Overwrites an existing entry only; a position outside the array returns false instead of growing
// it.
bool TNPIMRecord::SetRecurrenceArrayValues(int32_t pos, const TNTime& time)
{
    if (pos < 0 || static_cast<size_t>(pos) >= Rule().RecurrenceArray.size()) {
        return false;
    }
    MutableRule().RecurrenceArray[static_cast<size_t>(pos)] = EntryOf(time);
    return true;
}

namespace {

// An occurrence in the request strings: "YYYY%2DMM%2DDD;" and
// "HH%3AMM%3A00;", the URL-encoded "%04d-%02d-%02d" and "%02d:%02d:00" each
// followed by ";". Digits encode as themselves, so the encoded form is
// written directly.
constexpr int32_t kEncodedDateLength = 15;
constexpr int32_t kEncodedTimeLength = 13;
// A year above 9999 writes more digits.
constexpr int32_t kEncodedRoom = 32;

// Expects a value below 100; it writes exactly two bytes and returns the position after them.
char* PutTwoDigits(char* out, uint32_t value)
{
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

// Writes value in decimal with at least `width` (2 or 4) digits, as "%0*u"
// would.
char* PutDigits(char* out, uint32_t value, int32_t width)
{
    if (width == 2 && value < 100) {
        return PutTwoDigits(out, value);
    }
    if (width == 4 && value < 10000) {
        return PutTwoDigits(PutTwoDigits(out, value / 100), value % 100);
    }
    // Wider values are written back to front after their digits are counted. Example: 12345 with
    // width 4 counts 5 digits and writes "12345", while 7 with width 4 takes the fast path and
    // writes "0007".
    int32_t n = 1;
    for (uint32_t rest = value / 10; rest > 0; rest /= 10) {
        ++n;
    }
    n = std::max(n, width);
    for (int32_t i = n - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + n;
}

// No terminator is written; callers track the length through the returned pointer.
char* PutText(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// A four-digit year with two-digit month and day gives 4 + 3 + 2 + 3 + 2 + 1 = 15 bytes, which is
// kEncodedDateLength.
std::string_view EncodedDate(const TNRecurrenceEntry& entry, char (&buffer)[kEncodedRoom])
{
    char* out = PutDigits(buffer, entry.Year, 4);
    out = PutText(out, "%2D");
    out = PutDigits(out, entry.Month, 2);
    out = PutText(out, "%2D");
    out = PutDigits(out, entry.Day, 2);
    *out++ = ';';
    return {buffer, static_cast<size_t>(out - buffer)};
}

// Two-digit hour and minute give 2 + 3 + 2 + 6 = 13 bytes, which is kEncodedTimeLength.
std::string_view EncodedTime(const TNRecurrenceEntry& entry, char (&buffer)[kEncodedRoom])
{
    char* out = PutDigits(buffer, entry.Hour, 2);
    out = PutText(out, "%3A");
    out = PutDigits(out, entry.Minute, 2);
    out = PutText(out, "%3A00;");
    return {buffer, static_cast<size_t>(out - buffer)};
}

// Starts the date and time strings of one request, each with room for all
// its occurrences.
void BeginRequest(TNRequestStrings& dates, TNRequestStrings& times, int32_t index)
{
    dates.Begin(index, "&d=", TNPIMRecord::kOccurrencesPerRequest * kEncodedDateLength);
    times.Begin(index, "&t=", TNPIMRecord::kOccurrencesPerRequest * kEncodedTimeLength);
}

} // namespace

// Appends the entry at pos to the current date and time request strings and counts it in
// countInString. With N as kOccurrencesPerRequest, the N-th entry resets the count to 0 and opens
// the next string. When that would pass kRequestStrings, it returns false after the entry was
// already appended, and the gate stops.
bool TNPIMRecord::AddOneRecurrenceRequest(int32_t pos, int32_t& stringIndex, int32_t& countInString)
{
    return Guarded("[TNPIMRecord::AddOneRecurrenceRequest]", false, [&] {
        LogText("[TNPIMRecord::AddOneRecurrenceRequest][BEGIN]");
        // A position outside the array or a string index outside the request strings is refused
        // before anything is written.
        if (pos < 0 || static_cast<size_t>(pos) >= Rule().RecurrenceArray.size() || stringIndex < 0 ||
            stringIndex >= kRequestStrings) {
            return false;
        }
        TNRecurrenceRule& rule = MutableRule();
        const TNRecurrenceEntry& entry = rule.RecurrenceArray[static_cast<size_t>(pos)];
        char date[kEncodedRoom];
        char time[kEncodedRoom];
        if (!rule.RecurrenceDates.Append(stringIndex, EncodedDate(entry, date)) ||
            !rule.RecurrenceTimes.Append(stringIndex, EncodedTime(entry, time))) {
            return false;
        }
        if (++countInString >= kOccurrencesPerRequest) {
            countInString = 0;
            if (++stringIndex >= kRequestStrings) {
                LogTextInt("[TNPIMRecord::AddOneRecurrenceRequest][END] false; "
                           "requests_count = ",
                           stringIndex * kOccurrencesPerRequest);
                return false;
            }
            BeginRequest(rule.RecurrenceDates, rule.RecurrenceTimes, stringIndex);
        }
        LogText("[TNPIMRecord::AddOneRecurrenceRequest][END] true");
        return true;
    });
}

// Values outside what the editor offers would repeat one moment a thousand
// times or reach no date at all; such a rule lists nothing.
bool TNPIMRecord::RuleIsInRange() const
{
    const TNRecurrenceRule& rule = Rule();
    switch (RecurrenceFrequency) {
    case rfHourly:
        // Hourly steps may reach 168 hours; seconds are not checked, because ExpandHourly builds
        // the step from hours and minutes only.
        if (rule.RepeatHourly.Hodina > 168) {
            LogRuleError("RepeatHourly hours", rule.RepeatHourly.Hodina);
            return false;
        }
        if (rule.RepeatHourly.Minuta > 59) {
            LogRuleError("RepeatHourly minutes", rule.RepeatHourly.Minuta);
            return false;
        }
        if (rule.RepeatHourly.Hodina == 0 && rule.RepeatHourly.Minuta == 0) {
            LogRuleError("RepeatHourly minutes in all", 0);
            return false;
        }
        return true;
    case rfDaily:
        if (!StepInRange(rule.RepeatDaily)) {
            LogRuleError("RepeatDaily", rule.RepeatDaily);
            return false;
        }
        return true;
    case rfWeekly:
        if (!StepInRange(rule.RepeatWeekly)) {
            LogRuleError("RepeatWeekly", rule.RepeatWeekly);
            return false;
        }
        return true;
    case rfMonthly:
        if (!StepInRange(rule.RepeatMonthly)) {
            LogRuleError("RepeatMonthly", rule.RepeatMonthly);
            return false;
        }
        // A nonzero day code wins. The weekday fields are checked only when it is 0 and either of
        // them is nonzero, the same order ExpandRule chooses in.
        if (rule.RepeatMonthlyDayOfMonth != 0) {
            if (!DayCodeInRange(rule.RepeatMonthlyDayOfMonth)) {
                LogRuleError("RepeatMonthlyDayOfMonth", rule.RepeatMonthlyDayOfMonth);
                return false;
            }
        } else if (rule.RepeatMonthlyDayOfWeekInMonth1 != 0 || rule.RepeatMonthlyDayOfWeekInMonth2 != 0) {
            if (!OrdinalInRange(rule.RepeatMonthlyDayOfWeekInMonth1)) {
                LogRuleError("RepeatMonthlyDayOfWeekInMonth1", rule.RepeatMonthlyDayOfWeekInMonth1);
                return false;
            }
            if (!WeekdayInRange(rule.RepeatMonthlyDayOfWeekInMonth2)) {
                LogRuleError("RepeatMonthlyDayOfWeekInMonth2", rule.RepeatMonthlyDayOfWeekInMonth2);
                return false;
            }
        }
        return true;
    case rfAnnually:
        if (!StepInRange(rule.RepeatAnnually)) {
            LogRuleError("RepeatAnnually", rule.RepeatAnnually);
            return false;
        }
        // The day form takes its month from RepeatAnnuallyDayInMonth2, and the weekday form takes
        // it from RepeatAnnuallyDayOfWeekInMonth3.
        if (rule.RepeatAnnuallyDayInMonth1 != 0) {
            if (!DayCodeInRange(rule.RepeatAnnuallyDayInMonth1)) {
                LogRuleError("RepeatAnnuallyDayInMonth1", rule.RepeatAnnuallyDayInMonth1);
                return false;
            }
            if (!MonthInRange(rule.RepeatAnnuallyDayInMonth2)) {
                LogRuleError("RepeatAnnuallyDayInMonth2", rule.RepeatAnnuallyDayInMonth2);
                return false;
            }
        } else if (rule.RepeatAnnuallyDayOfWeekInMonth1 != 0 || rule.RepeatAnnuallyDayOfWeekInMonth2 != 0) {
            if (!OrdinalInRange(rule.RepeatAnnuallyDayOfWeekInMonth1)) {
                LogRuleError("RepeatAnnuallyDayOfWeekInMonth1", rule.RepeatAnnuallyDayOfWeekInMonth1);
                return false;
            }
            if (!WeekdayInRange(rule.RepeatAnnuallyDayOfWeekInMonth2)) {
                LogRuleError("RepeatAnnuallyDayOfWeekInMonth2", rule.RepeatAnnuallyDayOfWeekInMonth2);
                return false;
            }
            if (!MonthInRange(rule.RepeatAnnuallyDayOfWeekInMonth3)) {
                LogRuleError("RepeatAnnuallyDayOfWeekInMonth3", rule.RepeatAnnuallyDayOfWeekInMonth3);
                return false;
            }
        }
        return true;
    // Any other frequency passes, and ExpandRule lists nothing for it.
    default:
        return true;
    }
}

namespace {

// The one gate every candidate of an expansion passes, in this order: the
// end date, the limit, the skip of Begin itself, the array's growth and the
// request strings. A generator stops at the first false.
class OccurrenceGate {
public:
    // Range 1 limits the count to Count, Range 2 sets an end at the start of EndDate, and
    // otherwise the limit stays kMaxOccurrences. A positive maximum below the limit lowers it;
    // e.g. Count 20 with maximum 5 gives 5, and maximum 0 leaves 20.
    OccurrenceGate(TNPIMRecord& record, const TNTime& start, bool makeRequests, int32_t maximum)
        : record_(record), makeRequests_(makeRequests), startHour_(static_cast<uint8_t>(start.Hodina)),
          startMinute_(static_cast<uint8_t>(start.Minuta))
    {
        const TNRecurrenceRule& rule = record.Rule();
        if (rule.Range == 1) {
            limit_ = rule.Count;
        } else if (rule.Range == 2) {
            TNTime end;
            end.Copy(&rule.EndDate);
            // The end is taken at 00:00, so for day candidates dayNumber >= endDay_ excludes
            // EndDate itself, and hourly moments stop when that day begins.
            end.NastavCas(0, 0);
            hasEnd_ = true;
            endInstant_ = end.Timestamp;
            endDay_ = civil::DaysFromCivil(end.Rok, end.Mesic, end.Den);
        }
        if (maximum > 0 && maximum < limit_) {
            limit_ = maximum;
        }
        // Every candidate keeps the start's time of day to the second, so one
        // on Begin's date is Begin itself, unless Begin has no time of day
        // (the start is then 07:00, which Begin is not).
        if (record.Begin.Hodina != TNTime::NoTime) {
            beginDay_ = civil::DaysFromCivil(record.Begin.Rok, record.Begin.Mesic, record.Begin.Den);
            beginInstant_ = start.Timestamp;
        }
        // The request strings are restarted for each expansion, so string 0 is open before the
        // first accepted candidate.
        if (makeRequests_) {
            TNRecurrenceRule& requests = record.MutableRule();
            requests.RecurrenceDates.Clear();
            requests.RecurrenceTimes.Clear();
            BeginRequest(requests.RecurrenceDates, requests.RecurrenceTimes, 0);
        }
    }

    // The candidate on a day, at the start's time of day.
    bool OfferDay(int64_t dayNumber)
    {
        // A candidate past year 9999 stops the expansion without being counted.
        civil::Date date = civil::CivilFromDays(dayNumber);
        if (date.Year > kLastYear) {
            return false;
        }
        TNRecurrenceEntry candidate;
        candidate.Year = static_cast<uint16_t>(date.Year);
        candidate.Month = static_cast<uint8_t>(date.Month);
        candidate.Day = static_cast<uint8_t>(date.Day);
        candidate.Hour = startHour_;
        candidate.Minute = startMinute_;
        candidate.Weekday = static_cast<uint8_t>(civil::WeekdayFromDays(dayNumber));
        return Offer(candidate, hasEnd_ && dayNumber >= endDay_, beginDay_ >= 0 && dayNumber == beginDay_);
    }

    // The candidate at a moment of an hourly rule.
    bool OfferMoment(const TNTime& moment)
    {
        if (moment.Rok > kLastYear) {
            return false;
        }
        // Moments compare by timestamp against EndDate's midnight and Begin's instant, unlike
        // days, which compare by day number.
        return Offer(EntryOf(moment), hasEnd_ && moment.Timestamp >= endInstant_,
                     beginDay_ >= 0 && moment.Timestamp == beginInstant_);
    }

    int32_t Counted() const { return counted_; }

private:
    // Once done_ is set, every later offer fails at once. A candidate that equals Begin is skipped
    // without counting, but only before anything has been counted. Example: with limit 3, three
    // candidates are accepted and the fourth call sets done_ and returns false.
    bool Offer(const TNRecurrenceEntry& candidate, bool pastEnd, bool isBegin)
    {
        if (done_) {
            return false;
        }
        if (pastEnd || counted_ >= limit_) {
            done_ = true;
            return false;
        }
        // Returning true lets the generator continue past Begin's own date, which some generators
        // offer first.
        if (isBegin && counted_ == 0) {
            return true;
        }
        // The new entry goes at the end of RecurrenceArray, and its index is what
        // AddOneRecurrenceRequest reads back.
        const auto pos = static_cast<int32_t>(record_.Rule().RecurrenceArray.size());
        if (!record_.ResizeRecurrenceArray(pos + 1)) {
            done_ = true;
            return false;
        }
        record_.MutableRule().RecurrenceArray.back() = candidate;
        if (makeRequests_ && !record_.AddOneRecurrenceRequest(pos, stringIndex_, countInString_)) {
            done_ = true;
            return false;
        }
        ++counted_;
        return true;
    }

    TNPIMRecord& record_;
    const bool makeRequests_;
    const uint8_t startHour_;
    const uint8_t startMinute_;
    // Stays at kMaxOccurrences unless the constructor applies Count or maximum.
    int32_t limit_ = kMaxOccurrences;
    bool hasEnd_ = false;
    int64_t endDay_ = 0;
    int64_t endInstant_ = 0;
    // -1 marks Begin as having no time of day, so no candidate is ever skipped as Begin.
    int64_t beginDay_ = -1;
    int64_t beginInstant_ = 0;
    int32_t counted_ = 0;
    // Position in the request strings; passed by reference so AddOneRecurrenceRequest can advance
    // it.
    int32_t stringIndex_ = 0;
    int32_t countInString_ = 0;
    bool done_ = false;
};

int64_t DayOf(const TNTime& time)
{
    return civil::DaysFromCivil(time.Rok, time.Mesic, time.Den);
}

// Every step of (hours, minutes) from the start, the time of day moving on.
void ExpandHourly(OccurrenceGate& gate, const TNTime& start, int32_t hours, int32_t minutes)
{
    // The step is in seconds: 1 h 30 min gives (60 + 30) × 60 = 5400. k starts at 1, so the first
    // moment is one step after the start.
    const int64_t step = (static_cast<int64_t>(hours) * 60 + minutes) * 60;
    for (int32_t k = 1; k <= kMaxOccurrences; ++k) {
        TNTime moment;
        moment.SetTimestamp(start.Timestamp + k * step);
        if (!gate.OfferMoment(moment)) {
            return;
        }
    }
}

// Day k is the start day plus k steps; e.g. step 3 offers the start day + 3, + 6, + 9 and so on,
// never the start day itself.
void ExpandDaily(OccurrenceGate& gate, const TNTime& start, int32_t step)
{
    const int64_t startDay = DayOf(start);
    for (int32_t k = 1; k <= kMaxOccurrences; ++k) {
        if (!gate.OfferDay(startDay + static_cast<int64_t>(k) * step)) {
            return;
        }
    }
}

// The flagged days of the start's week from the start on, then those of
// every step-th week after it.
void ExpandWeekly(OccurrenceGate& gate, const TNTime& start, int32_t step, const WeekdayFlags& days)
{
    // With no flagged day the function returns at once.
    if (std::find(days.begin() + 1, days.end(), true) == days.end()) {
        return;
    }
    int64_t day = DayOf(start);
    // week advances only at Sundays, so the loop ends after kMaxWeeks week boundaries even if the
    // gate never refuses.
    for (int32_t week = 0; week < kMaxWeeks;) {
        int32_t weekday = civil::WeekdayFromDays(day);
        if (days[static_cast<size_t>(weekday)] && !gate.OfferDay(day)) {
            return;
        }
        // Sunday (7) ends a week: step - 1 whole weeks are skipped before ++day lands on a Monday.
        // Example: step 2 from a Wednesday offers the flagged days Wednesday to Sunday, then moves
        // to the Monday 14 days after the start week's Monday.
        if (weekday == 7) {
            day += static_cast<int64_t>(step - 1) * 7;
            ++week;
        }
        ++day;
    }
}

// The start's own date, then the coded day of every step-th month.
void ExpandMonthlyOnDay(OccurrenceGate& gate, const TNTime& start, int32_t step, int32_t dayCode)
{
    // The start's date is offered first; when it is Begin, the gate skips it without counting.
    if (!gate.OfferDay(DayOf(start))) {
        return;
    }
    // Months are numbered year × 12 + month - 1, so adding k × step carries into years; e.g.
    // November (year × 12 + 10) plus 2 gives (year + 1) × 12 + 0, January of the next year.
    const int64_t firstMonth = static_cast<int64_t>(start.Rok) * 12 + (start.Mesic - 1);
    for (int32_t k = 1; k < kMaxSteps; ++k) {
        int64_t index = firstMonth + static_cast<int64_t>(k) * step;
        int64_t year = index / 12;
        int32_t month = static_cast<int32_t>(index % 12) + 1;
        // CodedDay resolves codes 96 to 99 against each target month, so code 99 follows month
        // ends of 31, 30, 29 or 28 days.
        if (year > kLastYear || !gate.OfferDay(civil::DaysFromCivil(year, month, CodedDay(year, month, dayCode)))) {
            return;
        }
    }
}

// The n-th weekday of every step-th month; in the start's month only from
// the start's day on.
void ExpandMonthlyOnWeekday(OccurrenceGate& gate, const TNTime& start, int32_t step, int32_t ordinal, int32_t weekday)
{
    // k starts at 0, so the start's month is included and searched from the start's day; later
    // months are searched from day 1. A month with no match gives 0, is passed over, and still
    // counts toward kMaxMonthSteps.
    int64_t index = static_cast<int64_t>(start.Rok) * 12 + (start.Mesic - 1);
    int32_t fromDay = start.Den;
    for (int32_t k = 0; k < kMaxMonthSteps; ++k) {
        auto year = static_cast<int32_t>(index / 12);
        int32_t month = static_cast<int32_t>(index % 12) + 1;
        if (year > kLastYear) {
            return;
        }
        int32_t day = NthWeekdayOnOrAfter(year, month, fromDay, ordinal, weekday);
        if (day > 0 && !gate.OfferDay(civil::DaysFromCivil(year, month, day))) {
            return;
        }
        index += step;
        fromDay = 1;
    }
}

// The start's own date, then the coded day of the month in every step-th
// year.
void ExpandAnnuallyOnDay(OccurrenceGate& gate, const TNTime& start, int32_t step, int32_t dayCode, int32_t month)
{
    if (!gate.OfferDay(DayOf(start))) {
        return;
    }
    for (int32_t k = 1; k < kMaxSteps; ++k) {
        // The year advances by step from the start's year, while the month is the rule's, so the
        // start date offered first may lie in a different month.
        int64_t year = start.Rok + static_cast<int64_t>(k) * step;
        if (year > kLastYear || !gate.OfferDay(civil::DaysFromCivil(year, month, CodedDay(year, month, dayCode)))) {
            return;
        }
    }
}

// The n-th weekday of the month in every step-th year, from the start's date
// on.
void ExpandAnnuallyOnWeekday(OccurrenceGate& gate, const TNTime& start, int32_t step, int32_t ordinal, int32_t weekday,
                             int32_t month)
{
    // Each year is searched from day 1, and a match before the start date is dropped, so the
    // start's year, covered by k = 0, counts only from the start on.
    const int64_t startDay = DayOf(start);
    for (int32_t k = 0; k < kMaxSteps; ++k) {
        int64_t year = start.Rok + static_cast<int64_t>(k) * step;
        if (year > kLastYear) {
            return;
        }
        int32_t day = NthWeekdayOnOrAfter(static_cast<int32_t>(year), month, 1, ordinal, weekday);
        // A year in which the month has no such weekday is passed over.
        if (day == 0) {
            continue;
        }
        int64_t dayNumber = civil::DaysFromCivil(year, month, day);
        if (dayNumber >= startDay && !gate.OfferDay(dayNumber)) {
            return;
        }
    }
}

// The generator of the rule's frequency and form; a monthly or annual rule
// with neither form set and a weekly rule without days list nothing.
void ExpandRule(OccurrenceGate& gate, const TNTime& start, int32_t frequency, const TNRecurrenceRule& rule)
{
    switch (frequency) {
    case rfHourly:
        ExpandHourly(gate, start, rule.RepeatHourly.Hodina, rule.RepeatHourly.Minuta);
        break;
    case rfDaily:
        ExpandDaily(gate, start, rule.RepeatDaily);
        break;
    case rfWeekly:
        ExpandWeekly(gate, start, rule.RepeatWeekly, WeekdaysOf(rule));
        break;
    case rfMonthly:
        // The day form is tested first, so a monthly rule with a day code uses it even when
        // weekday fields are also set.
        if (rule.RepeatMonthlyDayOfMonth > 0) {
            ExpandMonthlyOnDay(gate, start, rule.RepeatMonthly, rule.RepeatMonthlyDayOfMonth);
        } else if (rule.RepeatMonthlyDayOfWeekInMonth1 > 0 && rule.RepeatMonthlyDayOfWeekInMonth2 > 0) {
            ExpandMonthlyOnWeekday(gate, start, rule.RepeatMonthly, rule.RepeatMonthlyDayOfWeekInMonth1,
                                   rule.RepeatMonthlyDayOfWeekInMonth2);
        }
        break;
    case rfAnnually:
        if (rule.RepeatAnnuallyDayInMonth1 > 0) {
            ExpandAnnuallyOnDay(gate, start, rule.RepeatAnnually, rule.RepeatAnnuallyDayInMonth1,
                                rule.RepeatAnnuallyDayInMonth2);
        } else if (rule.RepeatAnnuallyDayOfWeekInMonth1 > 0 && rule.RepeatAnnuallyDayOfWeekInMonth2 > 0) {
            ExpandAnnuallyOnWeekday(gate, start, rule.RepeatAnnually, rule.RepeatAnnuallyDayOfWeekInMonth1,
                                    rule.RepeatAnnuallyDayOfWeekInMonth2, rule.RepeatAnnuallyDayOfWeekInMonth3);
        }
        break;
    default:
        break;
    }
}

} // namespace

// Rebuilds the record's occurrences: the old array is cleared and the text reparsed. A rule that
// fails RuleIsInRange leaves the array empty and returns 0. Otherwise the gate collects entries
// while the matching generator runs, and the return value is the gate's count, which leaves out
// Begin itself.
int32_t TNPIMRecord::CreateRecurrenceArray(bool makeRequests, int32_t maximum)
{
    return Guarded("[TNPIMRecord::CreateRecurrenceArray]", 0, [&]() -> int32_t {
        LogTextUInt("[TNPIMRecord::CreateRecurrenceArray][BEGIN] ID = ", ID);

        // The start: Begin, at 07:00 when it has no time of day.
        TNTime start;
        start.Copy(&Begin);
        if (start.Hodina == TNTime::NoTime) {
            start.NastavCas(7, 0);
        } else {
            // Called so that start.Timestamp is computed before the gate and ExpandHourly read it.
            start.GetTimestamp();
        }
        // The clearing is skipped when the record holds no rule yet.
        if (HasRule()) {
            MutableRule().RecurrenceArray.clear();
        }
        ParseRecurrenceSettingsFromJSON();
        LogTextInt("[TNPIMRecord::CreateRecurrenceArray] RecurrenceFrequency = ", RecurrenceFrequency);

        int32_t counted = 0;
        // The gate, and with it the reset of the request strings, is created only for a rule
        // within range.
        if (RuleIsInRange()) {
            OccurrenceGate gate(*this, start, makeRequests, maximum);
            ExpandRule(gate, start, RecurrenceFrequency, Rule());
            counted = gate.Counted();
        }
        LogTextInt("[TNPIMRecord::CreateRecurrenceArray][END] real_recurrence_count = ", counted);
        return counted;
    });
}

namespace {

// Example: 2 hours and 15 minutes give "Každé 2 hodiny a 15 minut"; the minutes part is omitted
// when it is 0.
void AppendHourlyTitle(TNString* out, int32_t hours, int32_t minutes)
{
    AppendCounted(out, hours, "Každou ", "Každé ", "Každých ", " hodinu", " hodiny", " hodin");
    if (minutes != 0) {
        out->Append(" a ");
        out->AppendInt(minutes);
        out->Append(ByNumber(minutes, " minutu", " minuty", " minut"));
    }
}

// Example: 1 gives "Každý 1 den" and 5 gives "Každých 5 dní".
void AppendDailyTitle(TNString* out, int32_t step)
{
    AppendCounted(out, step, "Každý ", "Každé ", "Každých ", " den", " dny", " dní");
}

void AppendWeeklyTitle(TNString* out, int32_t step, const WeekdayFlags& days)
{
    // Step 1 is worded without a number, so the empty one-forms passed below are never reached.
    if (step == 1) {
        out->Append("Každý týden");
    } else {
        AppendCounted(out, step, "", "Každé ", "Každých ", "", " týdny", " týdnů");
    }
    int32_t set[7];
    int32_t setCount = 0;
    for (int32_t d = 1; d <= 7; ++d) {
        if (days[static_cast<size_t>(d)]) {
            set[setCount++] = d;
        }
    }
    // All seven flags collapse into one phrase. Otherwise days are joined by commas and a final "
    // a "; e.g. Monday, Wednesday and Friday give " v pondělí, středu a pátek".
    if (setCount == 7) {
        out->Append(", každý den v daném týdnu");
    } else if (setCount > 0) {
        out->Append(" v ");
        for (int32_t i = 0; i < setCount; ++i) {
            if (i > 0) {
                out->Append(i == setCount - 1 ? " a " : ", ");
            }
            out->Append(WeekdayAccusative(set[i]));
        }
    }
}

// ", vždy druhé úterý" and the like.
void AppendNthWeekday(TNString* out, int32_t ordinal, int32_t weekday)
{
    out->Append(", vždy ");
    out->Append(Ordinal(ordinal, weekday));
    out->Append(" ");
    out->Append(WeekdayAccusative(weekday));
}

void AppendMonthlyTitle(TNString* out, const TNRecurrenceRule& rule)
{
    if (rule.RepeatMonthly == 1) {
        out->Append("Každý měsíc");
    } else {
        AppendCounted(out, rule.RepeatMonthly, "", "Každé ", "Každých ", "", " měsíce", " měsíců");
    }
    // Codes 96 to 99 get fixed phrases, and other positive codes are written as a number. With no
    // day code, the weekday form is used when both of its fields are set. Example: RepeatMonthly 3
    // with code 15 gives "Každé 3 měsíce, vždy 15. den v daném měsíci".
    switch (rule.RepeatMonthlyDayOfMonth) {
    case 96:
        out->Append(", vždy 3 dny před koncem daného měsíce");
        break;
    case 97:
        out->Append(", vždy 2 dny před koncem daného měsíce");
        break;
    case 98:
        out->Append(", vždy předposlední den v daném měsíci");
        break;
    case 99:
        out->Append(", vždy poslední den v daném měsíci");
        break;
    default:
        if (rule.RepeatMonthlyDayOfMonth > 0) {
            out->Append(", vždy ");
            out->AppendInt(rule.RepeatMonthlyDayOfMonth);
            out->Append(". den v daném měsíci");
        } else if (rule.RepeatMonthlyDayOfWeekInMonth1 > 0 && rule.RepeatMonthlyDayOfWeekInMonth2 > 0) {
            AppendNthWeekday(out, rule.RepeatMonthlyDayOfWeekInMonth1, rule.RepeatMonthlyDayOfWeekInMonth2);
            out->Append(" v daném měsíci");
        }
        break;
    }
}

void AppendAnnualTitle(TNString* out, const TNRecurrenceRule& rule)
{
    if (rule.RepeatAnnually == 1) {
        out->Append("Každý rok");
    } else {
        AppendCounted(out, rule.RepeatAnnually, "", "Každé ", "Každých ", "", " roky", " let");
    }
    // month starts as the day form's month and is switched to RepeatAnnuallyDayOfWeekInMonth3 for
    // the weekday form. With neither form set, the sentence ends after the step, with no month.
    int32_t month = rule.RepeatAnnuallyDayInMonth2;
    switch (rule.RepeatAnnuallyDayInMonth1) {
    case 96:
        out->Append(", vždy .3 den ");
        break;
    case 97:
        out->Append(", vždy .2 den ");
        break;
    case 98:
        out->Append(", vždy předposlední den ");
        break;
    case 99:
        out->Append(", vždy poslední den ");
        break;
    default:
        if (rule.RepeatAnnuallyDayInMonth1 > 0) {
            out->Append(", vždy ");
            out->AppendInt(rule.RepeatAnnuallyDayInMonth1);
            out->Append(". den ");
        } else if (rule.RepeatAnnuallyDayOfWeekInMonth1 > 0 && rule.RepeatAnnuallyDayOfWeekInMonth2 > 0) {
            AppendNthWeekday(out, rule.RepeatAnnuallyDayOfWeekInMonth1, rule.RepeatAnnuallyDayOfWeekInMonth2);
            out->Append(" ");
            month = rule.RepeatAnnuallyDayOfWeekInMonth3;
        } else {
            return;
        }
        break;
    }
    out->AppendMonthLocative(month, false);
    out->Append(" daného roku");
}

} // namespace

// out is reset first. A record with RecurrenceMasterID above 0 is described as an occurrence of
// that master rather than by its own rule. Every other sentence, including the one for no
// repetition, ends with " [Změnit]".
void TNPIMRecord::GetRecurrenceTitleString(TNString* out) const
{
    const TNRecurrenceRule& rule = Rule();
    Guarded("[TNPIMRecord::GetRecurrenceTitleString]", [&] {
        if (out == nullptr) {
            return;
        }
        out->Set("");
        if (RecurrenceMasterID > 0) {
            out->Append("Toto je opakovaný výskyt záznamu s ID ");
            out->AppendUInt(RecurrenceMasterID);
            return;
        }
        switch (RecurrenceFrequency) {
        case rfHourly:
            AppendHourlyTitle(out, rule.RepeatHourly.Hodina, rule.RepeatHourly.Minuta);
            break;
        case rfDaily:
            AppendDailyTitle(out, rule.RepeatDaily);
            break;
        case rfWeekly:
            AppendWeeklyTitle(out, rule.RepeatWeekly, WeekdaysOf(rule));
            break;
        case rfMonthly:
            AppendMonthlyTitle(out, rule);
            break;
        case rfAnnually:
            AppendAnnualTitle(out, rule);
            break;
        default:
            out->Append("Neopakuje se");
            break;
        }
        out->Append(" [Změnit]");
    });
}

// Copies the master's month and day into year. A master on 29 February becomes 28 February in a
// year that is not a leap year.
void TNPIMRecord::SetYearlyCopyDate(TNTime& copy, const TNTime& master, int32_t year)
{
    int32_t day = master.Den;
    if (master.Mesic == 2 && day == 29 && !civil::IsLeapYear(year)) {
        day = 28;
    }
    copy.SetDate(day, master.Mesic, year);
}
