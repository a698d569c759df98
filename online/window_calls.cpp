/*
 * Hands calls from the online layer to the window code's hook tables without waiting. Each public
 * function builds a lambda holding copies of its arguments and passes it to Post, together with a
 * table and the member pointer of one entry; Post then queues the lambda on the main loop's
 * thread. The entry is read only when the task runs there, so a hook cleared in the meantime is
 * logged and skipped rather than called. Texts become owned strings before posting, and shared
 * pointers ride inside the lambda, so nothing the caller passed has to outlive the call.
 */
#include "online/window_calls.h"

#include "foundation/guard.h"
#include "foundation/hooks.h"
#include "foundation/log.h"
#include "online/global.h"
#include "online/hooks.h"
#include "platform/core/main_loop.h"

#include <string>
#include <utility>

// These are the hook tables the window code fills in. Post reads their entries only inside the
// posted task, on the main thread, and never on the calling thread.
TNViewHooks ViewHooks;
TNMainWindowHooks MainWindowHooks;
TNPagesHooks PagesHooks;
TNDialogHooks DialogHooks;
TNOnlineHooks OnlineHooks;

namespace {

// Runs `call` with the entry `slot` of `table` on the main loop's thread,
// reading the entry there; an unset entry is logged.
template <class Table, class Entry, class Call> void Post(const char* name, Table& table, Entry Table::*slot, Call call)
{
    // The table is captured by reference, so the task sees the table as it stands at run time; the
    // tables defined above live for the whole program. The member pointer and the moved call are
    // stored in the task itself.
    bool posted = plat::PostToMainThread([name, &table, slot, call = std::move(call)] {
        // The entry is read at run time, not at post time. If it was set to null while the task
        // waited in the queue, the call is logged under NO_WINDOW and dropped.
        Entry entry = table.*slot;
        if (entry == nullptr) {
            LogWrite("[TNWindowCalls][NO_WINDOW] ", name, false);
            return;
        }
        Guarded(name, [&] { call(entry); });
    });
    // When the main loop takes nothing, the task and every argument copy it holds are discarded
    // here. The call is lost and only the log line remains.
    if (!posted)
        LogWrite("[TNWindowCalls][NO_MAIN_LOOP] ", name, false);
}

// Null becomes an empty string, so each lambda can always capture an owned copy. The window code
// then receives "" where the caller passed null.
std::string Copy(const char* text)
{
    return text != nullptr ? text : "";
}

} // namespace

