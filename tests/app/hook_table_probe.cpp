// The program wired as app/main.cpp wires it, started up to its main loop;
// there, in place of the loop, it prints every entry of every hook table,
// one "<table>.<entry> set|null" line each, and ends. A table whose entries
// the list below does not cover in full prints "<table> incomplete".
#include "app/wiring.h"
#include "foundation/common.h"
#include "foundation/globals.h"
#include "foundation/hooks.h"
#include "foundation/program_start.h"
#include "mainwindow/program_windows.h"
#include "model/hooks.h"
#include "online/end_of_run.h"
#include "online/hooks.h"
#include "online/screen.h"
#include "online/session_hooks.h"
#include "view/hooks.h"
#include "view/view_item.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Primary template: every type except std::atomic<T> maps to false.
template <class T> struct IsAtomic : std::false_type {
};
// Matches only std::atomic of some T, which lets IsSet load the value first.
template <class T> struct IsAtomic<std::atomic<T>> : std::true_type {
};

// Reads an atomic entry through load() and compares a plain one to nullptr directly, so each entry
// prints set only when non-null.
template <class Field> bool IsSet(const Field& field)
{
    // if constexpr discards the branch not taken, so load() is never compiled for a plain field.
    if constexpr (IsAtomic<Field>::value)
        return field.load() != nullptr;
    else
        return field != nullptr;
}

// Prints the entries of one table; on its end, whether they covered all of
// its bytes, so an entry added to a table and not here shows.
template <class Table> class TableWalk {
public:
    // Keeps a reference to the table, so the table must outlive the walk; each walk here lives
    // inside a single braced block.
    TableWalk(const char* name, const Table& table) : name_(name), table_(table) {}
    // The check runs when the block closes, after all of that table's entries have printed, so an
    // "incomplete" line follows its table's lines.
    ~TableWalk()
    {
        // Compares the summed sizes of the listed members with sizeof(Table). A table of three
        // 8-byte entries has size 24; listing two of them gives 16, so it prints incomplete.
        // Padding between members also counts in sizeof, and an entry listed twice adds its size
        // twice.
        if (covered_ != sizeof(Table))
            std::printf("%s incomplete\n", name_.c_str());
    }
    // Copying is deleted because each copy's destructor would print its own verdict.
    TableWalk(const TableWalk&) = delete;
    TableWalk& operator=(const TableWalk&) = delete;

    // The entry's name is given as a string next to its member pointer; the name is only printed
    // and is never checked against the member.
    template <class Field> void operator()(const char* entry, Field Table::*member)
    {
        std::printf("%s.%s %s\n", name_.c_str(), entry, IsSet(table_.*member) ? "set" : "null");
        // Adds the declared member type's size, whatever value the entry holds.
        covered_ += sizeof(Field);
    }
    // A table inside this one, walked on its own.
    void Nested(size_t size) { covered_ += size; }

private:
    std::string name_;
    const Table& table_;
    // Sum of the listed entries' sizes plus nested tables' sizes; it starts at 0, so a walk that
    // lists nothing reports any non-empty table as incomplete.
    size_t covered_ = 0;
};

