// The edit-tag page: a new tag or a new title for one, saved locally at
// once, queued for the data file and the upload, then a fast sync.

#include "dialog/unidlg.h"

#include "dialog/organizer_pages_logic.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "mainwindow/main_window.h"
#include "model/model_lock.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "model/records.h"
#include "model/tags.h"
#include "online/global.h"
#include "platform/gui/combo_box.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit.h"
#include "platform/gui/panel.h"
#include "view/view.h"
#include "view/view_item.h"

#include <string>
#include <vector>

namespace {

constexpr int32_t kPageWidth = 440;
constexpr int32_t kPageHeight = 50;
constexpr int32_t kMargin = 14;
constexpr int32_t kGap = 7;

// These values index kErrors in Save_EditTag, so their order must match that table. Entry 0 is the
// empty success text and is never shown.
enum TagWriteError { kTagWritten = 0, kTagNoRoom = 1, kTagGone = 2, kTagNoId = 3 };

int32_t TagAccount(int32_t argument)
{
    // An index out of range, or a slot holding null, falls back to account 0. For example, -1 or
    // PIM.Count() both give 0, and PIM[0] itself may still be null.
    return argument >= 0 && argument < PIM.Count() && PIM[argument] != nullptr ? argument : 0;
}

TNViewItem* Make(TfrmUnidlgDLMR1& dialog, int8_t kind, const char* name, const char* caption)
{
    // Each component goes on the page panel for this dialog's Key and slot. The remaining
    // arguments are passed exactly as given.
    return View.CreateComponent(kind, name, &dialog, dialog.PagePanel(dialog.Key), 0, caption, 1, dialog.SlotIndex,
                                nullptr, nullptr, 3);
}

// Under the model lock: the id first, the slot last, so that a failure
// leaves the tags as they were.
int32_t WriteTag(TNPIMTags& tags, bool asNew, uint32_t id, uint32_t organizerId, const std::string& title)
{
    int32_t position = -1;
    if (asNew) {
        // The id is taken before the list grows. A zero id returns before anything has changed.
        const uint32_t newId = tags.GetNextID();
        if (newId == 0)
            return kTagNoId;
        // A failed resize returns before any slot is written.
        if (!tags.Resize(tags.Count + 1))
            return kTagNoRoom;
        // The new tag is the last slot. Its id and organizer are set, and NoteIDChanged is called
        // once the id is in place.
        position = tags.Count - 1;
        tags.Items[position]->ID = newId;
        tags.Items[position]->OrganizerID = organizerId;
        tags.NoteIDChanged(position);
    } else {
        // Editing looks the tag up again by id, because it may have been removed since the page
        // opened.
        position = tags.GetItemPosByID(id);
        if (position < 0 || position >= tags.Count || tags.Items[position] == nullptr)
            return kTagGone;
    }
    LogTextInt("[Save_EditTag] tag_pos = ", position);
    TNPIMTag& tag = *tags.Items[position];
    tag.Title.Set(title.c_str());
    // The tag is flagged for upload and queued for saving in one step, so both pick up the new
    // title.
    tag.PleaseSync = true;
    tags.QueueForSave(position);
    return kTagWritten;
}

} // namespace

