/*
 * Builds, filters, searches and orders lists of PIM records. TNPIMRecordList keeps record pointers
 * in Items, and the caller holds the number of used entries in a separate *count that every append
 * advances. Items sized to Count is the capacity. AppendOwned also keeps ownership of records made
 * on the spot, such as the day-name entries. The collection methods walk Records under a model
 * read lock and append each record that passes their filters, and text search folds accents and
 * case through a 256-entry table built once. The sort methods reorder only the used prefix
 * afterwards.
 */
#include "model/record_lists.h"

#include "foundation/common.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/record.h"

#include <algorithm>
#include <array>
#include <cstring>

// ------------------------------------------------------------- result list

TNPIMRecordList::TNPIMRecordList() = default;
TNPIMRecordList::~TNPIMRecordList() = default;

// Resizes Items to n slots, filling new ones with null; a negative n is treated as 0. Count
// changes only after the resize succeeds, so on allocation failure it keeps its old value and
// false is returned.
bool TNPIMRecordList::Resize(int32_t n)
{
    try {
        Items.resize(static_cast<size_t>(std::max(n, 0)), nullptr);
    } catch (const std::bad_alloc&) {
        return false;
    }
    Count = std::max(n, 0);
    return true;
}

// Count is the capacity and *count the number of used slots, so the list grows one slot at a time
// only when they meet. Example: Count 3 and *count 3 resize to 4, store at index 3 and leave
// *count at 4. A null or negative count is refused without touching the list.
bool TNPIMRecordList::Append(TNPIMRecord* record, int32_t* count)
{
    if (count == nullptr || *count < 0) {
        return false;
    }
    if (*count >= Count && !Resize(*count + 1)) {
        return false;
    }
    Items[static_cast<size_t>(*count)] = record;
    ++*count;
    return true;
}

// A null placeholder is pushed onto owned_ first, so the allocation that could fail happens before
// the record joins Items. If Append then fails, the placeholder is popped and the record is freed
// when the unique_ptr leaves scope. On success owned_ takes the record, so the pointer stored in
// Items is owned by this list.
bool TNPIMRecordList::AppendOwned(std::unique_ptr<TNPIMRecord> record, int32_t* count)
{
    try {
        owned_.push_back(nullptr);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!Append(record.get(), count)) {
        owned_.pop_back();
        return false;
    }
    owned_.back() = std::move(record);
    return true;
}

// ------------------------------------------------------------------ search

namespace {

// Each byte value is passed through RemoveDiacriticsChar and then ToLowerChar, so one lookup gives
// the byte that both needle and text are compared by.
std::array<unsigned char, 256> MakeFoldTable()
{
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i) {
        char folded = TNString::RemoveDiacriticsChar(static_cast<char>(i));
        table[static_cast<size_t>(i)] = static_cast<unsigned char>(TNString::ToLowerChar(folded));
    }
    return table;
}

const std::array<unsigned char, 256>& FoldTable()
{
    // Built on first use; a function-local static is initialised exactly once, even with
    // concurrent first callers.
    static const std::array<unsigned char, 256> table = MakeFoldTable();
    return table;
}

} // namespace

unsigned char TNFoldedNeedle::Fold(unsigned char ch)
{
    return FoldTable()[ch];
}

// Each needle byte is folded once here, so FoundIn only has to fold the haystack. A negative
// Length yields an empty needle, because the reserve is clamped at 0 and the loop does not run.
TNFoldedNeedle::TNFoldedNeedle(const TNString& text)
{
    const auto& table = FoldTable();
    folded_.reserve(static_cast<size_t>(std::max(text.Length, 0)));
    for (int32_t i = 0; i < text.Length; ++i) {
        folded_.push_back(table[static_cast<unsigned char>(text.Text[i])]);
    }
}