// Each table gets its own block, so its walk's verdict prints right after its entries and before
// the next table's.
void PrintFoundationTables()
{
    {
        using F = TNFoundationHooks;
        TableWalk<F> walk("FoundationHooks", FoundationHooks);
        walk("MessageBox", &F::MessageBox);
        walk("ResetCursor", &F::ResetCursor);
        walk("SetWaitCursor", &F::SetWaitCursor);
        // Only the sum matters for the verdict, so where this call sits among the entries changes
        // nothing; the nested table's own entries print in the next block.
        walk.Nested(sizeof(TNLogWindowSink));
        walk("EmergencyClose", &F::EmergencyClose);
        walk("IdleSeconds", &F::IdleSeconds);
        walk("CreatePIM", &F::CreatePIM);
        walk("DestroyPIM", &F::DestroyPIM);
        walk("ConstructHigherGlobals", &F::ConstructHigherGlobals);
        walk("DestroyHigherGlobals", &F::DestroyHigherGlobals);
        walk("ScreenSize", &F::ScreenSize);
        walk("ActiveControlClass", &F::ActiveControlClass);
        walk("EditActiveControl", &F::EditActiveControl);
        walk("WorkArea", &F::WorkArea);
        walk("ControlBounds", &F::ControlBounds);
        walk("SetControlBounds", &F::SetControlBounds);
        walk("FillAndOutline", &F::FillAndOutline);
    }
    {
        using L = TNLogWindowSink;
        // Walks the nested table through the outer table's member, under a dotted name matching
        // the names the test's lists use.
        TableWalk<L> walk("FoundationHooks.LogWindow", FoundationHooks.LogWindow);
        walk("Visible", &L::Visible);
        walk("Busy", &L::Busy);
        walk("Append", &L::Append);
    }
    {
        using C = TNCommonHooks;
        // Printed under the name "c.Hooks".
        TableWalk<C> walk("c.Hooks", c.Hooks);
        walk("YearSlotsAdded", &C::YearSlotsAdded);
        walk("YearsCleared", &C::YearsCleared);
        walk("DayItemWanted", &C::DayItemWanted);
    }
    {
        using M = TNModelHooks;
        TableWalk<M> walk("ModelHooks", ModelHooks);
        walk("LoadImage", &M::LoadImage);
        walk("FreeImage", &M::FreeImage);
        walk("ShownDataReplaced", &M::ShownDataReplaced);
        walk("SaveFinished", &M::SaveFinished);
    }
}

