// The search page: the search edit and four lists of what job 7 found, the
// past, the present and future, undated tasks and notes, and people,
// calendars and pages.

#include "mainwindow/pages/search_page.h"

#include "foundation/app_info.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/page_services.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "online/global.h"
#include "online/hooks.h"
#include "platform/core/main_loop.h"
#include "platform/gui/button.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit.h"
#include "platform/gui/label.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "view/view.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

// Compares Rok, then Mesic, then Den and no other field, so two times on the same day are not
// before each other.
bool DateBefore(const TNTime& a, const TNTime& b)
{
    if (a.Rok != b.Rok)
        return a.Rok < b.Rok;
    if (a.Mesic != b.Mesic)
        return a.Mesic < b.Mesic;
    return a.Den < b.Den;
}

} // namespace

TNSearchList SearchListOf(const TNPIMRecord& record, const TNTime& dayStart)
{
    // Types 20 to 31 go to the external list whatever their dates; after that, undated records go
    // to the other list.
    if (record.Type >= 20 && record.Type <= 31)
        return slExternal;
    if (!record.HasBegin)
        return slOther;
    // A record beginning on any day before dayStart's day is past, and one beginning that day or
    // later is future. Example: yesterday gives slPast, today gives slFuture.
    return DateBefore(record.Begin, dayStart) ? slPast : slFuture;
}

void PartitionSearchResults(const TNPIMRecordList& found, int32_t count, const TNTime& dayStart,
                            TNSearchPartition* partition)
{
    // Every list and count is emptied first, so a reused partition starts clean and an unfilled
    // one holds no records.
    for (int32_t list = 0; list < slCount; ++list) {
        partition->Lists[list].Resize(0);
        partition->Counts[list] = 0;
    }
    // count is clamped to the found items, so a larger count reads no further than the list's end;
    // null entries are skipped.
    const int32_t last = std::min(count, static_cast<int32_t>(found.Items.size()));
    for (int32_t i = 0; i < last; ++i) {
        TNPIMRecord* record = found.Items[static_cast<size_t>(i)];
        if (record == nullptr)
            continue;
        const TNSearchList list = SearchListOf(*record, dayStart);
        partition->Lists[list].Append(record, &partition->Counts[list]);
    }
    // Past records are sorted from the nearest, future ones as scheduled and the rest by last
    // change; the external list keeps the found order.
    TNPIM::SortRecords_FromNearest(&partition->Lists[slPast], &partition->Counts[slPast]);
    TNPIM::SortRecords_Scheduled(&partition->Lists[slFuture], &partition->Counts[slFuture]);
    TNPIM::SortRecords_ByChanged_FromMostRecent(&partition->Lists[slOther], &partition->Counts[slOther]);
}

// Builds the record an empty list shows: undated with Type 127, or 126 for mode 6's loading text.
// Modes other than 3, 5 and 6 get the plain no-results text; the search lists use mode 4.
std::unique_ptr<TNPIMRecord> NoResultsRecord(int32_t mode)
{
    auto record = std::make_unique<TNPIMRecord>();
    record->HasBegin = false;
    record->Type = 127;
    switch (mode) {
    case 3:
        record->Text = TNString("Žádné stránky ani kalendáře k zobrazení");
        break;
    case 5:
        record->Text = TNString("Žádné události k zobrazení");
        break;
    case 6:
        record->Text = TNString("Nahrávám...");
        record->Type = 126;
        break;
    default:
        record->Text = TNString("Žádné výsledky");
        break;
    }
    return record;
}

// ---------------------------------------------------------------------------
// The page

