// Record lists: a fixed pool of cards per list, filled from the visible part
// of a long result list, measured a screenful at a time.

#include "mainwindow/pages/record_lists.h"

#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/page_services.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/record_lists.h"
#include "model/records.h"
#include "model/tags.h"
#include "platform/gui/label.h"
#include "platform/gui/panel.h"
#include "platform/gui/screen.h"
#include "platform/gui/timer.h"
#include "view/hooks.h"
#include "view/record_card.h"
#include "view/view.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// The label colours CardDateLabel chooses from. Today, tomorrow and past dates each have their own
// background. kWhite and kBlack serve as text colours and as the background of a later date.
constexpr plat::TColor kTodayLabel = 0x77CA90;
constexpr plat::TColor kPastLabel = 0x000080;
constexpr plat::TColor kTomorrowLabel = 0xE9C057;
constexpr plat::TColor kWhite = 0xFFFFFF;
constexpr plat::TColor kBlack = 0x000000;

// Compares only Den, Mesic and Rok, so two times on the same date but at different hours still
// count as equal.
bool SameDate(const TNTime& a, const TNTime& b)
{
    return a.Den == b.Den && a.Mesic == b.Mesic && a.Rok == b.Rok;
}

// Orders by Rok, then Mesic, then Den. Equal dates give false, so a begin on today's date is not
// before today.
bool DateBefore(const TNTime& a, const TNTime& b)
{
    if (a.Rok != b.Rok)
        return a.Rok < b.Rok;
    if (a.Mesic != b.Mesic)
        return a.Mesic < b.Mesic;
    return a.Den < b.Den;
}

// Formats into a 64-byte stack buffer. snprintf cuts off longer output rather than writing past
// the buffer, and the text is returned as a std::string.
template <class... Args> std::string Format(const char* pattern, Args... args)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

// " 3.2. 08:00 ", " 3.2.2024 " and the like.
std::string DayMonthText(const TNTime& begin, bool withYear, bool withTime)
{
    // Example: Den 3 and Mesic 2, without year, with time 8:05, gives " 3.2. 08:05 ". Day and
    // month are not zero-padded; hour and minute are.
    const int day = begin.Den;
    const int month = begin.Mesic;
    // Each field goes through int{...} so that it matches %d in the variadic call. Brace
    // conversion fails to compile if a field's type could narrow into int.
    if (withYear && withTime)
        return Format(" %d.%d.%04d %02d:%02d ", day, month, int{begin.Rok}, int{begin.Hodina}, int{begin.Minuta});
    if (withYear)
        return Format(" %d.%d.%04d ", day, month, int{begin.Rok});
    if (withTime)
        return Format(" %d.%d. %02d:%02d ", day, month, int{begin.Hodina}, int{begin.Minuta});
    return Format(" %d.%d. ", day, month);
}

} // namespace

// Without a begin, returns the default label with empty text and colours 0. Otherwise it checks
// today first, then tomorrow, then any other date.
TNCardDateLabel CardDateLabel(bool hasBegin, const TNTime& begin, const TNTime& today, const TNTime& tomorrow)
{
    TNCardDateLabel label;
    if (!hasBegin)
        return label;
    // Only the exact 99:00:00 form drops the time. Any other value keeps it, so a begin at 00:00
    // still prints " DNES 00:00 " on today's date.
    const bool withTime = !(begin.Hodina == 99 && begin.Minuta == 0 && begin.Sekunda == 0);
    if (SameDate(begin, today)) {
        // Example: today at hour 14, minute 30 gives " DNES 14:30 ", white text on the today
        // colour.
        label.Text = withTime ? Format(" DNES %02d:%02d ", int{begin.Hodina}, int{begin.Minuta}) : " DNES ";
        label.Background = kTodayLabel;
        label.TextColor = kWhite;
    } else if (SameDate(begin, tomorrow)) {
        label.Text = withTime ? Format(" ZÍTRA %02d:%02d ", int{begin.Hodina}, int{begin.Minuta}) : " ZÍTRA ";
        label.Background = kTomorrowLabel;
        label.TextColor = kWhite;
    } else {
        // Dates before today get the past background with white text; later dates get black text
        // on white. The year is printed only when Rok differs from today's, so a date in the next
        // year carries its four-digit year.
        const bool past = DateBefore(begin, today);
        label.Text = DayMonthText(begin, begin.Rok != today.Rok, withTime);
        label.Background = past ? kPastLabel : kWhite;
        label.TextColor = past ? kWhite : kBlack;
    }
    return label;
}

// Task rows and kCardPlain111 cards vary by importance: 10 gives 4, 99 gives 5, -10 gives 6, and
// any other value gives 2. CreateBlankRecordComponent passes importance 0, so a fresh task card
// starts at 2.
int8_t CardColorCombination(int32_t cardType, int32_t importance)
{
    switch (cardType) {
    case kCardTaskRow:
    case kCardPlain111:
        switch (importance) {
        case 10:
            return 4;
        case 99:
            return 5;
        case -10:
            return 6;
        default:
            return 2;
        }
    case kCardNote:
    case kCardOrganizer:
        return 3;
    default:
        return 1;
    }
}

