/*
 * Holds the record editor's rules as plain functions over TNEditorDate values, with TNTime used
 * only to turn a date into local seconds and back. Date arithmetic goes through EditorTimestamp,
 * adds seconds and returns through EditorDateAt, which yields a timed value, so date-only results
 * get their flags restored afterwards. EditorTimeChange and EditorLengthTyped couple begin, end
 * and the length field. The caller carries LastLength from one result into the next state, and -1
 * there means no length has been set yet. The checks return a caption, a text and a focus field,
 * and an empty text passes.
 */
#include "dialog/record_editor_logic.h"

#include "foundation/local_ids.h"
#include "foundation/time.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

// Hour written into a TNTime for a value without a time; the minute is then 0.
constexpr int32_t kNoTime = TNTime::NoTime;
// Default length in minutes, used where no length can be derived and as the first end after a
// begin.
constexpr int32_t kDefaultLength = 15;
constexpr size_t kMaxTextCharacters = 1024;
constexpr int64_t kSecondsPerDay = 86400;

// Copies the fields into a TNTime without computing its timestamp, which EditorTimestamp does;
// seconds are always 0.
TNTime ToTime(const TNEditorDate& value)
{
    TNTime time;
    time.Rok = static_cast<uint16_t>(value.Year);
    time.Mesic = static_cast<uint16_t>(value.Month);
    time.Den = static_cast<uint16_t>(value.Day);
    time.Hodina = static_cast<uint16_t>(value.HasTime ? value.Hour : kNoTime);
    time.Minuta = static_cast<uint16_t>(value.HasTime ? value.Minute : 0);
    time.Sekunda = 0;
    return time;
}

bool Complete(const TNEditorDate& value)
{
    return value.HasDate && value.HasTime;
}

// Days between two dates, by their local midnights (summer time shifts
// an hour at most).
int64_t WholeDaysBetween(const TNEditorDate& from, const TNEditorDate& to)
{
    // Rounds to the nearest whole day so that a 23- or 25-hour day between the midnights still
    // counts as one: a difference of 82800 seconds gives (82800 + 43200) / 86400 = 1, and -82800
    // gives -126000 / 86400 = -1 by truncation toward zero.
    const int64_t a = EditorTimestamp(TNEditorDate::DateOnly(from.Year, from.Month, from.Day));
    const int64_t b = EditorTimestamp(TNEditorDate::DateOnly(to.Year, to.Month, to.Day));
    const int64_t difference = b - a;
    return (difference + (difference >= 0 ? kSecondsPerDay / 2 : -kSecondsPerDay / 2)) / kSecondsPerDay;
}

TNEditorDate AddDays(const TNEditorDate& value, int64_t days)
{
    // Half a day is added so that a day of 23 or 25 hours still lands inside the target day; the
    // one caller passes a date-only end, whose timestamp is that day's 00:00.
    TNEditorDate moved = EditorDateAt(EditorTimestamp(value) + days * kSecondsPerDay + kSecondsPerDay / 2);
    // EditorDateAt returns a timed value, so the input's time flag is put back; a date-only result
    // gets hour and minute 0, as DateOnly does, so == against the old end works.
    moved.HasTime = value.HasTime;
    moved.Hour = value.HasTime ? value.Hour : 0;
    moved.Minute = value.HasTime ? value.Minute : 0;
    return moved;
}

// The time an end gained came from when its date was set: at or before
// the begin it would give no length at all.
TNEditorDate EndWithAddedTime(const TNEditorDate& begin, const TNEditorDate& end)
{
    // The end is kept when either date is missing or it is strictly later than the begin;
    // otherwise it becomes begin + 15 minutes, e.g. begin 10:00 and an end that gained 09:00 on
    // the same day gives 10:15.
    if (!begin.HasDate || !end.HasDate || EditorTimestamp(end) > EditorTimestamp(begin))
        return end;
    return EditorAddMinutes(begin, kDefaultLength);
}

TNEditorCheck Refusal(const char* caption, const char* text, TNEditorFocus focus)
{
    return TNEditorCheck{caption, text, focus};
}