namespace TNWindowCalls {

void SetStatusBarText(int32_t item, const char* text)
{
    // The text is copied now because the caller's buffer may be gone before the task runs. c_str()
    // points into the task's own copy and stays valid for the length of the hook call.
    Post("SetStatusBarText", ViewHooks, &TNViewHooks::SetStatusBarText,
         [item, text = Copy(text)](auto fn) { fn(item, text.c_str()); });
}

void SetStatusBarIcon(int32_t item, int32_t iconIndex)
{
    Post("SetStatusBarIcon", ViewHooks, &TNViewHooks::SetStatusBarIcon, [=](auto fn) { fn(item, iconIndex); });
}

void SetStatusBarGradient(int32_t item, uint32_t colourFrom, uint32_t colourTo)
{
    Post("SetStatusBarGradient", ViewHooks, &TNViewHooks::SetStatusBarGradient,
         [=](auto fn) { fn(item, colourFrom, colourTo); });
}

void SetStatusBarHint(int32_t item, const char* hint)
{
    Post("SetStatusBarHint", ViewHooks, &TNViewHooks::SetStatusBarHint,
         [item, hint = Copy(hint)](auto fn) { fn(item, hint.c_str()); });
}

void ResizeMainStatusBar()
{
    Post("ResizeMainStatusBar", ViewHooks, &TNViewHooks::ResizeMainStatusBar, [](auto fn) { fn(); });
}

void SetComponentText(const char* name, const char* text)
{
    // Both the component's name and its text are copied, and a null name arrives as an empty one.
    Post("SetComponentText", ViewHooks, &TNViewHooks::SetComponentText,
         [name = Copy(name), text = Copy(text)](auto fn) { fn(name.c_str(), text.c_str()); });
}

void DeleteAllDeletableComponents()
{
    Post("DeleteAllDeletableComponents", ViewHooks, &TNViewHooks::DeleteAllDeletableComponents, [](auto fn) { fn(); });
}

void SetClosing(bool closing)
{
    Post("SetClosing", ViewHooks, &TNViewHooks::SetClosing, [=](auto fn) { fn(closing); });
}

void ArmOnlineTimer(int32_t intervalMs)
{
    // From here on, the calls target the main window's table. Each only forwards its arguments, so
    // what a tag or an interval means is up to the hook.
    Post("ArmOnlineTimer", MainWindowHooks, &TNMainWindowHooks::ArmOnlineTimer, [=](auto fn) { fn(intervalMs); });
}

void SetOnlineTimerTag(int32_t tag)
{
    Post("SetOnlineTimerTag", MainWindowHooks, &TNMainWindowHooks::SetOnlineTimerTag, [=](auto fn) { fn(tag); });
}

void WakeUiTagConsumer()
{
    Post("WakeUiTagConsumer", MainWindowHooks, &TNMainWindowHooks::WakeUiTagConsumer, [](auto fn) { fn(); });
}

void ArmAfterOnlineLogin(int32_t tag)
{
    Post("ArmAfterOnlineLogin", MainWindowHooks, &TNMainWindowHooks::ArmAfterOnlineLogin, [=](auto fn) { fn(tag); });
}

void ArmAutoLogin(int32_t tag, int32_t intervalMs)
{
    Post("ArmAutoLogin", MainWindowHooks, &TNMainWindowHooks::ArmAutoLogin, [=](auto fn) { fn(tag, intervalMs); });
}

void ArmNotTimer(int32_t tag, int32_t intervalMs)
{
    Post("ArmNotTimer", MainWindowHooks, &TNMainWindowHooks::ArmNotTimer, [=](auto fn) { fn(tag, intervalMs); });
}

void ArmMainFromOnline(int32_t tag)
{
    Post("ArmMainFromOnline", MainWindowHooks, &TNMainWindowHooks::ArmMainFromOnline, [=](auto fn) { fn(tag); });
}

void ArmInfoPruhForMessage(uint64_t key)
{
    // This is logged under the hook's name, ArmInfoPruh, rather than this function's. The key is
    // turned into an index only on the main thread, when the task runs, so the index matches the
    // list as it is then. A key no longer found logs a line and leaves the hook uncalled.
    Post("ArmInfoPruh", MainWindowHooks, &TNMainWindowHooks::ArmInfoPruh, [key](auto fn) {
        const int32_t index = g.InfoMessages.FindKey(key);
        if (index < 0) {
            LogText("[TNWindowCalls::ArmInfoPruhForMessage] the message is gone");
            return;
        }
        fn(index);
    });
}

void ArmHintTimer(int32_t tag, int32_t intervalMs)
{
    Post("ArmHintTimer", MainWindowHooks, &TNMainWindowHooks::ArmHintTimer, [=](auto fn) { fn(tag, intervalMs); });
}

void ShowApplication(const char* caller, int32_t showCommand)
{
    Post("ShowApplication", MainWindowHooks, &TNMainWindowHooks::ShowApplication,
         [caller = Copy(caller), showCommand](auto fn) { fn(caller.c_str(), showCommand); });
}

void UpozorniNaNovouVerzi()
{
    Post("UpozorniNaNovouVerzi", MainWindowHooks, &TNMainWindowHooks::UpozorniNaNovouVerzi, [](auto fn) { fn(); });
}

void StatusVersionBlink(uint32_t colour, const char* text)
{
    // Whether the caller gave any text must be kept apart from the copy, because Copy turns null
    // into "". With hasText false, the hook receives nullptr rather than an empty text.
    bool hasText = text != nullptr;
    Post("StatusVersionBlink", MainWindowHooks, &TNMainWindowHooks::StatusVersionBlink,
         [colour, hasText, text = Copy(text)](auto fn) { fn(colour, hasText ? text.c_str() : nullptr); });
}

void CloseNotWindow(int32_t slot)
{
    Post("CloseNotWindow", MainWindowHooks, &TNMainWindowHooks::CloseNotWindow, [=](auto fn) { fn(slot); });
}

void UpdateNotWindowPosition(int32_t slot)
{
    Post("UpdateNotWindowPosition", MainWindowHooks, &TNMainWindowHooks::UpdateNotWindowPosition,
         [=](auto fn) { fn(slot); });
}

void TurnMonitorOn()
{
    Post("TurnMonitorOn", MainWindowHooks, &TNMainWindowHooks::TurnMonitorOn, [](auto fn) { fn(); });
}

void ReplaceShownNoteId(uint32_t oldId, uint32_t newId)
{
    Post("ReplaceShownNoteId", MainWindowHooks, &TNMainWindowHooks::ReplaceShownNoteId,
         [=](auto fn) { fn(oldId, newId); });
}

void UnregisterAllHotkeys()
{
    Post("UnregisterAllHotkeys", MainWindowHooks, &TNMainWindowHooks::UnregisterAllHotkeys, [](auto fn) { fn(); });
}

void UlozHodnotyNastaveni(bool flag)
{
    Post("UlozHodnotyNastaveni", MainWindowHooks, &TNMainWindowHooks::UlozHodnotyNastaveni, [=](auto fn) { fn(flag); });
}

void PlaySoundA(int32_t sound)
{
    Post("PlaySoundA", MainWindowHooks, &TNMainWindowHooks::PlaySoundA, [=](auto fn) { fn(sound); });
}

void gDeskPageChanged()
{
    Post("gDeskPageChanged", MainWindowHooks, &TNMainWindowHooks::gDeskPageChanged, [](auto fn) { fn(); });
}

void ZavriInfoPanel()
{
    Post("ZavriInfoPanel", MainWindowHooks, &TNMainWindowHooks::ZavriInfoPanel, [](auto fn) { fn(); });
}

void SaveEditedNote(int32_t mode)
{
    Post("SaveEditedNote", PagesHooks, &TNPagesHooks::SaveEditedNote, [=](auto fn) { fn(mode); });
}

void DestroyCalendarComponents()
{
    Post("DestroyCalendarComponents", PagesHooks, &TNPagesHooks::DestroyCalendarComponents, [](auto fn) { fn(); });
}

void HandOverSearchResults(std::shared_ptr<TNPIMRecordList> results, int32_t count)
{
    // The shared pointer is moved into the task, so the list stays alive until the task has run,
    // even if the caller drops its own pointer at once.
    Post("HandOverSearchResults", PagesHooks, &TNPagesHooks::HandOverSearchResults,
         [results = std::move(results), count](auto fn) { fn(results, count); });
}

void SetOrganizerToOpen(int32_t account, uint32_t organizerId)
{
    Post("SetOrganizerToOpen", PagesHooks, &TNPagesHooks::SetOrganizerToOpen,
         [=](auto fn) { fn(account, organizerId); });
}

void HandOverRecordFromServer(int32_t dialogIndex, uint64_t dialogId, std::shared_ptr<const TNPIMRecord> record,
                              std::shared_ptr<const TNPIMSharing> sharing)
{
    // [=] copies both shared pointers into the task. This keeps the record and the sharing alive
    // until the hook has run, and the hook sees them as const.
    Post("HandOverRecordFromServer", DialogHooks, &TNDialogHooks::HandOverRecordFromServer,
         [=](auto fn) { fn(dialogIndex, dialogId, record, sharing); });
}

void ShowMessageBox(const char* text, const char* caption, uint32_t flags)
{
    // This call uses the foundation's MessageBox entry instead of a window's table. Both texts are
    // copied, and a null one is shown as empty.
    Post("ShowMessageBox", FoundationHooks, &TNFoundationHooks::MessageBox,
         [text = Copy(text), caption = Copy(caption), flags](auto fn) { fn(text.c_str(), caption.c_str(), flags); });
}

void ResetCursor()
{
    Post("ResetCursor", FoundationHooks, &TNFoundationHooks::ResetCursor, [](auto fn) { fn(); });
}

void SetWaitCursor()
{
    Post("SetWaitCursor", FoundationHooks, &TNFoundationHooks::SetWaitCursor, [](auto fn) { fn(); });
}

} // namespace TNWindowCalls