// Returns 0 for an empty list, null heights or an offset of 0 or less. Otherwise it first sums the
// leading run of measured heights; a -1 ends the run.
int32_t FirstVisibleItem(int32_t offset, int32_t viewHeight, const int32_t* heights, int32_t count)
{
    if (count <= 0 || heights == nullptr || offset <= 0)
        return 0;
    int32_t measured = 0;
    int64_t total = 0;
    while (measured < count && heights[measured] >= 0)
        total += heights[measured++];
    // Used only when every item is measured, the list is taller than the view and the offset is
    // past the last full screen. Example: heights 30, 40, 50 and view 80 give total 120 and limit
    // 40. An offset of 50 walks back: 50 fits, adding 40 makes 90 > 80, so the result is item 2.
    if (measured == count && total > viewHeight && offset > total - viewHeight) {
        int32_t first = count;
        int64_t fits = 0;
        // If the last item alone is taller than viewHeight, the loop never moves, first stays at
        // count, and the min turns it into count - 1.
        while (first > 0 && fits + heights[first - 1] <= viewHeight)
            fits += heights[--first];
        return std::min(first, count - 1);
    }
    // Otherwise returns the first measured item whose bottom passes the offset. Example: heights
    // 30, 40, -1 and offset 35 give item 1, because 30 + 40 > 35. An offset past every measured
    // item returns the first unmeasured one, clamped to count - 1.
    int64_t top = 0;
    for (int32_t i = 0; i < measured; ++i) {
        if (top + heights[i] > offset)
            return i;
        top += heights[i];
    }
    return std::min(measured, count - 1);
}

// Example: screen height 1080 and card height 24 give 45 cards. A card height of zero or less
// would divide by zero, so it gives 1 instead.
int32_t RecordsPoolSizeFor(int32_t screenHeight, int32_t smallestCardHeight)
{
    if (smallestCardHeight <= 0)
        return 1;
    return std::max(screenHeight / smallestCardHeight, 1);
}

// ---------------------------------------------------------------------------
// The pool of cards

namespace {

// Slot 3 of a list named "scrollNotesList" becomes "scrollNotesList_recordCmp3". Create, update
// and hide all find cards by this name, so it must match across them. A list with a null name
// yields just the suffix.
std::string SlotName(const TNViewItem* list, int32_t slot)
{
    char text[16];
    std::snprintf(text, sizeof text, "_recordCmp%d", slot);
    return std::string(list->Name.Text != nullptr ? list->Name.Text : "") + text;
}

// A result record of the list, null when there is none at that index.
TNPIMRecord* ListRecord(const TNViewInner& inner, int32_t index)
{
    // Checks both ListItemsCount and the records' own Count, since SetListRecords and
    // DropStaleListRows set them separately.
    TNPIMRecords* records = inner.Records;
    if (records == nullptr || index < 0 || index >= inner.ListItemsCount || index >= records->Count)
        return nullptr;
    return records->Items[index];
}

// A null card or panel gives 0. MeasureRecordsList stores that 0 as a real height, so the item
// counts as measured and is not retried.
int32_t CardHeight(const TNViewItem* card)
{
    const plat::TPanel* panel = card != nullptr ? card->Panel.Get() : nullptr;
    return panel != nullptr ? panel->Height() : 0;
}

// Routes the caption label's click, double-click and mouse-up to ViewMain's record handlers, with
// the button cast to int32_t. A card without a caption label gets no handlers.
void BindCardClicks(TNViewItem* card)
{
    plat::TLabel* overlay = card->CaptionLabel.Get();
    if (overlay == nullptr)
        return;
    overlay->OnClick = [](plat::TComponent* sender) { ViewMain::recordClick(sender); };
    overlay->OnDblClick = [](plat::TComponent* sender) { ViewMain::recordDblClick(sender); };
    overlay->OnMouseUp = [](plat::TComponent* sender, plat::TMouseButton button, plat::TShiftState shift, int x,
                            int y) { ViewMain::recordMouseUp(sender, static_cast<int32_t>(button), shift, x, y); };
}

// The card type a list draws its rows with: its list kind, a plain card for
// lists of no kind.
int32_t ListCardType(const TNViewItem* list)
{
    // Zero and negative kinds both give 0.
    return list->ListKind > 0 ? list->ListKind : 0;
}

// A 64-bit FNV-1a hash, fed field by field.
class KeyHash {
public:
    // Each byte is XORed in and then multiplied, so the order in which fields are added changes
    // the result.
    void Add(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            value_ ^= bytes[i];
            value_ *= 0x100000001b3ULL;
        }
    }
    // Hashes a number's bytes as stored, so the result depends on the type's width: an int32_t and
    // an int64_t of equal value hash differently.
    template <typename T> void Add(T number) { Add(&number, sizeof number); }
    // The length goes in before the bytes, so "ab" then "c" hashes differently from "a" then "bc".
    void Add(std::string_view text)
    {
        Add(text.size());
        Add(text.data(), text.size());
    }
    // A null text or a negative Length hashes the same as an empty text.
    void Add(const TNString& text)
    {
        Add(text.Text != nullptr ? std::string_view(text.Text, static_cast<size_t>(std::max(text.Length, 0)))
                                 : std::string_view());
    }
    // Never returns 0, because CardKey and SetListRecords use 0 to mean "no key". A hash that
    // lands on 0 becomes 1.
    uint64_t Value() const { return value_ != 0 ? value_ : 1; }

private:
    uint64_t value_ = 0xcbf29ce484222325ULL;
};