namespace {

// Names for one of the four lists: the scrollbox, its toolbar, the toolbar's title, the name
// logged when the list is empty, and the caller name used when painting.
struct SearchListShape {
    const char* name;
    const char* toolbar;
    const char* title;
    const char* records;
    const char* caller;
};

// Indexed by TNSearchList. Entry i must describe the list that receives partition list i, because
// PrepareSearchResults pairs them by index.
constexpr SearchListShape kLists[slCount] = {
    {"scrollSearchPast", "scrollSearchPastToolbar", "Minulost:", "records_past", "TfrmMainDLMR1::ShowSearchResults_A"},
    {"scrollSearchFuture", "scrollSearchFutureToolbar", "Přítomnost a budoucnost:", "records_future",
     "TfrmMainDLMR1::ShowSearchResults_B"},
    {"scrollSearchOther", "scrollSearchOtherToolbar", "Úkoly, poznámky:", "records_other",
     "TfrmMainDLMR1::ShowSearchResults_C"},
    {"scrollSearchExternal", "scrollSearchExternalToolbar", "Lidé, kalendáře, stránky:", "records_external",
     "TfrmMainDLMR1::ShowSearchResults_D"},
};

constexpr plat::TColor kPlaceholderGrey = 0x808080;
constexpr plat::TColor kSearchedText = 0xC80000;
constexpr int32_t kHeaderHeight = 48;
constexpr int32_t kEditHeight = 30;
constexpr int32_t kFindWidth = 90;
constexpr int32_t kInfoHeight = 24;
constexpr int32_t kMargin = 7;
constexpr int32_t kListGap = 7;
constexpr const char* kFirstInfo = "Zadejte hledaný výraz a klikněte na Najít.";

// A new view item used as the shape of the head and find buttons: the same text colour in both
// states and the desk's colour behind. The find button changes its alignment to 1 after creation.
TNViewItem* PageButtonTemplate(plat::TColor panelColor)
{
    auto* shape = new TNViewItem();
    shape->Init();
    shape->NormalText = 0x323232;
    shape->HoverText = 0x323232;
    shape->PanelColor = panelColor;
    shape->TextHAlign = 0;
    shape->TextInsetX = 4;
    shape->IconPosition = 3;
    return shape;
}

TfrmMainDLMR1* SearchWindow()
{
    return frmMainDLMR1;
}

} // namespace

void TfrmMainDLMR1::CreateSearchComponents()
{
    Guarded("[TfrmMainDLMR1::CreateSearchComponents]", [&] {
        // Builds the page at most once: when the head button already exists, or either desk is
        // missing, nothing is created.
        if (pSearchDesk == nullptr || gDesk == nullptr || View.GetComponent("btnSearchSearch") != nullptr)
            return;
        pSearchDesk->SetBounds(0, 0, gDesk->Width(), gDesk->Height());
        TNViewItem* head = View.CreateComponent(cmpButton, "btnSearchSearch", this, pSearchDesk, 0, "", 1, -1,
                                                PageButtonTemplate(pSearchDesk->Color()), nullptr, 3);
        if (head != nullptr) {
            head->SetFlatButtonColors(pSearchDesk->Color());
            head->SetIcon("imgSearch24", true);
            const std::string title = std::string("Hledání – ") + App.ApplicationNameV2;
            head->ButtonTitle = TNString(title.c_str());
            View.SetButtonTitle(head, title.c_str(), "", 0, 0, true, false);
            if (plat::TLabel* text = head->Label(2))
                text->Font().SetSize(16);
            // A click on the head's title label runs btnSearchSearchClick.
            if (plat::TLabel* overlay = head->TitleLabel.Get())
                overlay->OnClick = [this](plat::TComponent*) { btnSearchSearchClick(); };
        }
        TNViewItem* edit =
            View.CreateComponent(cmpEdit, "editSearchSearch", this, pSearchDesk, 0, "", 1, -1, nullptr, nullptr, 3);
        if (edit != nullptr) {
            if (plat::TFlatEdit* control = edit->Edits[0].Get()) {
                control->Font().SetSize(11);
                // The edit starts with grey text and Tag 0. UpdateSearch puts the searched text in
                // with Tag 1 and another colour, so Tag 0 goes with the initial text and Tag 1
                // with a searched one.
                control->Font().SetColor(kPlaceholderGrey);
                control->SetText("Hledat...");
                control->SetTag(0);
            }
            BindSearchEdit(edit);
        }
        TNViewItem* find = View.CreateComponent(cmpButton, "btnSearchFind", this, pSearchDesk, 0, "", 1, -1,
                                                PageButtonTemplate(pSearchDesk->Color()), nullptr, 3);
        if (find != nullptr) {
            find->SetFlatButtonColors(pSearchDesk->Color());
            find->ButtonTitle = TNString("Najít");
            find->TextHAlign = 1;
            View.SetButtonTitle(find, "Najít", "", 0, 0, true, false);
            if (plat::TLabel* overlay = find->TitleLabel.Get())
                overlay->OnClick = [this](plat::TComponent* sender) { btnSearchFindClick(sender); };
        }
        View.CreateComponent(cmpLabel, "labelSearchInfo", this, pSearchDesk, 0, "", 1, -1, nullptr, nullptr, 3);
        View.SetText("labelSearchInfo", kFirstInfo, false, 0);
        for (const SearchListShape& shape : kLists) {
            TNViewItem* list =
                View.CreateComponent(cmpScrollbox, shape.name, this, pSearchDesk, 0, "", 1, -1, nullptr, nullptr, 3);
            if (list == nullptr)
                continue;
            // Each list gets a 32 px toolbar holding one auto-width button titled with the list's
            // heading.
            TNViewItem* toolbar = View.CreateComponent(cmpToolbar, shape.toolbar, this, list->TopBarPanel.Get(), 0, "",
                                                       1, -1, nullptr, list, 3);
            if (toolbar != nullptr) {
                list->TopBarItem = toolbar;
                list->TopBarShown = 1;
                list->TopBarHeight = 32;
                if (TNViewItem* prepared = View.priToolbar(toolbar, cmpButton, "SelectedTagTitle", 0)) {
                    prepared->ButtonTitle = TNString(shape.title);
                    prepared->AutoWidth = 1;
                    View.AddToolbarComponent(prepared);
                }
            }
            if (TNViewInner* inner = View.GetActiveInner(list)) {
                // The list's inner is emptied against account 0's set before its row pool is
                // created.
                inner->EmptyRecords(PIM[0]);
            }
            CreateRecordsPool(list);
        }
        ResizeSearchComponents();
    });
}

