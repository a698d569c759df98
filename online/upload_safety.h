#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

// What of the uploads is not yet safe on disk, item by item (upload type,
// id): the item the pass holds back because the disk did not take it, and
// the uploads the service confirmed while the data file does not hold the
// confirmation yet. The pass, the saver's worker and the main thread ask it.
class TNUploadSafety {
public:
    enum class Held {
        No,
        // The item's change is not in the data file yet.
        ChangeUnwritten,
        // The mark of a new item's attempt could not be written down.
        AttemptRefused,
    };
    // Whether the journal beside the data file names a confirmation the
    // data file does not hold yet: offered to it once.
    enum class Journal : uint8_t { NotOffered, Named, Refused };
    struct Entry {
        int32_t Type = 0;
        uint32_t ID = 0;
        Held HeldBack = Held::No;
        // The id the service confirmed the item under; 0 for a held item.
        uint32_t ConfirmedID = 0;
        Journal InJournal = Journal::NotOffered;

        bool operator==(const Entry&) const = default;
    };
    // The confirmations a save about to start writes: those noted before
    // it, not those noted while it runs.
    struct Mark {
        uint64_t Next = 0;
        int32_t Confirmations = 0;
    };

    // The pass's verdict on the item it would send next. Every upload waits
    // behind a held item, so the verdict replaces the last one.
    void NoteNextUpload(int32_t type, uint32_t id, Held held);
    bool AnyHeld() const;
    // A save went through: the hold ends, since the pass judges its item
    // again before it sends it. True when one was held.
    bool ReleaseHold();

    // Each confirmation waits for a save, a second one of the same item too.
    void NoteConfirmed(int32_t type, uint32_t id, uint32_t confirmedId);
    // Whether the journal took the item's latest unsaved confirmation.
    void NoteJournaled(int32_t type, uint32_t id, bool journaled);
    // The confirmations not offered to the journal yet, as they came.
    std::vector<Entry> NotOfferedToJournal() const;
    int32_t UnsavedConfirmations() const;
    Mark BeforeSave() const;
    // The save started after `mark` went through.
    void ConfirmationsWritten(const Mark& mark);

    // The held item first, then the confirmations as they came.
    std::vector<Entry> Entries() const;
    // A new session: the data set of the last one is closed, and its file
    // or the journal beside it holds what was confirmed.
    void Clear();

private:
    struct Confirmation {
        Entry Item;
        uint64_t Noted = 0;
    };

    mutable std::mutex mutex_;
    Entry held_;
    std::vector<Confirmation> confirmations_;
    uint64_t next_ = 0;
};