// Everything a list card's height follows from: the card's kind and width,
// the record's text, the marks before it, the tag chip and icons after it
// and its date label. 0 where that cannot be told cheaply (an organizer card
// reads another collection), so such a card is measured every time.
uint64_t CardKey(const TNViewItem& card, int32_t cardType, int32_t width, const TNPIMRecord* record,
                 const TNTime& today, const TNTime& tomorrow)
{
    // Checks both the list's card type and the record's own type against kCardOrganizer.
    if (record == nullptr || cardType == kCardOrganizer || record->Type == kCardOrganizer)
        return 0;
    KeyHash key;
    // Width and font go in because the same text wraps differently under them. Changing
    // View.FontSize, View.FontName or App.IsDevServer changes every key, so no stored height is
    // reused afterwards.
    key.Add(width);
    key.Add(cardType);
    key.Add(card.TagDisplay);
    key.Add(card.LinksShown);
    key.Add(card.AutoHeight);
    key.Add(View.FontSize);
    key.Add(std::string_view(View.FontName));
    key.Add(App.IsDevServer);
    key.Add(record->ID);
    key.Add(record->Type);
    key.Add(record->Finished);
    key.Add(record->Importance);
    key.Add(record->Shared);
    key.Add(record->Extras().SharingRequest);
    key.Add(record->RecurrenceMasterID);
    key.Add(record->RecurrenceFrequency);
    // Place and alert count only as present or absent. Editing their contents keeps the key, and
    // with it the reused height.
    key.Add(record->Place.Length > 0);
    key.Add(record->AlertType0 > 0);
    key.Add(record->Text);
    key.Add(record->Note);
    // Adds the label text rather than the begin itself. A record whose begin is unchanged still
    // gets a new key on the day its label turns to " DNES ".
    key.Add(std::string_view(CardDateLabel(record->HasBegin, record->Begin, today, tomorrow).Text));
    // The tag comes from the parent PIM's TagsAssign, looked up by record ID. Its presence is
    // hashed, and its title only when present.
    const TNPIMTag* tag = record->ParentPIM != nullptr ? record->ParentPIM->TagsAssign.GetTag(record->ID) : nullptr;
    key.Add(tag != nullptr);
    if (tag != nullptr)
        key.Add(tag->Title);
    return key.Value();
}

// Returns the global form. The paint hook checks it for null before use.
TfrmMainDLMR1* Main()
{
    return frmMainDLMR1;
}

// Clears the flag on every way out.
struct PaintingFlag {
    explicit PaintingFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~PaintingFlag() { flag_ = false; }
    PaintingFlag(const PaintingFlag&) = delete;
    PaintingFlag& operator=(const PaintingFlag&) = delete;
    bool& flag_;
};

} // namespace

// Lays out a throwaway task card with text "X" at width 400 and auto height, reads its height,
// then deletes it. Returns 24 when the card cannot be created or its height is 0 or less.
int32_t TfrmMainDLMR1::MeasureOneLineTaskRow()
{
    constexpr int32_t kFallbackHeight = 24;
    constexpr const char* kProbeName = "measureRecordCmp";
    TNPIMRecord probe(nullptr);
    probe.Type = rtTask;
    probe.Text.Set("X");
    // The probe card is parented to the form itself, not to any list's content panel.
    TNViewItem* card = View.CreateComponent(cmpRecord, kProbeName, this, this, 0, "X", 1, -1, nullptr, nullptr, 3);
    if (card == nullptr || card->Panel.Get() == nullptr)
        return kFallbackHeight;
    card->DisplayType = kCardTaskRow;
    card->AutoHeight = 1;
    if (plat::TLabel* title = card->TitleLabel.Get())
        title->SetCaption("X");
    TNView::SetCardRecord(card, &probe);
    View.ResizeRecord(card, 0, 0, 400, -1, true);
    const int32_t height = CardHeight(card);
    // The probe record is a local that dies on return, so the card is detached from it before
    // deletion.
    TNView::SetCardRecord(card, nullptr);
    View.DeleteComponent(kProbeName, false);
    return height > 0 ? height : kFallbackHeight;
}

// Computed on the first call only and cached, even if the screen changes later. It uses
// startScreenHeight_, which InstallRecordListHooks sets, so that should run first.
int32_t TfrmMainDLMR1::RecordsPoolSize()
{
    if (recordsPoolSize_ == 0) {
        // Also stores the one-line height in smallestCardHeightUnit as a side effect.
        smallestCardHeightUnit = MeasureOneLineTaskRow();
        recordsPoolSize_ = RecordsPoolSizeFor(startScreenHeight_, smallestCardHeightUnit);
    }
    return recordsPoolSize_;
}