// Lays the page out from top to bottom: the head, then the edit with the find button to its right,
// then the info label, then the four lists across the whole width below.
void TfrmMainDLMR1::ResizeSearchComponents()
{
    Guarded("[TfrmMainDLMR1::ResizeSearchComponents]", [&] {
        if (pSearchDesk == nullptr || gDesk == nullptr)
            return;
        pSearchDesk->SetBounds(0, 0, gDesk->Width(), gDesk->Height());
        const int32_t W = pSearchDesk->Width();
        const int32_t H = pSearchDesk->Height();
        int32_t top = kMargin;
        if (TNViewItem* head = View.GetComponent("btnSearchSearch"))
            View.ResizeButton(head, kMargin, top, W - 2 * kMargin, kHeaderHeight, true);
        top += kHeaderHeight + kMargin;
        // Example: W = 1000 gives an edit 1000 - 21 - 90 = 889 wide at x 7 and the find button at
        // x 903, ending 7 px before the edge. The lists then start at top 7 + 48 + 7 + 30 + 7 + 24
        // + 7 = 130.
        const int32_t editWidth = std::max(0, W - 3 * kMargin - kFindWidth);
        View.ResizeComponentByName("editSearchSearch", kMargin, top, editWidth, kEditHeight, true);
        if (TNViewItem* find = View.GetComponent("btnSearchFind"))
            View.ResizeButton(find, 2 * kMargin + editWidth, top, kFindWidth, kEditHeight, true);
        top += kEditHeight + kMargin;
        View.ResizeComponentByName("labelSearchInfo", kMargin, top, W - 2 * kMargin, kInfoHeight, true);
        top += kInfoHeight + kMargin;
        // Four lists side by side, 7 px apart; the last takes the rest.
        const int32_t listWidth = (W - 21) / 4;
        const int32_t listHeight = std::max(0, H - top);
        const char* callers[] = {"TfrmMainDLMR1::ResizeSearchComponents_A", "TfrmMainDLMR1::ResizeSearchComponents_C",
                                 "TfrmMainDLMR1::ResizeSearchComponents_E", "TfrmMainDLMR1::ResizeSearchComponents_G"};
        const char* paintCallers[] = {
            "TfrmMainDLMR1::ResizeSearchComponents_B", "TfrmMainDLMR1::ResizeSearchComponents_D",
            "TfrmMainDLMR1::ResizeSearchComponents_F", "TfrmMainDLMR1::ResizeSearchComponents_H"};
        for (int32_t i = 0; i < slCount; ++i) {
            TNViewItem* list = View.GetComponent(kLists[i].name);
            if (list == nullptr)
                continue;
            // The 21 is the three 7 px gaps. With W = 1000, listWidth is (1000 - 21) / 4 = 244 and
            // the lefts are 0, 251, 502 and 753. The last list is 1000 - 753 = 247 wide, taking
            // the pixels lost to rounding.
            const int32_t left = i * (listWidth + kListGap);
            const int32_t width = i == slCount - 1 ? W - left : listWidth;
            View.ResizeScrollbox(list, left, top, width, listHeight, true, 1, 0, callers[i]);
            // Each list is repainted right after its resize, with its own caller name.
            PaintRecordsComponentsList(list, false, paintCallers[i], false);
        }
    });
}

