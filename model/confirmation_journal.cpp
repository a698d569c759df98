/*
 * Keeps a fixed-size journal file of upload confirmations, mirrored in slots_, which each public
 * method reads or changes under mutex_. Open reads the current layout or the earlier one, or else
 * writes a fresh zeroed file with the current header. Note, Forget and Clear change single slots
 * through WriteSlot, which overwrites the slot's bytes in place and only then updates memory, and
 * they Sync when something was written. Until Open succeeds, Note refuses everything.
 */
#include "model/confirmation_journal.h"

#include "foundation/log.h"

#include <array>
#include <cstring>

namespace {

// The layout: a header, then slots of (in use, upload code, old id, new id,
// copy, zeros); a slot of zeros is free. Slots of 32 bytes after a header of
// 32 never cross a sector.
constexpr char kMagic[8] = {'D', 'L', 'M', 'C', 'O', 'N', 'F', '2'};
constexpr size_t kHeaderSize = 32;
constexpr size_t kSlotSize = 32;
// An earlier version's: slots of (in use, upload code, old id, new id).
constexpr char kEarlierMagic[8] = {'D', 'L', 'M', 'C', 'O', 'N', 'F', '1'};
constexpr size_t kEarlierHeaderSize = 16;
constexpr size_t kEarlierSlotSize = 16;
constexpr size_t kEarlierCapacity = 255;
// Marks a slot in use.
constexpr uint32_t kUsed = 0x434F4E46;

// Both layouts fill the file exactly: 32 + 127 × 32 = 4096 and 16 + 255 × 16 = 4096, so Open tells
// them apart by header, not size.
static_assert(kHeaderSize + TNConfirmationJournal::kCapacity * kSlotSize == TNConfirmationJournal::kFileSize);
static_assert(kEarlierHeaderSize + kEarlierCapacity * kEarlierSlotSize == TNConfirmationJournal::kFileSize);

// Little-endian on any host, low byte first: 0x01020304 is stored as 04 03 02 01, and GetUInt
// reverses it.
void PutUInt(unsigned char* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t GetUInt(const unsigned char* at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(at[i]) << (8 * i);
    return value;
}

// A zero upload code marks a free slot both in memory and, through WriteSlot, on disk, so Note
// refuses entries whose code is 0.
bool Used(const TNConfirmationJournal::Entry& entry)
{
    return entry.UploadCode != 0;
}

} // namespace

uint64_t TNConfirmationJournal::CopyOf(std::string_view form)
{
    // FNV-1a.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : form) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    // Hashes of 0 and 1 are moved to 2 and 3, so the result is never kCopyUnknown or kNoCopy; 2
    // and 3 are also kept as they are, so those two names are shared.
    return hash > kNoCopy ? hash : hash + kNoCopy + 1;
}

bool TNConfirmationJournal::Open(const std::string& path)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Reset before anything can fail, so a failed open keeps no entries of an earlier file.
    slots_.assign(kCapacity, Entry{});
    earlierLayout_ = false;
    file_.Close();
    if (path.empty() || !file_.Open(path, plat::File::Mode::ReadWriteCreate))
        return false;
    std::array<unsigned char, kFileSize> bytes{};
    uint64_t size = 0;
    // Only a file of exactly kFileSize bytes that reads fully is parsed; any other size, a failed
    // read or an unknown header leads to the fresh file below, dropping what it held.
    const bool whole = file_.Size(size) && size == kFileSize && file_.ReadAt(0, bytes.data(), bytes.size());
    if (whole && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0) {
        for (size_t slot = 0; slot < kCapacity; ++slot) {
            const unsigned char* at = bytes.data() + kHeaderSize + slot * kSlotSize;
            // The copy is rebuilt from two 32-bit halves, low word first, as WriteSlot stores it.
            if (GetUInt(at) == kUsed)
                slots_[slot] = {static_cast<int32_t>(GetUInt(at + 4)), GetUInt(at + 8), GetUInt(at + 12),
                                GetUInt(at + 16) | static_cast<uint64_t>(GetUInt(at + 20)) << 32};
        }
        return true;
    }
    if (whole && std::memcmp(bytes.data(), kEarlierMagic, sizeof kEarlierMagic) == 0 && ReadEarlierLayout(bytes.data()))
        return true;
    // Made whole while the disk has space: later writes only go over it.
    bytes.fill(0);
    std::memcpy(bytes.data(), kMagic, sizeof kMagic);
    // Truncating first drops any extra length; header plus zeros means every slot is free.
    if (file_.Truncate(0) && file_.WriteAt(0, bytes.data(), bytes.size()) && file_.Sync())
        return true;
    LogWrite("[TNConfirmationJournal::Open][ERROR] cannot make ", path.c_str(), false);
    file_.Close();
    return false;
}