// Creates slots 0 to pool - 1. A slot whose card cannot be created is skipped silently; later
// lookups by its name find nothing and return early.
void TfrmMainDLMR1::CreateRecordsPool(TNViewItem* list)
{
    const int32_t pool = RecordsPoolSize();
    for (int32_t slot = 0; slot < pool; ++slot)
        CreateBlankRecordComponent(slot, list);
}

// Returns null when the list has no active inner or content panel, or when the card cannot be
// created.
TNViewItem* TfrmMainDLMR1::CreateBlankRecordComponent(int32_t slot, TNViewItem* list)
{
    return Guarded("[TfrmMainDLMR1::CreateBlankRecordComponent]", static_cast<TNViewItem*>(nullptr), [&] {
        TNViewInner* inner = list != nullptr ? View.GetActiveInner(list) : nullptr;
        plat::TJvPanel* parent = inner != nullptr ? inner->ContentPanel.Get() : nullptr;
        if (parent == nullptr)
            return static_cast<TNViewItem*>(nullptr);
        // Cards are children of the inner's content panel, so moving that panel scrolls every card
        // together.
        TNViewItem* card =
            View.CreateComponent(cmpRecord, SlotName(list, slot).c_str(), this, parent, 0, "", 1, -1, nullptr, list, 3);
        if (card == nullptr || card->Panel.Get() == nullptr)
            return static_cast<TNViewItem*>(nullptr);
        card->ParentItem = list;
        card->AutoHeight = 1;
        card->DisplayType = ListCardType(list);
        // Every plain look once, so a recycled card has each at hand.
        for (int8_t combination = 1; combination <= 3; ++combination)
            card->SetRecordColorCombination(combination, false, false);
        // Ends on the combination for the list's card type at importance 0. This is the only call
        // here that passes true as the last argument.
        card->SetRecordColorCombination(CardColorCombination(card->DisplayType, 0), false, true);
        BindCardClicks(card);
        // Starts hidden; UpdateRecordComponent shows the card once it gets a record.
        card->Panel.Get()->SetVisible(false);
        return card;
    });
}

// Attaches a record to the slot's card, refreshes selection, date label, title and colours, and
// shows the card. It does not resize; callers call View.ResizeRecord afterwards. Callers hold a
// TNModelReadGuard around it. A null record returns early and leaves the card as it was.
TNViewItem* TfrmMainDLMR1::UpdateRecordComponent(int32_t slot, TNPIMRecord* record, int32_t colorMode, TNViewItem* list)
{
    return Guarded("[TfrmMainDLMR1::UpdateRecordComponent]", static_cast<TNViewItem*>(nullptr), [&] {
        TNViewItem* card = View.GetComponent(SlotName(list, slot).c_str());
        if (card == nullptr)
            return static_cast<TNViewItem*>(nullptr);
        if (record == nullptr) {
            LogText("[UpdateRecordComponent][ERROR][WARNING][NULL] component->recordPointer = NULL");
            return static_cast<TNViewItem*>(nullptr);
        }
        const int32_t account = record->GetParentPIMPos();
        TNView::SetCardRecord(card, record);
        card->pimSrvPos = account;
        card->UIntValue = record->ID;
        // Callers pass ListCardType(list) here, so DisplayType follows the list's kind.
        card->DisplayType = colorMode;
        const bool isNote = record->Type == rtNote;
        // A note is selected when it is the shown note; any other record when it is the selected
        // task. Both compare ID and account position, so the same ID in another account is not
        // selected.
        card->Selected = (!isNote && record->ID == selectedTaskRecordId && account == selectedTaskPimSrvPos) ||
                                 (isNote && record->ID == shownNoteRecordId && account == shownNotePimSrvPos)
                             ? 1
                             : 0;
        // The date text and both of its colours come from CardDateLabel.
        if (plat::TLabel* dateLabel = card->Labels[1].Get()) {
            const TNCardDateLabel label =
                CardDateLabel(record->HasBegin, record->Begin, c.CopyOfToday(), c.CopyOfTomorrow());
            dateLabel->SetCaption(label.Text);
            dateLabel->SetColor(label.Background);
            dateLabel->Font().SetColor(label.TextColor);
        }
        if (plat::TLabel* title = card->TitleLabel.Get()) {
            if (isNote) {
                // Notes show GetNoteTitle's result instead of Text. A null title or null text
                // shows an empty caption.
                std::unique_ptr<TNString> noteTitle = record->GetNoteTitle();
                title->SetCaption(noteTitle != nullptr && noteTitle->Text != nullptr ? noteTitle->Text : "");
            } else {
                title->SetCaption(record->Text.Text != nullptr ? record->Text.Text : "");
            }
        }
        card->SetRecordColorCombination(CardColorCombination(colorMode, record->Importance), false, true);
        card->LayoutNeeded = 1;
        card->Panel.Get()->SetVisible(true);
        return card;
    });
}

