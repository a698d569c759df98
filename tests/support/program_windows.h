#pragma once

#include "platform/core/bus_client.h"
#include "tests/platform/process_fixture.h"

#include <sys/types.h>

namespace testing_support {

// Whether a started copy of the program registered its main window on the
// window bus.
inline bool MainWindowRegistered(pid_t pid)
{
    return testenv::WaitUntil([&] {
        for (const plat::BusWindow& window : plat::ListBusWindows("TfrmMainDLMR1")) {
            if (window.pid == pid)
                return true;
        }
        return false;
    });
}

// Whether the copy's main window answers on the bus: its loop runs. The
// window registers before the loop, so a message sent right after the
// registration, with the time-out of another program's, would also time the
// rest of the copy's start. A message the copy refuses from outside still
// gets its answer from the loop.
inline bool MainWindowAnswers(pid_t pid)
{
    if (!MainWindowRegistered(pid))
        return false;
    for (const plat::BusWindow& window : plat::ListBusWindows("TfrmMainDLMR1")) {
        int64_t result = 0;
        if (window.pid == pid)
            return plat::SendBusMessage(window, 0, 0, 0, testenv::kHangMs, result) == plat::BusSendResult::Answered;
    }
    return false;
}

} // namespace testing_support
