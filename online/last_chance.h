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
//
// It is taken once a session, and only by a look that sent something: one
// that a running pass prevented, or that found nothing it could send, is
// made again at the next call. New items of a data set loaded again do not
// wait for the first download's match: the chance looks them up on the
// service itself (TNGlobal::MatchByLook).
class TNLastChance {
public:
    // Upload code and id.
    using Items = std::set<std::pair<int32_t, uint32_t>>;

    enum class Outcome : uint8_t {
        // A pass still runs, or nobody is signed in.
        CouldNotLook,
        // Nothing at risk could go up: none is, or none got past what
        // every upload needs.
        NothingSent,
        // A change at risk went out, or its sending still runs.
        Sent,
    };

    // A sign-in is complete: a new session, with its own last chance.
    void BeginSession() { taken_ = false; }
    bool Taken() const { return taken_.load(); }
    // Sends what is at risk unless the session's chance was taken. Main
    // thread.
    void Take();
    // Sends what is at risk within the chance's bound, whether taken or not.
    // Main thread.
    Outcome Send();
    // The changes the chance sends now although they are not on disk; empty
    // otherwise. Read by every upload.
    Items Uploads() const;

private:
    void SetUploads(Items items);
    // A record confirmed as the copy its temporary id stored goes up under
    // the copy's id.
    void Renamed(uint32_t oldId, uint32_t newId);
    // The worker's job: the look, the uploads, the answers to alerts.
    void SendUntil(int64_t untilMs, bool answers);

    std::atomic<bool> taken_{false};
    mutable std::mutex mutex_;
    Items uploads_;
    std::atomic<bool> sending_{false};
    // Something went out in the worker's run.
    std::atomic<bool> sent_{false};
};
