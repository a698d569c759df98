// The user's answers to alerts on their way to the service: "Beru na
// vědomí" as delete-accepted-alert, a postpone as postpone-alert. Each waits
// in its alert's flag, stored with the alert, until the service has it.

#include "online/global.h"

#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/users.h"
#include "model/alerts.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "platform/core/clock.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace {

// Long enough for a service that answers at all; short enough that a due
// alert does not wait long behind an answer to a silent one.
constexpr int32_t kAnswerMaxMs = 3000;
// The kinds of answer among the back-offs.
constexpr int32_t kAccepted = 1;
constexpr int32_t kPostponed = 2;

struct PendingAnswer {
    int32_t Kind = 0;
    TNAlertPostpone Alert;
};

// Held by the one thread sending answers: the alert display's and a
// log-out's pass would otherwise both send the same acceptance.
std::mutex sendingMutex;
// How often the end of the session tries the sending lock.
constexpr int64_t kLockPollMs = 10;
// A round holds the lock: its answer is on the network.
std::atomic<bool> roundSending{false};
// A log-out tries an answer that failed again within its bound, but not at
// every turn of its wait: a service that answers at once with no clear
// status would get tens of requests a second.
constexpr int64_t kLogOutRetryMs = 1000;

int32_t BoundMs(int64_t untilMs)
{
    // At least 1: a bound of 0 would be the transport's.
    return static_cast<int32_t>(std::clamp<int64_t>(untilMs - plat::MonotonicMilliseconds(), 1, INT32_MAX));
}

// Postpones TNGlobal::PostponeOnService has on the way (position, alert id):
// the postpone job and the alert display may both find one pending.
std::mutex onTheWayMutex;
std::set<std::pair<int32_t, uint32_t>> onTheWay;

// Holds an alert's postpone for the scope, unless another thread has it.
class PostponeOnTheWay {
public:
    PostponeOnTheWay(int32_t position, uint32_t alertId) : key_(position, alertId)
    {
        std::lock_guard<std::mutex> guard(onTheWayMutex);
        taken_ = onTheWay.insert(key_).second;
    }
    ~PostponeOnTheWay()
    {
        if (!taken_)
            return;
        std::lock_guard<std::mutex> guard(onTheWayMutex);
        onTheWay.erase(key_);
    }
    PostponeOnTheWay(const PostponeOnTheWay&) = delete;
    PostponeOnTheWay& operator=(const PostponeOnTheWay&) = delete;

    bool Taken() const { return taken_; }

private:
    std::pair<int32_t, uint32_t> key_;
    bool taken_ = false;
};

// The minutes from now to the postponed time, rounded up: sent later than
// the click, the postpone still ends when the user chose.
int32_t MinutesLeft(uint32_t alertTimestamp)
{
    const int64_t left = static_cast<int64_t>(alertTimestamp) - plat::UnixSeconds();
    return static_cast<int32_t>(std::max<int64_t>(0, (left + 59) / 60));
}

// Every answer waiting for the service, a postpone before an acceptance of
// the same alert: the service refuses to postpone an alert it deleted.
std::vector<PendingAnswer> PendingAnswers()
{
    std::vector<PendingAnswer> answers;
    TNModelReadGuard lock;
    for (int32_t position = 0; position < PIM.Count(); ++position) {
        const TNPIM* pim = PIM[position];
        if (pim == nullptr)
            continue;
        for (int32_t i = 0; i < pim->Alerts.Count; ++i) {
            const TNPIMAlert* alert = pim->Alerts.Items[i];
            if (alert == nullptr || !(alert->PostponePending || alert->DeletePending))
                continue;
            TNAlertPostpone about{position,
                                  alert->ID,
                                  alert->UserID != 0 ? alert->UserID : Uzivatele.ActiveUserID(),
                                  alert->Type,
                                  alert->OrganizerID,
                                  alert->RecordID,
                                  MinutesLeft(alert->AlertTimestamp)};
            if (alert->PostponePending)
                answers.push_back({kPostponed, about});
            // Only the first server's alerts are accepted.
            if (alert->DeletePending && position == 0)
                answers.push_back({kAccepted, about});
        }
    }
    return answers;
}

} // namespace