// Until a search has been recorded, only an empty text counts as unchanged. After that, the
// current text is compared with the last one searched.
bool TfrmMainDLMR1::SearchTextUnchanged()
{
    const TNString text = g.SearchText();
    const std::string current = text.Text != nullptr ? text.Text : "";
    return lastSearchTextSet_ ? current == lastSearchText_ : current.empty();
}

void TfrmMainDLMR1::btnSearchFindClick(plat::TComponent* sender)
{
    Guarded("[TfrmMainDLMR1::btnSearchFindClick]", [&] {
        // An explicit search always runs, even for the same text.
        ForgetLastSearchText();
        mnuFindClick(sender);
    });
}

// Mode 0 starts a search job for the current text; mode 1 brings the page up and shows results
// already prepared. Both modes refresh the layout and put the searched text back in the edit.
void TfrmMainDLMR1::UpdateSearch(int32_t mode)
{
    // 1. Ready and signed in.
    if (settingsApplied.load() == 0)
        return;
    if (!g.ActiveUserExists()) {
        LogText("[UpdateSearch][ERROR] ActiveUserExists() = false");
        return;
    }
    // 2. The same text is not searched again, unless the data it was found
    // in has been replaced since (a download, a new sign-in).
    const bool dataReplaced = lastSearchTextSet_ && searchJobGeneration != TNView::ShownDataGeneration();
    const bool repeated = mode == 0 && SearchTextUnchanged();
    if (repeated && !dataReplaced)
        return;
    // 3. One set-up at a time.
    if (searchBusy_.exchange(1) != 0)
        return;
    // A call made while another is in this set-up returns at once. The Release object clears the
    // flag on every way out of this function, including early returns inside Guarded.
    struct Release {
        std::atomic<uint8_t>& flag;
        ~Release() { flag.store(0); }
    } release{searchBusy_};
    Guarded("UpdateSearch", [&] {
        // 4.
        if (mode == 0)
            View.SetText("labelSearchInfo", "Hledám...", false, 0);
        ResizeSearchComponents();
        // 5.
        if (mode == 0 && !ResetSearchScrollboxes()) {
            plat::MessageBox("Chyba při volání ResetSearchScrollboxes; vyhledávání nebude pokračovat.\nRestartkute "
                             "počítač a zkuste to znovu.",
                             "Chyba", plat::MB_ICONERROR);
            return;
        }
        // 6.
        const TNString text = g.SearchText();
        // The text is recorded in both modes, so a later mode 0 call with the same text counts as
        // a repeat.
        lastSearchText_ = text.Text != nullptr ? text.Text : "";
        lastSearchTextSet_ = true;
        if (mode == 0) {
            // A search the program repeats for new data leaves the focus where the user has it.
            searchTakesFocus_ = !focusLock && !repeated;
            if (btnESC != nullptr && controlClickBusy == 0 && searchTakesFocus_)
                btnESC->SetFocus();
            // Old results are dropped and the data generation is noted before job 7 starts, so
            // PrepareSearchResults can tell whether the data changed while it ran.
            searchResults_.reset();
            searchJobGeneration = TNView::ShownDataGeneration();
            TNPageJob job;
            job.Tag = 7;
            RunPageJob(job);
        }
        // 7.
        if (mode == 1)
            ShowSearchResults(true);
        // 8.
        if (TNViewItem* edit = View.GetComponent("editSearchSearch")) {
            if (plat::TFlatEdit* control = edit->Edits[0].Get()) {
                // An empty text leaves the edit as it is, its initial text included.
                if (!lastSearchText_.empty()) {
                    control->SetText(lastSearchText_);
                    control->SetTag(1);
                    control->Font().SetColor(kSearchedText);
                    if (controlClickBusy == 0 && !focusLock && searchTakesFocus_)
                        control->SetFocus();
                }
            }
        }
    });
}