// A straightforward scan: each start position whose folded byte equals the needle's first folded
// byte is then checked byte by byte. An empty needle never matches. Example: needle "ab" in "xAB"
// tests p = 0 and p = 1 and matches at 1 once "A" and "B" fold to "a" and "b".
bool TNFoldedNeedle::FoundIn(const TNString& text) const
{
    const size_t n = folded_.size();
    const size_t length = text.Length > 0 ? static_cast<size_t>(text.Length) : 0;
    // Returning here for a haystack shorter than the needle keeps length - n below from wrapping
    // around as size_t.
    if (n == 0 || length < n) {
        return false;
    }
    const auto& table = FoldTable();
    const unsigned char* hay = reinterpret_cast<const unsigned char*>(text.Text);
    const unsigned char first = folded_[0];
    // last is the final start position that still leaves n bytes; with length 5 and n 2, p runs
    // from 0 to 3.
    for (size_t p = 0, last = length - n; p <= last; ++p) {
        if (table[hay[p]] != first) {
            continue;
        }
        size_t j = 1;
        while (j < n && table[hay[p + j]] == folded_[j]) {
            ++j;
        }
        if (j == n) {
            return true;
        }
    }
    return false;
}

// A record matches when the needle occurs in its searchable plain text or, failing that, in its
// searchable note.
bool RecordMatchesSearch(const TNPIMRecord& record, const TNFoldedNeedle& needle)
{
    return needle.FoundIn(record.SearchablePlainText) || needle.FoundIn(record.SearchablePlainNote);
}

// Turns each day-name match into a new record owned by the list, marked Virtual and DoNotSave, of
// type rtDayNote and dated on the match's day. Returns how many were appended; a match whose
// append fails is dropped and its record freed.
int32_t AppendDayNameRecords(const std::vector<TNDayNameMatch>& matches, TNPIMRecordList* list, int32_t* count)
{
    return Guarded("[TNGlobal::SearchDayNames]", 0, [&] {
        if (list == nullptr || count == nullptr) {
            return 0;
        }
        // Records are constructed with PIM[0] when PIM has an entry 0, otherwise with null.
        TNPIM* first = PIM.Has(0) ? PIM[0] : nullptr;
        int32_t added = 0;
        for (const TNDayNameMatch& match : matches) {
            auto record = std::make_unique<TNPIMRecord>(first);
            record->Virtual = true;
            record->DoNotSave = true;
            record->Type = rtDayNote;
            record->EventType = match.Category;
            record->Text = match.Text;
            record->PlainText = match.Text;
            record->SearchablePlainText = match.Text;
            record->HasBegin = true;
            record->Begin.SetDate(match.Day, match.Month, match.Year);
            record->Begin.Hodina = 99;
            record->Begin.Minuta = 0;
            record->Begin.Sekunda = 0;
            // Called once every date and time field of Begin is set; its result is discarded, so
            // it is called for its effect on Begin.
            record->Begin.GetTimestamp();
            if (list->AppendOwned(std::move(record), count)) {
                ++added;
            }
        }
        return added;
    });
}

// ------------------------------------------------------------------- sorts

