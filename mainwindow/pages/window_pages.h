#pragma once

#include "mainwindow/pages/page_services.h"

// The pages' entries served by the main window itself: each page's methods
// and state live on TfrmMainDLMR1, and this routes the shell's calls to them.
// A page reaches another page's entry through the window's
// Pages(), so a test can put a subclass here to watch one.
class TNWindowPages : public TNPageServices {
public:
    void SetWindow(TfrmMainDLMR1& window) override { window_ = &window; }

    void EditRecord(TNPIMRecord* record) override;
    void RunCommand(TNPageCommand command) override;

    // The calendar page.
    void CreateCalendarComponents() override;
    void ResizeCalendarComponents() override;
    void CreateHiddenView(int32_t view) override;
    void UpdateCalendarView(int32_t mode) override;
    int32_t CalendarMode() override;
    void SetCalendarViewBy(int32_t viewBy) override;
    TNViewItem* UpdateAllRedlines() override;
    void RefreshAllDayboxes(const char* caller) override;
    void ResizeDayboxes() override;
    void SetUpDayboxModeValues(int32_t mode, bool store) override;
    void ClearSignedInPageState() override;

    // The home page.
    void CreateHomepageComponents() override;
    void ResizeHomepageComponents() override;
    void UpdateHomepageListFilters() override;
    void UpdateTodayList() override;
    void UpdateHomepageDayboxes() override;
    void UpdateHpTasks() override;
    void ResizeHpTasks() override;
    void OnHpTasksChange(const std::vector<int32_t>& recordPositions) override;
    void OnHpNoteChange(int32_t param) override;
    void SelectHomepageItems(int32_t tasksTagId, int32_t tasksPimSrvPos, int32_t noteId,
                             int32_t notePimSrvPos) override;
    void SetCalendarToToday() override;

    // The record side panel.
    void CreateSideboardComponents() override;
    void OpenSideboard(uint32_t recordId, int32_t pimSrvPos, bool slideIn) override;
    void HideSideboard() override;
    void ReopenSideboard() override;
    void FormMouseDown() override;

    // The search page.
    void CreateSearchComponents(int32_t flag) override;
    void ResizeSearchComponents() override;
    void UpdateSearch(int32_t mode) override;
    bool SearchTextUnchanged() override;

    // The Tasks and Notes pages.
    void CreateTasksComponents(int32_t flag) override;
    void ResizeTasksComponents(int32_t flag) override;
    void CreateNotesComponents(int32_t flag) override;
    void ResizeNotesComponents() override;
    void UpdateNotes() override;
    int32_t TasksSelectedTag() override;
    void SaveEditedNote(int32_t mode) override;
    void ForgetEditedNote() override;
    void SetListFilters(bool scheduledTasks, bool allNotes) override;
    void ShowSelectedNote(uint32_t recordId, int32_t pimSrvPos, uint32_t filterId, bool saveFirst) override;

    // The Zentor panel.
    void CreateZentorComponents() override;
    void UpdateZentor(int32_t changed) override;
    void zentorGetUpcomingEvents(int32_t refresh) override;
    void ClearZentorListBuilt() override;
    void StopZentorSecondsTimer() override;
    void UpdateMenu_zentorWeeksByDaysCount() override;

    // The Pages page and the organizer page.
    void CreatePagesComponents(int32_t flag) override;
    void ResizePagesComponents() override;
    void UpdatePages() override;
    bool Pages_ShowCalendarOrPage(int32_t pimSrvPos, uint32_t organizerId) override;
    void OpenOrganizerWeb(uint32_t organizerId) override;
    void Clear_mnuCalendars() override;
    void OrganizerRecordChanged(uint32_t organizerId) override;

protected:
    TfrmMainDLMR1& Window() const { return *window_; }

private:
    TfrmMainDLMR1* window_ = nullptr;
};
