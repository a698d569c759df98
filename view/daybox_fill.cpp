// Filling a day box: the records of its days, chosen, sorted, grouped where
// they overlap, turned into pixels and shown as record cards; the all-day
// bar, the day title, the red line and the home page's background.

#include "view/daybox_fill.h"
#include "foundation/common.h"
#include "foundation/day_names.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "foundation/time.h"
#include "model/all_day.h"
#include "model/event_types.h"
#include "model/model_lock.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "online/global.h"
#include "online/ui_tags.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/panel.h"
#include "platform/gui/screen.h"
#include "view/daybox_metrics.h"
#include "view/hooks.h"
#include "view/image_table.h"
#include "view/view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace {

// Caps how many records the filter loop takes from one day's entry, so every per-day array holds
// at most this many records.
constexpr int32_t kMaxDayRecords = 1440;
// Minutes in a day. Begins are clamped to the range 0..1440, a record that covers the whole day
// gets this length, and MinuteTops gets 1441 slots so minute 1440 has one too.
constexpr int32_t kDayMinutes = 1440;
// Values compared with DayboxModeGroup(-1). Groups 2 and 3 have no name here but are handled like
// kOneDayGroup in both switches.
constexpr int32_t kHomeGroup = 0;
constexpr int32_t kOneDayGroup = 1;
constexpr int32_t kMonthGroup = 4;
constexpr int32_t kQuarterGroup = 5;
constexpr int32_t kYearGroup = 6;
constexpr int32_t kDayOfWeekGroup = 7;
// A toolbar with this LayoutCode is treated as a day-name bar by FinishFill, which retitles its
// "_DayName" button.
constexpr int32_t kDayNameBarCode = 777;
// Organizers of this origin show their records without being selected.
constexpr uint32_t kAlwaysShownOrigin = 20;
// A Hodina equal to this marks a begin or end that has no time of day.
constexpr uint16_t kNoTime = TNTime::NoTime;
// Both background painters use this colour for the grid lines and kGridLabelColor for the time
// labels.
constexpr plat::TColor kGridColor = 0xEBEBEB;
constexpr plat::TColor kGridLabelColor = 0x7F7F7F;
// ImageTable names. The empty background is reused while its size still matches; the other one is
// redrawn on every call.
const char* const kEmptyHomeBackground = "bgCalendarOneDay_ModeDynamic_Empty";
const char* const kHomeBackground = "bgCalendarOneDay_ModeDynamic";

// Clears the day box's busy byte on every way out of a fill.
class BusyByte {
public:
    // Sets the byte to 1 when constructed and back to 0 when destroyed. A return or an exception
    // that leaves the fill's scope therefore always clears it.
    explicit BusyByte(uint8_t& busy) : busy_(busy) { busy_ = 1; }
    ~BusyByte() { busy_ = 0; }
    // Copying is deleted so no second object can clear the byte while the first still holds it.
    BusyByte(const BusyByte&) = delete;
    BusyByte& operator=(const BusyByte&) = delete;

private:
    uint8_t& busy_;
};

// The first organizer of the id decides whether its records are shown.
bool OrganizerShowsRecords(const TNPIMOrganizers& organizers, uint32_t organizerId)
{
    // A linear walk that skips null and deleted entries. It returns at the first live match, so
    // later entries with the same ID are never looked at.
    for (int32_t i = 0; i < organizers.Count; ++i) {
        const TNPIMOrganizer* organizer = organizers.Items[i];
        if (organizer == nullptr || organizer->Deleted != 0 || organizer->ID != organizerId)
            continue;
        // Subscribe must be positive, and the organizer must also be Selected or have the
        // always-shown origin.
        return organizer->Subscribe > 0 && (organizer->Selected || organizer->Origin == kAlwaysShownOrigin);
    }
    // When no live organizer has the ID, the record is hidden.
    return false;
}

// The record's length in minutes, as the record computes it when it has
// none yet, without writing to the shared record.
int32_t StoredEventLength(const TNPIMRecord& record)
{
    // A stored length of 1 or more is used as it stands. The fallbacks below only compute, they
    // never store.
    if (record.EventLength >= 1)
        return record.EventLength;
    // Without both a begin and an end, the length is 15 minutes.
    if (!record.HasBegin || !record.HasEnd)
        return 15;
    const bool beginTimeless = record.Begin.Hodina == kNoTime;
    const bool endTimeless = record.End.Hodina == kNoTime;
    // Elapsed seconds divided by 60, truncated toward zero.
    const int64_t minutes = (record.End.Timestamp - record.Begin.Timestamp) / 60;
    // Both ends timed gives the elapsed minutes. For example, 09:00 to 10:30 gives 90.
    if (!beginTimeless && !endTimeless)
        return static_cast<int32_t>(minutes);
    // Both ends timeless gives the elapsed minutes plus 720. For example, timestamps one day apart
    // give 1440 + 720 = 2160.
    if (beginTimeless && endTimeless)
        return static_cast<int32_t>(minutes + 720);
    // One end timed and the other timeless falls back to 15 minutes.
    return 15;
}

// Compares only Rok, Mesic and Den. The time of day and the Timestamp play no part.
bool SameDate(const TNTime& a, const TNTime& b)
{
    return a.Rok == b.Rok && a.Mesic == b.Mesic && a.Den == b.Den;
}

int32_t ClockMinutes(const TNTime& time)
{
    return time.Hodina * 60 + time.Minuta;
}

// Minutes of each record relative to the day, then the stable sort by begin
// and the all-day flags.
void MeasureDay(TNDayboxDay& day, const TNTime& workingDay)
{
    // The bounds of the working day. Records are compared with these to spot spans that began
    // earlier or run past the next midnight.
    const int64_t dayStart = workingDay.DayStart();
    const int64_t nextMidnight = workingDay.DayEnd();
    day.Prepare();
    for (int32_t i = 0; i < day.Count(); ++i) {
        const TNPIMRecord& record = *day.Records[static_cast<size_t>(i)];
        // The grid, its hour labels and the red line count clock time: on the
        // days the clocks change, minutes elapsed since midnight are an hour
        // off after the change.
        const bool timedToday =
            record.HasBegin && record.Begin.Hodina != kNoTime && SameDate(record.Begin, workingDay);
        // A begin stays 0 when there is none, when it is timeless, or when it falls before the day
        // start. Such a record starts at the top of the day.
        int64_t begin = 0;
        // Timed and on this date: the begin is Hodina * 60 + Minuta. Timed on a later date: the
        // begin is the elapsed minutes since dayStart, which is more than 1440 and is clamped. For
        // example, 01:00 the next day gives 1500, clamped to 1440.
        if (timedToday)
            begin = ClockMinutes(record.Begin);
        else if (record.HasBegin && record.Begin.Timestamp >= dayStart && record.Begin.Hodina != kNoTime)
            begin = (record.Begin.Timestamp - dayStart) / 60;
        // Begins are kept within 0..1440 for the grid and for MinuteTops indexing.
        day.Begin[static_cast<size_t>(i)] = static_cast<int32_t>(std::clamp<int64_t>(begin, 0, kDayMinutes));
        // This starts from the stored or derived length. The adjustments below then replace it or
        // correct it.
        int32_t length = StoredEventLength(record);
        // For a record timed from start to end within this day, the gap between clock minutes and
        // elapsed minutes is added. That gap is 0 on most days and ±60 on a clock-change day. For
        // example, 01:00 to 04:00 across a forward change has 120 elapsed minutes but 180 clock
        // minutes, so the card gains 60 minutes and spans three grid hours.
        if (timedToday && record.HasEnd && record.End.Hodina != kNoTime && SameDate(record.End, workingDay) &&
            record.End.Timestamp >= record.Begin.Timestamp) {
            const int64_t elapsed = (record.End.Timestamp - record.Begin.Timestamp) / 60;
            length += ClockMinutes(record.End) - ClockMinutes(record.Begin) - static_cast<int32_t>(elapsed);
        }
        // These cases are for records that cross midnight. The later AllDay test treats a length
        // of 1440 as all-day.
        if (record.HasBegin && record.HasEnd) {
            const bool beganBefore = record.Begin.Timestamp < dayStart;
            // A record that began on an earlier day and ends after this day covers the whole day.
            if (beganBefore && record.End.Timestamp > nextMidnight)
                length = kDayMinutes;
            else if (beganBefore && SameDate(record.End, workingDay))
                length = kDayMinutes;
            else if (SameDate(record.Begin, workingDay) && record.End.Timestamp > nextMidnight)
                length = kDayMinutes - (record.Begin.Hodina * 60 + record.Begin.Minuta);
        }
        // Length is indexed in step with Records and Begin. All three are permuted together below.
        day.Length[static_cast<size_t>(i)] = length;
    }

    // By begin; equal begins keep their order.
    const int32_t n = day.Count();
    // An index permutation is sorted instead of the records themselves, so every parallel array
    // can be reordered by the same order.
    std::vector<size_t> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), size_t{0});
    // A stable sort, so records with equal begins keep the order they had in the entry.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return day.Begin[a] < day.Begin[b]; });
    // Builds a copy of any of the vectors, of the same type, in the sorted order. Applying it to
    // Records, Begin and Length keeps position i pointing to one record in all three.
    auto permuted = [&order](const auto& values) {
        std::remove_const_t<std::remove_reference_t<decltype(values)>> sorted;
        sorted.reserve(values.size());
        for (size_t from : order)
            sorted.push_back(values[from]);
        return sorted;
    };
    // Any other per-record array filled before this point would drop out of step with these three.
    // AllDay, Group, Column and the rest are filled only after the sort.
    day.Records = permuted(day.Records);
    day.Begin = permuted(day.Begin);
    day.Length = permuted(day.Length);

    for (int32_t i = 0; i < n; ++i) {
        const TNPIMRecord& record = *day.Records[static_cast<size_t>(i)];
        // A record is all-day when its begin is timeless, when its length is at least 1440, or
        // when its Type is 2, 7, 8 or 9.
        day.AllDay[static_cast<size_t>(i)] = record.Begin.Hodina == kNoTime ||
                                             day.Length[static_cast<size_t>(i)] > kDayMinutes - 1 || record.Type == 2 ||
                                             record.Type == 7 || record.Type == 8 || record.Type == 9;
    }
}

// Tests whether inner's begin lies in outer's half-open span. For example, with outer at 540 for
// 60 minutes, 599 is inside and 600 is not.
bool BeginsInside(const TNDayboxDay& day, int32_t outer, int32_t inner)
{
    const size_t o = static_cast<size_t>(outer);
    const int32_t begin = day.Begin[static_cast<size_t>(inner)];
    return day.Begin[o] <= begin && begin < day.Begin[o] + day.Length[o];
}

// Overlap groups: a record that begins inside another shares its group.
// Groups never merge; a group is numbered in order of creation. The records
// are sorted by begin: those that begin inside record i are a run of
// neighbours, found by halving rather than by a walk over the whole day.
void GroupOverlaps(TNDayboxDay& day)
{
    const int32_t n = day.Count();
    // A negative Group means the record has no group. References into Group stay valid because the
    // loop never changes its size; only Groups grows.
    std::vector<int32_t>& group = day.Group;
    for (int32_t i = 0; i < n; ++i) {
        const size_t outer = static_cast<size_t>(i);
        // All-day records and records with a length of 0 or less never start a search. They can
        // only be reached as j when they are timed.
        if (day.AllDay[outer] != 0 || day.Length[outer] <= 0)
            continue;
        // Begin is ascending, so the records that begin in [begin, begin + length) form one run.
        // The run starts at the first record with an equal begin, which may come before i. For
        // example, begins 540, 570 and 600 with i = 0 and a length of 60 give the range [0, 2).
        const auto first = std::lower_bound(day.Begin.begin(), day.Begin.end(), day.Begin[outer]);
        const auto end = std::lower_bound(first, day.Begin.end(), day.Begin[outer] + day.Length[outer]);
        const int32_t from = static_cast<int32_t>(first - day.Begin.begin());
        const int32_t to = static_cast<int32_t>(end - day.Begin.begin());
        for (int32_t j = from; j < to; ++j) {
            if (i == j || day.AllDay[static_cast<size_t>(j)] != 0)
                continue;
            int32_t& gi = group[static_cast<size_t>(i)];
            int32_t& gj = group[static_cast<size_t>(j)];
            // i already has a group and j has none, so j joins i's group.
            if (gi >= 0 && gj < 0) {
                gj = gi;
                AddToOverlapGroup(day.Groups, gi, j);
            } else if (gi < 0) {
                gi = gj;
                if (gi >= 0) {
                    AddToOverlapGroup(day.Groups, gi, i);
                    AddToOverlapGroup(day.Groups, gi, j);
                }
            }
            // i is still ungrouped, so the code walks back to an earlier timed record that i
            // begins inside and that has a group, and joins that group.
            for (int32_t k = i - 1; gi < 0 && k >= 0; --k) {
                if (day.AllDay[static_cast<size_t>(k)] == 0 && BeginsInside(day, k, i) &&
                    group[static_cast<size_t>(k)] >= 0) {
                    gi = group[static_cast<size_t>(k)];
                    AddToOverlapGroup(day.Groups, gi, i);
                }
            }
            // Still ungrouped, so a new group is created with the next number, with i as its first
            // member, and j is added to it. j's own Group is set only if it had none. The count of
            // groups never exceeds the count of records.
            if (gi < 0 && static_cast<int32_t>(day.Groups.size()) < n) {
                gi = static_cast<int32_t>(day.Groups.size());
                day.Groups.push_back({i});
                if (gj < 0)
                    gj = gi;
                AddToOverlapGroup(day.Groups, gi, j);
            }
        }
    }
}