namespace {

// All sort and filter keys compare Begin.Timestamp narrowed to int32_t.
int32_t BeginOf(const TNPIMRecord* r)
{
    return static_cast<int32_t>(r->Begin.Timestamp);
}

// Importance descending; undated before dated; undated by Changed
// descending; dated by Begin, then Created, ascending.
bool ImportantFirst(const TNPIMRecord* a, const TNPIMRecord* b)
{
    if (a->Importance != b->Importance) {
        return a->Importance > b->Importance;
    }
    if (a->HasBegin != b->HasBegin) {
        return !a->HasBegin;
    }
    if (!a->HasBegin) {
        return a->Changed > b->Changed;
    }
    // Example: two dated records of equal importance with timestamps 100 and 200 order 100 first;
    // equal timestamps fall back to the earlier Created.
    if (BeginOf(a) != BeginOf(b)) {
        return BeginOf(a) < BeginOf(b);
    }
    return a->Created < b->Created;
}

// Ascending by Begin, with ties broken by ascending Created; LaterBegin below is its exact mirror.
bool EarlierBegin(const TNPIMRecord* a, const TNPIMRecord* b)
{
    if (BeginOf(a) != BeginOf(b)) {
        return BeginOf(a) < BeginOf(b);
    }
    return a->Created < b->Created;
}

bool LaterBegin(const TNPIMRecord* a, const TNPIMRecord* b)
{
    if (BeginOf(a) != BeginOf(b)) {
        return BeginOf(a) > BeginOf(b);
    }
    return a->Created > b->Created;
}

// Most recently changed first; records with equal Changed values put the newer Created first.
bool MoreRecentlyChanged(const TNPIMRecord* a, const TNPIMRecord* b)
{
    if (a->Changed != b->Changed) {
        return a->Changed > b->Changed;
    }
    return a->Created > b->Created;
}

// Records whose Extras().UiValue1 equals 1 come before all others, and each group is ordered by
// newest Changed. Equal keys keep their prior order because SortList sorts stably.
bool MarkedThenRecent(const TNPIMRecord* a, const TNPIMRecord* b)
{
    bool aMarked = a->Extras().UiValue1 == 1;
    bool bMarked = b->Extras().UiValue1 == 1;
    if (aMarked != bMarked) {
        return aMarked;
    }
    return a->Changed > b->Changed;
}

// The usable part of a list: its first *count entries, without nulls
// (a null entry has no keys; they go last, in their order).
template <class Less> void SortList(const char* caller, TNPIMRecordList* list, int32_t* count, Less less)
{
    Guarded(caller, [&] {
        if (list == nullptr || count == nullptr) {
            return;
        }
        auto begin = list->Items.begin();
        // The end is clamped to [0, Count], so a negative count or one beyond the list cannot take
        // the range past Items.
        auto end = begin + std::clamp<int32_t>(*count, 0, list->Count);
        // stable_partition moves non-null entries to the front in their order and returns where
        // the nulls begin, so comparators never receive null.
        auto live = std::stable_partition(begin, end, [](const TNPIMRecord* r) { return r != nullptr; });
        // The sort is stable, so records with equal keys keep the order they were collected in.
        std::stable_sort(begin, live, less);
    });
}

// Sorts only the dated entries among themselves, back into the slots dated
// entries held; undated ones keep their exact places.
template <class Less> void SortDatedInPlace(const char* caller, TNPIMRecordList* list, int32_t* count, Less less)
{
    Guarded(caller, [&] {
        if (list == nullptr || count == nullptr) {
            return;
        }
        int32_t n = std::clamp<int32_t>(*count, 0, list->Count);
        std::vector<int32_t> slots;
        std::vector<TNPIMRecord*> dated;
        // Indices and records are gathered side by side so that the k-th sorted record goes back
        // into the k-th dated slot. Example: [D3, U, D1] sorted by EarlierBegin becomes [D1, U,
        // D3], with U staying at index 1.
        for (int32_t i = 0; i < n; ++i) {
            TNPIMRecord* r = list->Items[static_cast<size_t>(i)];
            if (r != nullptr && r->HasBegin) {
                slots.push_back(i);
                dated.push_back(r);
            }
        }
        std::stable_sort(dated.begin(), dated.end(), less);
        for (size_t k = 0; k < slots.size(); ++k) {
            list->Items[static_cast<size_t>(slots[k])] = dated[k];
        }
    });
}

} // namespace

void TNPIM::SortRecords_Default(TNPIMRecordList* list, int32_t* count, int32_t)
{
    // The grouping by importance and date that precedes the important order
    // decides nothing the important order does not.
    SortList("[TNPIM::SortRecords_Default]", list, count, ImportantFirst);
}

void TNPIM::SortRecords_Important(TNPIMRecordList* list, int32_t* count, int32_t)
{
    SortList("[TNPIM::SortRecords_Important]", list, count, ImportantFirst);
}

// Earliest Begin first, applied to dated records only; undated ones stay in place.
void TNPIM::SortRecords_Scheduled(TNPIMRecordList* list, int32_t* count, int32_t)
{
    SortDatedInPlace("[TNPIM::SortRecords_Scheduled]", list, count, EarlierBegin);
}