// The entry strings match the member names, and the test's lists name entries by these same
// strings.
void PrintOnlineTables()
{
    {
        using V = TNViewHooks;
        TableWalk<V> walk("ViewHooks", ViewHooks);
        walk("SetStatusBarText", &V::SetStatusBarText);
        walk("SetStatusBarIcon", &V::SetStatusBarIcon);
        walk("SetStatusBarGradient", &V::SetStatusBarGradient);
        walk("SetStatusBarHint", &V::SetStatusBarHint);
        walk("ResizeMainStatusBar", &V::ResizeMainStatusBar);
        walk("SetComponentText", &V::SetComponentText);
        walk("DeleteAllDeletableComponents", &V::DeleteAllDeletableComponents);
        walk("SetClosing", &V::SetClosing);
    }
    {
        using W = TNMainWindowHooks;
        // A member added to this struct but not listed below shows as "MainWindowHooks
        // incomplete".
        TableWalk<W> walk("MainWindowHooks", MainWindowHooks);
        walk("ArmOnlineTimer", &W::ArmOnlineTimer);
        walk("SetOnlineTimerTag", &W::SetOnlineTimerTag);
        walk("WakeUiTagConsumer", &W::WakeUiTagConsumer);
        walk("ArmAfterOnlineLogin", &W::ArmAfterOnlineLogin);
        walk("ArmAutoLogin", &W::ArmAutoLogin);
        walk("ArmNotTimer", &W::ArmNotTimer);
        walk("ArmMainFromOnline", &W::ArmMainFromOnline);
        walk("ArmInfoPruh", &W::ArmInfoPruh);
        walk("ArmHintTimer", &W::ArmHintTimer);
        walk("ArmAlertDueTimer", &W::ArmAlertDueTimer);
        walk("ShowApplication", &W::ShowApplication);
        walk("UpozorniNaNovouVerzi", &W::UpozorniNaNovouVerzi);
        walk("StatusVersionBlink", &W::StatusVersionBlink);
        walk("CloseNotWindow", &W::CloseNotWindow);
        walk("UpdateNotWindowPosition", &W::UpdateNotWindowPosition);
        walk("TurnMonitorOn", &W::TurnMonitorOn);
        walk("ReplaceShownNoteId", &W::ReplaceShownNoteId);
        walk("UnregisterAllHotkeys", &W::UnregisterAllHotkeys);
        walk("DropKeptRequests", &W::DropKeptRequests);
        walk("UlozHodnotyNastaveni", &W::UlozHodnotyNastaveni);
        walk("PlaySoundA", &W::PlaySoundA);
        walk("gDeskPageChanged", &W::gDeskPageChanged);
        walk("ZavriInfoPanel", &W::ZavriInfoPanel);
    }
    {
        using P = TNPagesHooks;
        TableWalk<P> walk("PagesHooks", PagesHooks);
        walk("SaveEditedNote", &P::SaveEditedNote);
        walk("DestroyCalendarComponents", &P::DestroyCalendarComponents);
        walk("HandOverSearchResults", &P::HandOverSearchResults);
        walk("SetOrganizerToOpen", &P::SetOrganizerToOpen);
    }
    {
        using D = TNDialogHooks;
        TableWalk<D> walk("DialogHooks", DialogHooks);
        walk("HandOverRecordFromServer", &D::HandOverRecordFromServer);
    }
    {
        using O = TNOnlineHooks;
        TableWalk<O> walk("OnlineHooks", OnlineHooks);
        walk("BeginAutoUpdate", &O::BeginAutoUpdate);
    }
    {
        using S = TNScreenHooks;
        TableWalk<S> walk("ScreenHooks", ScreenHooks);
        walk("ScreenSize", &S::ScreenSize);
        walk("WorkArea", &S::WorkArea);
        walk("MainWindowBounds", &S::MainWindowBounds);
        walk("MainWindowMaximized", &S::MainWindowMaximized);
        walk("ApplicationVisible", &S::ApplicationVisible);
        walk("SetMainWindowNormal", &S::SetMainWindowNormal);
        walk("SetMainWindowBounds", &S::SetMainWindowBounds);
        walk("SetMainWindowTopValue", &S::SetMainWindowTopValue);
        walk("ArmMaximizeMainWindow", &S::ArmMaximizeMainWindow);
        walk("ArmResize", &S::ArmResize);
    }
    {
        using E = TNSessionHooks;
        TableWalk<E> walk("SessionHooks", SessionHooks);
        walk("NewAccountDialogOpen", &E::NewAccountDialogOpen);
        walk("SetNewAccountResult", &E::SetNewAccountResult);
        walk("NewAccountCreationFailed", &E::NewAccountCreationFailed);
        walk("CloseNewAccountDialog", &E::CloseNewAccountDialog);
        walk("FillLoginFields", &E::FillLoginFields);
        walk("NotTimerEnabled", &E::NotTimerEnabled);
        walk("StopClockAndOnlineTimers", &E::StopClockAndOnlineTimers);
        walk("AskToLoseUnsavedChanges", &E::AskToLoseUnsavedChanges);
        walk("ResumeAfterCancelledLogOut", &E::ResumeAfterCancelledLogOut);
        walk("StopZentorSeconds", &E::StopZentorSeconds);
        walk("SetAfterOnlineLoginTag", &E::SetAfterOnlineLoginTag);
    }
}