// Column widths and offsets: a group of n shares the day's column with 3 px
// between its members.
void PlaceColumns(TNDayboxDay& day, int32_t columnWidth)
{
    // k numbers the members within a run of consecutive records that share a group. It restarts at
    // 0 whenever a record's group differs from the previous record's.
    int32_t previousGroup = -1;
    int32_t k = 0;
    for (int32_t i = 0; i < day.Count(); ++i) {
        const size_t at = static_cast<size_t>(i);
        const int32_t group = day.Group[at];
        if (group != previousGroup)
            k = 0;
        previousGroup = group;
        day.Column[at] = 0;
        // A record with no group takes the whole column.
        if (group < 0) {
            day.Offset[at] = 0;
            day.Width[at] = columnWidth;
            continue;
        }
        const int32_t members = static_cast<int32_t>(day.Groups[static_cast<size_t>(group)].size());
        // The members split the column, with 3 px between neighbours. For example, a width of 300
        // and 3 members give (300 − 6) / 3 = 98 each, at offsets 0, 101 and 202. A narrow column
        // can make this 0 or negative.
        day.Width[at] = (columnWidth - (3 * members - 3)) / members;
        day.Offset[at] = k * 3 + k * day.Width[at];
        day.Column[at] = k;
        ++k;
    }
}

// Whether a timed record of the day ends on its last row: at 23:59, 24:00
// or on another day than the first shown one.
bool EndsOnLastRow(const TNDayboxDay& day, const TNTime& firstDay)
{
    // Only timed records that have an end count. All-day ones are skipped.
    for (int32_t i = 0; i < day.Count(); ++i) {
        const TNPIMRecord& record = *day.Records[static_cast<size_t>(i)];
        if (day.AllDay[static_cast<size_t>(i)] != 0 || !record.HasEnd)
            continue;
        // Only Den is compared with the first shown day, not the month or year. An end at 24:00 or
        // 23:59 also counts as the last row.
        if (record.End.Den != firstDay.Den || record.End.Hodina == 24 ||
            (record.End.Hodina == 23 && record.End.Minuta == 59))
            return true;
    }
    return false;
}

std::string Printf(const char* format, auto... args)
{
    // The first call only measures. A negative result gives an empty string.
    const int size = std::snprintf(nullptr, 0, format, args...);
    std::string text(static_cast<size_t>(std::max(size, 0)), '\0');
    // size + 1 lets snprintf put its terminator on the string's own terminating slot, so the
    // characters fill the string exactly.
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

std::string TextOf(const TNString& text)
{
    // Uses Length rather than searching for a terminator. A null Text gives an empty string.
    return text.Text != nullptr ? std::string(text.Text, static_cast<size_t>(text.Length)) : std::string();
}

// The overlay's hint: time, text, the begin and, with an end, the end.
std::string RecordHint(const TNPIMRecord& record)
{
    const TNTime& b = record.Begin;
    const std::string text = TextOf(record.Text);
    // A timeless begin gives the text and the begin date. A timed begin gives the time, the text
    // and the begin date with time.
    std::string hint = b.Hodina == kNoTime ? Printf("%s\nOd: %02d.%02d.%04d", text.c_str(), b.Den, b.Mesic, b.Rok)
                                           : Printf("%02d:%02d\n%s\nOd: %02d.%02d.%04d %02d:%02d", b.Hodina, b.Minuta,
                                                    text.c_str(), b.Den, b.Mesic, b.Rok, b.Hodina, b.Minuta);
    // With no end, the hint stops after the begin.
    if (!record.HasEnd)
        return hint;
    const TNTime& e = record.End;
    // If either end is timeless, only the end date is added.
    if (e.Hodina == kNoTime || b.Hodina == kNoTime)
        return Printf("%s\nDo: %02d.%02d.%04d", hint.c_str(), e.Den, e.Mesic, e.Rok);
    // Both ends timed: the end date and time, plus the minutes from StoredEventLength. These are
    // the stored or derived minutes, not the clock-change-corrected length MeasureDay computes.
    return Printf("%s\nDo: %02d.%02d.%04d %02d:%02d\nDélka v minutách: %d", hint.c_str(), e.Den, e.Mesic, e.Rok,
                  e.Hodina, e.Minuta, StoredEventLength(record));
}

// A home page background: white, a grid line and a time label at each row.
// As wide as the day box, not the screen: a day of a large account makes it
// thousands of pixels tall, and the box shows a copy of it.
plat::TImage* DrawHomeBackground(const char* name, int32_t width, int32_t height,
                                 const std::vector<std::pair<int32_t, std::string>>& rows)
{
    // The image is registered in ImageTable under the name. If creation fails, no image is
    // returned.
    plat::TImage* image = ImageTable.CreateBlankImage(name, width, height, plat::clWhite);
    if (image == nullptr)
        return nullptr;
    image->SetTransparent(true);
    plat::TCanvas& canvas = image->Picture().Bitmap().Canvas();
    canvas.Font.SetName(View.FontName);
    canvas.Font.SetSize(View.FontSize);
    canvas.Font.SetColor(kGridLabelColor);
    canvas.Pen.Color = kGridColor;
    // A clear brush draws the labels without a filled box over the grid lines.
    canvas.Brush.Style = plat::TBrushStyle::bsClear;
    // Each row gets a line across the full image width at its top, with its label 2 px in and 1 px
    // below the line.
    for (const auto& [top, label] : rows) {
        canvas.MoveTo(0, top);
        canvas.LineTo(image->Width(), top);
        canvas.TextOut(2, top + 1, label);
    }
    return image;
}

} // namespace

plat::TImage* Daybox_HourRowsBackground()
{
    // The cache key uses the hour height (four rows), so each row height has its own image. For
    // example, a row height of 12 looks up "bgCalendarOneDay48".
    const int32_t rowHeight = DayboxMetrics().RowHeight;
    const std::string name = "bgCalendarOneDay" + std::to_string(4 * rowHeight);
    plat::TImage* cached = ImageTable.GetImage(name.c_str(), true);
    // A cached image is reused. Otherwise one is drawn and registered under the same name.
    return cached != nullptr ? cached : Daybox_CreateHourRowsBackground(name.c_str(), rowHeight);
}