// Hides the panel, zeroes UIntValue and detaches the record, so a hidden slot keeps no pointer
// into the records.
void TfrmMainDLMR1::HideRecordComponent(int32_t slot, TNViewItem* list)
{
    TNViewItem* card = View.GetComponent(SlotName(list, slot).c_str());
    if (card == nullptr)
        return;
    if (plat::TPanel* panel = card->Panel.Get())
        panel->SetVisible(false);
    card->UIntValue = 0;
    TNView::SetCardRecord(card, nullptr);
}

// ---------------------------------------------------------------------------
// Painting

void TfrmMainDLMR1::SetListRecords(TNViewItem* list, const TNPIMRecordList& result, int32_t count)
{
    // Replaces the inner's records with the first count items of result and resets every height,
    // top and key to unmeasured. First it saves old heights by card key, so rows whose key is
    // unchanged skip measuring. count must not exceed result's item count.
    TNViewInner* inner = View.GetActiveInner(list);
    if (inner == nullptr)
        return;
    // The heights measured before, by what each card was measured from.
    std::unordered_map<uint64_t, int32_t> measured;
    // Saves heights only when they belong to the current data generation. Keys of 0 and heights of
    // -1 are left out. With duplicate keys the first height wins, because emplace does not
    // overwrite.
    if (inner->Heights != nullptr && inner->DataGeneration == TNView::ShownDataGeneration()) {
        const int32_t known = std::min(inner->ListItemsCount, static_cast<int32_t>(inner->CardKeys.size()));
        measured.reserve(static_cast<size_t>(std::max(known, 0)));
        for (int32_t i = 0; i < known; ++i) {
            const uint64_t key = inner->CardKeys[static_cast<size_t>(i)];
            if (key != 0 && inner->Heights[i] >= 0)
                measured.emplace(key, inner->Heights[i]);
        }
    }
    // Frees the old arrays only after the saved heights were copied out of them.
    inner->FreeRows();
    inner->Records = new TNPIMRecords(nullptr, true);
    inner->Records->Resize(count);
    for (int32_t i = 0; i < count; ++i)
        inner->Records->Items[i] = result.Items[static_cast<size_t>(i)];
    // Allocates at least one int even for count 0, so both arrays are non-null for an empty list.
    const size_t size = static_cast<size_t>(std::max(count, 1)) * sizeof(int32_t);
    inner->Heights = static_cast<int32_t*>(std::malloc(size));
    inner->Tops = static_cast<int32_t*>(std::malloc(size));
    // On a failed allocation the list ends up empty rather than half-filled.
    if (inner->Heights == nullptr || inner->Tops == nullptr) {
        LogText("[timerTasksAfterTagSelectTimer][ERROR] inner->Heights = NULL");
        inner->FreeRows();
        inner->ListItemsCount = 0;
        return;
    }
    std::fill(inner->Heights, inner->Heights + std::max(count, 1), -1);
    std::fill(inner->Tops, inner->Tops + std::max(count, 1), -1);
    inner->CardKeys.assign(static_cast<size_t>(std::max(count, 0)), 0);
    inner->ListItemsCount = count;
    const TNViewItem* probe = View.GetComponent(SlotName(list, 0).c_str());
    plat::TJvPanel* content = inner->ContentPanel.Get();
    // Reuses heights only if slot 0's card exists and the content width equals the width the old
    // heights were measured at, since width is part of the key. Slot 0's card stands in for every
    // row's card settings.
    if (!measured.empty() && probe != nullptr && content != nullptr && content->Width() == inner->MeasuredWidth) {
        TNModelReadGuard readGuard;
        const TNTime today = c.CopyOfToday();
        const TNTime tomorrow = c.CopyOfTomorrow();
        for (int32_t i = 0; i < count; ++i) {
            const uint64_t key =
                CardKey(*probe, ListCardType(list), inner->MeasuredWidth, ListRecord(*inner, i), today, tomorrow);
            const auto found = key != 0 ? measured.find(key) : measured.end();
            if (found == measured.end())
                continue;
            // Example: a record moving from old row 7 to new row 2 with the same text, labels and
            // width finds its key, so Heights[2] takes its old height.
            inner->Heights[i] = found->second;
            inner->CardKeys[static_cast<size_t>(i)] = key;
        }
    }
    // Stamping the generation keeps PaintListBody from dropping these fresh rows as stale.
    inner->FirstRow = 0;
    inner->DataGeneration = TNView::ShownDataGeneration();
}

// Called when the inner's generation lags behind the shown data. It empties the rows and asks the
// page to refill them: the notes list directly, the tasks list through its timer with the selected
// tag. Any other list just stays empty.
void TfrmMainDLMR1::DropStaleListRows(TNViewItem* list, TNViewInner* inner)
{
    LogWrite("[PaintRecordsComponentsList] Shown data replaced; list->Name = ",
             list->Name.Text != nullptr ? list->Name.Text : "", false);
    inner->EmptyRecords(nullptr);
    inner->FirstRow = 0;
    inner->DataGeneration = TNView::ShownDataGeneration();
    // The page fills the list again from the new records.
    if (list->Name.Equals("scrollNotesList", true, false)) {
        pages_->UpdateNotes();
    } else if (list->Name.Equals("scrollTasksList", true, false) && timerTasksAfterTagSelect != nullptr) {
        timerTasksAfterTagSelect->SetTag(pages_->TasksSelectedTag());
        timerTasksAfterTagSelect->SetEnabled(true);
    }
}