// ViewMainHooks has the longest list; any member left out of it shows as "ViewMainHooks
// incomplete".
void PrintViewTables()
{
    {
        using R = TNViewRegistryHooks;
        TableWalk<R> walk("ViewRegistryHooks", ViewRegistryHooks);
        walk("NameChanged", &R::NameChanged);
        walk("ControlAssigned", &R::ControlAssigned);
    }
    {
        using M = TNViewMainHooks;
        TableWalk<M> walk("ViewMainHooks", ViewMainHooks);
        walk("EditRecord", &M::EditRecord);
        walk("OpenSideboard", &M::OpenSideboard);
        walk("DeleteRecordById", &M::DeleteRecordById);
        walk("ChangedRecordSaveSequence", &M::ChangedRecordSaveSequence);
        walk("AddTagFromEditRecordDialog", &M::AddTagFromEditRecordDialog);
        walk("RemoveSharingItem", &M::RemoveSharingItem);
        walk("PaintRecordsComponentsList", &M::PaintRecordsComponentsList);
        walk("RecordIsVisibleByFilter", &M::RecordIsVisibleByFilter);
        walk("AuthorFilterOn", &M::AuthorFilterOn);
        walk("ScrollWheelableTo", &M::ScrollWheelableTo);
        walk("btnESCClick", &M::btnESCClick);
        walk("ResizeZentor", &M::ResizeZentor);
        walk("ResizeHeaderComponents", &M::ResizeHeaderComponents);
        walk("ResizeControl", &M::ResizeControl);
        walk("ResizeScrollbar", &M::ResizeScrollbar);
        walk("FormMouseDown", &M::FormMouseDown);
        walk("StatusClick", &M::StatusClick);
        walk("recordClick", &M::recordClick);
        walk("recordDblClick", &M::recordDblClick);
        walk("recordMouseUp", &M::recordMouseUp);
        walk("MainForm", &M::MainForm);
        walk("gDesk", &M::gDesk);
        walk("pDesk", &M::pDesk);
        walk("FixedPanel", &M::FixedPanel);
        walk("imagelistAction", &M::imagelistAction);
        walk("popupText", &M::popupText);
        walk("popupDaybox", &M::popupDaybox);
        walk("popupRecordImportance", &M::popupRecordImportance);
        walk("SetRecordImportancePimPos", &M::SetRecordImportancePimPos);
        walk("timerResize", &M::timerResize);
        walk("DayCellSize", &M::DayCellSize);
        walk("StartPicturesJob", &M::StartPicturesJob);
    }
    {
        using D = TNViewDialogHooks;
        TableWalk<D> walk("ViewDialogHooks", ViewDialogHooks);
        walk("Form", &D::Form);
        walk("popupText", &D::popupText);
        walk("EditedRecordId", &D::EditedRecordId);
        walk("ShareWithGroups", &D::ShareWithGroups);
        walk("ShareWithContacts", &D::ShareWithContacts);
        walk("UniDialog", &D::UniDialog);
        walk("FormResize", &D::FormResize);
        walk("ShowTimePicker", &D::ShowTimePicker);
    }
}

// The program's windows, with the table printed where the loop would run.
class TNWindowsThatPrintHooks final : public TNProgramWindows {
public:
    // Every start-up step is forwarded to the real windows, so start-up runs as it would with
    // TNMainProgramWindows; only Run differs.
    explicit TNWindowsThatPrintHooks(TNProgramWindows& windows) : windows_(windows) {}

    void InitializeApplication(const char* title) override { windows_.InitializeApplication(title); }
    void CreateMainWindow() override { windows_.CreateMainWindow(); }
    void CreateLogWindow() override { windows_.CreateLogWindow(); }
    void CreateTimePicker() override { windows_.CreateTimePicker(); }
    // Runs no event loop: it prints the hook state start-up left and returns at once.
    void Run() override
    {
        PrintFoundationTables();
        PrintOnlineTables();
        PrintViewTables();
        // The test stops reading entries at this line; its absence tells the test the probe died
        // early.
        std::puts("end");
        // stdout to a pipe is fully buffered, so the lines are flushed before teardown begins.
        std::fflush(stdout);
    }

private:
    // The wrapped windows are declared before this wrapper in main's block, so they outlive it.
    TNProgramWindows& windows_;
};

} // namespace

int main(int argc, char** argv)
{
    // The same installer the program itself uses, so an entry printed as set is filled by the
    // program's wiring, not by this probe.
    InstallProgramHooks();
    // A failed construction exits with 1 before any line prints; the test then sees a non-zero
    // status and no end line.
    if (!ConstructGlobals())
        return 1;
    {
        // The full argv, program path included, is copied into strings for WinMain.
        std::vector<std::string> arguments(argv, argv + argc);
        TNMainProgramWindows windows;
        TNWindowsThatPrintHooks printing(windows);
        // The block ends the windows and the wrapper before EndRunUnderThreads and DestroyGlobals
        // run, while the globals still exist.
        WinMain(arguments, printing, nullptr);
    }
    // The test requires a normal exit with status 0.
    EndRunUnderThreads(0);
    DestroyGlobals();
    return 0;
}

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig and D-Bus, which Qt opens, keep allocations they never free;
// under LeakSanitizer they are not the program's.
extern "C" const char* __lsan_default_suppressions()
{
    // Each newline-separated "leak:" entry suppresses leaks whose stack passes through the named
    // library.
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif
