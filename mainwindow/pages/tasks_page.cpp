// The Tasks page's list fill: which title and sort a selection has, what is
// collected, and when the shown list must be replaced.

#include "mainwindow/pages/tasks_page.h"

#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "foundation/users.h"
#include "mainwindow/main_window.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/record_lists.h"
#include "model/tags.h"
#include "online/global.h"
#include "platform/gui/timer.h"
#include "view/view.h"

#include <algorithm>
#include <cstdio>

namespace {

// Formats `pattern` with the text and then the count into a 512-byte buffer. snprintf cuts longer
// results to 511 bytes, so a very long title loses its tail and count instead of overflowing. For
// example, "%s (%d)" with "Důležité úkoly" and 5 gives "Důležité úkoly (5)".
std::string WithCount(const char* pattern, const char* text, int32_t count)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, text, count);
    return buffer;
}

} // namespace

// The four special ids each get a fixed caption and sort, then share the title step after the
// switch. Any other id takes the default branch, which returns on its own. `count` only goes into
// the title text.
TNTasksSelection TasksSelectionFor(uint32_t id, const char* tagTitle, int32_t count)
{
    TNTasksSelection selection;
    const char* caption = nullptr;
    switch (id) {
    case TNPIM::kTagScheduled:
        caption = "Naplánované úkoly";
        selection.Sort = TNPIM::SortRecords_Scheduled;
        break;
    case TNPIM::kTagImportant:
        caption = "Důležité úkoly";
        selection.Sort = TNPIM::SortRecords_Important;
        break;
    case TNPIM::kTagAll:
        caption = "Všechny úkoly";
        selection.Sort = TNPIM::SortRecords_Default;
        break;
    case TNPIM::kTagWithout:
        caption = "Úkoly bez štítku";
        selection.Sort = TNPIM::SortRecords_Default;
        break;
    default:
        // Below MaxId - 4 a tag; 0 (nothing selected) and MaxId - 4 get
        // neither title nor sort.
        if (id == 0 || id >= TNPIM::kTagWithout - 1)
            return selection;
        // A tag id always sorts by default. The title needs the tag's title, so a tag not found
        // (null tagTitle) is still sorted but gets no title.
        selection.Sort = TNPIM::SortRecords_Default;
        if (tagTitle != nullptr) {
            selection.HasTitle = true;
            selection.Title = WithCount("%s (%d)", tagTitle, count);
        }
        return selection;
    }
    selection.HasTitle = true;
    selection.Title = WithCount("%s (%d)", caption, count);
    return selection;
}

// Takes the first `count` entries of list.Items as ID and change-stamp pairs, so `count` must not
// exceed the items the list holds. A null entry is kept as a zero pair so positions stay aligned
// with the list.
std::vector<TNShownRow> ShownRowsOf(const TNPIMRecordList& list, int32_t count)
{
    std::vector<TNShownRow> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const TNPIMRecord* record = list.Items[static_cast<size_t>(i)];
        rows.push_back(record != nullptr ? TNShownRow{record->ID, record->Changed} : TNShownRow{});
    }
    return rows;
}

bool RecordListNeedsReload(const std::vector<TNShownRow>* shown, uint32_t shownId, const TNPIMRecordList& fresh,
                           int32_t freshCount, uint32_t freshId)
{
    // The cheap checks come first: a missing snapshot, a different length or a different selection
    // id each decide without walking the rows.
    if (shown == nullptr || static_cast<int32_t>(shown->size()) != freshCount || shownId != freshId)
        return true;
    for (int32_t i = 0; i < freshCount; ++i) {
        const TNShownRow& before = (*shown)[static_cast<size_t>(i)];
        const TNPIMRecord* now = fresh.Items[static_cast<size_t>(i)];
        // Each position is compared by record ID and Changed stamp. A null fresh entry always
        // counts as changed, so a list holding a null entry is reported for reload on every call.
        if (now == nullptr || before.ID != now->ID || before.Changed != now->Changed)
            return true;
    }
    return false;
}

// Appends to `list` starting at *count, so the list may already hold records. `first` marks where
// this call's records begin. For example, *count 3 on entry and 4 tasks found leave *count at 7,
// give a title count of 4 and return 4.
int32_t CollectTasks(uint32_t id, const char* tagTitle, bool showHidden, int32_t userFilter, TNPIMRecordList* list,
                     int32_t* count, TNTasksSelection* selection)
{
    const int32_t first = *count;
    {
        // The read lock is held only while the data sets are walked. It is released before the
        // title is built and the list is sorted.
        TNModelReadGuard readGuard;
        for (int32_t pos = 0; pos < PIM.Count(); ++pos) {
            if (PIM[pos] != nullptr)
                PIM[pos]->GetRecordsWithTag(id, rtTask, showHidden, count, list, userFilter);
        }
    }
    *selection = TasksSelectionFor(id, tagTitle, *count - first);
    // The sort gets the whole list and its total count, not only the appended part. A selection
    // that TasksSelectionFor gives no sort leaves the collected order as it is.
    if (selection->Sort != nullptr)
        selection->Sort(list, count, 0);
    return *count - first;
}