plat::TImage* Daybox_CreateHourRowsBackground(const char* name, int32_t rowHeight)
{
    return Guarded("[Daybox_CreateHourRowsBackground]", static_cast<plat::TImage*>(nullptr), [&]() -> plat::TImage* {
        const int32_t timeColumn = DayboxMetrics().TimeColumnWidth;
        const int32_t width = plat::Screen::Width();
        // 96 rows, plus one pixel so the line at 96 * rowHeight falls inside the image. The image
        // is as wide as the screen.
        plat::TImage* image = ImageTable.CreateBlankImage(name, width, 24 * 4 * rowHeight + 1, plat::clWhite);
        if (image == nullptr)
            return nullptr;
        plat::TCanvas& canvas = image->Picture().Bitmap().Canvas();
        canvas.Font.SetName(View.FontName);
        canvas.Font.SetSize(View.FontSize);
        canvas.Font.SetColor(kGridLabelColor);
        canvas.Brush.Style = plat::TBrushStyle::bsClear;
        // Room for any int: at -O1 GCC cannot see that hour stays below 24.
        char label[16];
        for (int32_t hour = 0; hour < 24; ++hour) {
            std::snprintf(label, sizeof label, "%02d:00", hour);
            // Each hour label sits 33 px left of the time column's edge and 4 px below its hour
            // line.
            canvas.TextOut(timeColumn - 33, 4 * rowHeight * hour + 4, label);
        }
        canvas.Pen.Color = kGridColor;
        canvas.Pen.Width = 1;
        canvas.MoveTo(timeColumn - 1, 0);
        // The vertical line that separates the time column from the records.
        canvas.LineTo(timeColumn - 1, 96 * rowHeight);
        // Hour lines across the whole row, quarter lines from the time column.
        for (int32_t i = 1; i <= 96; ++i) {
            // Every fourth line is an hour line and starts at x = 0. The others start at the time
            // column. For example, with a row height of 10, the line at y = 40 spans the full
            // width.
            canvas.MoveTo(i % 4 == 0 ? 0 : timeColumn - 1, i * rowHeight);
            canvas.LineTo(width, i * rowHeight);
        }
        return image;
    });
}

plat::TImage* Daybox_CreateDynamicImage_ModeDynamic_Empty(const char* name, int32_t width, int32_t height)
{
    std::vector<std::pair<int32_t, std::string>> rows;
    for (int32_t hour = 0; hour < 24; ++hour)
        rows.emplace_back(hour * height / 24, Printf("%02d:00", hour));
    return DrawHomeBackground(name, width, height, rows);
}

plat::TImage* Daybox_CreateDynamicImage_ModeDynamic(const char* name, int32_t width, int32_t height,
                                                    const TNDayboxDynamicLayout& layout)
{
    std::vector<std::pair<int32_t, std::string>> rows;
    for (const TNDayboxSegment& segment : layout.Segments) {
        // Only segments with a negative Anchor get a line and a label at their Top, showing the
        // segment's begin hour and minute.
        if (segment.Anchor < 0)
            rows.emplace_back(segment.Top, Printf("%02d:%02d", segment.BeginHour, segment.BeginMinute));
    }
    return DrawHomeBackground(name, width, height, rows);
}

void TNView::Daybox_UpdateScrollbox_ModeDynamic(const TNDayboxDynamicLayout* layout, TNViewItem* daybox,
                                                TNViewItem* scrollbox)
{
    Guarded("[Daybox_UpdateScrollbox_ModeDynamic]", [&] {
        plat::TJvPanel* frame = scrollbox->Scrollbox.Get();
        plat::TPanel* panel = daybox->Panel.Get();
        plat::TImage* picture = daybox->Images[1].Get();
        if (frame == nullptr || panel == nullptr || picture == nullptr)
            return;
        // The frame's height is the smallest height the background may have, and the panel's width
        // sets its width.
        const int32_t available = frame->Height();
        const int32_t width = panel->Width();
        plat::TImage* background = nullptr;
        // With no layout or no segments, the empty background is reused when its height matches
        // the frame and its width matches the panel. Otherwise it is redrawn at that size.
        if (layout == nullptr || layout->Segments.empty()) {
            background = ImageTable.GetImage(kEmptyHomeBackground, true);
            if (background == nullptr || background->Height() != available || background->Width() != width)
                background = Daybox_CreateDynamicImage_ModeDynamic_Empty(kEmptyHomeBackground, width, available);
        } else {
            // A day with segments is redrawn on every call, at least as tall as the frame.
            background = Daybox_CreateDynamicImage_ModeDynamic(kHomeBackground, width,
                                                               std::max(layout->TotalHeight, available), *layout);
        }
        if (background == nullptr)
            return;
        // The panel height is set first. The picture then copies the background, and ResizeDaybox
        // uses the same height.
        panel->SetHeight(background->Height());
        picture->Picture().Assign(background->Picture());
        ResizeDaybox(daybox, panel->Left(), panel->Top(), panel->Width(), background->Height(), true, true, false);
    });
}

int32_t TNView::ContentHeight(TNViewItem* scrollbox)
{
    TNViewInner* inner = GetActiveInner(scrollbox);
    // Returns -1 when there is no active inner or content panel. The snapshot stores and compares
    // that -1 like any other height.
    return inner != nullptr && inner->ContentPanel.Get() != nullptr ? inner->ContentPanel.Get()->Height() : -1;
}

bool TNView::FilledAtThisSize(TNViewItem* daybox, TNViewItem* scrollbox)
{
    const plat::TPanel* panel = daybox->Panel.Get();
    const plat::TJvPanel* frame = scrollbox->Scrollbox.Get();
    if (panel == nullptr || frame == nullptr)
        return false;
    // Cards sit in columns (and month cells) of the panel's width; month
    // cells also take their height from it, the home page's rows from its
    // frame and content.
    const int32_t group = daybox->DayboxModeGroup(-1);
    // Every mode compares the panel width. Month also compares the panel height, and home compares
    // the frame height and content height as well.
    return daybox->SnapshotPanelWidth == panel->Width() &&
           (group != kMonthGroup || daybox->SnapshotPanelHeight == panel->Height()) &&
           (group != kHomeGroup || (daybox->SnapshotScrollboxHeight == frame->Height() &&
                                    daybox->SnapshotContentHeight == ContentHeight(scrollbox)));
}