// Measures at most one pool of unmeasured items per call, lending slot cards 0, 1, ... as
// measuring cards. When the pool runs out, it arms a 1 ms repaint timer for the next batch.
// Example: pool 45 with 100 unmeasured items: 0–44, then 45–89, then 90–99 with no timer. Returns
// whether any slot was lent.
bool TfrmMainDLMR1::MeasureRecordsList(TNViewItem* list, TNViewInner* inner, int32_t width)
{
    const int32_t pool = RecordsPoolSize();
    int32_t measured = 0;
    // Grows CardKeys to ListItemsCount, so a shorter key vector is still safe to index below.
    inner->CardKeys.resize(static_cast<size_t>(std::max(inner->ListItemsCount, 0)), 0);
    for (int32_t i = 0; i < inner->ListItemsCount; ++i) {
        if (inner->Heights[i] >= 0)
            continue;
        // This check runs only on reaching another unmeasured item, so when exactly a pool's worth
        // remain, no timer is armed.
        if (measured == pool) {
            if (list->CreateTimerCalcScrollbox(true)) {
                list->RepaintTimer.Get()->SetInterval(1);
            } else {
                LogTextInt("[PaintRecordsComponentsList][CreateTimerCalcScrollbox][ERROR] counter = ", measured);
            }
            break;
        }
        TNViewItem* card = nullptr;
        uint64_t key = 0;
        {
            TNModelReadGuard readGuard;
            TNPIMRecord* record = ListRecord(*inner, i);
            card = UpdateRecordComponent(measured, record, ListCardType(list), list);
            if (card != nullptr) {
                key = CardKey(*card, ListCardType(list), width, record, c.CopyOfToday(), c.CopyOfTomorrow());
                View.ResizeRecord(card, 0, 0, width, -1, true);
            }
        }
        // Stored outside the guard. A null card stores 0.
        inner->Heights[i] = CardHeight(card);
        inner->CardKeys[static_cast<size_t>(i)] = key;
        ++measured;
    }
    return measured > 0;
}

// The tops of the measured items in front of the first unmeasured one;
// their total height.
int32_t TfrmMainDLMR1::MeasuredListHeight(TNViewInner* inner)
{
    int32_t top = 0;
    int32_t i = 0;
    for (; i < inner->ListItemsCount && inner->Heights[i] >= 0; ++i) {
        inner->Tops[i] = top;
        top += inner->Heights[i];
    }
    for (; i < inner->ListItemsCount; ++i)
        inner->Tops[i] = -1;
    return top;
}

// Scrolls the content panel and stacks slot cards over the visible items. The offset comes from
// the panel's current top unless toFirstRow asks for FirstRow's known top. It is clamped to
// between 0 and content height minus frame height.
void TfrmMainDLMR1::PlaceVisibleCards(TNViewItem* list, TNViewInner* inner, int32_t width, bool toFirstRow)
{
    plat::TJvPanel* content = inner->ContentPanel.Get();
    const int32_t frameHeight = list->Scrollbox.Get()->Height();
    const int32_t count = inner->ListItemsCount;
    int32_t offset = -content->Top();
    if (toFirstRow && inner->FirstRow >= 0 && inner->FirstRow < count && inner->Tops[inner->FirstRow] >= 0)
        offset = inner->Tops[inner->FirstRow];
    offset = std::clamp(offset, 0, std::max(content->Height() - frameHeight, 0));
    content->SetTop(-offset);

    const int32_t first = FirstVisibleItem(offset, frameHeight, inner->Heights, count);
    // Starts stacking at the first item's known top, or at the offset when that top is unknown.
    int32_t top = first < count && inner->Tops[first] >= 0 ? inner->Tops[first] : offset;
    int32_t fullyShown = 0;
    const int32_t pool = RecordsPoolSize();
    for (int32_t slot = 0; slot < pool; ++slot) {
        const int32_t item = first + slot;
        if (item >= count) {
            HideRecordComponent(slot, list);
            continue;
        }
        TNViewItem* card = nullptr;
        {
            TNModelReadGuard readGuard;
            card = UpdateRecordComponent(slot, ListRecord(*inner, item), ListCardType(list), list);
        }
        if (card == nullptr)
            continue;
        // Cards are stacked with the heights they get now, not the stored ones.
        View.ResizeRecord(card, 0, top, width, -1, true);
        const int32_t height = CardHeight(card);
        // Example: offset 20, frame 80, heights 30, 40, 50: cards at 0–30 and 30–70 fit within
        // 100, the card at 70–120 does not. That gives VisibleRows 2 and Marker 120.
        if (top + height <= offset + frameHeight)
            ++fullyShown;
        top += height;
    }
    inner->FirstRow = first;
    inner->VisibleRows = fullyShown;
    inner->Marker = top;
}

