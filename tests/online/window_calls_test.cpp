/*
 * Checks that TNWindowCalls entry points called from a worker thread only post their work, which
 * then runs on the thread that pumps the main loop. The test fills the view, main window, pages,
 * dialog and foundation hook tables with Recorder instances that log the calling thread's id. It
 * calls every entry from a worker and checks that nothing ran before Pump and that every call ran
 * on the test thread afterwards. A second test calls TurnMonitorOn without setting a hook for it
 * and expects exactly one log line naming it.
 */
#include "foundation/hooks.h"
#include "online/global.h"
#include "online/hooks.h"
#include "online/window_calls.h"
#include "tests/online/online_world.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace online_test {
namespace {

using WindowCallsTest = OnlineWorld;

// Shared by every Recorder instantiation: the mutex guards calledOn, which gathers the thread id
// of each hook call in the order the calls happen.
std::mutex callsMutex;
std::vector<std::thread::id> calledOn;

// One instance per hook signature; it ignores its arguments, records the caller's thread and
// returns a value-initialized Result, e.g. 0 for the int32_t MessageBox hook.
template <class Result, class... Args> Result Recorder(Args...)
{
    std::lock_guard<std::mutex> guard(callsMutex);
    calledOn.push_back(std::this_thread::get_id());
    return Result();
}

TEST_F(WindowCallsTest, EveryEntryCalledFromAWorkerRunsOnTheMainLoop)
{
    // Each Recorder instantiation must match the signature of the slot it fills, in the slot order
    // of its hook table.
    ViewHooks = {&Recorder<void, int32_t, const char*>,
                 &Recorder<void, int32_t, int32_t>,
                 &Recorder<void, int32_t, uint32_t, uint32_t>,
                 &Recorder<void, int32_t, const char*>,
                 &Recorder<void>,
                 &Recorder<void, const char*, const char*>,
                 &Recorder<void>,
                 &Recorder<void, bool>};
    MainWindowHooks = {&Recorder<void, int32_t>,
                       &Recorder<void, int32_t>,
                       &Recorder<void>,
                       &Recorder<void, int32_t>,
                       &Recorder<void, int32_t, int32_t>,
                       &Recorder<void, int32_t, int32_t>,
                       &Recorder<void, int32_t>,
                       &Recorder<void, int32_t>,
                       &Recorder<void, int32_t, int32_t>,
                       &Recorder<void>,
                       &Recorder<void, const char*, int32_t>,
                       &Recorder<void>,
                       &Recorder<void, uint32_t, const char*>,
                       &Recorder<void, int32_t>,
                       &Recorder<void, int32_t>,
                       &Recorder<void>,
                       &Recorder<void, uint32_t, uint32_t>,
                       &Recorder<void>,
                       &Recorder<void>,
                       &Recorder<void, bool>,
                       &Recorder<void, int32_t>,
                       &Recorder<void>};
    PagesHooks = {&Recorder<void, int32_t>, &Recorder<void>, &Recorder<void, std::shared_ptr<TNPIMRecordList>, int32_t>,
                  &Recorder<void, int32_t, uint32_t>};
    DialogHooks = {
        &Recorder<void, int32_t, uint64_t, std::shared_ptr<const TNPIMRecord>, std::shared_ptr<const TNPIMSharing>>};
    FoundationHooks.MessageBox = &Recorder<int32_t, const char*, const char*, uint32_t>;
    FoundationHooks.ResetCursor = &Recorder<void>;
    FoundationHooks.SetWaitCursor = &Recorder<void>;

    // Adds an info message so that ArmInfoPruhForMessage gets a key that exists; it is cleared at
    // the end of the test.
    const uint64_t key = g.InfoMessages.AddKeyed("shown", "", false, 0, 1);
    // One lambda per entry; the test later requires exactly as many recorded hook calls as there
    // are lambdas, so each entry must reach one hook exactly once.
    const std::vector<std::function<void()>> calls = {
        [] { TNWindowCalls::SetStatusBarText(1, "a"); },
        [] { TNWindowCalls::SetStatusBarIcon(1, 2); },
        [] { TNWindowCalls::SetStatusBarGradient(1, 2, 3); },
        [] { TNWindowCalls::SetStatusBarHint(1, "h"); },
        [] { TNWindowCalls::ResizeMainStatusBar(); },
        [] { TNWindowCalls::SetComponentText("labelUsersStats1", "t"); },
        [] { TNWindowCalls::DeleteAllDeletableComponents(); },
        [] { TNWindowCalls::SetClosing(true); },
        [] { TNWindowCalls::ArmOnlineTimer(1); },
        [] { TNWindowCalls::SetOnlineTimerTag(999); },
        [] { TNWindowCalls::WakeUiTagConsumer(); },
        [] { TNWindowCalls::ArmAfterOnlineLogin(1); },
        [] { TNWindowCalls::ArmAutoLogin(0, 250); },
        [] { TNWindowCalls::ArmNotTimer(1, 1); },
        [] { TNWindowCalls::ArmMainFromOnline(1); },
        [key] { TNWindowCalls::ArmInfoPruhForMessage(key); },
        [] { TNWindowCalls::ArmHintTimer(0, 2500); },
        [] { TNWindowCalls::ShowApplication("test", 5); },
        [] { TNWindowCalls::UpozorniNaNovouVerzi(); },
        [] { TNWindowCalls::StatusVersionBlink(0xFF, nullptr); },
        [] { TNWindowCalls::CloseNotWindow(0); },
        [] { TNWindowCalls::UpdateNotWindowPosition(0); },
        [] { TNWindowCalls::TurnMonitorOn(); },
        [] { TNWindowCalls::ReplaceShownNoteId(4200000001u, 9001); },
        [] { TNWindowCalls::UnregisterAllHotkeys(); },
        [] { TNWindowCalls::UlozHodnotyNastaveni(true); },
        [] { TNWindowCalls::PlaySoundA(1); },
        [] { TNWindowCalls::gDeskPageChanged(); },
        [] { TNWindowCalls::SaveEditedNote(2); },
        [] { TNWindowCalls::DestroyCalendarComponents(); },
        [] { TNWindowCalls::HandOverSearchResults(nullptr, 0); },
        [] { TNWindowCalls::SetOrganizerToOpen(0, 501); },
        [] { TNWindowCalls::HandOverRecordFromServer(0, 0, nullptr, nullptr); },
        [] { TNWindowCalls::ShowMessageBox("text", "Chyba", mbOk); },
        [] { TNWindowCalls::ResetCursor(); },
        [] { TNWindowCalls::SetWaitCursor(); },
    };
    // Cleared so that only calls made after this point are counted.
    calledOn.clear();
    std::thread worker([&] {
        for (const auto& call : calls)
            call();
    });
    // After join every entry has returned, so a hook that had run inline on the worker would
    // already show up in calledOn.
    worker.join();
    // Posted, not run: the worker never waited for the main thread.
    EXPECT_TRUE(calledOn.empty());
    // Pump runs the posted work on this thread, so every recorded id must equal the test thread's
    // id.
    Pump();
    ASSERT_EQ(calledOn.size(), calls.size());
    for (std::thread::id id : calledOn)
        EXPECT_EQ(id, std::this_thread::get_id());
    // These hooks were set one by one above and are set back to null here, together with the info
    // messages.
    FoundationHooks.MessageBox = nullptr;
    FoundationHooks.ResetCursor = nullptr;
    FoundationHooks.SetWaitCursor = nullptr;
    g.InfoMessages.Clear();
}

TEST_F(WindowCallsTest, AnUnsetEntryIsLoggedAndDoesNothing)
{
    TNWindowCalls::TurnMonitorOn();
    Pump();
    // The entry is called from the test thread and then pumped; exactly one line with the class
    // tag, the NO_WINDOW tag and the entry's name is expected.
    EXPECT_EQ(LogLinesContaining("[TNWindowCalls][NO_WINDOW] TurnMonitorOn"), 1);
}

} // namespace
} // namespace online_test