// Latest Begin first among dated records, with ties going to the newest Created; undated ones stay
// in place.
void TNPIM::SortRecords_FromNearest(TNPIMRecordList* list, int32_t* count, int32_t)
{
    SortDatedInPlace("[TNPIM::SortRecords_FromNearest]", list, count, LaterBegin);
}

void TNPIM::SortRecords_ByChanged_FromMostRecent(TNPIMRecordList* list, int32_t* count, int32_t)
{
    SortList("[TNPIM::SortRecords_ByChanged_FromMostRecent]", list, count, MoreRecentlyChanged);
}

// Organizer entries are held as TNPIMRecord pointers in the same list type and are ordered by
// MarkedThenRecent.
void TNPIM::SortOrganizers_Subscribed(TNPIMRecordList* list, int32_t* count)
{
    SortList("[TNPIM::SortOrganizers_Subscribed]", list, count, MarkedThenRecent);
}

// ----------------------------------------------------------------- filters

uint32_t TNPIM::GetRecordsAssignedTagID(uint32_t recordID) const
{
    // Takes the read lock itself, unlike RecordHasTag, which is called from CollectRecords and
    // SearchInRecords while they already hold it.
    return Guarded("[TNPIM::GetRecordsAssignedTagID]", 0u, [&] {
        TNModelReadGuard lock;
        return TagsAssign.GetTagID(recordID);
    });
}

bool TNPIM::RecordHasTag(const TNPIMRecord& record, uint32_t tagID) const
{
    // The first test matches through TagsAssign. The record's own TagID counts only for a nonzero
    // tagID, so a TagID of 0 on its own never matches tag 0.
    return TagsAssign.GetTagID(record.ID) == tagID || (tagID > 0 && record.TagID == tagID);
}

bool TNPIM::IsListedTask(const TNPIMRecord* r, int32_t type, bool showHidden)
{
    // A record is listed when it is non-null, not deleted, top-level (ParentID 0) and of the
    // requested type, and, unless showHidden is set, not hidden.
    return r != nullptr && r->Deleted == 0 && r->ParentID == 0 && r->Type == type && (showHidden || !r->Hidden);
}

bool TNPIM::IsFinishedRecordVisible(const TNPIMRecord* record, int32_t mode)
{
    return Guarded("[TNPIM::IsFinishedRecordVisible]", true, [&] {
        // Unfinished records, undated ones and those with a non-positive Begin are always visible.
        if (record == nullptr || record->Finished != 1 || !record->HasBegin || BeginOf(record) <= 0) {
            return true;
        }
        int64_t todayStart = c.GetDayBounds().TodayStart;
        if (mode == 1) {
            return BeginOf(record) >= todayStart;
        }
        // Mode 2 also keeps finished records from the previous 604800 seconds (7 × 24 × 3600).
        // Example: with todayStart 1,000,000, a Begin of 395,200 or later stays visible. Any mode
        // other than 1 or 2 shows everything.
        if (mode == 2) {
            return BeginOf(record) >= todayStart - 604800;
        }
        return true;
    });
}

// The shared scan behind the GetRecordsWithTag variants. Under the read lock it appends each
// record that passes IsListedTask, then extra, then IsFinishedRecordVisible, so extra is never
// called with null. It returns the number appended in this call, while *count keeps the list's
// running total, so several collections can fill one list in turn.
template <class Extra>
int32_t TNPIM::CollectRecords(const char* caller, int32_t type, bool showHidden, int32_t* count, TNPIMRecordList* list,
                              int32_t mode, Extra&& extra)
{
    return Guarded(caller, 0, [&] {
        if (list == nullptr || count == nullptr || Records == nullptr) {
            return 0;
        }
        TNModelReadGuard lock;
        int32_t added = 0;
        for (int32_t i = 0; i < Records->Count; ++i) {
            TNPIMRecord* r = Records->Items[i];
            if (IsListedTask(r, type, showHidden) && extra(*r) && IsFinishedRecordVisible(r, mode) &&
                list->Append(r, count)) {
                ++added;
            }
        }
        return added;
    });
}