// Empties each list, scrolls it to the top and stamps it with the current data generation. A
// missing list or inner returns false at once, leaving the lists before it already reset.
bool TfrmMainDLMR1::ResetSearchScrollboxes()
{
    return Guarded("[TfrmMainDLMR1::ResetSearchScrollboxes]", false, [&] {
        for (const SearchListShape& shape : kLists) {
            TNViewItem* list = View.GetComponent(shape.name);
            TNViewInner* inner = list != nullptr ? View.GetActiveInner(list) : nullptr;
            if (inner == nullptr)
                return false;
            // The placeholders go with the list that showed them.
            inner->EmptyRecords(PIM[0]);
            inner->FirstRow = 0;
            inner->VisibleRows = 0;
            inner->DataGeneration = TNView::ShownDataGeneration();
            if (plat::TJvPanel* content = inner->ContentPanel.Get())
                content->SetTop(0);
            View.ScrollScrollboxTo(list, 0);
        }
        return true;
    });
}

void TfrmMainDLMR1::PrepareSearchResults(std::shared_ptr<TNPIMRecordList> records, int32_t count)
{
    Guarded("[PrepareSearchResults]", [&] {
        // 1.
        if (records == nullptr) {
            LogText("[PrepareSearchResults][ERROR][NULL] records = NULL");
            return;
        }
        // A mismatch is only logged; PartitionSearchResults reads at most count entries and no
        // more than the list holds.
        if (records->Count != count) {
            LogTextInt("[PrepareSearchResults][ERROR] records->Count = ", records->Count);
            LogTextInt("[PrepareSearchResults][ERROR] records_count = ", count);
        }
        // All four inners are checked before any is changed, so a missing one leaves every list as
        // it was. A list with no active inner returns without a log.
        TNViewInner* inners[slCount] = {};
        for (int32_t i = 0; i < slCount; ++i) {
            TNViewItem* list = View.GetComponent(kLists[i].name);
            if (list == nullptr) {
                LogText("[PrepareSearchResults][ERROR] Some scrollbox is NULL");
                return;
            }
            if (list->ActiveInnerPos < 0)
                return;
            inners[i] = View.GetActiveInner(list);
            if (inners[i] == nullptr) {
                LogText("[PrepareSearchResults][ERROR] Some inner is NULL");
                return;
            }
            if (inners[i]->Records == nullptr) {
                LogText("[PrepareSearchResults][ERROR] Some records is NULL");
                return;
            }
        }
        // The found records point into the data sets: a reload since the
        // job started may have freed them.
        const bool current = searchJobGeneration == TNView::ShownDataGeneration();
        if (!current)
            LogText("[PrepareSearchResults] Shown data replaced during the search; results dropped");
        TNTime dayStart;
        dayStart.SetToday();
        TNSearchPartition partition;
        // When the data changed, the partition stays empty, so every list gets its placeholder
        // instead of the found pointers.
        if (current)
            PartitionSearchResults(*records, count, dayStart, &partition);
        // 2. to 5.
        for (int32_t i = 0; i < slCount; ++i) {
            TNViewInner* inner = inners[i];
            // The rows are freed, and a new record list is created and filled with the partition's
            // pointers; the records themselves are not copied.
            inner->FreeRows();
            inner->Records = new TNPIMRecords(PIM[0], true);
            inner->Records->Resize(partition.Counts[i]);
            for (int32_t n = 0; n < partition.Counts[i]; ++n)
                inner->Records->Items[n] = partition.Lists[i].Items[static_cast<size_t>(n)];
            inner->ListItemsCount = partition.Counts[i];
            // Mode 4 gives the plain no-results placeholder. The heights are then sized for the
            // count with the placeholder included.
            HandleNoSearchResults(inner, kLists[i].records, 4);
            PrepareInnerHeightsAndTops(inner, inner->Records->Count);
        }
        // The lists now point into the job's list: it lives until the next
        // search replaces it.
        searchResults_ = std::move(records);
    });
}

