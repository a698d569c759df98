#pragma once

#include <functional>

// Where the window's way out of a signed-in session stands. Every way out
// (a log-out, a reset, the exit, the end of the desktop session, the closing
// utility) passes through one phase at a time; the exit that joined a
// log-out and the exit's own answer are kept beside it. Main thread.
class TNSessionEnd {
public:
    enum class Phase {
        // No log-out runs: signed in, or on the login page.
        None,
        // The log-out sends what is pending while the sign-in holds; the
        // window goes on answering.
        Sending,
        // The sign-in is cut off: the final save and the clean-up run.
        Ending,
        // The final save asks whether to lose what the disk would not take.
        Asking,
    };

    Phase Current() const { return phase_; }
    bool Is(Phase phase) const { return phase_ == phase; }
    void Enter(Phase phase) { phase_ = phase; }

    // "Ukončit" during the log-out: the exit goes on once the log-out has
    // ended, and the log-out's one question is the exit's.
    bool ExitJoined() const { return exitJoined_; }
    void JoinExit() { exitJoined_ = true; }
    // The exit joined is carried out or dropped: true when it was joined.
    bool TakeJoinedExit()
    {
        const bool joined = exitJoined_;
        exitJoined_ = false;
        return joined;
    }

    // The user agreed to lose changes at the exit: the close after the
    // online thread's wait asks no more.
    bool ExitAgreedToLose() const { return exitAgreedToLose_; }
    void SetExitAgreedToLose(bool agreed) { exitAgreedToLose_ = agreed; }

    // What runs once the log-out has ended, in the order asked for.
    void AddAfterLogOut(std::function<void()> then)
    {
        if (!then)
            return;
        if (!afterLogOut_) {
            afterLogOut_ = std::move(then);
            return;
        }
        afterLogOut_ = [first = std::move(afterLogOut_), next = std::move(then)] {
            first();
            next();
        };
    }
    std::function<void()> TakeAfterLogOut()
    {
        std::function<void()> then = std::move(afterLogOut_);
        afterLogOut_ = nullptr;
        return then;
    }

    // The log-out is over without its end (the exit logs the user out).
    void Drop()
    {
        phase_ = Phase::None;
        exitJoined_ = false;
        afterLogOut_ = nullptr;
    }

private:
    Phase phase_ = Phase::None;
    bool exitJoined_ = false;
    bool exitAgreedToLose_ = false;
    std::function<void()> afterLogOut_;
};