bool TNConfirmationJournal::ReadEarlierLayout(const unsigned char* bytes)
{
    std::vector<Entry> held(kEarlierCapacity);
    bool any = false;
    for (size_t slot = 0; slot < kEarlierCapacity; ++slot) {
        const unsigned char* at = bytes + kEarlierHeaderSize + slot * kEarlierSlotSize;
        if (GetUInt(at) == kUsed) {
            held[slot] = {static_cast<int32_t>(GetUInt(at + 4)), GetUInt(at + 8), GetUInt(at + 12), kCopyUnknown};
            any = true;
        }
    }
    if (!any) {
        // Free slots are zeros in both layouts: only the header changes,
        // written over in place.
        std::array<unsigned char, kHeaderSize> header{};
        std::memcpy(header.data(), kMagic, sizeof kMagic);
        // On success slots_ keeps the 127 free entries Open set and earlierLayout_ stays false, so
        // later writes use the current layout.
        if (file_.OverwriteAt(0, header.data(), header.size()) && file_.Sync())
            return true;
    }
    // Reached when the file holds entries, or when the header rewrite failed: WriteSlot then keeps
    // the earlier offsets.
    slots_ = std::move(held);
    earlierLayout_ = true;
    return true;
}

void TNConfirmationJournal::Close()
{
    std::lock_guard<std::mutex> guard(mutex_);
    file_.Close();
    slots_.clear();
}

bool TNConfirmationJournal::IsOpen() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return file_.IsOpen();
}

bool TNConfirmationJournal::Note(const Entry& entry)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (!file_.IsOpen() || !Used(entry))
        return false;
    // The copy is dropped in the earlier layout, so a repeat of the same entry still compares
    // equal to the held one.
    const Entry named = earlierLayout_ ? Entry{entry.UploadCode, entry.OldID, entry.NewID, kCopyUnknown} : entry;
    // slots_.size() means none found; the first free slot is kept while the scan goes on looking
    // for a matching entry, which wins.
    size_t free = slots_.size();
    for (size_t slot = 0; slot < slots_.size(); ++slot) {
        const Entry& held = slots_[slot];
        // The same confirmation once more: the copy named last is the file's.
        if (held.UploadCode == named.UploadCode && held.OldID == named.OldID && held.NewID == named.NewID)
            return held == named || (WriteSlot(slot, named) && file_.Sync());
        if (!Used(held) && free == slots_.size())
            free = slot;
    }
    // False once all slots are taken.
    return free < slots_.size() && WriteSlot(free, named) && file_.Sync();
}

void TNConfirmationJournal::Forget(int32_t uploadCode, uint32_t newId)
{
    std::lock_guard<std::mutex> guard(mutex_);
    bool wrote = false;
    // The old id is not compared. WriteSlot is on the left of the ||, so it runs for every match
    // even after an earlier one failed or succeeded.
    for (size_t slot = 0; slot < slots_.size(); ++slot) {
        if (Used(slots_[slot]) && slots_[slot].UploadCode == uploadCode && slots_[slot].NewID == newId)
            wrote = WriteSlot(slot, Entry{}) || wrote;
    }
    if (wrote)
        file_.Sync();
}

void TNConfirmationJournal::Clear()
{
    std::lock_guard<std::mutex> guard(mutex_);
    bool wrote = false;
    for (size_t slot = 0; slot < slots_.size(); ++slot) {
        if (Used(slots_[slot]))
            wrote = WriteSlot(slot, Entry{}) || wrote;
    }
    if (wrote)
        file_.Sync();
}

bool TNConfirmationJournal::Empty() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (const Entry& entry : slots_) {
        if (Used(entry))
            return false;
    }
    return true;
}

std::vector<TNConfirmationJournal::Entry> TNConfirmationJournal::Entries() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<Entry> entries;
    for (const Entry& entry : slots_) {
        if (Used(entry))
            entries.push_back(entry);
    }
    return entries;
}

// Callers hold mutex_. The slot's offset follows the layout: slot 3 sits at 32 + 3 × 32 = 128, or
// 16 + 3 × 16 = 64 in the earlier one. slots_ changes only after the write succeeds, so memory
// never shows an entry the file lacks.
bool TNConfirmationJournal::WriteSlot(size_t slot, const Entry& entry)
{
    unsigned char bytes[kSlotSize] = {};
    const size_t slotSize = earlierLayout_ ? kEarlierSlotSize : kSlotSize;
    const size_t headerSize = earlierLayout_ ? kEarlierHeaderSize : kHeaderSize;
    if (Used(entry)) {
        PutUInt(bytes, kUsed);
        PutUInt(bytes + 4, static_cast<uint32_t>(entry.UploadCode));
        PutUInt(bytes + 8, entry.OldID);
        PutUInt(bytes + 12, entry.NewID);
        // Only the first slotSize bytes are written, and the earlier 16-byte slot has no room for
        // the copy.
        if (!earlierLayout_) {
            PutUInt(bytes + 16, static_cast<uint32_t>(entry.Copy));
            PutUInt(bytes + 20, static_cast<uint32_t>(entry.Copy >> 32));
        }
    }
    if (!file_.OverwriteAt(headerSize + slot * slotSize, bytes, slotSize)) {
        LogTextUInt("[TNConfirmationJournal][ERROR] slot not written; ID = ", entry.NewID);
        return false;
    }
    slots_[slot] = entry;
    return true;
}