// Four tag IDs name built-in views and go to their own collectors; any other ID filters by
// RecordHasTag.
int32_t TNPIM::GetRecordsWithTag(uint32_t tagID, int32_t type, bool showHidden, int32_t* count, TNPIMRecordList* list,
                                 int32_t mode)
{
    switch (tagID) {
    case kTagScheduled:
        return GetRecordsWithTag_Scheduled(type, showHidden, count, list, mode);
    case kTagImportant:
        return GetRecordsWithTag_Important(type, showHidden, count, list, mode);
    case kTagAll:
        return GetRecordsWithTag_All(type, showHidden, count, list, mode);
    case kTagWithout:
        return GetRecordsWithTag_WithoutTag(type, showHidden, count, list, mode);
    default:
        return CollectRecords("[TNPIM::GetRecordsWithTag]", type, showHidden, count, list, mode,
                              [&](const TNPIMRecord& r) { return RecordHasTag(r, tagID); });
    }
}

int32_t TNPIM::GetRecordsWithTag_Scheduled(int32_t type, bool showHidden, int32_t* count, TNPIMRecordList* list,
                                           int32_t mode)
{
    LogTextInt("[TNPIM::GetRecordsWithTag_Scheduled] Settings = ", mode);
    return CollectRecords("[TNPIM::GetRecordsWithTag_Scheduled]", type, showHidden, count, list, mode,
                          [](const TNPIMRecord& r) { return r.HasBegin; });
}

int32_t TNPIM::GetRecordsWithTag_Important(int32_t type, bool showHidden, int32_t* count, TNPIMRecordList* list,
                                           int32_t mode)
{
    // Importance 10 or 99 counts here, the same two values that GetRecordColorCombination gives
    // combination 14.
    return CollectRecords("[TNPIM::GetRecordsWithTag_Important]", type, showHidden, count, list, mode,
                          [](const TNPIMRecord& r) { return r.Importance == 10 || r.Importance == 99; });
}

int32_t TNPIM::GetRecordsWithTag_All(int32_t type, bool showHidden, int32_t* count, TNPIMRecordList* list, int32_t mode)
{
    return CollectRecords("[TNPIM::GetRecordsWithTag_All]", type, showHidden, count, list, mode,
                          [](const TNPIMRecord&) { return true; });
}

int32_t TNPIM::GetRecordsWithTag_WithoutTag(int32_t type, bool showHidden, int32_t* count, TNPIMRecordList* list,
                                            int32_t mode)
{
    // Untagged means TagsAssign returns 0 for the ID; the record's own TagID is not consulted,
    // unlike in RecordHasTag.
    return CollectRecords("[TNPIM::GetRecordsWithTag_WithoutTag]", type, showHidden, count, list, mode,
                          [&](const TNPIMRecord& r) { return TagsAssign.GetTagID(r.ID) == 0; });
}

int32_t TNPIM::GetScheduledRecordsOfOneOrganizer(uint32_t organizerID, const TNTime& from, int32_t limit,
                                                 bool showHidden, int32_t* count, TNPIMRecordList* list,
                                                 const TNTime& to)
{
    return Guarded("[TNPIM::GetScheduledRecordsOfOneOrganizer]", 0, [&] {
        if (list == nullptr || count == nullptr) {
            LogText("[TNPIM::GetScheduledRecordsOfOneOrganizer][ERROR][NULL] records = NULL");
            return 0;
        }
        if (Records == nullptr) {
            LogText("[TNPIM::GetScheduledRecordsOfOneOrganizer][ERROR][NULL] Records = NULL");
            return 0;
        }
        TNModelReadGuard lock;
        // The bounds are copied because GetTimestamp is called on them while the parameters are
        // const.
        TNTime start = from;
        TNTime stop = to;
        // Both bounds are narrowed to int32_t like BeginOf, so they compare on the same scale as
        // record begins and ends.
        const int64_t fromStamp = static_cast<int32_t>(start.GetTimestamp());
        const int64_t toStamp = static_cast<int32_t>(stop.GetTimestamp());
        int32_t taken = 0;
        for (int32_t i = 0; i < Records->Count; ++i) {
            TNPIMRecord* r = Records->Items[i];
            // A record belongs to the organizer through either OrganizerID or
            // Extras().SaveToOrganizerID, and it must start or end at or after from.
            if (r == nullptr || (r->OrganizerID != organizerID && r->Extras().SaveToOrganizerID != organizerID) ||
                r->Deleted != 0 || (r->Hidden && !showHidden)) {
                continue;
            }
            const int32_t begin = BeginOf(r);
            const int32_t end = static_cast<int32_t>(r->End.Timestamp);
            if (!((r->HasBegin && begin >= fromStamp) || (r->HasEnd && end >= fromStamp))) {
                continue;
            }
            // While limit is positive and not yet reached, a qualifying record is taken regardless
            // of to. After that, or when limit is 0 or less, a record is taken only if it starts
            // or ends at or before to. Example: limit 2 takes the first two qualifying records
            // outright and later ones only up to to.
            bool take = limit > 0 && taken < limit;
            if (!take) {
                take = (r->HasBegin && begin <= toStamp) || (r->HasEnd && end <= toStamp);
            }
            if (take && list->Append(r, count)) {
                ++taken;
            }
        }
        return taken;
    });
}

