/*
 * Files borrowed record pointers under one calendar day, keeping each slot's record ID in a second
 * array inside the same heap block, so a look-up compares ids without reading the records.
 * ResizeRecords does all allocation: it grows the block by half again, copies both arrays, and
 * frees it when the count reaches zero. Removing a slot moves the last slot into its place, so
 * slot order is not kept. Update_lastChanged recomputes the newest Changed from the filed records.
 */
#include "model/all_day.h"

#include "foundation/guard.h"
#include "foundation/log.h"
#include "model/record.h"

#include <cstdlib>
#include <cstring>

TNPIMAllDay::~TNPIMAllDay()
{
    // Frees only the block; the records are borrowed, and ids_ lives inside the same block.
    std::free(Items);
}

void TNPIMAllDay::Init()
{
    Marker = 255;
    std::free(Items);
    Items = nullptr;
    ids_ = nullptr;
    Count = 0;
    capacity_ = 0;
    lastChanged = 0;
}

bool TNPIMAllDay::ResizeRecords(int32_t n)
{
    return Guarded("[TNPIMAllDay::ResizeRecords]", false, [&] {
        if (n <= 0) {
            std::free(Items);
            Items = nullptr;
            ids_ = nullptr;
            Count = 0;
            capacity_ = 0;
            return true;
        }
        if (n > capacity_) {
            // Room for a few more, so that filing one record at a time does
            // not copy the slots each time. Most days hold one record or
            // two (a yearly copy's day, say): they start with room for two.
            // The pointers and the ids share one block.
            const int32_t wanted = n < 2 ? 2 : n + n / 2;
            constexpr size_t kSlotBytes = sizeof(TNPIMRecord*) + sizeof(uint32_t);
            auto* block = static_cast<TNPIMRecord**>(std::malloc(static_cast<size_t>(wanted) * kSlotBytes));
            if (block == nullptr) {
                LogText("[TNPIMAllDay::ResizeRecords][ERROR]");
                return false;
            }
            auto* ids = reinterpret_cast<uint32_t*>(block + wanted);
            if (Count > 0) {
                // Both arrays are copied by hand: the ids sit after capacity_ pointers in the old
                // block but after wanted pointers in the new one, so a plain realloc would leave
                // them in the wrong place.
                std::memcpy(block, Items, static_cast<size_t>(Count) * sizeof(TNPIMRecord*));
                std::memcpy(ids, ids_, static_cast<size_t>(Count) * sizeof(uint32_t));
            }
            std::free(Items);
            Items = block;
            ids_ = ids;
            capacity_ = wanted;
        }
        // New slots hold a null record and id 0; GetRecordPos skips null slots, so they never
        // match an id.
        for (int32_t i = Count; i < n; ++i) {
            Items[i] = nullptr;
            ids_[i] = 0;
        }
        Count = n;
        return true;
    });
}

int32_t TNPIMAllDay::GetRecordPos(uint32_t id) const
{
    for (int32_t i = 0; i < Count; ++i) {
        if (ids_[i] == id && Items[i] != nullptr) {
            return i;
        }
    }
    return -1;
}

int32_t TNPIMAllDay::AddRecord(TNPIMRecord* record)
{
    return Guarded("[TNPIMAllDay::AddRecord]", -1, [&] {
        if (record == nullptr) {
            return -1;
        }
        // A record whose id is already filed is not filed again; the slot keeps its earlier
        // pointer.
        int32_t pos = GetRecordPos(record->ID);
        if (pos >= 0) {
            return pos;
        }
        if (!ResizeRecords(Count + 1)) {
            return -1;
        }
        Items[Count - 1] = record;
        ids_[Count - 1] = record->ID;
        return Count - 1;
    });
}

void TNPIMAllDay::RemoveSlot(int32_t pos)
{
    // When pos is the last slot it is copied onto itself and then cleared.
    Items[pos] = Items[Count - 1];
    ids_[pos] = ids_[Count - 1];
    Items[Count - 1] = nullptr;
    --Count;
    if (Count == 0) {
        // The block is freed once the last record leaves.
        ResizeRecords(0);
    }
}

void TNPIMAllDay::DeleteRecord(TNPIMRecord* record)
{
    Guarded("[TNPIMAllDay::DeleteRecord]", [&] {
        if (record == nullptr) {
            return;
        }
        int32_t pos = GetRecordPos(record->ID);
        if (pos >= 0) {
            RemoveSlot(pos);
        }
    });
}

bool TNPIMAllDay::DeleteRecordsWithID(uint32_t id)
{
    bool removed = false;
    // The search starts over each time because the removal moved the last slot into pos.
    for (int32_t pos = GetRecordPos(id); pos >= 0; pos = GetRecordPos(id)) {
        RemoveSlot(pos);
        removed = true;
    }
    return removed;
}

bool TNPIMAllDay::DeleteRecordPointer(const TNPIMRecord* record)
{
    bool removed = false;
    // Walks backwards: the slot moved into i comes from an index already checked, so no match is
    // skipped.
    for (int32_t i = Count - 1; i >= 0; --i) {
        if (Items[i] == record) {
            RemoveSlot(i);
            removed = true;
        }
    }
    return removed;
}

void TNPIMAllDay::Update_lastChanged()
{
    Guarded("[TNPIMAllDay::Update_lastChanged]", [&] {
        // An empty entry ends with lastChanged 0.
        uint32_t newest = 0;
        for (int32_t i = 0; i < Count; ++i) {
            if (Items[i] != nullptr && Items[i]->Changed > newest) {
                newest = Items[i]->Changed;
            }
        }
        lastChanged = newest;
    });
}
