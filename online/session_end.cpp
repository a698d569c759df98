/*
 * Moves the session through its phases and keeps the one-shot facts the way out needs. Only phase_
 * and the send times are atomic. Each Take method reads a flag or the after-log-out work and
 * clears it, so that value is consumed once.
 */
#include "online/session_end.h"

#include <algorithm>

bool TNSessionEnd::LogOutUnderWay() const
{
    const Phase phase = phase_.load();
    // Under way means Sending, Ending, Saving or Asking.
    return phase != Phase::LoggedOut && phase != Phase::SignedIn;
}

bool TNSessionEnd::LogOutWaiting() const
{
    const Phase phase = phase_.load();
    return phase == Phase::Sending || phase == Phase::Ending;
}

void TNSessionEnd::BeginSession()
{
    phase_ = Phase::SignedIn;
}

void TNSessionEnd::BeginLogOut(bool closingApplication, int64_t nowMs, int64_t sendForMs)
{
    // Read before phase_ becomes Sending, so it sees whether a log-out was already running.
    exitTookOver_ = closingApplication && LogOutUnderWay();
    sendBeganMs_ = nowMs;
    sendUntilMs_ = nowMs + sendForMs;
    phase_ = Phase::Sending;
}

int64_t TNSessionEnd::SendingLeftMs(int64_t nowMs) const
{
    if (!Is(Phase::Sending))
        return 0;
    return std::max<int64_t>(0, sendUntilMs_.load() - nowMs);
}

void TNSessionEnd::CutOff(int64_t workersUntilMs)
{
    workersUntilMs_ = workersUntilMs;
    // Only Sending moves on; a log-out already saving or asking keeps its phase.
    if (Is(Phase::Sending))
        phase_ = Phase::Ending;
}

void TNSessionEnd::LoggedOut()
{
    phase_ = Phase::LoggedOut;
    exitTookOver_ = false;
}

void TNSessionEnd::StaysSignedIn()
{
    phase_ = Phase::SignedIn;
    exitTookOver_ = false;
    resetWanted_ = false;
}

bool TNSessionEnd::TakeExitTookOver()
{
    const bool tookOver = exitTookOver_;
    exitTookOver_ = false;
    return tookOver;
}

bool TNSessionEnd::TakeJoinedExit()
{
    const bool joined = exitJoined_;
    exitJoined_ = false;
    return joined;
}

void TNSessionEnd::LeaveToExit()
{
    exitJoined_ = false;
    afterLogOut_ = nullptr;
}

void TNSessionEnd::AddAfterLogOut(std::function<void()> then)
{
    if (!then)
        return;
    if (!afterLogOut_) {
        afterLogOut_ = std::move(then);
        return;
    }
    // A second callback wraps the first, so A then B run in the order they were added.
    afterLogOut_ = [first = std::move(afterLogOut_), next = std::move(then)] {
        first();
        next();
    };
}

std::function<void()> TNSessionEnd::TakeAfterLogOut()
{
    std::function<void()> then = std::move(afterLogOut_);
    afterLogOut_ = nullptr;
    return then;
}
