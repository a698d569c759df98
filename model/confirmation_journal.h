#pragma once

#include "platform/core/file.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Uploads the service confirmed while the data file would not take the
// confirmation (a full disk). The data file then still holds the item marked
// for upload, in a copy that may be older than what went up: named here, that
// copy never goes up again; a copy written after it is the user's later
// change and still goes. The file has a fixed size, made while there is
// space, and is only ever written over in place, which a full disk still
// takes.
class TNConfirmationJournal {
public:
    // The data file's copy an entry confirms, as CopyOf names it.
    static constexpr uint64_t kCopyUnknown = 0;
    static constexpr uint64_t kNoCopy = 1;
    struct Entry {
        int32_t UploadCode = 0;
        uint32_t OldID = 0;
        uint32_t NewID = 0;
        // kCopyUnknown in a journal of an earlier version, which named no
        // copy.
        uint64_t Copy = kCopyUnknown;

        bool operator==(const Entry&) const = default;
    };
    static constexpr size_t kCapacity = 127;
    static constexpr size_t kFileSize = 4096;

    // Names a copy by the form it sends: the same form, the same name;
    // never kCopyUnknown nor kNoCopy.
    static uint64_t CopyOf(std::string_view form);

    // Opens the file, made at its full size when missing or not ours, and
    // reads its entries. False when it cannot be made; Note then fails.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const;
    // False when the file is not open, full or refuses the write.
    bool Note(const Entry& entry);
    // The item's confirmation is on disk now.
    void Forget(int32_t uploadCode, uint32_t newId);
    void Clear();
    bool Empty() const;
    std::vector<Entry> Entries() const;

private:
    mutable std::mutex mutex_;
    plat::File file_;
    std::vector<Entry> slots_;
    // A journal of an earlier version holding entries keeps its layout,
    // which has no room for the copy, until they are gone.
    bool earlierLayout_ = false;

    bool WriteSlot(size_t slot, const Entry& entry);
    bool ReadEarlierLayout(const unsigned char* bytes);
};
