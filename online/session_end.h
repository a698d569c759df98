#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

// Where the signed-in session stands on its way out. Every way out (a
// log-out, a reset, the exit, the end of the desktop session, the closing
// utility, a signal) passes through one phase at a time, and whatever it
// has to remember on the way (an exit that joined, a reset asked for,
// nobody left to ask) is kept here and nowhere else; the last chance keeps
// its own (TNLastChance).
//
// The phase is read by the online pass and its workers; everything else
// belongs to the main thread, unless it says otherwise.
class TNSessionEnd {
public:
    enum class Phase : uint8_t {
        // Nobody is signed in: the login page.
        LoggedOut,
        SignedIn,
        // The log-out sends what is pending while the sign-in holds; the
        // window goes on answering.
        Sending,
        // The sign-in is cut off: its requests end and its workers stop.
        Ending,
        // The final save: what the user left is written, the files close.
        Saving,
        // The final save asks whether to lose what the disk would not take.
        Asking,
    };

    Phase Current() const { return phase_.load(); }
    bool Is(Phase phase) const { return phase_.load() == phase; }
    // From the log-out's start to its end, whichever step it is in.
    bool LogOutUnderWay() const;
    // The log-out has not begun its final save: it sends, or waits for the
    // workers of the sign-in it cut off.
    bool LogOutWaiting() const;

    // A sign-in is complete: a new session.
    void BeginSession();
    // The log-out begins at `nowMs` (monotonic) and sends for `sendForMs`
    // at most. An exit that starts one while another runs takes it over.
    void BeginLogOut(bool closingApplication, int64_t nowMs, int64_t sendForMs);
    // What is left of the log-out's time for sending; 0 when none sends.
    int64_t SendingLeftMs(int64_t nowMs) const;
    int64_t SendingBeganMs() const { return sendBeganMs_.load(); }
    // The sign-in's requests are cut off: a log-out under way sends no more,
    // and waits for the sign-in's workers until `workersUntilMs`.
    void CutOff(int64_t workersUntilMs);
    int64_t WorkersUntilMs() const { return workersUntilMs_; }
    void BeginFinalSave() { phase_ = Phase::Saving; }
    // The final save's question is open until the guard goes. A move made
    // under the question (the log-out ended, a new session) is kept.
    class TNAsking {
    public:
        explicit TNAsking(TNSessionEnd& end) : end_(end), before_(end.Current()) { end_.phase_ = Phase::Asking; }
        ~TNAsking()
        {
            Phase asking = Phase::Asking;
            end_.phase_.compare_exchange_strong(asking, before_);
        }
        TNAsking(const TNAsking&) = delete;
        TNAsking& operator=(const TNAsking&) = delete;

    private:
        TNSessionEnd& end_;
        Phase before_;
    };
    // The log-out has ended: nobody is signed in.
    void LoggedOut();
    // The user stays signed in after all ("Ne" to a log-out's or the exit's
    // question): the log-out and the reset it carried are called off.
    void StaysSignedIn();

    // The exit's log-out took over one the user asked for: it forgets the
    // user as that one would have. Read once, by the log-out's end.
    bool TakeExitTookOver();

    // "Ukončit" during the log-out: the exit goes on once the log-out has
    // ended, and the log-out's one question is the exit's.
    bool ExitJoined() const { return exitJoined_; }
    void JoinExit() { exitJoined_ = true; }
    // The exit joined is carried out or dropped: true when it was joined.
    bool TakeJoinedExit();
    // The user agreed to lose changes at the exit: the close after the
    // online thread's wait asks no more.
    bool ExitAgreedToLose() const { return exitAgreedToLose_; }
    void SetExitAgreedToLose(bool agreed) { exitAgreedToLose_ = agreed; }
    // The exit logs the user out itself: what the window's log-out would
    // have done at its end is dropped.
    void LeaveToExit();

    // What runs once the log-out has ended, in the order asked for.
    void AddAfterLogOut(std::function<void()> then);
    std::function<void()> TakeAfterLogOut();

    // The session ends with nobody to answer a question: the end of the
    // desktop session, the closing utility, a signal, a fatal error. Not an
    // update that lets the exit end the program at once: the user is there.
    // Any thread; it stays for the rest of the run.
    bool NobodyToAsk() const { return nobodyToAsk_.load(); }
    void SetNobodyToAsk(bool nobody) { nobodyToAsk_ = nobody; }

    // The user asked to reset the local data file: the log-out deletes it,
    // and the next sign-in downloads everything again.
    void AskForReset() { resetWanted_ = true; }
    bool ResetWanted() const { return resetWanted_.load(); }
    bool TakeResetWanted() { return resetWanted_.exchange(false); }
    // Why the log-out kept the data file asked to be reset: it held changes
    // the service does not have yet, some of them sent with no answer in
    // time (the service may have them), and some that the disk would not
    // take were lost with the user's consent. Whoever asked for the reset
    // tells the user, once.
    enum class ResetOutcome : uint8_t { Done, ChangesKept, ChangesUnconfirmed, ChangesLost };
    void SetResetOutcome(ResetOutcome outcome) { resetOutcome_ = outcome; }
    ResetOutcome TakeResetOutcome() { return resetOutcome_.exchange(ResetOutcome::Done); }

private:
    std::atomic<Phase> phase_{Phase::LoggedOut};
    std::atomic<int64_t> sendBeganMs_{0};
    std::atomic<int64_t> sendUntilMs_{0};
    int64_t workersUntilMs_ = 0;
    bool exitTookOver_ = false;
    bool exitJoined_ = false;
    bool exitAgreedToLose_ = false;
    std::function<void()> afterLogOut_;
    std::atomic<bool> nobodyToAsk_{false};
    std::atomic<bool> resetWanted_{false};
    std::atomic<ResetOutcome> resetOutcome_{ResetOutcome::Done};
};