void TNView::UpdateDaybox(TNViewItem* daybox, TNViewItem* scrollbox, int32_t recordFontSize)
{
    Guarded("[TNView::UpdateDaybox]", [&] {
        // 1.1. The data set and the setting for hidden records.
        const bool showHidden = Setup.GetBool("Settings_ShowHiddenRecords");
        TNPIM* pim = PIM[0];
        if (pim == nullptr) {
            // Everything below reads the first data set.
            LogWrite("[UpdateDaybox][ERROR] ", "PIM[0] = NULL", false);
            return;
        }
        if (scrollbox == nullptr || scrollbox->Scrollbox.Get() == nullptr || daybox == nullptr ||
            daybox->Panel.Get() == nullptr) {
            LogText("scroll_calendar == NULL || scroll_calendar->Scrollbox == NULL || daybox_item == NULL");
            return;
        }
        // A call made while this box is still filling returns at once, without touching the
        // snapshot.
        if (daybox->FillBusy != 0)
            return;
        BusyByte busy(daybox->FillBusy);

        // 1.2. The days shown, from midnight to midnight.
        TNTime& firstDay = daybox->Times[0];
        TNTime& lastDay = daybox->Times[1];
        // Both times are set to midnight before their Timestamps are taken. SnapshotFirstDay below
        // compares firstDay.Timestamp.
        firstDay.NastavCas(0, 0);
        lastDay.NastavCas(0, 0);
        firstDay.GetTimestamp();
        lastDay.GetTimestamp();
        // At least one day is shown, even when DaysBetween gives 0 or less.
        const int32_t days = std::max(1, TNTime::DaysBetween(firstDay, lastDay));
        // On failure the fill stops. The busy byte is still cleared by the guard.
        if (!daybox->ResizeAllDays(days)) {
            LogText("[UpdateDaybox][ERROR] ResizeAllDays = NULL");
            return;
        }
        // One all-day entry per shown day, null where the data set has none. The copy in working
        // advances, so firstDay is left unchanged.
        std::vector<TNPIMAllDay*> entries(static_cast<size_t>(days), nullptr);
        TNTime working;
        working.Copy(&firstDay);
        for (int32_t p = 0; p < days; ++p) {
            entries[static_cast<size_t>(p)] = pim->GetAllDaysItem(working.Rok, working.Mesic, working.Den);
            working.NextDay();
        }

        // 1.3. How many records they hold and the newest change.
        int32_t total = 0;
        uint32_t newest = 0;
        {
            // Counts and change stamps are read under the model read lock. total counts every
            // record before filtering, so a change to a filtered-out record still forces a refill.
            TNModelReadGuard read;
            for (const TNPIMAllDay* entry : entries) {
                if (entry == nullptr)
                    continue;
                total += entry->Count;
                newest = std::max(newest, entry->lastChanged);
            }
        }
        plat::TJvPanel* frame = scrollbox->Scrollbox.Get();
        plat::TPanel* panel = daybox->Panel.Get();
        // The panel and its picture are grown to at least the frame's height before the sizes are
        // written into the snapshot.
        if (frame->Height() > panel->Height()) {
            panel->SetHeight(frame->Height());
            if (plat::TImage* picture = daybox->Images[1].Get())
                picture->SetHeight(frame->Height());
        }

        // 1.4. The size the fill was made for.
        const int32_t group = daybox->DayboxModeGroup(-1);
        const bool sameSize = FilledAtThisSize(daybox, scrollbox);
        // A refill is skipped only when the size, first day, mode, newest change, record count and
        // hidden setting all match the last snapshot.
        bool fill = !(sameSize && daybox->SnapshotFirstDay == firstDay.Timestamp &&
                      daybox->SnapshotMode == daybox->daybox_mode && daybox->SnapshotStamp == newest &&
                      daybox->SnapshotCount == total && daybox->SnapshotShowHidden == static_cast<int32_t>(showHidden));
        // The snapshot is written on every call, whether or not a fill follows, so the next call
        // compares against the current state.
        daybox->SnapshotFirstDay = firstDay.Timestamp;
        daybox->SnapshotMode = daybox->daybox_mode;
        daybox->SnapshotStamp = newest;
        daybox->SnapshotCount = total;
        daybox->SnapshotShowHidden = showHidden ? 1 : 0;
        daybox->SnapshotScrollboxHeight = frame->Height();
        daybox->SnapshotContentHeight = ContentHeight(scrollbox);
        daybox->SnapshotPanelWidth = panel->Width();
        daybox->SnapshotPanelHeight = panel->Height();

        // 1.5. A changed record refills the views, one at a time.
        if (g.someRecordChangedSoUpdateViews > 0) {
            fill = true;
            --g.someRecordChangedSoUpdateViews;
        }

        // 2. The days are filled when something changed.
        if (fill)
            FillDays(daybox, scrollbox, entries, recordFontSize, showHidden);

        // 13. The fill finished and the red line shown.
        if (fill)
            FinishFill(daybox, scrollbox, group);
        // The red line is updated even without a refill, since the current time moves on.
        ShowRedline(daybox, scrollbox, group);
        // While further refills remain on the counter, both UI update tags are set.
        if (g.someRecordChangedSoUpdateViews > 0) {
            g.SetUpdateUiTag(__uiFastSync, 0);
            g.SetUpdateUiTag(__uiUpdateShownData_NoSync, 0);
        }
    });
}

void TNView::FillDays(TNViewItem* daybox, TNViewItem* scrollbox, const std::vector<TNPIMAllDay*>& entries,
                      int32_t recordFontSize, bool showHidden)
{
    const TNDayboxMetrics metrics = DayboxMetrics();
    // The quarter row of this box is the metrics' row height.
    daybox->QuarterRowHeight = metrics.RowHeight;
    // Allocated once with 1441 zeroed floats and kept across fills. It is handed to the home
    // mode's recalculation.
    if (daybox->MinuteTops == nullptr)
        daybox->MinuteTops = static_cast<float*>(std::calloc(kDayMinutes + 1, sizeof(float)));

    const int32_t group = daybox->DayboxModeGroup(-1);
    TNDayboxDynamicLayout lastLayout;
    int32_t allDayCount = 0;
    // Times[2] is the working day that UpdateDayboxCalendar reads. It starts at the first shown
    // day and moves one day per pass.
    daybox->Times[2].Copy(&daybox->Times[0]);
    for (int32_t p = 0; p < static_cast<int32_t>(entries.size()); ++p) {
        // The Timestamp is refreshed after each NextDay, before the day's bounds are read.
        daybox->Times[2].GetTimestamp();
        // The layout is reset for each day, so only the last day's layout is left for the home
        // background.
        lastLayout = TNDayboxDynamicLayout();
        UpdateDayboxCalendar(p, daybox, scrollbox, entries[static_cast<size_t>(p)], recordFontSize, &allDayCount,
                             &lastLayout, showHidden);
        daybox->Times[2].NextDay();
    }
    // Cards are numbered after every day is filled, so a record shown on several days counts all
    // of its cards.
    NumberCardsOfRecords(daybox);
    NumberCardsOfRecords(scrollbox->ThirdBarItem);
    // The bar is shown only when at least one all-day card was made. Otherwise it stays as
    // DeleteDayboxCards left it, hidden.
    if (TNViewItem* bar = scrollbox->ThirdBarItem; bar != nullptr && allDayCount > 0) {
        ResizeToolbar(bar, 0, 0, -1, -1, true);
        scrollbox->ThirdBarHeight = bar->Panel.Get() != nullptr ? bar->Panel.Get()->Height() : 0;
        scrollbox->ThirdBarShown = 1;
    }

    switch (group) {
    case kHomeGroup:
        // Home first fits the panel to its background, then lays out the scroll box.
        Daybox_UpdateScrollbox_ModeDynamic(&lastLayout, daybox, scrollbox);
        LayOutScrollboxAgain(scrollbox, "TNView::UpdateDaybox_E");
        break;
    case kOneDayGroup:
    case 2:
    case 3:
    case kMonthGroup:
        LayOutScrollboxAgain(scrollbox, "TNView::UpdateDaybox");
        break;
    case kQuarterGroup:
        LogText("[UpdateDaybox][ERROR] daybox_item->DayboxModeGroup() == dayboxModeGroupQuartal, ");
        break;
    case kYearGroup:
        LogText("[UpdateDaybox][ERROR] daybox_item->DayboxModeGroup() == dayboxModeGroupYear, ");
        break;
    case kDayOfWeekGroup:
        LogText("[UpdateDaybox][ERROR] daybox_item->DayboxModeGroup() == dayboxModeGroupDayOfWeek, ");
        break;
    default:
        LogTextInt("[UpdateDaybox][ERROR] Unhandled daybox_item->DayboxModeGroup() == ", group);
        break;
    }
}