bool TfrmUnidlgDLMR1::AktivujDialog_EditTag()
{
    // i2() selects the account through TagAccount. A non-zero i1() means an existing tag with that
    // id is being edited.
    const int32_t account = TagAccount(i2());
    const bool existing = i1() != 0;
    // Copied out under the lock, which lets go before the page is built: a
    // download may grow the tags and organizers. The chooser's look fills
    // the organizers' title cache, so the lock is held alone.
    bool tagFound = false;
    std::string tagTitle;
    uint32_t wanted = 0;
    std::vector<std::string> rows;
    std::vector<uint32_t> rowIds;
    {
        TNModelWriteGuard hold;
        // The tag is looked up only when editing, and only for an account that exists.
        const TNPIMTag* tag =
            existing && PIM[account] != nullptr ? PIM[account]->Tags.GetTagByID(static_cast<uint32_t>(i1())) : nullptr;
        if (tag != nullptr) {
            tagFound = true;
            tagTitle = std::string(tag->Title.View());
            wanted = tag->OrganizerID;
        } else if (!existing && PIM[account] != nullptr && PIM[account]->Records != nullptr) {
            wanted = PIM[account]->Records->UserOrganizerID;
        }
        // The organizer list always comes from PIM[0], whichever account the tag belongs to.
        TNPIM* first = PIM[0];
        for (int32_t i = 0; first != nullptr && i < first->Organizers.Count; ++i) {
            TNPIMOrganizer* organizer = first->Organizers.Items[i];
            bool accessible = false;
            // A null organizer leaves accessible false, so the check below skips it before its
            // Title is read.
            if (organizer != nullptr && frmMainDLMR1 != nullptr)
                frmMainDLMR1->GetAccessibleOrganizer(organizer, accessible);
            // Organizers the main window reports as inaccessible, and untitled ones, are skipped.
            if (!accessible || organizer->Title.Length == 0)
                continue;
            rows.emplace_back(organizer->Title.View());
            rowIds.push_back(organizer->ID);
        }
    }
    SetCaption(existing ? "Upravit štítek" : "Přidat nový štítek");
    NastavNadpis(existing ? "Upravit štítek" : "Nový štítek",
                 existing ? "Upravte název štítku" : "Zadejte název štítku", true);
    plat::TPanel* panel = PagePanel(Key);
    panel->SetBounds(0, 0, kPageWidth, kPageHeight);

    TNViewItem* chooser = Make(*this, cmpComboBox, "select4Organizer", "Kalendář/Stránka");
    // organizerIds is cleared even when the chooser could not be made. When the chooser exists,
    // its entries stay parallel to the combo rows.
    organizerIds.clear();
    if (chooser != nullptr) {
        chooser->ClearComboItems();
        for (const std::string& row : rows)
            chooser->AddComboItem(row.c_str());
        organizerIds = rowIds;
        // A wanted id of 0 selects nothing. If two rows share an id, the last one wins.
        for (size_t i = 0; i < organizerIds.size(); ++i) {
            if (organizerIds[i] == wanted && wanted != 0)
                chooser->SetSafeItemIndex(static_cast<int32_t>(i));
        }
        // An existing tag's organizer is shown but cannot be changed.
        if (existing && chooser->Combos[0].Get() != nullptr)
            chooser->Combos[0]->SetEnabled(false);
    }
    if (TNViewItem* edit = Make(*this, cmpEdit, "edit4Title", "Název")) {
        if (plat::TEdit* control = edit->Edits[0].Get())
            control->SetMaxLength(static_cast<int>(kTagTitleMax));
        if (tagFound)
            View.SetText("edit4Title", tagTitle.c_str(), false, 0);
    }
    // pageReady must be set before FormResize_EditTag, because that function returns early while
    // it is 0.
    pageReady = 1;
    FormResize_EditTag();
    FitClientToPage(*panel);
    return true;
}

void TfrmUnidlgDLMR1::FormResize_EditTag()
{
    if (pageReady == 0)
        return;
    plat::TPanel* panel = PagePanel(Key);
    if (panel == nullptr)
        return;
    // The items are stacked top-down. Each item is placed at top, and top then advances by its
    // panel height plus kGap. With boxes 21 and 23 high, the tops are 7 and 35, and the panel ends
    // 65 high, trailing gap included.
    const int32_t width = panel->Width() - 2 * kMargin;
    int32_t top = kGap;
    for (const char* name : {"select4Organizer", "edit4Title"}) {
        TNViewItem* item = View.GetComponent(name);
        if (item == nullptr)
            continue;
        View.ResizeComponent(item, kMargin, top, width, -1, true);
        if (plat::TPanel* box = item->Panel.Get())
            top += box->Height() + kGap;
    }
    panel->SetHeight(top);
}

