/*
 * Keeps, under one mutex, the time of each item's attempt and the highest temporary id per type,
 * and writes them out after every change. Open merges the installation's marks from Dirs and then
 * reads the data set's file of fixed 16-byte entries. Note, Forget, KeepOnly and Retire change the
 * maps and then call WriteLocked, which writes the marks first and then rewrites the whole
 * attempts file. A mark write that fails leaves marksUnwritten_ set, so the next write of any kind
 * tries it again.
 */
#include "online/upload_attempts.h"

#include "foundation/dirs.h"
#include "foundation/log.h"
#include "platform/core/bytes.h"
#include "platform/core/file.h"

#include <algorithm>

namespace {

// Type (4 bytes), id (4), time (8) per entry.
constexpr size_t kEntryBytes = 16;
// Far more new items than anyone leaves unsent.
constexpr uint64_t kMostFileBytes = kEntryBytes * 100000;
// The time of an entry that holds a type's highest retired id.
constexpr int64_t kRetiredMark = -1;

} // namespace

void TNUploadAttempts::Open(std::string path)
{
    std::lock_guard<std::mutex> guard(mutex_);
    path_ = std::move(path);
    sent_.clear();
    retired_.clear();
    marksOnDisk_ = Dirs.LoadTemporaryIdMarks();
    // Merging with max means a mark raised in memory before this Open, for example under an
    // earlier data set, is never lowered by what the installation's file holds.
    for (const auto& [type, mark] : marksOnDisk_)
        marks_[type] = std::max(marks_[type], mark);
    // Forces one mark write with the merged marks. Its result is ignored here: a failure keeps the
    // flag set, and the next write retries it.
    marksUnwritten_ = true;
    WriteMarksLocked();
    std::string contents;
    // With no path, or when ReadWholeFile fails, sent_ and retired_ stay empty. The data set then
    // simply has no attempts.
    if (path_.empty() || !plat::ReadWholeFile(path_, contents, kMostFileBytes))
        return;
    plat::ByteReader reader(contents);
    // Only whole entries are read, and a shorter tail is ignored. For example, 40 bytes give two
    // entries and 8 bytes left over.
    for (size_t left = contents.size(); left >= kEntryBytes; left -= kEntryBytes) {
        uint32_t type = 0;
        uint32_t id = 0;
        int64_t unixMs = 0;
        if (!reader.ReadUnsigned(4, type) || !reader.ReadUnsigned(4, id) || !reader.ReadI64(unixMs))
            break;
        // A positive time is an attempt, and -1 carries a type's highest retired id. Any other
        // time, such as 0, is dropped.
        if (unixMs > 0)
            sent_[{static_cast<int32_t>(type), id}] = unixMs;
        else if (unixMs == kRetiredMark)
            retired_[static_cast<int32_t>(type)] = id;
    }
}

bool TNUploadAttempts::Note(int32_t type, uint32_t id, int64_t unixMs)
{
    std::lock_guard<std::mutex> guard(mutex_);
    sent_[{type, id}] = unixMs;
    RaiseMarkLocked(type, id);
    return WriteLocked();
}

void TNUploadAttempts::Forget(int32_t type, uint32_t id)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (sent_.erase({type, id}) > 0)
        WriteLocked();
}

void TNUploadAttempts::KeepOnly(const std::set<std::pair<int32_t, uint32_t>>& items)
{
    std::lock_guard<std::mutex> guard(mutex_);
    size_t before = sent_.size();
    for (auto entry = sent_.begin(); entry != sent_.end();)
        entry = items.count(entry->first) > 0 ? std::next(entry) : sent_.erase(entry);
    if (sent_.size() != before)
        WriteLocked();
}

int64_t TNUploadAttempts::SentAt(int32_t type, uint32_t id) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = sent_.find({type, id});
    return found != sent_.end() ? found->second : 0;
}

bool TNUploadAttempts::Retire(int32_t type, uint32_t id)
{
    std::lock_guard<std::mutex> guard(mutex_);
    sent_.erase({type, id});
    RaiseMarkLocked(type, id);
    WriteLocked();
    // Only the mark write decides the result. A failed attempts-file write shows up in
    // writeFailing_ instead.
    return !marksUnwritten_;
}

uint32_t TNUploadAttempts::HighestSent(int32_t type) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto mark = marks_.find(type);
    auto retired = retired_.find(type);
    // Takes the larger of the two. For example, a mark of 7 and a retired id of 9 give 9, so new
    // ids start above both.
    return std::max(mark != marks_.end() ? mark->second : 0u, retired != retired_.end() ? retired->second : 0u);
}

bool TNUploadAttempts::Marked(int32_t type, uint32_t id) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto mark = marksOnDisk_.find(type);
    // Checks marksOnDisk_, not marks_, so an id raised in memory whose write failed does not count
    // as marked.
    return mark != marksOnDisk_.end() && id <= mark->second;
}

void TNUploadAttempts::Close()
{
    std::lock_guard<std::mutex> guard(mutex_);
    path_.clear();
    sent_.clear();
    retired_.clear();
    // marks_ and marksUnwritten_ survive a Close. With no data set file left, only pending marks
    // can still be failing.
    writeFailing_ = marksUnwritten_;
}

bool TNUploadAttempts::WriteAgain()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return WriteLocked();
}

void TNUploadAttempts::RaiseMarkLocked(int32_t type, uint32_t id)
{
    uint32_t& mark = marks_[type];
    if (id > mark) {
        mark = id;
        marksUnwritten_ = true;
    }
}

bool TNUploadAttempts::WriteLocked()
{
    // A mark the disk refused earlier goes with every write.
    const bool marked = WriteMarksLocked();
    const bool written = WriteAttemptsLocked();
    // Both writes run even when the mark write fails, so the attempts file stays current either
    // way.
    writeFailing_ = !marked || !written;
    return marked && written;
}

bool TNUploadAttempts::WriteMarksLocked()
{
    if (!marksUnwritten_)
        return true;
    if (Dirs.RaiseTemporaryIdMarks(marks_)) {
        marksUnwritten_ = false;
        // marksOnDisk_ is updated only once the installation's file took the marks.
        marksOnDisk_ = marks_;
        return true;
    }
    LogText("[TNUploadAttempts][ERROR] the temporary ids gone out are not written down");
    return false;
}

bool TNUploadAttempts::WriteAttemptsLocked()
{
    // With no data set file there is nothing to write, and this counts as success.
    if (path_.empty())
        return true;
    std::string bytes;
    plat::ByteWriter writer(bytes);
    for (const auto& [key, unixMs] : sent_) {
        writer.WriteUnsigned(static_cast<uint32_t>(key.first), 4);
        writer.WriteUnsigned(key.second, 4);
        writer.WriteU64(static_cast<uint64_t>(unixMs));
    }
    // Retired ids are written back with the -1 time, so the next Open reads them again unchanged.
    for (const auto& [type, id] : retired_) {
        writer.WriteUnsigned(static_cast<uint32_t>(type), 4);
        writer.WriteUnsigned(id, 4);
        writer.WriteU64(static_cast<uint64_t>(kRetiredMark));
    }
    // The whole file is replaced at every change, readable only by its owner.
    if (plat::WriteFileAtomically(path_, bytes, 0600))
        return true;
    LogWrite("[TNUploadAttempts][ERROR] not written: ", path_.c_str(), false);
    return false;
}