void TNView::LayOutScrollboxAgain(TNViewItem* scrollbox, const char* caller)
{
    // A stored -999 is passed on as -1. Every other value is passed unchanged.
    const auto remembered = [](int32_t value) { return value == -999 ? -1 : value; };
    ResizeScrollbox(scrollbox, remembered(scrollbox->LastLeft), remembered(scrollbox->LastTop),
                    remembered(scrollbox->LastWidth), remembered(scrollbox->LastHeight), true, 1, 0, caller);
}

bool TNView::UpdateDayboxCalendar(int32_t dayPos, TNViewItem* daybox, TNViewItem* scrollbox, TNPIMAllDay* entry,
                                  int32_t recordFontSize, int32_t* allDayCount, TNDayboxDynamicLayout* layout,
                                  bool showHidden)
{
    return Guarded("[TNView::UpdateDayboxCalendar]", false, [&] {
        // The font size is set before any check, for the box and for its all-day bar.
        daybox->RecordFontSize = recordFontSize;
        if (scrollbox->ThirdBarItem != nullptr)
            scrollbox->ThirdBarItem->RecordFontSize = recordFontSize;
        TNPIM* pim = PIM[0];
        if (pim == nullptr || daybox == nullptr || scrollbox == nullptr)
            return false;
        const TNDayboxMetrics metrics = DayboxMetrics();
        const int32_t group = daybox->DayboxModeGroup(-1);
        const bool month = group == kMonthGroup;
        TNViewItem* bar = scrollbox->ThirdBarItem;
        // A reference to Times[2], which FillDays advances before each call.
        const TNTime& workingDay = daybox->Times[2];

        // 8. The first day clears the cards of the last fill.
        if (dayPos == 0)
            DeleteDayboxCards(daybox, bar, scrollbox);

        // 3. The day's records that pass the organizer, author and hidden filters.
        TNDayboxDay day;
        // With no entry, the day stays empty. Columns, heights and the layout are still computed
        // for it.
        if (entry != nullptr) {
            TNModelReadGuard read;
            // The loop stops after kMaxDayRecords records have been taken. Records are skipped by
            // organizer, deletion, author filter and the hidden setting.
            for (int32_t k = 0; k < entry->Count && day.Count() < kMaxDayRecords; ++k) {
                TNPIMRecord* record = entry->Items[k];
                if (record == nullptr || !OrganizerShowsRecords(pim->Organizers, record->OrganizerID))
                    continue;
                if (record->Deleted != 0 || !ViewMain::RecordPassesAuthorFilter(record) ||
                    (record->Hidden && !showHidden))
                    continue;
                day.Records.push_back(record);
            }
            // 4-6. Their times within the day.
            MeasureDay(day, workingDay);
        }

        // 7. Columns: the day's width shared by overlapping records.
        const int32_t days = std::max(1, daybox->shownDaysCount);
        // With several days, the width after the time column is split with 1 px per gap, then the
        // record margin is taken off. For example, 800 − 50 over 7 days with a margin of 4 gives
        // (750 − 6) / 7 − 4 = 102.
        int32_t columnWidth = daybox->Panel.Get()->Width() - metrics.TimeColumnWidth;
        if (days > 1)
            columnWidth = (columnWidth - (days - 1)) / days;
        columnWidth -= metrics.RecordMargin;
        // Month views skip grouping, so every record keeps a negative group and the full column
        // width.
        if (!month)
            GroupOverlaps(day);
        PlaceColumns(day, columnWidth);

        // 8. All-day records go to the bar.
        if (!month && bar != nullptr) {
            for (int32_t i = 0; i < day.Count(); ++i) {
                if (day.AllDay[static_cast<size_t>(i)] == 0)
                    continue;
                if (CreateDayboxRecordComponent(dayPos, daybox, bar, day, i, -1, 1, false, true) != nullptr)
                    ++*allDayCount;
            }
        }

        // 9. Tops and heights by the view's row height.
        switch (group) {
        case 1:
        case 2:
        case 3:
            Daybox_RecalcBeginsAndHeights_ModeStandard(day, metrics.RowHeight);
            break;
        case kMonthGroup:
            Daybox_RecalcBeginsAndHeights_ModeMonth(day, metrics.RowHeight);
            break;
        case kHomeGroup:
            *layout =
                Daybox_RecalcBeginsAndHeights_ModeDynamic(day, metrics.RowHeight, scrollbox->Scrollbox.Get()->Height(),
                                                          EndsOnLastRow(day, daybox->Times[0]), daybox->MinuteTops);
            break;
        case kQuarterGroup:
            LogText("[UpdateDayboxCalendar][ERROR] Unhandled case dayboxModeGroupQuartal in 'Recalc begins and "
                    "heights acording to shown calendar's line height'");
            break;
        case kYearGroup:
            LogText("[UpdateDayboxCalendar][ERROR] Unhandled case dayboxModeGroupYear in 'Recalc begins and heights "
                    "acording to shown calendar's line height'");
            break;
        case kDayOfWeekGroup:
            LogText("[UpdateDayboxCalendar][ERROR] Unhandled case dayboxModeGroupDayOfWeek in 'Recalc begins and "
                    "heights acording to shown calendar's line height'");
            break;
        default:
            LogText("[UpdateDayboxCalendar][ERROR][DEFAULT] Unhandled 'Recalc begins and heights acording to shown "
                    "calendar's line height'");
            break;
        }

        // 10. The timed records become cards.
        const bool monthGrid =
            month && CalcWidthsAnsHeightsOfMonthViewCalendar(daybox, daybox->Panel.Get()->Width(),
                                                             daybox->Panel.Get()->Height(), 7, daybox->MonthRows);
        int32_t monthPos = 0;
        for (int32_t i = 0; i < day.Count(); ++i) {
            const size_t at = static_cast<size_t>(i);
            // In month views, all-day records are placed in the cells too. Elsewhere they were
            // already sent to the bar.
            if (!month && day.AllDay[at] != 0)
                continue;
            // The first card that does not fit its cell stops the loop, so no later record of the
            // day gets a card.
            if (monthGrid && !FitsInMonthCell(monthPos, dayPos, daybox))
                break;
            // A card of a crowded hour whose group leaves it none of the
            // column's width is never seen: a day of a large calendar made a
            // thousand of them. (A box not yet sized keeps its cards for the
            // layout that sizes it.)
            if (!month && columnWidth > 0 && day.Width[at] <= 0)
                continue;
            const int32_t overlapGroup = day.Group[at];
            const int32_t columns =
                overlapGroup >= 0 ? static_cast<int32_t>(day.Groups[static_cast<size_t>(overlapGroup)].size()) : 1;
            TNViewItem* card =
                CreateDayboxRecordComponent(dayPos, daybox, daybox, day, i, overlapGroup, columns, month, false);
            if (card == nullptr)
                continue;
            // The card's left edge. For several days, each day's block is margin plus column
            // width. For example, 102 and 4 put day 2 at 212 + time column + offset.
            int32_t left = day.Offset[at] + metrics.TimeColumnWidth;
            if (days > 1)
                left = (metrics.RecordMargin + columnWidth) * dayPos + metrics.TimeColumnWidth + day.Offset[at];
            int32_t top = day.Top[at];
            int32_t width = day.Width[at];
            int32_t height = day.Height[at];
            // In the month grid, the cell replaces the computed bounds. monthPos counts only the
            // cards placed for this day.
            if (monthGrid) {
                card->MonthPos = monthPos++;
                GetMonthViewRecordBounds(card->MonthPos, dayPos, daybox, &left, &top, &width, &height);
            }
            ResizeRecord(card, left, top, width, height, true);
        }
        return true;
    });
}