// The form of painting the view hook calls; it never scrolls back to FirstRow.
void TfrmMainDLMR1::PaintRecordsComponentsList(TNViewItem* list, bool measureOnly, const char* caller, bool force)
{
    PaintRecordsList(list, measureOnly, caller, force, false);
}

// Checks the list, its active inner and the records, and logs and returns on each failure.
// Painting is caught so an exception is logged. The content panel is made visible again, because
// PaintListBody hides it while cards move.
void TfrmMainDLMR1::PaintRecordsList(TNViewItem* list, bool measureOnly, const char* caller, bool force,
                                     bool toFirstRow)
{
    if (list == nullptr) {
        LogText("[PaintRecordsComponentsList][ERROR][RETURN] parent_component = NULL");
        return;
    }
    if (list->ActiveInnerPos < 0) {
        LogText("[PaintRecordsComponentsList][ERROR][RETURN] parent_component->ActiveInnerPos < 0");
        return;
    }
    if (list->Inners == nullptr || list->ActiveInnerPos >= list->InnersCount) {
        LogText("[PaintRecordsComponentsList][ERROR][RETURN] parent_component->Inners = NULL");
        return;
    }
    TNViewInner* inner = list->Inners[list->ActiveInnerPos];
    if (inner == nullptr || inner->Records == nullptr) {
        LogText("[PaintRecordsComponentsList][ERROR][RETURN] inner->Records = NULL");
        return;
    }
    LogWrite("[PaintRecordsComponentsList][BEGIN] caller = ", caller != nullptr ? caller : "", false);
    try {
        PaintingFlag painting(paintingRecordsList);
        PaintListBody(list, inner, measureOnly, force, toFirstRow);
    } catch (...) {
        LogWrite("[PaintRecordsComponentsList][ERROR][EXCEPTION] parent_component->Name = ",
                 list->Name.Text != nullptr ? list->Name.Text : "", false);
        if (plat::TJvPanel* content = inner->ContentPanel.Get())
            content->SetVisible(true);
    }
}

// Order matters: stale rows are dropped, heights are reset on a width change, one batch is
// measured, the content height is set, then cards are placed.
void TfrmMainDLMR1::PaintListBody(TNViewItem* list, TNViewInner* inner, bool measureOnly, bool force, bool toFirstRow)
{
    if (inner->DataGeneration != TNView::ShownDataGeneration())
        DropStaleListRows(list, inner);
    plat::TJvPanel* content = inner->ContentPanel.Get();
    plat::TJvPanel* frame = list->Scrollbox.Get();
    // Returns without touching any panel when a control is missing or rows exist without heights.
    if (content == nullptr || frame == nullptr || (inner->ListItemsCount > 0 && inner->Heights == nullptr))
        return;
    if (list->Name.Equals("scrollPagesOrganizer", true, false))
        LogTextInt("[PaintRecordsComponentsList] inner->ListItemsCount = ", inner->ListItemsCount);

    // Hidden while the cards move, so the list is drawn once.
    content->SetVisible(false);
    const int32_t width = content->Width();
    // A new width makes every stored height invalid, because text wraps differently.
    if (width != inner->MeasuredWidth) {
        std::fill(inner->Heights, inner->Heights + inner->ListItemsCount, -1);
        inner->MeasuredWidth = width;
    }
    const bool cardsUsed = MeasureRecordsList(list, inner, width);
    // Counts only the measured prefix, so the content grows as later passes measure more. It is
    // never shorter than the frame, which keeps the scroll range at 0 for short lists.
    const int32_t contentHeight = std::max(MeasuredListHeight(inner), frame->Height());
    content->SetHeight(contentHeight);
    list->UpdateScrollbarHeight(1, contentHeight);
    // Measuring lends the slots out; a measure-only pass puts the shown rows
    // back where they were, unless a wheel step waits to place them anew.
    const bool wheelStepWaits = wheelMovedComponentId == list->ComponentId;
    // A full paint always places cards. A measure-only paint places them only if measuring lent
    // out slots and no wheel step will place them. toFirstRow applies to full paints only.
    if (!measureOnly || (cardsUsed && !wheelStepWaits))
        PlaceVisibleCards(list, inner, width, toFirstRow && !measureOnly);
    if (force) {
        View.ResizeScrollbox(list, -1, -1, -1, -1, true, 1, 0, "TfrmMainDLMR1::PaintRecordsComponentsList_A");
    }
    content->SetVisible(true);
}

// ---------------------------------------------------------------------------
// The repaint after a scroll

