#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

// Merges the screen refreshes that a download's pages ask for. A refresh
// wanted while more pages follow waits until the last one has been off the
// main thread for a while (longer after a slow one), so the window and the
// download each get their turn; a pass with no page after it always brings
// the refresh still wanted. Any thread may ask; the main thread reports.
class TNRefreshGate {
public:
    // The shortest time (ms) between two refreshes while pages come.
    static constexpr int64_t kMinGapMs = 250;

    // Marks the refresh wanted when `changed`; true when one is wanted and
    // is to be queued now, which takes the wish.
    bool Due(bool changed, bool morePages);
    // The main thread ended a refresh that took `tookMs`.
    void Done(int64_t tookMs);

private:
    std::mutex mutex_;
    bool wanted_ = false;
    int64_t nextAt_ = 0;
};

// The positions of the records a download took in since the main window
// last looked at them, each once.
class TNChangedRecords {
public:
    void Add(int32_t position);
    // The positions in ascending order; the list starts empty again.
    std::vector<int32_t> Take();

private:
    std::mutex mutex_;
    std::vector<int32_t> positions_;
};
