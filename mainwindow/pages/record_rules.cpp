/*
 * Decisions for the record actions that touch no control: the day box of a page and calendar mode,
 * the importance item to check, the record card menu's state for a record, and a record's web
 * address. The main window's popups call RecordMenuState and ImportanceMenuItemName as they open.
 * The open-on-web action builds its address with RecordWebAddress, which percent-encodes the
 * organizer's web name through PercentEncodePathSegment.
 */
#include "mainwindow/pages/record_rules.h"

#include "mainwindow/main_window.h"
#include "model/record.h"

const char* DayboxNameOfView(int32_t view, int32_t calendarMode)
{
    if (view == TfrmMainDLMR1::kHomepage)
        return "scrollHpCalendarDaybox";
    if (view != TfrmMainDLMR1::kCalendar)
        return nullptr;
    // Example: the calendar in mode 3 gives "scrollCalendar_WeekDaybox"; the homepage ignores the
    // mode.
    switch (calendarMode) {
    case 1:
        return "scrollCalendar_DayDaybox";
    case 2:
        return "scrollCalendar_WorkWeekDaybox";
    case 3:
        return "scrollCalendar_WeekDaybox";
    case 4:
        return "scrollCalendar_MonthDaybox";
    default:
        return nullptr;
    }
}

const char* ImportanceMenuItemName(int32_t importance)
{
    switch (importance) {
    case 99:
        return "pmnuImportance99";
    case 10:
        return "pmnuImportance10";
    case -10:
        return "pmnuImportanceMinus10";
    default:
        return "pmnuImportance0";
    }
}

// Finished picks the status marks, and only role 100 allows deletion. Notes lose the status and
// subrecord items; other types allow subrecords only when parentId is 0.
TNRecordMenuState RecordMenuState(int32_t type, int32_t finished, uint32_t parentId, int32_t role)
{
    TNRecordMenuState state;
    if (finished == 0) {
        state.NoneChecked = true;
    } else if (finished == 1) {
        state.FinishedChecked = true;
    } else {
        state.StatusEnabled = false;
        state.UnknownStatus = true;
    }
    state.DeleteEnabled = role == 100;
    if (type == rtNote) {
        state.StatusShown = false;
        state.AddSubrecordShown = false;
        state.AddSubrecordEnabled = false;
    } else {
        state.AddSubrecordEnabled = parentId == 0;
    }
    return state;
}

std::string PercentEncodePathSegment(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        // Each other byte becomes % and two upper-case hex digits, so every byte of a multi-byte
        // character is encoded on its own; a space gives "%20".
        const bool keeps = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (keeps) {
            out += ch;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::string RecordWebAddress(std::string_view scheme, std::string_view domain, std::string_view webName,
                             uint32_t organizerId, uint32_t recordId)
{
    std::string address;
    address.append(scheme).append("://").append(domain).append("/kalendare/");
    // Example: web name "team cal", organizer 12 and record 345 give
    // ".../kalendare/team%20cal/345/"; with no web name the result is ".../kalendare/12/345/".
    address += webName.empty() ? std::to_string(organizerId) : PercentEncodePathSegment(webName);
    address += "/" + std::to_string(recordId) + "/";
    return address;
}
