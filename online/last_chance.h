#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <utility>

// The one last chance of a session that ends with nobody to ask (the end of
// the desktop session, the closing utility, a signal): the changes at risk,
// neither on disk nor on the service, go up once, answers to alerts
// included, whatever the disk does: the data set goes with the program.
// A look that a running pass prevented is made at the next call.
class TNLastChance {
public:
    // Upload code and id.
    using Items = std::set<std::pair<int32_t, uint32_t>>;

    // A sign-in is complete: a new session, with its own last chance.
    void BeginSession() { taken_ = false; }
    bool Taken() const { return taken_.load(); }
    // Sends what is at risk unless the session's chance was taken. Main
    // thread.
    void Take();
    // Sends what is at risk within the chance's bound, whether taken or not;
    // false when it could not look (a pass still runs, or nobody is signed
    // in). Main thread.
    bool Send();
    // The changes the chance sends now although they are not on disk; empty
    // otherwise. Read by every upload.
    Items Uploads() const;

private:
    void SetUploads(Items items);
    // The worker's job: the uploads, the answers to alerts.
    void SendUntil(int64_t untilMs, bool answers);

    std::atomic<bool> taken_{false};
    mutable std::mutex mutex_;
    Items uploads_;
    std::atomic<bool> sending_{false};
};
