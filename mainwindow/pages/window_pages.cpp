/*
 * Forwards each TNPageServices entry to the matching method or field of the TfrmMainDLMR1 given to
 * SetWindow. Window() dereferences the stored pointer, so SetWindow must run before any entry.
 * Most entries pass their arguments straight through. A few adapt them: integer flags become
 * bools, a record id and data-set position become a record pointer through GetRecordWithPos, and
 * an organizer's name is read under the model read lock before the window opens its web page.
 * Several entries ignore some or all of their parameters, and RunCommand and CreateHiddenView each
 * turn a number into one window call.
 */
#include "mainwindow/pages/window_pages.h"

#include "foundation/pim_array.h"
#include "mainwindow/main_window.h"
#include "model/model_lock.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "model/record.h"
#include "online/global.h"
#include "platform/gui/timer.h"

#include <string>

void TNWindowPages::EditRecord(TNPIMRecord* record)
{
    // A null record is passed on with parent id 0; otherwise the record's ParentID goes with it.
    Window().EditRecord(record, record != nullptr ? record->ParentID : 0, 0, nullptr, 0, 0);
}

void TNWindowPages::RunCommand(TNPageCommand command)
{
    // Each command calls the window method of the same name, except ShowOrganizerList, which calls
    // mnuShowAllOrganizersClick. The switch has no default, so a value not listed does nothing.
    switch (command) {
    case TNPageCommand::mnuFileAddTaskClick:
        Window().mnuFileAddTaskClick();
        break;
    case TNPageCommand::mnuFileAddSomethingNewClick:
        Window().mnuFileAddSomethingNewClick();
        break;
    case TNPageCommand::mnuFileAddBirthdayClick:
        Window().mnuFileAddBirthdayClick();
        break;
    case TNPageCommand::mnuFileAddAnniversaryClick:
        Window().mnuFileAddAnniversaryClick();
        break;
    case TNPageCommand::btnNotesListAddClick:
        Window().btnNotesListAddClick();
        break;
    case TNPageCommand::btnZentorTomorrowClick:
        Window().btnZentorTomorrowClick();
        break;
    case TNPageCommand::btnZentorThisWeekClick:
        Window().btnZentorThisWeekClick();
        break;
    case TNPageCommand::btnZentorNextWeekClick:
        Window().btnZentorNextWeekClick();
        break;
    case TNPageCommand::btnZentorThisMonthClick:
        Window().btnZentorThisMonthClick();
        break;
    case TNPageCommand::btnZentorNextMonthClick:
        Window().btnZentorNextMonthClick();
        break;
    case TNPageCommand::mnuAddNewOrganizerClick:
        Window().mnuAddNewOrganizerClick();
        break;
    case TNPageCommand::ShowOrganizerList:
        Window().mnuShowAllOrganizersClick();
        break;
    case TNPageCommand::btnTodayPreviousClick:
        Window().btnTodayPreviousClick();
        break;
    case TNPageCommand::btnTodayNextClick:
        Window().btnTodayNextClick();
        break;
    case TNPageCommand::btnTodayTodayClick:
        Window().btnTodayTodayClick();
        break;
    }
}

void TNWindowPages::CreateHomepageComponents()
{
    Window().CreateHomepageComponents();
}

void TNWindowPages::ResizeHomepageComponents()
{
    Window().ResizeHomepageComponents();
}

void TNWindowPages::UpdateHomepageListFilters()
{
    Window().UpdateHomepageListFilters();
}

void TNWindowPages::UpdateTodayList()
{
    Window().UpdateTodayList();
}

void TNWindowPages::UpdateHomepageDayboxes()
{
    Window().UpdateHomepageDayboxes();
}

void TNWindowPages::UpdateHpTasks()
{
    Window().UpdateHpTasks();
}

void TNWindowPages::ResizeHpTasks()
{
    Window().ResizeHpTasks();
}

void TNWindowPages::OnHpTasksChange(const std::vector<int32_t>& recordPositions)
{
    Window().OnHpTasksChange(recordPositions);
}

void TNWindowPages::OnHpNoteChange(int32_t param)
{
    Window().OnHpNoteChange(param);
}

