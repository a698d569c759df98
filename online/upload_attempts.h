#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

// When the last upload attempt of each new item (upload type, temporary id)
// was known to be on its way, in wall-clock milliseconds. The service may
// still store such an attempt up to one transport time-out later, also after
// a crash or a restart of the program; an item never sent, or refused, has
// no entry and need not wait. Kept in a small file of its own beside the
// data set, rewritten whole at every change, so the record file keeps its
// format and a data set without the file simply has no attempts.
//
// It also keeps, per upload type, the highest temporary id retired: an item
// confirmed by its downloaded copy left its last attempt unanswered, and the
// service takes a later upload under such an id for a retry of that item.
class TNUploadAttempts {
public:
    // Reads the file at `path` (empty: nothing is kept on disk).
    void Open(std::string path);
    // The attempt of the item went out, or was still waited on, at `unixMs`.
    // False when it could not be written down.
    bool Note(int32_t type, uint32_t id, int64_t unixMs);
    void Forget(int32_t type, uint32_t id);
    // Only these items keep their entries.
    void KeepOnly(const std::set<std::pair<int32_t, uint32_t>>& items);
    // The time of the item's attempt; 0 when none is known.
    int64_t SentAt(int32_t type, uint32_t id) const;
    // The item was confirmed without an answer to its attempt: its attempt
    // is forgotten and its temporary id is never handed out again. False
    // when it could not be written down.
    bool Retire(int32_t type, uint32_t id);
    // The highest temporary id of the type retired so far; 0 when none.
    uint32_t HighestRetired(int32_t type) const;
    // Forgets the file too (a log-out).
    void Close();
    // The last write of the file failed (a full disk); WriteAgain tries
    // once more and tells whether the file now holds every entry.
    bool WriteFailing() const { return writeFailing_.load(); }
    bool WriteAgain();

private:
    bool WriteLocked();

    mutable std::mutex mutex_;
    std::string path_;
    std::map<std::pair<int32_t, uint32_t>, int64_t> sent_;
    std::map<int32_t, uint32_t> retired_;
    std::atomic<bool> writeFailing_{false};
};