bool TNView::FitsInMonthCell(int32_t monthPos, int32_t dayPos, TNViewItem* daybox)
{
    // A card below its cell's last row is never seen, nor any after it: a
    // month of a large calendar made thousands of them on every refresh.
    int32_t left = 0;
    int32_t top = 0;
    // The width and height go in as -1. The card fits unless both come back as 0.
    int32_t width = -1;
    int32_t height = -1;
    GetMonthViewRecordBounds(monthPos, dayPos, daybox, &left, &top, &width, &height);
    return width != 0 || height != 0;
}

void TNView::DeleteDayboxCards(TNViewItem* daybox, TNViewItem* bar, TNViewItem* scrollbox)
{
    for (TNViewItem* parent : {daybox, bar}) {
        if (parent == nullptr)
            continue;
        std::vector<TNViewItem*> cards;
        // Cards are collected first and then deleted, so Children is not changed during the walk.
        // Only children registered under their own name count.
        for (int32_t i = parent->ChildrenCount - 1; i >= 0; --i) {
            TNViewItem* child = parent->Children[i];
            if (child != nullptr && !child->Name.IsEmpty() && GetComponent(child->Name.Text) == child)
                cards.push_back(child);
        }
        DeleteItems(cards);
    }
    // The emptied bar is resized, its height is recorded, and it is marked hidden until FillDays
    // shows it again.
    if (bar != nullptr) {
        ResizeToolbar(bar, 0, 0, -1, -1, true);
        scrollbox->ThirdBarHeight = bar->Panel.Get() != nullptr ? bar->Panel.Get()->Height() : 0;
        scrollbox->ThirdBarShown = 0;
    }
}

TNViewItem* TNView::CreateDayboxRecordComponent(int32_t dayPos, TNViewItem* daybox, TNViewItem* parent,
                                                const TNDayboxDay& day, int32_t recordPos, int32_t group,
                                                int32_t columns, bool month, bool allDay)
{
    return Guarded("[TNView::CreateDayboxRecordComponent]", static_cast<TNViewItem*>(nullptr), [&]() -> TNViewItem* {
        TNPIMRecord* record = day.Records[static_cast<size_t>(recordPos)];
        TNPIM* pim = PIM[0];
        if (record == nullptr || pim == nullptr || parent == nullptr || parent->Panel.Get() == nullptr)
            return nullptr;

        // 1. The card's name, caption, colours and hint, read under the model lock.
        std::string name;
        std::string caption;
        TNPIMRecord* shown = record;
        int32_t referenceYear = 0;
        uint8_t combination = 0;
        std::string hint;
        {
            TNModelReadGuard read;
            // The name combines the box, the day position, the count of shown days and the record
            // ID. A record spanning several days gets a distinctly named card on each day.
            name = Printf("%s_recordCmp_%dof%d_%u", daybox->Name.Text, dayPos, daybox->shownDaysCount, record->ID);
            // 2. An occurrence counts its years from its series' master.
            referenceYear = record->Begin.Rok;
            // A virtual record with a valid MasterPos shows its master. The master's begin year
            // becomes the reference year.
            if (record->Virtual && pim->Records != nullptr && record->MasterPos >= 0 &&
                record->MasterPos < pim->Records->Count && pim->Records->Items[record->MasterPos] != nullptr) {
                shown = pim->Records->Items[record->MasterPos];
                referenceYear = shown->Begin.Rok;
            }
            // 3. The event type before the text, where the type asks for it.
            std::string prefix;
            TNString typeName;
            if (record->EventType != 0 &&
                pim->EventTypes.ShowEventTypeBeforeText(static_cast<uint32_t>(record->EventType), typeName))
                prefix = TextOf(typeName) + ": ";
            // 4. Anniversaries and birthdays carry their year and their count.
            const std::string text = TextOf(record->Text);
            // The age is 0 for a record that is not virtual. For example, a master from 1990 and
            // an occurrence in 2024 give "[1990] …" with the count 34.
            const int32_t age = record->Begin.Rok - referenceYear;
            if (record->Type == 7 || record->Type == 8) {
                caption = Printf("[%04d] %s%s", referenceYear, prefix.c_str(), text.c_str());
                if (age >= 1)
                    caption += Printf(record->Type == 7 ? " (%d. výročí)" : " (%d. narozeniny)", age);
            } else {
                caption = prefix + text;
            }
            // 5. The colours and the hint.
            combination = TNPIM::GetRecordColorCombination(record, 0);
            hint = RecordHint(*record);
        }
        // The component is created outside the lock, from values copied while the lock was held.
        TNViewItem* card = CreateComponent(cmpRecord, name.c_str(), ViewMain::MainForm(), parent->Panel.Get(), 0,
                                           caption.c_str(), 1, -1, nullptr, parent, 3);
        if (card == nullptr || card->Panel.Get() == nullptr)
            return nullptr;
        card->ParentItem = parent;
        // The master is registered as shown when the record is an occurrence.
        AddShownRecord(shown);
        card->SetRecordColorCombination(static_cast<int8_t>(combination), false, true);

        // 6. A month card shows the time of a timed record.
        plat::TLabel* timeLabel = card->Labels[1].Get();
        plat::TLabel* title = card->TitleLabel.Get();
        if (timeLabel != nullptr) {
            // The time label is cleared every time. Only timed month cards fill it.
            timeLabel->SetCaption("");
            if (month && !allDay && day.AllDay[static_cast<size_t>(recordPos)] == 0) {
                timeLabel->SetCaption(Printf("%02d:%02d", record->Begin.Hodina, record->Begin.Minuta));
                timeLabel->Font().SetSize(8);
                if (title != nullptr)
                    timeLabel->Font().SetColor(title->Font().Color());
                timeLabel->SetTransparent(true);
            }
        }
        // 7. The title, struck out when finished.
        if (title != nullptr) {
            // Finished records get a strike-out style. All others have their style reset to none.
            title->Font().SetStyle(record->Finished != 0 ? plat::fsStrikeOut : 0);
            title->SetCaption(caption);
        }
        // 8. What the card stands for and where.
        card->daybox_mode = daybox->daybox_mode;
        SetCardRecord(card, record);
        card->pimSrvPos = record->GetParentPIMPos();
        card->dayPos = dayPos;
        card->shownDaysCount = daybox->shownDaysCount;
        // Only a grouped record takes a column position. Ungrouped ones sit at 0.
        card->ColumnPos = group >= 0 ? day.Column[static_cast<size_t>(recordPos)] : 0;
        card->ColumnsCount = columns;
        // 9. The mouse reaches the pages through the overlay.
        if (plat::TLabel* overlay = card->CaptionLabel.Get()) {
            // The handlers are on the overlay label, which gets the mouse over the card.
            overlay->OnClick = [](plat::TComponent* sender) { ViewMain::recordClick(sender); };
            overlay->OnDblClick = [](plat::TComponent* sender) { ViewMain::recordDblClick(sender); };
            overlay->OnMouseUp = [](plat::TComponent* sender, plat::TMouseButton button, plat::TShiftState shift, int x,
                                    int y) {
                ViewMain::recordMouseUp(sender, static_cast<int32_t>(button), shift, x, y);
            };
            // 10. The hint over the whole card.
            overlay->SetHint(hint);
            overlay->SetShowHint(true);
        }
        if (plat::TPanel* panel = card->Panel.Get())
            panel->SetVisible(true);
        return card;
    });
}