namespace {

// What timerScrollbarMove does for one Tag in the view shown.
struct ScrollRepaint {
    // The list by name; null: the list last handed over.
    const char* ListName = nullptr;
    // Passed to PaintRecordsList for its log lines.
    const char* PaintCaller = "";
    // Null: paint only.
    const char* LayoutCaller = nullptr;
    // Logged with the Tag when the handed-over list is wanted and missing.
    const char* DefaultLog = nullptr;
};

// Tags 1 and 10 choose by view: the home tasks list, the tasks list, or else the handed-over list.
// Tags 2 and 20 always use the notes list. Tags 1 and 2 also lay out the scrollbox; 10, 20 and
// unknown tags only paint. Example: tag 10 on the tasks view paints "scrollTasksList" with caller
// _E.
ScrollRepaint RepaintFor(int64_t tag, int32_t view)
{
    const bool home = view == TfrmMainDLMR1::kHomepage;
    const bool tasks = view == TfrmMainDLMR1::kTasks;
    const char* byView = home ? "scrollHpTasks" : tasks ? "scrollTasksList" : nullptr;
    switch (tag) {
    case 1: {
        const char* caller = home    ? "TfrmMainDLMR1::timerScrollbarMoveTimer_A"
                             : tasks ? "TfrmMainDLMR1::timerScrollbarMoveTimer_B"
                                     : "TfrmMainDLMR1::timerScrollbarMoveTimer_C";
        return {byView, caller, caller, "[timerScrollbarMoveTimer][DEFAULT][A] timerScrollbarMove->Tag = "};
    }
    case 2:
        return {"scrollNotesList", "TfrmMainDLMR1::timerScrollbarMoveTimer_G",
                "TfrmMainDLMR1::timerScrollbarMoveTimer_D", nullptr};
    case 10: {
        const char* caller = home    ? "TfrmMainDLMR1::timerScrollbarMoveTimer_D"
                             : tasks ? "TfrmMainDLMR1::timerScrollbarMoveTimer_E"
                                     : "TfrmMainDLMR1::timerScrollbarMoveTimer_F";
        return {byView, caller, nullptr, "[timerScrollbarMoveTimer][DEFAULT][B] timerScrollbarMove->Tag = "};
    }
    case 20:
        return {"scrollNotesList", "TfrmMainDLMR1::timerScrollbarMoveTimer_H", nullptr, nullptr};
    default:
        return {nullptr, "TfrmMainDLMR1::timerScrollbarMoveTimer_I", nullptr,
                "[timerScrollbarMoveTimer][DEFAULT][C] timerScrollbarMove->Tag = "};
    }
}

} // namespace

void TfrmMainDLMR1::timerScrollbarMoveTimer()
{
    Guarded("[TfrmMainDLMR1::timerScrollbarMoveTimer]", [&] {
        // Disabled first, so each arming runs the repaint once.
        timerScrollbarMove->SetEnabled(false);
        TNViewItem* wheelBox = wheelMovedComponentId != 0 ? View.GetComponentById(wheelMovedComponentId) : nullptr;
        // Cleared before painting, so PaintListBody does not wait for the wheel step being handled
        // now.
        wheelMovedComponentId = 0;
        const int64_t tag = timerScrollbarMove->Tag();
        const ScrollRepaint repaint = RepaintFor(tag, controlActive);
        // A list moved by the wheel takes precedence over the tag's list, and only in that case is
        // the list scrolled back to FirstRow.
        TNViewItem* list = wheelBox;
        if (list == nullptr) {
            list = repaint.ListName != nullptr ? View.GetComponent(repaint.ListName)
                                               : View.GetComponentById(handedOverListId);
        }
        // Logs only when the tag meant the handed-over list and none was found.
        if (list == nullptr && repaint.ListName == nullptr && repaint.DefaultLog != nullptr)
            LogTextInt(repaint.DefaultLog, static_cast<int32_t>(tag));
        if (list != nullptr) {
            PaintRecordsList(list, false, repaint.PaintCaller, false, wheelBox != nullptr);
            if (repaint.LayoutCaller != nullptr) {
                if (plat::TPanel* panel = list->Panel.Get())
                    View.ResizeScrollbox(list, panel->Left(), panel->Top(), panel->Width(), panel->Height(), true, 1, 0,
                                         repaint.LayoutCaller);
            }
        }
        timerScrollbarMove->SetTag(0);
        // The wheel list's scrollbar follows the content only after painting has settled the
        // offset.
        if (wheelBox != nullptr)
            wheelBox->UpdateScrollbarPosition();
    });
}

// Stores the screen height for the pool size, then installs the paint hook. The hook goes through
// Main, so it does nothing while the form is absent. RemoveRecordListHooks undoes both installs.
void TfrmMainDLMR1::InstallRecordListHooks()
{
    startScreenHeight_ = plat::Screen::Height();
    ViewMainHooks.PaintRecordsComponentsList = [](TNViewItem* item, bool measureOnly, const char* caller, bool force) {
        if (TfrmMainDLMR1* form = Main())
            form->PaintRecordsComponentsList(item, measureOnly, caller, force);
    };
    InstallTasksAndNotesHooks();
}

void TfrmMainDLMR1::RemoveRecordListHooks()
{
    ViewMainHooks.PaintRecordsComponentsList = nullptr;
    RemoveTasksAndNotesHooks();
}