// Writes the name once, before the first ticked entry, then each ticked id followed by ';'; with
// nothing ticked it writes nothing. Ids 3 ticked, 4 unticked and 5 ticked give the name + "3;5;".
void AppendTicked(std::string& out, const char* name, const std::vector<TNShareEntry>& entries)
{
    bool first = true;
    for (const TNShareEntry& entry : entries) {
        if (entry.Checked == 0)
            continue;
        if (first)
            out += name;
        first = false;
        out += std::to_string(entry.Id) + ";";
    }
}

} // namespace

// Hour and minute are 0 so two date-only values of the same day compare equal with the defaulted
// ==.
TNEditorDate TNEditorDate::DateOnly(int32_t year, int32_t month, int32_t day)
{
    return TNEditorDate{true, false, year, month, day, 0, 0};
}

TNEditorDate TNEditorDate::At(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute)
{
    return TNEditorDate{true, true, year, month, day, hour, minute};
}

void EditorDateToRecordTime(const TNEditorDate& value, bool& has, TNTime& time)
{
    // Without a date the fields are zeroed and the hour set to NoTime, so no earlier date stays in
    // the caller's TNTime.
    has = value.HasDate;
    if (!value.HasDate) {
        time.Rok = time.Mesic = time.Den = 0;
        time.Hodina = TNTime::NoTime;
        time.Minuta = 0;
        return;
    }
    time.SetDate(value.Day, value.Month, value.Year);
    time.NastavCas(static_cast<uint16_t>(value.HasTime ? value.Hour : TNTime::NoTime),
                   static_cast<uint16_t>(value.HasTime ? value.Minute : 0));
    time.GetTimestamp();
}

TNEditorDate EditorDateFromRecordTime(bool has, const TNTime& time)
{
    // Inverse of EditorDateToRecordTime: no date gives an empty value, a NoTime hour a date-only
    // value, anything else a timed one.
    if (!has)
        return {};
    if (time.Hodina == TNTime::NoTime)
        return TNEditorDate::DateOnly(time.Rok, time.Mesic, time.Den);
    return TNEditorDate::At(time.Rok, time.Mesic, time.Den, time.Hodina, time.Minuta);
}

TNClickedTimes EditorTimesFromDayClick(const TNEditorDate& day, int32_t hour, int32_t minute, int32_t nowHour,
                                       int32_t nowMinute)
{
    // A minute of -999 marks a click without a time, so the current time is used instead.
    constexpr int32_t kNoClickedMinute = -999;
    if (minute == kNoClickedMinute) {
        hour = nowHour;
        minute = nowMinute;
    }
    // Rounded down to the quarter: 10:37 becomes 10:30, and the end 11:30.
    minute -= minute % 15;
    TNClickedTimes times;
    times.Begin = TNEditorDate::At(day.Year, day.Month, day.Day, hour, minute);
    times.End = EditorAddMinutes(times.Begin, 60);
    return times;
}

TNClickedTimes EditorTimesFromSlot(const TNEditorDate& begin)
{
    // A value without a time, or without a date, is both begin and end; only a timed begin gets an
    // end 15 minutes later.
    TNClickedTimes times{begin, begin};
    if (begin.HasDate && begin.HasTime)
        times.End = EditorAddMinutes(begin, kDefaultLength);
    return times;
}

TNEditorPageWidth EditorPageWidth(int32_t available, bool hasPicture)
{
    constexpr int32_t kSideColumns = 795;
    constexpr int32_t kMinPictureColumn = 16;
    // Without a matching step the page fills the available width and the picture column gets what
    // is left after 795 columns.
    TNEditorPageWidth page{available, available - kSideColumns};
    if (hasPicture) {
        // With a picture only an available width of at least 1160 switches to the fixed 1160/300
        // layout; below it the default above stays.
        if (available >= 1160)
            page = {1160, 300};
    } else {
        // Without a picture the widest step that fits is taken with a 170 column: available 1000
        // gives 990 and 170; available 900 matches none and keeps 900 and 105.
        for (int32_t width : {1050, 990, 950, 925}) {
            if (available >= width) {
                page = {width, 170};
                break;
            }
        }
    }
    // A narrow screen would give a tiny or negative column, so it is raised to 16: available 800
    // without a picture gives 5, raised to 16.
    page.PictureColumn = std::max(page.PictureColumn, kMinPictureColumn);
    return page;
}

