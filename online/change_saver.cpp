#include "online/global.h"

#include "foundation/common.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "model/pim.h"
#include "platform/core/clock.h"
#include "platform/core/thread.h"

#include <functional>
#include <utility>

namespace {

constexpr int64_t kFailedSaveRetryMs = 5000;

// Writes the data set once and frees itself. A worker of its own: a save
// waits for the model lock while the pass applies an answer, and the main
// thread must not.
class TSaveChanges final : public plat::TThread {
public:
    explicit TSaveChanges(std::function<void()> save) : TThread("TSaveChanges"), save_(std::move(save))
    {
        FreeOnTerminate = true;
    }

protected:
    void Execute() override { save_(); }

private:
    std::function<void()> save_;
};

} // namespace

void TNGlobal::SaveQueuedChanges()
{
    Guarded("[TNGlobal::SaveQueuedChanges]", [&] {
        // The log-out saves the data sets itself, and closes their files.
        if (Close != 0 || LogOutUnderWay != 0 || UserLoginStatus != 1)
            return;
        TNPIM* pim = PIM[0];
        if (pim == nullptr || pim->LoadingPimNow || !pim->HasUnsavedChanges())
            return;
        if (plat::MonotonicMilliseconds() < queuedChangesRetryAtMs_ || queuedChangesSaving_.exchange(true))
            return;
        auto* worker = new TSaveChanges([this, pim] {
            bool saved = false;
            Guarded("[TSaveChanges]", [&] {
                LogText("[TNGlobal::SaveQueuedChanges] Saving PIM[0]...");
                saved = pim->Save(false, false);
            });
            // A full disk or a lost file: the items stay queued, and the
            // next try waits a while rather than failing a few times a second.
            if (!saved)
                queuedChangesRetryAtMs_ = plat::MonotonicMilliseconds() + kFailedSaveRetryMs;
            queuedChangesSaving_ = false;
        });
        if (!worker->Resume()) {
            delete worker;
            queuedChangesSaving_ = false;
            LogText("[TNGlobal::SaveQueuedChanges][ERROR] no thread for the save");
        }
    });
}