// Only an empty list gets the placeholder. The list holds a raw pointer to it, so its owner is
// kept in the inner's OwnedRecords. If appending or resizing fails, the list stays empty.
void TfrmMainDLMR1::HandleNoSearchResults(TNViewInner* inner, const char* name, int32_t mode)
{
    Guarded("[HandleNoSearchResults]", [&] {
        if (inner == nullptr || inner->Records == nullptr || inner->Records->Count > 0)
            return;
        LogWrite("[HandleNoSearchResults] ", name != nullptr ? name : "", false);
        auto owner = std::make_unique<TNPIMRecordList>();
        int32_t count = 0;
        if (!owner->AppendOwned(NoResultsRecord(mode), &count))
            return;
        if (!inner->Records->Resize(inner->Records->Count + 1))
            return;
        inner->Records->Items[inner->Records->Count - 1] = owner->Items[0];
        inner->OwnedRecords = std::move(owner);
    });
}

void TfrmMainDLMR1::PrepareInnerHeightsAndTops(TNViewInner* inner, int32_t count)
{
    if (inner == nullptr) {
        LogText("[PrepareInnerHeightsAndTops][ERROR][RETURN][NULL]");
        return;
    }
    std::free(inner->Heights);
    std::free(inner->Tops);
    // At least one entry is allocated even for count 0.
    const size_t entries = static_cast<size_t>(std::max(count, 1));
    inner->Heights = static_cast<int32_t*>(std::malloc(entries * sizeof(int32_t)));
    inner->Tops = static_cast<int32_t*>(std::malloc(entries * sizeof(int32_t)));
    // If either allocation fails, both arrays are freed and nulled and the count is set to 0,
    // leaving the inner with no rows and no arrays.
    if (inner->Heights == nullptr || inner->Tops == nullptr) {
        LogText("[PrepareInnerHeightsAndTops][ERROR] inner->Heights = NULL");
        std::free(inner->Heights);
        std::free(inner->Tops);
        inner->Heights = nullptr;
        inner->Tops = nullptr;
        inner->ListItemsCount = 0;
        return;
    }
    // Every entry starts at -1, and the inner is stamped with the current data generation, as
    // ResetSearchScrollboxes also does.
    std::fill(inner->Heights, inner->Heights + entries, -1);
    std::fill(inner->Tops, inner->Tops + entries, -1);
    inner->KeptValue = -9999;
    inner->ListItemsCount = count;
    inner->FirstRow = 0;
    inner->MeasuredWidth = -1;
    inner->DataGeneration = TNView::ShownDataGeneration();
}

// With bringPageUp, the search control button is clicked first. The info label then shows the
// searched text, and each list is painted with its own caller name.
void TfrmMainDLMR1::ShowSearchResults(bool bringPageUp)
{
    Guarded("[TfrmMainDLMR1::ShowSearchResults]", [&] {
        if (bringPageUp)
            ClickOnControlButton("btnControlSearch");
        const TNString text = g.SearchText();
        View.SetText("labelSearchInfo",
                     (std::string("Výsledky hledání: ") + (text.Text != nullptr ? text.Text : "")).c_str(), false, 0);
        for (const SearchListShape& shape : kLists)
            PaintRecordsComponentsList(View.GetComponent(shape.name), true, shape.caller, false);
    });
}

void TfrmMainDLMR1::InstallSearchHooks()
{
    // Receives the shared result list and its count from the search job. The lists are prepared at
    // once, then timerSearch is given Tag 1 and enabled; nothing happens when there is no form.
    PagesHooks.HandOverSearchResults = [](std::shared_ptr<TNPIMRecordList> results, int32_t count) {
        TfrmMainDLMR1* form = SearchWindow();
        if (form == nullptr)
            return;
        form->PrepareSearchResults(std::move(results), count);
        form->timerSearch->SetTag(1);
        form->timerSearch->SetEnabled(true);
    };
}

void TfrmMainDLMR1::RemoveSearchHooks()
{
    PagesHooks.HandOverSearchResults = nullptr;
}