bool TfrmUnidlgDLMR1::Save_EditTag()
{
    // Guarded gives false if the body fails.
    return Guarded("[TfrmUnidlgDLMR1::Save_EditTag]", false, [&] {
        if (!g.ActiveUserExists())
            return false;
        LogText("[TfrmUnidlgDLMR1::Save_EditTag][BEGIN]");
        TNPIM* account = PIM[TagAccount(i2())];
        if (account == nullptr)
            return false;
        TNPIMTags& tags = account->Tags;
        const uint32_t id = static_cast<uint32_t>(i1());
        const int32_t chosen = ComboIndex("select4Organizer");
        // A combo index outside organizerIds, such as -1 when nothing is chosen, gives organizer
        // 0.
        uint32_t organizerId = chosen >= 0 && static_cast<size_t>(chosen) < organizerIds.size()
                                   ? organizerIds[static_cast<size_t>(chosen)]
                                   : 0;
        std::string title = View.GetText("edit4Title");
        bool found = false;
        TNPageCheck check;
        {
            // Let go before any box: nothing of the tags is kept past it.
            TNModelReadGuard hold;
            const TNPIMTag* existing = id != 0 ? tags.GetTagByID(id) : nullptr;
            found = existing != nullptr;
            // An existing tag keeps its organizer, shown or not in the chooser.
            if (existing != nullptr)
                organizerId = existing->OrganizerID;
            // The check runs while the read lock is still held, because it reads the tags.
            check = CheckEditTag(organizerId, title, tags);
        }
        if (organizerId != 0)
            View.SetText("edit4Title", title.c_str(), false, 0);
        if (!check.Ok()) {
            MB(check.Text.c_str(), check.Caption, plat::MB_ICONWARNING);
            View.SetFocus(check.Field);
            return false;
        }
        // Asked before the wait: no box while the model is locked.
        bool asNew = id == 0;
        // The tag disappeared between opening and saving. Answering yes saves it as a new tag with
        // the same organizer and title; any other answer keeps the page open.
        if (!asNew && !found) {
            if (plat::MessageBox("Upravovaný štítek se nepodařilo najít!\nJe možné, že byl vymazán jiným "
                                 "uživatelem, který k tomu měl oprávnění.\nPřejete si štítek vložit jako nový?",
                                 "Štítek nenalezen", plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES) {
                View.SetFocus("edit4Title");
                return false;
            }
            asNew = true;
        }
        int32_t error = kTagWritten;
        {
            // The lock lasts only for WriteTag and is released at the end of the block, before any
            // message box.
            TNUiJobLock lock = g.WaitUntilSyncJobIsDone("[TfrmUnidlgDLMR1::Save_EditTag]", 1);
            error = WriteTag(tags, asNew, id, organizerId, title);
        }
        if (error != kTagWritten) {
            static const char* const kErrors[] = {
                "",
                "Záznam se nepodařilo vytvořit!\nVáš počítač buď nemá dostatek volných prostředků (paměti RAM), "
                "nebo se jedná o chybu programu.\nDoporučujeme restartovat počítač a zkusit to znovu.",
                "Záznam se nepodařilo uložit!\nZřejmě došlo k chybě programu.\nDoporučujeme restartovat počítač a "
                "zkusit to znovu.",
                "Záznamu se nepodařilo přiřadit unikátní ID!\nKontaktujte technickou podporu.",
            };
            // error is one of the non-zero TagWriteError values here, so it picks the matching
            // message.
            MB(kErrors[error], "Chyba", plat::MB_ICONERROR);
            View.SetFocus("edit4Title");
            return false;
        }
        // The sync is requested only after a successful write.
        g.FastSync("Save_EditTag");
        return true;
    });
}