void TNView::NumberCardsOfRecords(TNViewItem* parent)
{
    if (parent == nullptr)
        return;
    // Once per fill: numbered card by card, a month of a large calendar
    // walked its thousands of cards once for every card.
    std::unordered_map<uint32_t, std::vector<TNViewItem*>> cardsOf;
    for (int32_t i = 0; i < parent->ChildrenCount; ++i) {
        TNViewItem* child = parent->Children[i];
        if (child != nullptr && child->Type == cmpRecord)
            cardsOf[child->record_id].push_back(child);
    }
    for (auto& [id, cards] : cardsOf) {
        for (size_t i = 0; i < cards.size(); ++i) {
            // For example, a record with cards on three days gets serials 0, 1 and 2, each with a
            // count of 3.
            cards[i]->RecordSerial = static_cast<int32_t>(i);
            cards[i]->RecordSerialCount = static_cast<int32_t>(cards.size());
        }
    }
}

void TNView::FinishFill(TNViewItem* daybox, TNViewItem* scrollbox, int32_t group)
{
    const TNTime& firstDay = daybox->Times[0];
    // 13.1. A single day scrolls to the time of day.
    if (group == kHomeGroup || group == kOneDayGroup) {
        TNTime today;
        today.SetToday();
        // Whole days; a summer-time change makes one day an hour shorter or
        // longer.
        const int32_t ahead = static_cast<int32_t>(std::lround((firstDay.DayStart() - today.DayStart()) / 86400.0));
        plat::TColor color = plat::clWhite;
        // Today, one or two days ahead, and past days each get their own colour. Anything further
        // ahead stays white.
        if (ahead == 0)
            color = 0xF2F9F4;
        else if (ahead == 1 || ahead == 2)
            color = 0xFBF9F1;
        else if (ahead < 0)
            color = 0xE6E6F2;
        if (scrollbox->LeftColumnButtonItem != nullptr)
            scrollbox->LeftColumnButtonItem->SetFlatButtonColors(color);
        // The left column button and all three bars share the colour.
        for (TNViewItem* bar : {scrollbox->TopBarItem, scrollbox->SecondBarItem, scrollbox->ThirdBarItem}) {
            if (bar != nullptr)
                SetToolbarBackground(bar, color);
        }
    }
    // 13.2. The pictures of what is shown come in the background.
    ViewMain::StartPicturesJob();
    // 13.3. The day-name bars show the days anew.
    for (TNViewItem* bar : {scrollbox->TopBarItem, scrollbox->SecondBarItem}) {
        // Only bars marked as day-name bars with a name are retitled. The button is found as the
        // bar's name plus "_DayName".
        if (bar == nullptr || bar->LayoutCode != kDayNameBarCode || bar->Name.Text == nullptr)
            continue;
        TNString names;
        ProgramDayNames().GetDayNamesText(firstDay.Mesic, firstDay.Den, firstDay.Rok, &names);
        const std::string buttonName = std::string(bar->Name.Text) + "_DayName";
        if (TNViewItem* button = GetComponent(buttonName.c_str()))
            SetButtonTitle(button, TextOf(names).c_str(), "", 0, 0, true, true);
    }
}

void TNView::ShowRedline(TNViewItem* daybox, TNViewItem* scrollbox, int32_t group)
{
    // 13.4. The red line when today is shown.
    TNTime now;
    now.SetNow();
    // Inclusive from the first shown day's start to the last shown day's end.
    const bool inside = now.Timestamp >= daybox->Times[0].DayStart() && now.Timestamp <= daybox->Times[1].DayEnd();
    plat::TJvPanel* line = daybox->FramePanel2.Get();
    plat::TJvPanel* label = daybox->FramePanel1.Get();
    if (line != nullptr)
        line->SetVisible(inside);
    if (label != nullptr)
        label->SetVisible(inside);
    // 13.5. The time label's Tag says the box scrolled to the line once.
    if (UpdateRedline(daybox) && group != kHomeGroup && line != nullptr && label != nullptr && label->Tag() == 0) {
        ViewMain::ScrollWheelableTo(static_cast<int32_t>(line->Tag()), scrollbox->Name.Text);
        // Setting the Tag to 1 stops later refreshes from scrolling again.
        label->SetTag(1);
    }
}