void TNGlobal::SendAlertAnswers()
{
    Guarded("[TNGlobal::SendAlertAnswers]", [&] {
        std::unique_lock<std::mutex> sending(sendingMutex, std::try_to_lock);
        if (sending.owns_lock())
            SendAlertAnswersHeld(0);
    });
}

void TNGlobal::SendAlertAnswersBeforeEnd(int64_t untilMs)
{
    Guarded("[TNGlobal::SendAlertAnswersBeforeEnd]", [&] {
        // A round already sending is waited for within the bound.
        std::unique_lock<std::mutex> sending(sendingMutex, std::defer_lock);
        while (!sending.try_lock()) {
            if (plat::MonotonicMilliseconds() >= untilMs)
                return;
            plat::SleepMilliseconds(kLockPollMs);
        }
        SendAlertAnswersHeld(untilMs);
    });
}

bool TNGlobal::AlertAnswersSending() const
{
    return roundSending.load();
}

void TNGlobal::SendAlertAnswersHeld(int64_t untilMs)
{
    const bool atTheEnd = untilMs != 0;
    if (!atTheEnd && LogOutSendingLeftMs() > 0 && plat::MonotonicMilliseconds() < logOutAnswerRetryAtMs_.load())
        return;
    roundSending = true;
    TNScopeExit done([] { roundSending = false; });
    for (const PendingAnswer& answer : PendingAnswers()) {
        const uint32_t id = answer.Alert.AlertID;
        const int64_t nowMs = plat::MonotonicMilliseconds();
        if (!atTheEnd && AlertAnswerBackOff.BackingOff(answer.Kind, id, nowMs))
            continue;
        // A log-out that waits to send waits for a slow service as long as
        // it waits for an upload.
        const int64_t answerUntil = atTheEnd ? untilMs : nowMs + std::max<int64_t>(kAnswerMaxMs, LogOutSendingLeftMs());
        if (answerUntil <= nowMs)
            return;
        bool maybe = false;
        if (SendAlertAnswer(answer.Kind, answer.Alert, answerUntil, &maybe)) {
            AlertAnswerBackOff.Succeeded(answer.Kind, id);
            continue;
        }
        LogTextUInt(maybe ? "[g.SendAlertAnswers][ERROR] no answer, it may be stored; AlertID = "
                          : "[g.SendAlertAnswers][ERROR] no answer; AlertID = ",
                    id);
        // The log-out's next turn sends it again within the log-out's bound:
        // the service may only be slow, and may have stored it.
        if (!atTheEnd && LogOutSendingLeftMs() <= 0) {
            const int64_t bound =
                std::max<int64_t>(static_cast<int64_t>(SyncInterval.load()) * 1000, TNUploadBackOff::kFirstDelayMs);
            AlertAnswerBackOff.Failed(answer.Kind, id, plat::MonotonicMilliseconds(), bound);
        } else if (!atTheEnd) {
            logOutAnswerRetryAtMs_ = plat::MonotonicMilliseconds() + kLogOutRetryMs;
        }
        return;
    }
}

bool TNGlobal::SendAlertAnswer(int32_t kind, const TNAlertPostpone& alert, int64_t untilMs, bool* maybe)
{
    const uint32_t id = alert.AlertID;
    // The same postpone again ends at the same time: nothing to ask first.
    if (kind == kPostponed)
        return PostponeOnService(alert, BoundMs(untilMs), maybe);
    if (MayBeStored(kind, id)) {
        const bool stored = AcceptanceOnService(id, alert.OrganizerID, BoundMs(untilMs), maybe);
        if (stored || *maybe) {
            NoteMayBeStored(kind, id, *maybe);
            return stored;
        }
        // Not stored: it goes again, if there is time.
        NoteMayBeStored(kind, id, false);
        if (plat::MonotonicMilliseconds() >= untilMs)
            return false;
    }
    const bool confirmed = DeleteAcceptedAlert(id, alert.OrganizerID, BoundMs(untilMs), maybe);
    NoteMayBeStored(kind, id, *maybe);
    return confirmed;
}

