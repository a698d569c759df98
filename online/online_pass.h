#pragma once

#include "foundation/log.h"
#include "platform/core/thread.h"

#include <cstdint>
#include <ctime>
#include <optional>

// One pass of the online thread: whether to synchronise, the fixed sequence
// of steps, and last the arming of the online timer for the next pass. The
// timer's handler (TNGlobal::OnlineTimerFired) makes one per tick once it
// has taken OnlineThreadRunning; the object frees itself. A pass that
// confirmed an upload, with no pause wanted before the next, or that took a
// full page of a download, runs the next pass itself.
class TOnline : public plat::TThread {
public:
    TOnline();

    // A pass thread is running the passes of a drain of uploads, one item
    // each, after the first.
    static bool Draining();
    // Counts a run of the online thread (a pass, or the passes of a drain)
    // as ended once it has queued its last UI tag, and wakes the UI timer,
    // which logs when it has worked off what the runs counted so far
    // queued. RunsEnded is that count.
    static void RunEnded();
    static uint32_t RunsEnded();

protected:
    void Execute() override;

private:
    // The steps, in the order the pass calls them.
    void onlineGetIdleStatus();
    void onlineSaveBasicProfileSettings();
    void onlineCreateNewAccount();
    void onlineProceedTests();
    void onlineShowNotificationWindows(int64_t now);
    bool onlineSynchronise(int64_t now);
    void onlineSaveSettingsAndPIM(int64_t now);
    void onlineDisplayAlerts();
    void onlineCheckOrganizersExistence();
    void onlineGetObjectData();
    void onlineIgnoreOrAcceptContactsRequests();
    void onlineMarkAllNotificationsAsRead();
    void onlineGetAvailableOrganizers(int64_t now);
    void onlineOrganizersFullResync(int64_t now);
    // The steps of one pass for the sign-in `generation`.
    void RunSteps(uint32_t generation);
    // Whether this thread runs the next pass itself, at once: to go on with
    // a drain of uploads, or to fetch the next page of a download.
    static bool StillSignedIn(uint32_t generation);
    // The pass's download goes on with its next request: no log-out began,
    // or new items wait for the download's match.
    static bool DownloadMayGoOn();
    bool DrainGoesOn(uint32_t generation) const;
    bool NextPageAtOnce(uint32_t generation) const;

    // The id of the item this pass uploaded; 0 when none went up.
    uint32_t uploadedId_ = 0;
    // Held by a pass that continues a drain until it has uploaded.
    std::optional<TNLogQuietScope> quiet_;
    bool shownDataChanged_ = false;
    // This pass's downloads took items in.
    bool pageTaken_ = false;
};
