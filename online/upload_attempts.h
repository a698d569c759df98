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
// It also keeps, per upload type, the highest temporary id that went out
// from this installation. The service keeps what each temporary id stored
// per installation, takes a later upload under an unanswered one for a
// retry, and names what it stored when asked: an id handed out again would
// overwrite that item, or be confirmed as it. The mark is written after the
// installation's id (TNDirs) before an item's first attempt goes out, so it
// outlives the data set and this file; the highest ids that earlier files
// retired count too.
class TNUploadAttempts {
public:
    // Reads the file at `path` (empty: nothing is kept on disk) and the
    // installation's marks, and writes down marks an earlier write left
    // behind; the installation's file gets its room for them meanwhile.
    void Open(std::string path);
    // The attempt of the item went out, or was still waited on, at `unixMs`;
    // its id is marked as gone out. False when either could not be written
    // down: the attempt must not go out then.
    bool Note(int32_t type, uint32_t id, int64_t unixMs);
    void Forget(int32_t type, uint32_t id);
    // Only these items keep their entries.
    void KeepOnly(const std::set<std::pair<int32_t, uint32_t>>& items);
    // The time of the item's attempt; 0 when none is known.
    int64_t SentAt(int32_t type, uint32_t id) const;
    // The item was confirmed without an answer to its attempt: its attempt
    // is forgotten, and its id stays marked as gone out (an attempt of an
    // earlier version may have left no mark). False when the mark could not
    // be written down; it is tried again with the next write.
    bool Retire(int32_t type, uint32_t id);
    // The highest temporary id of the type that went out so far; 0 when
    // none. New ids of the type are handed out above it.
    uint32_t HighestSent(int32_t type) const;
    // The id is at or below the type's mark on disk: a later run hands it
    // out to no other item. An item whose id is not never goes out.
    bool Marked(int32_t type, uint32_t id) const;
    // Forgets the data set's file too (a log-out); the installation's marks
    // stay.
    void Close();
    // The last write of a file failed (a full disk); WriteAgain tries
    // once more and tells whether the files now hold every entry.
    bool WriteFailing() const { return writeFailing_.load(); }
    bool WriteAgain();

private:
    void RaiseMarkLocked(int32_t type, uint32_t id);
    bool WriteLocked();
    bool WriteMarksLocked();
    bool WriteAttemptsLocked();

    mutable std::mutex mutex_;
    std::string path_;
    std::map<std::pair<int32_t, uint32_t>, int64_t> sent_;
    // As an earlier version's file held them; written back unchanged.
    std::map<int32_t, uint32_t> retired_;
    std::map<int32_t, uint32_t> marks_;
    // The marks as the installation's file holds them.
    std::map<int32_t, uint32_t> marksOnDisk_;
    bool marksUnwritten_ = false;
    std::atomic<bool> writeFailing_{false};
};
