#include "model/confirmation_journal.h"

#include "foundation/log.h"

#include <array>
#include <cstring>

namespace {

constexpr char kMagic[8] = {'D', 'L', 'M', 'C', 'O', 'N', 'F', '1'};
constexpr size_t kHeaderSize = 16;
constexpr size_t kSlotSize = 16;
// Marks a slot in use; a slot of zeros is free.
constexpr uint32_t kUsed = 0x434F4E46;

static_assert(kHeaderSize + TNConfirmationJournal::kCapacity * kSlotSize == TNConfirmationJournal::kFileSize);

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

bool Used(const TNConfirmationJournal::Entry& entry)
{
    return entry.UploadCode != 0;
}

} // namespace

bool TNConfirmationJournal::Open(const std::string& path)
{
    std::lock_guard<std::mutex> guard(mutex_);
    slots_.assign(kCapacity, Entry{});
    file_.Close();
    if (path.empty() || !file_.Open(path, plat::File::Mode::ReadWriteCreate))
        return false;
    std::array<unsigned char, kFileSize> bytes{};
    uint64_t size = 0;
    const bool ours = file_.Size(size) && size == kFileSize && file_.ReadAt(0, bytes.data(), bytes.size()) &&
                      std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
    if (ours) {
        for (size_t slot = 0; slot < kCapacity; ++slot) {
            const unsigned char* at = bytes.data() + kHeaderSize + slot * kSlotSize;
            if (GetUInt(at) == kUsed)
                slots_[slot] = {static_cast<int32_t>(GetUInt(at + 4)), GetUInt(at + 8), GetUInt(at + 12)};
        }
        return true;
    }
    // Made whole while the disk has space: later writes only go over it.
    bytes.fill(0);
    std::memcpy(bytes.data(), kMagic, sizeof kMagic);
    if (file_.Truncate(0) && file_.WriteAt(0, bytes.data(), bytes.size()) && file_.Sync())
        return true;
    LogWrite("[TNConfirmationJournal::Open][ERROR] cannot make ", path.c_str(), false);
    file_.Close();
    return false;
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
    size_t free = kCapacity;
    for (size_t slot = 0; slot < slots_.size(); ++slot) {
        const Entry& held = slots_[slot];
        if (held.UploadCode == entry.UploadCode && held.OldID == entry.OldID && held.NewID == entry.NewID)
            return true;
        if (!Used(held) && free == kCapacity)
            free = slot;
    }
    return free < kCapacity && WriteSlot(free, entry) && file_.Sync();
}

void TNConfirmationJournal::Forget(int32_t uploadCode, uint32_t newId)
{
    std::lock_guard<std::mutex> guard(mutex_);
    bool wrote = false;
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

bool TNConfirmationJournal::WriteSlot(size_t slot, const Entry& entry)
{
    unsigned char bytes[kSlotSize] = {};
    if (Used(entry)) {
        PutUInt(bytes, kUsed);
        PutUInt(bytes + 4, static_cast<uint32_t>(entry.UploadCode));
        PutUInt(bytes + 8, entry.OldID);
        PutUInt(bytes + 12, entry.NewID);
    }
    if (!file_.OverwriteAt(kHeaderSize + slot * kSlotSize, bytes, sizeof bytes)) {
        LogTextUInt("[TNConfirmationJournal][ERROR] slot not written; ID = ", entry.NewID);
        return false;
    }
    slots_[slot] = entry;
    return true;
}
