/*
 * Gives every non-pure entry of TNPageServices a default body, and maps page commands to their
 * handler names. Every void entry does nothing. The entries that return a value give fixed ones:
 * calendar mode 1, tag 0, an unchanged search text, no organizer shown and no day box. A subclass
 * that leaves them alone therefore reports a one-day calendar, no selected tag and a current
 * search. EditRecord has no body here, so a subclass must supply it.
 */
#include "mainwindow/pages/page_services.h"

#include <cstddef>

// The window is ignored here; a subclass that needs it has to keep it itself.
void TNPageServices::SetWindow(TfrmMainDLMR1&)
{
}

void TNPageServices::OpenSideboard(uint32_t, int32_t, bool)
{
}
void TNPageServices::ShowSelectedNote(uint32_t, int32_t, uint32_t, bool)
{
}
void TNPageServices::ResizeHpTasks()
{
}
void TNPageServices::OrganizerRecordChanged(uint32_t)
{
}

// Uses the command's underlying value as an index into kNames; e.g. btnNotesListAddClick, value 5,
// gives "btnNotesListAddClick".
const char* PageCommandName(TNPageCommand command)
{
    // The names must follow the enum's declaration order, one per enumerator; a command appended
    // to the enum without a name here gets the empty string.
    static constexpr const char* kNames[] = {
        "mnuFileAddTaskClick",        "mnuFileAddSomethingNewClick", "mnuFileAddBirthdayClick",
        "mnuFileAddAnniversaryClick", "mnuAddNewOrganizerClick",     "btnNotesListAddClick",
        "btnTodayPreviousClick",      "btnTodayNextClick",           "btnTodayTodayClick",
        "btnZentorTomorrowClick",     "btnZentorThisWeekClick",      "btnZentorNextWeekClick",
        "btnZentorThisMonthClick",    "btnZentorNextMonthClick",     "ShowOrganizerList"};
    // The size_t cast turns a negative underlying value into a huge index, so the single
    // upper-bound test rejects both ends and yields "".
    const auto index = static_cast<size_t>(command);
    return index < sizeof kNames / sizeof kNames[0] ? kNames[index] : "";
}

void TNPageServices::RunCommand(TNPageCommand)
{
}

void TNPageServices::CreateHomepageComponents()
{
}
void TNPageServices::ResizeHomepageComponents()
{
}
void TNPageServices::CreateCalendarComponents()
{
}
void TNPageServices::ResizeCalendarComponents()
{
}
void TNPageServices::CreateTasksComponents(int32_t)
{
}
void TNPageServices::ResizeTasksComponents(int32_t)
{
}
void TNPageServices::CreateNotesComponents(int32_t)
{
}
void TNPageServices::ResizeNotesComponents()
{
}
void TNPageServices::CreatePagesComponents(int32_t)
{
}
void TNPageServices::ResizePagesComponents()
{
}
void TNPageServices::CreateSearchComponents(int32_t)
{
}
void TNPageServices::ResizeSearchComponents()
{
}

void TNPageServices::CreateHiddenView(int32_t)
{
}

void TNPageServices::UpdateHomepageListFilters()
{
}
void TNPageServices::UpdateTodayList()
{
}
void TNPageServices::UpdateHomepageDayboxes()
{
}
void TNPageServices::UpdateHpTasks()
{
}
void TNPageServices::UpdateCalendarView(int32_t)
{
}
void TNPageServices::UpdateNotes()
{
}
void TNPageServices::UpdatePages()
{
}
void TNPageServices::UpdateSearch(int32_t)
{
}
void TNPageServices::UpdateZentor(int32_t)
{
}
// Null tells the caller that no view has a day box.
TNViewItem* TNPageServices::UpdateAllRedlines()
{
    return nullptr;
}
void TNPageServices::ResizeDayboxes()
{
}
void TNPageServices::SaveEditedNote(int32_t)
{
}
void TNPageServices::ForgetEditedNote()
{
}
void TNPageServices::HideSideboard()
{
}
void TNPageServices::FormMouseDown()
{
}

// 1 is the one-day calendar mode.
int32_t TNPageServices::CalendarMode()
{
    return 1;
}

int32_t TNPageServices::TasksSelectedTag()
{
    return 0;
}

// True reports the search text as the one searched last.
bool TNPageServices::SearchTextUnchanged()
{
    return true;
}

void TNPageServices::zentorGetUpcomingEvents(int32_t)
{
}
void TNPageServices::ClearZentorListBuilt()
{
}
void TNPageServices::OnHpTasksChange(const std::vector<int32_t>&)
{
}
void TNPageServices::OnHpNoteChange(int32_t)
{
}
void TNPageServices::RefreshAllDayboxes(const char*)
{
}
bool TNPageServices::Pages_ShowCalendarOrPage(int32_t, uint32_t)
{
    return false;
}
void TNPageServices::OpenOrganizerWeb(uint32_t)
{
}
void TNPageServices::ReopenSideboard()
{
}
void TNPageServices::StopZentorSecondsTimer()
{
}
void TNPageServices::ClearSignedInPageState()
{
}
void TNPageServices::CreateZentorComponents()
{
}
void TNPageServices::CreateSideboardComponents()
{
}
void TNPageServices::UpdateMenu_zentorWeeksByDaysCount()
{
}
void TNPageServices::Clear_mnuCalendars()
{
}
void TNPageServices::SetUpDayboxModeValues(int32_t, bool)
{
}
void TNPageServices::SetCalendarViewBy(int32_t)
{
}
void TNPageServices::SelectHomepageItems(int32_t, int32_t, int32_t, int32_t)
{
}
void TNPageServices::SetListFilters(bool, bool)
{
}
void TNPageServices::SetCalendarToToday()
{
}
