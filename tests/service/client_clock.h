#pragma once

#include <cstdint>
#include <string>

namespace test_service {

// The wall clock of the client program, which the records' dates and times
// are written in: the system zone's standard offset with the Czech summer
// time (from the last Sunday of March, 02:00, to the last Sunday of October,
// 03:00). The demo's "today" and the series' dates follow it, so that the
// service and the client agree at any hour, whatever zone the machine keeps.
struct ClientWall {
    int Year;
    int Month;
    int Day;
    int Hour;
    int Minute;
    int Second;
    int Weekday; // ISO: 1 Monday .. 7 Sunday
};

ClientWall ClientWallOf(int64_t unixTime);
// The Unix time of a wall-clock time; fields out of range carry over (hour
// 25 is one in the morning of the next day).
int64_t UnixOfClientWall(int year, int month, int day, int hour, int minute, int second);

// The first pass of the hour repeated in autumn has no wall-clock name of its
// own: the client reads its times as the second pass, an hour later. A begin
// there is written as the last second before it, an end as the start of the
// second pass; any other time as itself.
int64_t WritableAtOrBefore(int64_t unixTime);
int64_t WritableAtOrAfter(int64_t unixTime);

// "YYYY-MM-DD" and "HH:MM:SS" of a Unix time.
std::string ClientDate(int64_t unixTime);
std::string ClientTime(int64_t unixTime);

} // namespace test_service