void TNWindowPages::SelectHomepageItems(int32_t tasksTagId, int32_t tasksPimSrvPos, int32_t noteId,
                                        int32_t notePimSrvPos)
{
    Window().SelectHomepageItems(tasksTagId, tasksPimSrvPos, noteId, notePimSrvPos);
}

void TNWindowPages::SetCalendarToToday()
{
    // Runs the window's timer handler directly instead of waiting for that timer.
    Window().timerSetCalendarToTodayTimer();
}

void TNWindowPages::CreateCalendarComponents()
{
    Window().CreateCalendarComponents();
}

void TNWindowPages::ResizeCalendarComponents()
{
    Window().ResizeCalendarComponents();
}

void TNWindowPages::CreateHiddenView(int32_t view)
{
    // View numbers 1 to 4 are the calendar views and are passed on unchanged. Numbers 5 to 8 build
    // the Tasks, Notes, Pages and Search components, and any other number does nothing.
    if (view >= 1 && view <= 4)
        Window().CreateCalendarView(view);
    else if (view == 5)
        Window().CreateTasksComponents();
    else if (view == 6)
        Window().CreateNotesComponents();
    else if (view == 7)
        Window().CreatePagesComponents();
    else if (view == 8)
        Window().CreateSearchComponents();
}

// The mode argument is ignored. All four calendar views are asked to update, each with false as
// the second argument.
void TNWindowPages::UpdateCalendarView(int32_t)
{
    // Each view refills only while it is shown.
    for (int32_t view = 1; view <= 4; ++view)
        Window().UpdateCalendarView(view, false);
}

int32_t TNWindowPages::CalendarMode()
{
    // Reads and writes the window's calendarViewBy field directly, without the button, settings
    // and view work that clickCalendar does.
    return Window().calendarViewBy;
}

void TNWindowPages::SetCalendarViewBy(int32_t viewBy)
{
    Window().calendarViewBy = viewBy;
}

TNViewItem* TNWindowPages::UpdateAllRedlines()
{
    return Window().UpdateAllRedlines();
}

void TNWindowPages::RefreshAllDayboxes(const char* caller)
{
    Window().RefreshAllDayboxes(caller);
}

void TNWindowPages::ResizeDayboxes()
{
    Window().ResizeDayboxes();
}

void TNWindowPages::SetUpDayboxModeValues(int32_t mode, bool store)
{
    Window().SetUpDayboxModeValues(mode, store);
}

void TNWindowPages::ClearSignedInPageState()
{
    // Clears the calendar, Zentor and Pages state in that order.
    Window().ClearCalendarPageState();
    Window().ClearZentorState();
    Window().ClearPagesState();
}

void TNWindowPages::CreateSideboardComponents()
{
    Window().CreateSideboardComponents();
}

void TNWindowPages::OpenSideboard(uint32_t recordId, int32_t pimSrvPos, bool slideIn)
{
    int32_t position = -1;
    // GetRecordWithPos writes the found position into `position`, which is then discarded.
    // Whatever record pointer it returns is passed to OpenSideboard as it is.
    Window().OpenSideboard(Window().GetRecordWithPos(pimSrvPos, recordId, position), slideIn);
}

void TNWindowPages::HideSideboard()
{
    Window().HideSideboard();
}

void TNWindowPages::ReopenSideboard()
{
    Window().ReopenSideboard();
}

void TNWindowPages::FormMouseDown()
{
    Window().FormMouseDown();
}

void TNWindowPages::CreateSearchComponents(int32_t)
{
    // The flag is ignored here, as it is in CreateTasksComponents, CreateNotesComponents and
    // CreatePagesComponents.
    Window().CreateSearchComponents();
}

void TNWindowPages::ResizeSearchComponents()
{
    Window().ResizeSearchComponents();
}

void TNWindowPages::UpdateSearch(int32_t mode)
{
    Window().UpdateSearch(mode);
}

bool TNWindowPages::SearchTextUnchanged()
{
    return Window().SearchTextUnchanged();
}

void TNWindowPages::CreateTasksComponents(int32_t)
{
    Window().CreateTasksComponents();
}

void TNWindowPages::ResizeTasksComponents(int32_t flag)
{
    // The integer flag is narrowed to a bool, so any nonzero value counts as true; UpdateZentor
    // and zentorGetUpcomingEvents do the same.
    Window().ResizeTasksComponents(flag != 0);
}