int64_t EditorTimestamp(const TNEditorDate& value)
{
    // An empty value gives 0 rather than a date; the length and end computations check HasDate
    // before calling this.
    if (!value.HasDate)
        return 0;
    TNTime time = ToTime(value);
    return time.GetTimestamp();
}

TNEditorDate EditorDateAt(int64_t timestamp)
{
    TNTime time;
    time.SetTimestamp(timestamp);
    return TNEditorDate::At(time.Rok, time.Mesic, time.Den, time.Hodina, time.Minuta);
}

// Examples: both timed, 10:00 to 11:30 gives 90; both date-only on consecutive days gives 1440 +
// 720 = 2160, on the same day 720; one timed and one not gives 15. The division by 60 truncates
// toward zero.
int32_t EditorEventLength(const TNEditorDate& begin, const TNEditorDate& end)
{
    if (!begin.HasDate || !end.HasDate)
        return kDefaultLength;
    const int64_t minutes = (EditorTimestamp(end) - EditorTimestamp(begin)) / 60;
    if (begin.HasTime && end.HasTime)
        return static_cast<int32_t>(minutes);
    if (!begin.HasTime && !end.HasTime)
        return static_cast<int32_t>(minutes + 720);
    return kDefaultLength;
}

TNEditorDate EditorAddMinutes(const TNEditorDate& begin, int32_t minutes)
{
    // The result has a time even if begin had none; a begin without a date starts from timestamp
    // 0.
    return EditorDateAt(EditorTimestamp(begin) + int64_t{minutes} * 60);
}

TNEditorDate EditorEndAfterBeginMoved(const TNEditorDate& oldBegin, const TNEditorDate& newBegin,
                                      const TNEditorDate& end, int32_t lastLength)
{
    if (!end.HasDate || !newBegin.HasDate)
        return end;
    if (!end.HasTime) {
        if (!oldBegin.HasDate)
            return end;
        // A date-only end on the 5th, with the begin moved from the 2nd to the 4th, moves to the
        // 7th; if the old begin had no date the end is left alone.
        return AddDays(end, WholeDaysBetween(oldBegin, newBegin));
    }
    if (lastLength < 0)
        return end;
    // A timed end keeps the last length: with 60, a begin moved to 14:00 gives an end at 15:00.
    return EditorAddMinutes(newBegin, lastLength);
}

TNLengthFieldState EditorLengthFieldState(const TNEditorDate& end, int32_t length)
{
    // Only a timed end enables the field; Alert marks a length of 0 or less.
    if (!end.HasDate || !end.HasTime)
        return {};
    return TNLengthFieldState{true, length <= 0};
}

std::string EditorNormalizedLength(const std::string& text, int32_t& value, bool& hasValue)
{
    value = 0;
    hasValue = !text.empty();
    if (!hasValue)
        return text;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars reads a leading number and stops at the first other character, so "30min" gives
    // 30; text it cannot read, or a number out of range, gives 0.
    if (std::from_chars(first, last, value).ec != std::errc())
        value = 0;
    // Only a negative number rewrites the text; any other text, e.g. "030", is returned as typed.
    if (value < 0) {
        value = kDefaultLength;
        return "15";
    }
    return text;
}

std::string EditorHeading(const TNHeadingInput& input)
{
    struct Noun {
        const char* NewPrefix;
        const char* NewNoun;
        const char* EditNoun;
    };
    // The first matching case wins: a task, then type 7, then type 8, then the shape of the dates;
    // no match keeps the generic noun. EditNoun differs from NewNoun where the phrase after
    // "Upravit" needs another form.
    Noun noun{"Nový ", "záznam", "záznam"};
    const TNEditorDate& b = input.Begin;
    const TNEditorDate& e = input.End;
    if (input.Task)
        noun = {"Nový ", "úkol", "úkol"};
    else if (input.Type == 7)
        noun = {"Nové ", "výročí", "výročí"};
    else if (input.Type == 8)
        noun = {"Nové ", "narozeniny", "narozeniny"};
    else if (b.HasDate && b.HasTime && e.HasDate)
        noun = {"Nová ", "událost", "událost"};
    else if (b.HasDate && b.HasTime && !e.HasDate)
        noun = {"Nová ", "upomínka", "upomínku"};
    else if (b.HasDate && !b.HasTime && !e.HasTime)
        noun = {"Nová ", "poznámka ke dni", "poznámku ke dni"};
    // The prefix is joined to the noun without a space, e.g. a new timed sub-record with an end
    // gets "Nová " + "pod" + "událost".
    const std::string sub = input.IsSubRecord ? "pod" : "";
    if (input.IsNew)
        return noun.NewPrefix + sub + noun.NewNoun;
    return "Upravit " + sub + noun.EditNoun;
}

