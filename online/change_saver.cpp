#include "online/global.h"

#include "foundation/common.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "model/pim.h"
#include "online/session_worker.h"
#include "platform/core/clock.h"

namespace {

constexpr int64_t kFailedSaveRetryMs = 5000;
constexpr int64_t kStopPollMs = 25;
constexpr int32_t kStopPollsPerLog = 40;

} // namespace

void TNGlobal::SaveQueuedChanges()
{
    Guarded("[TNGlobal::SaveQueuedChanges]", [&] {
        // A log-out that waits still takes the user's changes: they are
        // saved as at any other time, until its final save takes over and
        // closes the files.
        if (Close != 0 || queuedChangesStopped_ || UserLoginStatus != 1)
            return;
        TNPIM* pim = PIM[0];
        if (pim == nullptr || pim->LoadingPimNow)
            return;
        // While writes fail, the saver also tries again what failed outside
        // the data set, so that space freed is used at once.
        if (!pim->HasUnsavedChanges() && !SaveFailing())
            return;
        if (plat::MonotonicMilliseconds() < queuedChangesRetryAtMs_)
            return;
        // A worker of its own: a save waits for the model lock while the
        // pass applies an answer, and the main thread must not.
        StartWorker("TSaveChanges", queuedChangesSaving_, [this, pim] {
            LogText("[TNGlobal::SaveQueuedChanges] Saving PIM[0]...");
            // A full disk, a lost file or a save that threw: the items stay
            // queued, and the next try waits a while rather than failing a
            // few times a second.
            queuedChangesRetryAtMs_ = plat::MonotonicMilliseconds() + kFailedSaveRetryMs;
            const bool wasFailing = SaveFailing();
            const bool saved = pim->Save(false, false);
            if (!WriteAgainWhatFailed() || !saved) {
                NoteChangesAtRisk();
                return;
            }
            queuedChangesRetryAtMs_ = 0;
            // What waited for the disk goes up now, not with the next pass:
            // an item held back, or the uploads behind confirmations that
            // could not be written.
            const bool heldBack = heldForDisk_.exchange(false);
            if (heldBack || (wasFailing && unsavedConfirmations_.load() > 0))
                FastSync("the disk takes the changes again");
        });
    });
}

void TNGlobal::StopSavingQueuedChanges()
{
    queuedChangesStopped_ = true;
    for (int32_t poll = 1; queuedChangesSaving_; ++poll) {
        if (poll % kStopPollsPerLog == 0)
            LogTextInt("[TNGlobal::StopSavingQueuedChanges] Waiting for the running save... ", poll);
        plat::SleepMilliseconds(kStopPollMs);
    }
}

void TNGlobal::ResumeSavingQueuedChanges()
{
    queuedChangesStopped_ = false;
}
