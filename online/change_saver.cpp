#include "online/global.h"

#include "foundation/common.h"
#include "foundation/dirs.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/record_file_set.h"
#include "model/pim.h"
#include "online/session_worker.h"
#include "platform/core/clock.h"
#include "platform/core/disk.h"

#include <atomic>
#include <cstdint>

namespace {

constexpr int64_t kFailedSaveRetryMs = 5000;
constexpr int64_t kStopPollMs = 25;
constexpr int32_t kStopPollsPerLog = 40;

// What a failed save left behind, for the wait before the next try: the
// changes queued then and the space the data folder had. The saver is the
// program's one.
std::atomic<int32_t> unsavedAtFailure{0};
std::atomic<uint64_t> freeBytesAtFailure{0};

int32_t UnsavedChanges(const TNPIM& pim)
{
    const int32_t fid = pim.RecordFileSlot();
    return raf.indexOk(fid) ? raf.Items[static_cast<size_t>(fid)]->toSaveUnsavedCount() : 0;
}

bool FreeBytesOfDataFolder(uint64_t& bytes)
{
    return Dirs.UserDir.Text != nullptr && Dirs.UserDir.Text[0] != '\0' &&
           plat::FreeSpaceOfPath(Dirs.UserDir.Text, bytes);
}

// The wait after a failure ends early for a change the user made since,
// which the user is told of at once if it fails too, and for space freed,
// which is used at once.
bool WorthTryingAgainNow(const TNPIM& pim)
{
    if (UnsavedChanges(pim) > unsavedAtFailure.load())
        return true;
    // Other programs' files come and go by a few bytes; space freed for the
    // user's changes is more than that.
    constexpr uint64_t kSpaceFreedBytes = 64 * 1024;
    uint64_t freeBytes = 0;
    const uint64_t atFailure = freeBytesAtFailure.load();
    return FreeBytesOfDataFolder(freeBytes) && freeBytes > atFailure && freeBytes - atFailure >= kSpaceFreedBytes;
}

void NoteFailure(const TNPIM& pim)
{
    unsavedAtFailure = UnsavedChanges(pim);
    uint64_t freeBytes = 0;
    freeBytesAtFailure = FreeBytesOfDataFolder(freeBytes) ? freeBytes : UINT64_MAX;
}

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
        if (plat::MonotonicMilliseconds() < queuedChangesRetryAtMs_ && !WorthTryingAgainNow(*pim))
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
                NoteFailure(*pim);
                NoteChangesAtRisk();
                return;
            }
            queuedChangesRetryAtMs_ = 0;
            // What waited for the disk goes up now, not with the next pass:
            // an item held back, or the uploads behind confirmations that
            // could not be written.
            const bool heldBack = uploadSafety_.ReleaseHold();
            if (heldBack || (wasFailing && uploadSafety_.UnsavedConfirmations() > 0))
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