TNTimeLogicResult EditorTimeChange(TNTimeChange change, const TNTimeLogicState& state)
{
    // Starts from the state's end and LastLength so that every early return reports them unchanged
    // unless a branch sets them.
    TNTimeLogicResult result;
    result.End = state.End;
    result.LastLength = state.LastLength;
    // A begin change only moves the end and returns; the length field is not refreshed, since the
    // end follows the kept length.
    if (change == TNTimeChange::Begin) {
        result.End = EditorEndAfterBeginMoved(state.OldBegin, state.Begin, state.End, state.LastLength);
        result.EndChanged = !(result.End == state.End);
        return result;
    }
    // An end that just gained a time is adjusted here and then goes on to the length refresh
    // below.
    if (change == TNTimeChange::EndTimeAdded) {
        result.End = EndWithAddedTime(state.Begin, state.End);
        result.EndChanged = !(result.End == state.End);
    }
    int32_t typed = 0;
    bool hasTyped = false;
    std::string lengthText = EditorNormalizedLength(state.LengthText, typed, hasTyped);
    // A typed length that differs from the last one moves the end to begin + typed, but only once
    // a length exists; with LastLength -1 the pass falls through to set the default end.
    if (change == TNTimeChange::Length && hasTyped && state.LastLength > -1 && typed != state.LastLength) {
        result.End = EditorAddMinutes(state.Begin, typed);
        result.EndChanged = true;
        // The typed length is the one a later move of the begin keeps.
        if (typed > 0)
            result.LastLength = typed;
        return result;
    }
    // No positive typed length and an end with neither date nor time: nothing is refreshed and the
    // state's end is kept.
    if ((!hasTyped || typed <= 0) && !state.End.HasDate && !state.End.HasTime)
        return result;
    // On the first pass with a dated begin the end becomes begin + 15 minutes, e.g. begin 9:00
    // gives 9:15 and the field shows 15.
    if (state.LastLength < 0 && state.Begin.HasDate) {
        result.End = EditorAddMinutes(state.Begin, kDefaultLength);
        result.EndChanged = true;
    }
    const int32_t length = EditorEventLength(state.Begin, result.End);
    result.LengthRefreshed = true;
    result.LengthField = EditorLengthFieldState(result.End, length);
    // A disabled field, an end without a time, shows empty text.
    result.LengthText = result.LengthField.Enabled ? std::to_string(length) : "";
    // LastLength takes the computed length even when it is 0 or less; a negative one later makes a
    // begin move leave the end where it is.
    result.LastLength = length;
    return result;
}

// Unlike the Length pass of EditorTimeChange, this applies the typed value whatever LastLength is:
// begin 9:00 with a timed end and "45" gives end 9:45 and LastLength 45; empty or unreadable text
// gives 0, an end equal to the begin and the alert, with LastLength kept.
TNTimeLogicResult EditorLengthTyped(const TNTimeLogicState& state)
{
    TNTimeLogicResult result;
    result.End = state.End;
    result.LastLength = state.LastLength;
    int32_t typed = 0;
    bool hasTyped = false;
    result.LengthText = EditorNormalizedLength(state.LengthText, typed, hasTyped);
    result.LengthRefreshed = true;
    result.LengthField = EditorLengthFieldState(state.End, typed);
    // An end without a time disables the field: the text is cleared and the end kept.
    if (!result.LengthField.Enabled) {
        result.LengthText.clear();
        return result;
    }
    result.End = EditorAddMinutes(state.Begin, typed);
    result.EndChanged = !(result.End == state.End);
    if (typed > 0)
        result.LastLength = typed;
    return result;
}