void TNGlobal::NoteMayBeStored(int32_t kind, uint32_t id, bool maybe)
{
    std::lock_guard<std::mutex> guard(answersMayBeStoredMutex_);
    if (maybe)
        answersMayBeStored_.insert({kind, id});
    else
        answersMayBeStored_.erase({kind, id});
}

bool TNGlobal::MayBeStored(int32_t kind, uint32_t id) const
{
    std::lock_guard<std::mutex> guard(answersMayBeStoredMutex_);
    return answersMayBeStored_.count({kind, id}) != 0;
}

bool TNGlobal::AlertAnswersWaiting()
{
    return Guarded("[TNGlobal::AlertAnswersWaiting]", false, [] { return !PendingAnswers().empty(); });
}

bool TNGlobal::AlertAnswerMayGo()
{
    return Guarded("[TNGlobal::AlertAnswerMayGo]", false, [&] {
        const int64_t nowMs = plat::MonotonicMilliseconds();
        const std::vector<PendingAnswer> answers = PendingAnswers();
        return std::any_of(answers.begin(), answers.end(), [&](const PendingAnswer& answer) {
            return !AlertAnswerBackOff.BackingOff(answer.Kind, answer.Alert.AlertID, nowMs);
        });
    });
}

bool TNGlobal::AlertAnswerMayBeStored()
{
    return Guarded("[TNGlobal::AlertAnswerMayBeStored]", false, [this] {
        const std::vector<PendingAnswer> answers = PendingAnswers();
        return std::any_of(answers.begin(), answers.end(), [this](const PendingAnswer& answer) {
            return MayBeStored(answer.Kind, answer.Alert.AlertID);
        });
    });
}

bool TNGlobal::PostponeOnService(const TNAlertPostpone& postpone, int32_t maxTotalMs, bool* unanswered)
{
    if (unanswered != nullptr)
        *unanswered = false;
    return Guarded("[TNGlobal::PostponeOnService]", false, [&] {
        TNPIM* pim = PIM.Has(postpone.Position) ? PIM[postpone.Position] : nullptr;
        if (pim == nullptr)
            return true;
        PostponeOnTheWay held(postpone.Position, postpone.AlertID);
        if (!held.Taken())
            return true;
        const uint32_t generation = SignInGeneration;
        uint32_t postponedTo = 0;
        {
            TNModelReadGuard lock;
            const int32_t pos = pim->Alerts.GetAlertPosByID(postpone.AlertID);
            if (pos < 0 || !pim->Alerts.Items[pos]->PostponePending)
                return true;
            postponedTo = pim->Alerts.Items[pos]->AlertTimestamp;
        }
        bool noAnswer = false;
        const bool answered =
            PostponeAlert(postpone.Minutes, postpone.AlertID, postpone.Position, postpone.AlertType,
                          postpone.OrganizerID, postpone.RecordID, postpone.AlertUserID, maxTotalMs, &noAnswer);
        NoteMayBeStored(kPostponed, postpone.AlertID, noAnswer);
        if (unanswered != nullptr)
            *unanswered = noAnswer;
        if (!answered)
            return false;
        TNModelWriteGuard lock;
        if (SignInGeneration != generation) {
            LogTextUInt("[g.PostponeOnService][DROPPED] answer of an earlier sign-in; AlertID = ", postpone.AlertID);
            return false;
        }
        const int32_t pos = pim->Alerts.GetAlertPosByID(postpone.AlertID);
        // Postponed again meanwhile: that postpone is still to go.
        if (pos >= 0 && pim->Alerts.Items[pos]->AlertTimestamp == postponedTo) {
            pim->Alerts.Items[pos]->PostponePending = false;
            pim->Alerts.QueueForSave(pos);
        }
        return true;
    });
}