void TNWindowPages::CreateNotesComponents(int32_t)
{
    Window().CreateNotesComponents();
}

void TNWindowPages::ResizeNotesComponents()
{
    Window().ResizeNotesComponents();
}

void TNWindowPages::UpdateNotes()
{
    Window().UpdateNotes();
}

int32_t TNWindowPages::TasksSelectedTag()
{
    // The window's selected tag id is cast to int32_t for the interface.
    return static_cast<int32_t>(Window().TasksSelectedTag());
}

void TNWindowPages::SaveEditedNote(int32_t mode)
{
    Window().SaveEditedNote(mode);
}

void TNWindowPages::ForgetEditedNote()
{
    Window().ForgetEditedNote();
}

void TNWindowPages::SetListFilters(bool, bool)
{
    // Both flags are ignored because the window's SetListFilters takes no arguments.
    Window().SetListFilters();
}

void TNWindowPages::ShowSelectedNote(uint32_t recordId, int32_t pimSrvPos, uint32_t filterId, bool saveFirst)
{
    int32_t recordPos = -1;
    // Record id 0 skips the lookup and shows the note with a null record. recordPos only receives
    // the lookup's position and is not used afterwards.
    TNPIMRecord* record = recordId != 0 ? Window().GetRecordWithPos(pimSrvPos, recordId, recordPos) : nullptr;
    Window().ShowSelectedNote(record, filterId, saveFirst);
}

void TNWindowPages::CreateZentorComponents()
{
    Window().CreateZentorComponents();
}

void TNWindowPages::UpdateZentor(int32_t changed)
{
    Window().UpdateZentor(changed != 0);
}

void TNWindowPages::zentorGetUpcomingEvents(int32_t refresh)
{
    Window().zentorGetUpcomingEvents(refresh != 0);
}

void TNWindowPages::ClearZentorListBuilt()
{
    Window().ClearZentorListBuilt();
}

void TNWindowPages::StopZentorSecondsTimer()
{
    // Checks the timer pointer first, since the timer is created in CreateZentorMenusAndTimer and
    // is null before that runs.
    if (Window().timerZentorSeconds != nullptr)
        Window().timerZentorSeconds->SetEnabled(false);
}

void TNWindowPages::UpdateMenu_zentorWeeksByDaysCount()
{
    Window().UpdateMenu_zentorWeeksByDaysCount();
}

void TNWindowPages::CreatePagesComponents(int32_t)
{
    Window().CreatePagesComponents();
}

void TNWindowPages::ResizePagesComponents()
{
    Window().ResizePagesComponents();
}

void TNWindowPages::UpdatePages()
{
    Window().UpdatePages();
}

bool TNWindowPages::Pages_ShowCalendarOrPage(int32_t pimSrvPos, uint32_t organizerId)
{
    return Window().Pages_ShowCalendarOrPage(pimSrvPos, organizerId);
}

void TNWindowPages::OpenOrganizerWeb(uint32_t organizerId)
{
    std::string webName;
    {
        // The read lock covers only the lookup and the copy of the name, so the window call below
        // runs without it. The name is copied into a std::string so it stays valid once the lock
        // is released.
        TNModelReadGuard readGuard;
        const TNPIMOrganizer* organizer =
            PIM[0] != nullptr ? PIM[0]->Organizers.GetOrganizerByID(organizerId) : nullptr;
        // The first data set is searched first. g.AvailableOrganizers is consulted only when that
        // set has no such organizer, and only if it exists.
        if (organizer == nullptr && g.AvailableOrganizers != nullptr)
            organizer = g.AvailableOrganizers->GetOrganizerByID(organizerId);
        if (organizer != nullptr && organizer->Name.Text != nullptr)
            webName.assign(organizer->Name.Text, static_cast<size_t>(organizer->Name.Length));
    }
    Window().OpenOrganizerWeb(0, organizerId, webName);
}

void TNWindowPages::Clear_mnuCalendars()
{
    Window().Clear_mnuCalendars();
}

void TNWindowPages::OrganizerRecordChanged(uint32_t organizerId)
{
    Window().OrganizerRecordChanged(organizerId);
}
