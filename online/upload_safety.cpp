/*
 * Holds one held-back item and an ordered list of confirmations, each stamped from the running
 * counter next_, all under one mutex. A save takes a Mark with BeforeSave before it starts and
 * passes it to ConfirmationsWritten once it went through. Only confirmations stamped before that
 * mark are then dropped. NoteJournaled sets each confirmation's journal state, and
 * NotOfferedToJournal reads it.
 */
#include "online/upload_safety.h"

#include <algorithm>

void TNUploadSafety::NoteNextUpload(int32_t type, uint32_t id, Held held)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Held::No resets the whole entry, so AnyHeld turns false. Any other verdict replaces the
    // earlier item.
    held_ = held == Held::No ? Entry{} : Entry{type, id, held};
}

bool TNUploadSafety::AnyHeld() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return held_.HeldBack != Held::No;
}

bool TNUploadSafety::ReleaseHold()
{
    std::lock_guard<std::mutex> guard(mutex_);
    const bool wasHeld = held_.HeldBack != Held::No;
    held_ = Entry{};
    return wasHeld;
}

void TNUploadSafety::NoteConfirmed(int32_t type, uint32_t id, uint32_t confirmedId)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // A second confirmation of the same item is kept as its own entry, with its own stamp.
    confirmations_.push_back({{type, id, Held::No, confirmedId}, next_++});
}

void TNUploadSafety::NoteJournaled(int32_t type, uint32_t id, bool journaled)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Searching from the back updates only the newest confirmation of the item. With none, nothing
    // changes.
    auto latest = std::find_if(confirmations_.rbegin(), confirmations_.rend(),
                               [&](const Confirmation& c) { return c.Item.Type == type && c.Item.ID == id; });
    if (latest != confirmations_.rend())
        latest->Item.InJournal = journaled ? Journal::Named : Journal::Refused;
}

std::vector<TNUploadSafety::Entry> TNUploadSafety::NotOfferedToJournal() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<Entry> entries;
    for (const Confirmation& c : confirmations_) {
        if (c.Item.InJournal == Journal::NotOffered)
            entries.push_back(c.Item);
    }
    return entries;
}

int32_t TNUploadSafety::UnsavedConfirmations() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return static_cast<int32_t>(confirmations_.size());
}

TNUploadSafety::Mark TNUploadSafety::BeforeSave() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return {next_, static_cast<int32_t>(confirmations_.size())};
}

void TNUploadSafety::ConfirmationsWritten(const Mark& mark)
{
    // A save writes what was queued before it started; a confirmation noted
    // meanwhile may have come too late for it.
    std::lock_guard<std::mutex> guard(mutex_);
    // For example, with a mark of Next 5, stamps 0 to 4 are removed. A confirmation stamped 5,
    // noted during the save, waits for the next save.
    confirmations_.erase(std::remove_if(confirmations_.begin(), confirmations_.end(),
                                        [&](const Confirmation& c) { return c.Noted < mark.Next; }),
                         confirmations_.end());
}

void TNUploadSafety::Clear()
{
    std::lock_guard<std::mutex> guard(mutex_);
    held_ = Entry{};
    confirmations_.clear();
}

std::vector<TNUploadSafety::Entry> TNUploadSafety::Entries() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<Entry> entries;
    if (held_.HeldBack != Held::No)
        entries.push_back(held_);
    for (const Confirmation& c : confirmations_)
        entries.push_back(c.Item);
    return entries;
}
