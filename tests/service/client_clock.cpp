#include "tests/service/client_clock.h"

#include <cstdio>
#include <ctime>

namespace test_service {

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kHour = 3600;

int64_t FloorDiv(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Days since 1970-01-01 of a proleptic Gregorian date; months out of range
// carry into the year.
int64_t DaysOf(int64_t year, int64_t month, int64_t day)
{
    year += FloorDiv(month - 1, 12);
    month = month - 1 - FloorDiv(month - 1, 12) * 12 + 1;
    const int64_t y = month <= 2 ? year - 1 : year;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yearOfEra = y - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct Date {
    int64_t Year;
    int Month;
    int Day;
};

Date DateOf(int64_t days)
{
    days += 719468;
    const int64_t era = FloorDiv(days, 146097);
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// ISO weekday of a day number: 1970-01-01 was a Thursday.
int WeekdayOf(int64_t days)
{
    return static_cast<int>(FloorDiv(days + 3, 7) * -7 + days + 3) + 1;
}

int64_t LastSundayOf(int64_t year, int month)
{
    const int64_t last = DaysOf(year, month + 1, 1) - 1;
    return last - (WeekdayOf(last) % 7);
}

// Summer time, in standard wall seconds: from 02:00 of the last Sunday of
// March to 02:00 standard (03:00 summer) of the last Sunday of October.
bool IsSummerStandard(int64_t standardWall)
{
    const int64_t year = DateOf(FloorDiv(standardWall, kDay)).Year;
    const int64_t begin = LastSundayOf(year, 3) * kDay + 2 * kHour;
    const int64_t end = LastSundayOf(year, 10) * kDay + 2 * kHour;
    return standardWall >= begin && standardWall < end;
}

int64_t StandardOffset()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<int64_t>(local.tm_gmtoff) - (local.tm_isdst > 0 ? kHour : 0);
}

} // namespace

ClientWall ClientWallOf(int64_t unixTime)
{
    int64_t wall = unixTime + StandardOffset();
    if (IsSummerStandard(wall))
        wall += kHour;
    const int64_t days = FloorDiv(wall, kDay);
    const int64_t seconds = wall - days * kDay;
    const Date date = DateOf(days);
    return {static_cast<int>(date.Year),
            date.Month,
            date.Day,
            static_cast<int>(seconds / kHour),
            static_cast<int>(seconds / 60 % 60),
            static_cast<int>(seconds % 60),
            WeekdayOf(days)};
}

int64_t UnixOfClientWall(int year, int month, int day, int hour, int minute, int second)
{
    const int64_t wall = DaysOf(year, month, day) * kDay + int64_t{hour} * kHour + int64_t{minute} * 60 + second;
    // A wall time inside summer time is an hour ahead of standard time; the
    // hour skipped in spring counts as standard time, the hour repeated in
    // autumn as its second pass (standard time), as the client reads them.
    const int64_t standard = StandardOffset();
    const bool summer = IsSummerStandard(wall - kHour) && IsSummerStandard(wall);
    return wall - standard - (summer ? kHour : 0);
}

namespace {

// The second pass's start when `unixTime` lies in the first pass of the
// repeated hour, else `unixTime`.
int64_t AsTheClientReadsIt(int64_t unixTime)
{
    const ClientWall wall = ClientWallOf(unixTime);
    if (UnixOfClientWall(wall.Year, wall.Month, wall.Day, wall.Hour, wall.Minute, wall.Second) == unixTime)
        return unixTime;
    return UnixOfClientWall(wall.Year, wall.Month, wall.Day, wall.Hour, 0, 0);
}

} // namespace

int64_t WritableAtOrBefore(int64_t unixTime)
{
    const int64_t read = AsTheClientReadsIt(unixTime);
    return read == unixTime ? unixTime : read - kHour - 1;
}

int64_t WritableAtOrAfter(int64_t unixTime)
{
    return AsTheClientReadsIt(unixTime);
}

std::string ClientDate(int64_t unixTime)
{
    const ClientWall wall = ClientWallOf(unixTime);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", wall.Year, wall.Month, wall.Day);
    return text;
}

std::string ClientTime(int64_t unixTime)
{
    const ClientWall wall = ClientWallOf(unixTime);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", wall.Hour, wall.Minute, wall.Second);
    return text;
}

} // namespace test_service