std::string EditorTrimmedText(const std::string& text)
{
    // Only spaces, tabs, CR and LF count as blanks.
    const char* kBlank = " \t\r\n";
    const size_t first = text.find_first_not_of(kBlank);
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

TNEditorCheck CheckEditorText(const std::string& text)
{
    const std::string trimmed = EditorTrimmedText(text);
    if (trimmed.empty())
        return Refusal("Vyplňte položku", "Položka \"Text\" není vyplněna!", TNEditorFocus::Text);
    // The program's text is CP1250: one byte a letter.
    if (trimmed.size() > kMaxTextCharacters)
        return Refusal("Zkraťte položku", "Položka \"Text\" je příliš dlouhá.\nMaximální délka je 1024 znaků.",
                       TNEditorFocus::Text);
    return {};
}

TNEditorCheck CheckEditorTimes(const TNEditorDate& begin, const TNEditorDate& end)
{
    if (!begin.HasDate || !end.HasDate)
        return {};
    const bool sameDate = begin.Year == end.Year && begin.Month == end.Month && begin.Day == end.Day;
    // A date-only end on the begin's own day passes although its 00:00 timestamp is earlier than a
    // timed begin, e.g. begin 10:00 and a date-only end of the same date.
    if (EditorTimestamp(begin) > EditorTimestamp(end) && !(!end.HasTime && sameDate))
        return Refusal("Chyba", "Konec je nastaven na dřív, než Začátek!", TNEditorFocus::Text);
    // With both times set, an end equal to the begin gives length 0 and is refused.
    if (Complete(begin) && Complete(end) && EditorEventLength(begin, end) <= 0)
        return Refusal("Chyba", "Událost musí mít nastavenu délku trvání na nejméně jednu minutu!",
                       TNEditorFocus::Text);
    return {};
}

TNEditorCheck CheckEditorSaveMode(bool recurring, int32_t index)
{
    if (recurring && index <= 0)
        return Refusal("Chyba", "Položka \"Uložení změn v opakovaném záznamu\" musí být vyplněna!",
                       TNEditorFocus::SaveMode);
    return {};
}

TNEditorCheck CheckEditorOrganizer(int32_t index, int32_t count)
{
    // An index outside 0..count-1 is refused, so an empty list always refuses.
    if (index < 0 || index >= count)
        return Refusal("Chyba", "Položka \"Kalendář\" musí být vyplněna!", TNEditorFocus::Organizer);
    return {};
}

int32_t EditorRecordType(int32_t type, const TNEditorDate& begin, const TNEditorDate& end, bool task)
{
    // Types 2, 7 and 8 are kept; the others follow the dates: no dates give 2, only a begin gives
    // 6 with a time or 9 without, both give 3 with a begin time or 9 without. An end without a
    // begin leaves the type as passed.
    if (type != 2 && type != 7 && type != 8) {
        if (!begin.HasDate && !end.HasDate)
            type = 2;
        else if (begin.HasDate && !end.HasDate)
            type = begin.HasTime ? 6 : 9;
        else if (begin.HasDate)
            type = begin.HasTime ? 3 : 9;
    }
    // A ticked task gives 1 even for types 7 and 8.
    return task ? 1 : type;
}

std::string EditorSharingParameters(const std::vector<TNShareEntry>& groups, const std::vector<TNShareEntry>& contacts)
{
    // Groups come before contacts; with nothing ticked the result is empty.
    std::string out;
    AppendTicked(out, "&Sharing_Groups=", groups);
    AppendTicked(out, "&Sharing_Contacts=", contacts);
    return out;
}

std::string EditorRecordWebAddress(const std::string& protocol, const std::string& domain, uint32_t organizerId,
                                   uint32_t recordId)
{
    // Record id 0 and every id from kFirstLocalID upward give an empty address.
    if (recordId == 0 || recordId >= kFirstLocalID)
        return "";
    // The organizer id, then the record id, as path segments after the fixed calendar segment,
    // ending in a slash.
    return protocol + "://" + domain + "/kalendare/" + std::to_string(organizerId) + "/" + std::to_string(recordId) +
           "/";
}