// Appends every record that is not deleted, is visible, carries tagID when tagID is above 0, and
// contains the folded search text. Virtual records count only when their Begin falls in the
// current year. The text test runs last in the condition.
int32_t TNPIM::SearchInRecords(const TNString& text, TNPIMRecordList* list, uint32_t tagID, bool showHidden,
                               int32_t* count)
{
    return Guarded("[TNPIM::SearchInRecords]", 0, [&] {
        LogWrite("[TNPIM::SearchInRecords] searched_string = ", text.Text, false);
        if (list == nullptr || count == nullptr || Records == nullptr) {
            return 0;
        }
        TNModelReadGuard lock;
        const TNFoldedNeedle needle(text);
        // An empty search string returns 0 without scanning any record.
        if (needle.Empty()) {
            return 0;
        }
        const int32_t year = c.CopyOfToday().Rok;
        int32_t added = 0;
        for (int32_t i = 0; i < Records->Count; ++i) {
            TNPIMRecord* r = Records->Items[i];
            if (r == nullptr || r->Deleted != 0 || (r->Virtual && r->Begin.Rok != year) || (r->Hidden && !showHidden) ||
                (tagID > 0 && !RecordHasTag(*r, tagID)) || !RecordMatchesSearch(*r, needle)) {
                continue;
            }
            if (list->Append(r, count)) {
                ++added;
            }
        }
        return added;
    });
}

// The first non-deleted organizer with the ID decides: it is selected when Subscribe is positive
// and it is either Selected or has Origin 20. An ID that is not found gives false.
bool TNPIM::OrganizerIsSelected(uint32_t organizerID) const
{
    return Guarded("[TNPIM::OrganizerIsSelected]", false, [&] {
        TNModelReadGuard lock;
        for (int32_t i = 0; i < Organizers.Count; ++i) {
            const TNPIMOrganizer* o = Organizers.Items[i];
            if (o != nullptr && o->Deleted == 0 && o->ID == organizerID) {
                return o->Subscribe > 0 && (o->Selected || o->Origin == 20);
            }
        }
        return false;
    });
}

// Precedence: finished records get 15, then Importance 10 or 99 gets 14, then a nonzero
// ColorCombination of the organizer, else the default. A null record also gives the default.
uint8_t TNPIM::GetRecordColorCombination(const TNPIMRecord* record, uint8_t defaultCombination)
{
    return Guarded("[TNPIM::GetRecordColorCombination]", defaultCombination, [&]() -> uint8_t {
        if (record == nullptr) {
            return defaultCombination;
        }
        if (record->Finished != 0) {
            return 15;
        }
        if (record->Importance == 10 || record->Importance == 99) {
            return 14;
        }
        if (record->Organizer != nullptr && record->Organizer->ColorCombination != 0) {
            return record->Organizer->ColorCombination;
        }
        return defaultCombination;
    });
}