int32_t ActiveUserFinishedTasksFilter()
{
    TNUser user;
    // A negative time-out from the account is raised to 0, and having no active user also yields
    // 0.
    return Uzivatele.GetActiveUser(&user) ? std::max(user.FinishedTasksTimeout, 0) : 0;
}

// ---------------------------------------------------------------------------
// The list fill

namespace {

// The title of the tag of that id in the first data set holding it.
const char* TagTitleOf(uint32_t id)
{
    // Uses the same range test as TasksSelectionFor, so the ids that get no title there return
    // here before the lock is taken.
    if (id == 0 || id >= TNPIM::kTagWithout - 1)
        return nullptr;
    TNModelReadGuard readGuard;
    for (int32_t pos = 0; pos < PIM.Count(); ++pos) {
        const TNPIMTag* tag = PIM[pos] != nullptr ? PIM[pos]->Tags.GetTagByID(id) : nullptr;
        // Deleted tags are skipped and the search goes on to the next data set. A found tag with
        // no title text yields "" rather than null, so it still gets a title.
        if (tag != nullptr && tag->Deleted == 0)
            return tag->Title.Text != nullptr ? tag->Title.Text : "";
    }
    return nullptr;
}

} // namespace

void TfrmMainDLMR1::timerTasksAfterTagSelectTimer()
{
    Guarded("[TfrmMainDLMR1::timerTasksAfterTagSelectTimer]", [&] {
        LogText("[timerTasksAfterTagSelectTimer][BEGIN]");
        // Disabling the timer first stops it from firing again until something re-enables it, even
        // when the handler returns early below.
        timerTasksAfterTagSelect->SetEnabled(false);
        if (!g.ActiveUserExists()) {
            LogText("[timerTasksAfterTagSelectTimer][ERROR] ActiveUserExists() = false");
            return;
        }
        TNViewItem* list = View.GetComponent("scrollTasksList");
        TNViewInner* inner = list != nullptr ? View.GetActiveInner(list) : nullptr;
        if (inner == nullptr)
            return;
        // Tags renamed, added or deleted elsewhere show in the column.
        if (TNViewItem* column = View.GetComponent("scrollTasksTags");
            column != nullptr && tasksTagsBuiltFrom_ != TasksTagsSignature()) {
            ClearTasksTags();
            CreateTasksTagButtons();
            // The old buttons are cleared before the new ones are created, and the scroll box is
            // resized afterwards to fit the new set.
            View.ResizeScrollbox(column, -1, -1, -1, -1, true, 1, 0, "TfrmMainDLMR1::UpdateTasks_A");
        }
        const auto id = static_cast<uint32_t>(timerTasksAfterTagSelect->Tag());
        // tasksLastListedId is set before the unchanged-list return below, so it follows the
        // latest selection even when the shown rows are kept.
        tasksLastListedId = id;
        TNPIMRecordList result;
        int32_t count = 0;
        TNTasksSelection selection;
        // Hidden records follow the setting and finished tasks follow the active user's filter.
        // `result` starts empty with count 0, so CollectTasks fills it from position 0.
        CollectTasks(id, TagTitleOf(id), Setup.GetBool("Settings_ShowHiddenRecords"), ActiveUserFinishedTasksFilter(),
                     &result, &count, &selection);

        // Pointers taken before the shown data were replaced are refreshed
        // even when the rows read the same.
        const bool pointersCurrent = inner->DataGeneration == TNView::ShownDataGeneration();
        // The shown list is kept only when the view's pointers are current and the rows, count and
        // id all match. In every other case the steps below replace it.
        if (pointersCurrent &&
            !RecordListNeedsReload(tasksListShown_ ? &tasksShownRows_ : nullptr, tasksShownId_, result, count, id))
            return;
        // The list scrolls back to the top only on the first fill or a changed selection. A refill
        // of the same selection keeps its scroll position.
        if (!tasksListShown_ || id != tasksShownId_)
            View.ScrollScrollboxTo(list, 0);
        if (selection.HasTitle) {
            LogWrite("[timerTasksAfterTagSelectTimer] Title: ", selection.Title.c_str(), false);
            if (TNViewItem* title = View.GetComponent("scrollTasksListToolbar_SelectedTagTitle"))
                View.SetButtonTitle(title, selection.Title.c_str(), "", 0xFFFFFF, 0x808080, false, true);
        }
        SetListRecords(list, result, count);
        // The snapshot is built from the same result right after SetListRecords, so the next
        // firing compares against exactly what was put in the list.
        tasksShownRows_ = ShownRowsOf(result, count);
        tasksShownId_ = id;
        tasksListShown_ = true;
        LogText("[timerTasksAfterTagSelectTimer] Calling PaintRecordsComponentsList...");
        PaintRecordsComponentsList(list, false, "TfrmMainDLMR1::timerTasksAfterTagSelectTimer_A", false);
    });
}
