#include "online/last_chance.h"

#include "foundation/guard.h"
#include "foundation/log.h"
#include "model/pim.h"
#include "online/global.h"
#include "online/session_worker.h"
#include "platform/core/clock.h"

#include <algorithm>
#include <vector>

namespace {

// The closing utility waits 2 s for the window's answer to the end of the
// session, and the close goes on after this.
constexpr int64_t kSendAtSessionEndMs = 1500;
constexpr int64_t kPollMs = 25;

} // namespace

void TNLastChance::Take()
{
    if (!taken_ && Send() == Outcome::Sent)
        taken_ = true;
}

TNLastChance::Outcome TNLastChance::Send()
{
    return Guarded("[TNGlobal::SendChangesAtRiskBeforeEnd]", Outcome::CouldNotLook, [&] {
        if (g.OnlineThreadRunning != 0 || g.UserLoginStatus != 1)
            return Outcome::CouldNotLook;
        const std::vector<TNChangeAtRisk> atRisk = g.ChangesAtRisk();
        Items items;
        for (const TNChangeAtRisk& change : atRisk) {
            if (change.UploadCode != 0)
                items.insert({change.UploadCode, change.ID});
        }
        // An answer to an alert goes by a request of its own.
        const bool answers = std::any_of(atRisk.begin(), atRisk.end(),
                                         [](const TNChangeAtRisk& change) { return change.Type == raftAlert; });
        if (items.empty() && !answers)
            return Outcome::NothingSent;
        LogTextInt("[g.SendChangesAtRiskBeforeEnd] Sending changes neither on disk nor on the service: ",
                   static_cast<int32_t>(items.size()));
        SetUploads(std::move(items));
        const int64_t until = plat::MonotonicMilliseconds() + kSendAtSessionEndMs;
        // On a worker: a service that does not answer holds the worker, not
        // the end of the program, which cuts its request off.
        const bool earlierStillSends = sending_.load();
        sent_ = false;
        const bool started =
            StartWorker("TLastUploads", sending_, [this, until, answers] { SendUntil(until, answers); });
        if (!started) {
            SetUploads({});
            return earlierStillSends ? Outcome::Sent : Outcome::NothingSent;
        }
        while (sending_ && plat::MonotonicMilliseconds() < until)
            plat::SleepMilliseconds(kPollMs);
        return sent_ || sending_ ? Outcome::Sent : Outcome::NothingSent;
    });
}

void TNLastChance::SendUntil(int64_t untilMs, bool answers)
{
    const TNSignInScope servedSignIn;
    // The first download of a data set loaded again has not matched its new
    // items yet: the chance asks the service about those it sends.
    const Items atRisk = Uploads();
    for (const auto& [oldId, newId] : g.MatchByLook(&atRisk, untilMs, false))
        Renamed(oldId, newId);
    uint32_t uploaded = 0;
    while (plat::MonotonicMilliseconds() < untilMs) {
        const bool confirmed = g.Sync2Upsync(&uploaded);
        if (uploaded != 0)
            sent_ = true;
        if (!confirmed)
            break;
    }
    SetUploads({});
    if (answers) {
        sent_ = true;
        g.SendAlertAnswersBeforeEnd(untilMs);
    }
}

TNLastChance::Items TNLastChance::Uploads() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return uploads_;
}

void TNLastChance::SetUploads(Items items)
{
    std::lock_guard<std::mutex> lock(mutex_);
    uploads_ = std::move(items);
}

void TNLastChance::Renamed(uint32_t oldId, uint32_t newId)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (uploads_.erase({TNPIM::kUploadRecords, oldId}) > 0)
        uploads_.insert({TNPIM::kUploadRecords, newId});
}
