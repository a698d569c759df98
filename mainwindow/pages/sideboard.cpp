// The record side panel: a read view of one record that slides in from the
// right edge, with its rows, subtasks and picture.

#include "mainwindow/pages/sideboard.h"

#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/page_services.h"
#include "model/contacts.h"
#include "model/hooks.h"
#include "model/model_lock.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "model/users_rights.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "view/image_table.h"
#include "view/view.h"

#include <cstdio>
#include <string>

// Returns an empty caption when the creator is the current user, so the author row is hidden for
// the user's own records. Otherwise the contact name wins over the calendar title, and the bare
// creator id comes last: creator 7, user 3 and both names null give "Autor: 7". A non-null empty
// name is still chosen over the title.
std::string SideboardAuthorCaption(uint32_t creatorId, uint32_t userId, const char* contactName,
                                   const char* calendarTitle)
{
    if (creatorId == userId)
        return "";
    if (contactName != nullptr)
        return std::string("Autor: ") + contactName;
    if (calendarTitle != nullptr)
        return std::string("Kalendář: ") + calendarTitle;
    return "Autor: " + std::to_string(creatorId);
}

// Notes take their separate note title and every other type takes its text. A null or empty result
// falls back to the fixed placeholder caption.
std::string SideboardTitleCaption(int32_t type, const char* noteTitle, const char* text)
{
    const char* title = type == rtNote ? noteTitle : text;
    return title != nullptr && title[0] != '\0' ? title : "[Bez nadpisu]";
}

// Only non-virtual top-level records (parentId 0) that the user may edit get the button enabled.
// The types note, anniversary, birthday and 9 never take subtasks.
bool SideboardNewSubtaskAllowed(bool isVirtual, uint32_t parentId, int32_t type, bool mayEdit)
{
    const bool typeTakesSubtasks = type != rtNote && type != rtAnniversary && type != rtBirthday && type != 9;
    return !isVirtual && parentId == 0 && typeTakesSubtasks && mayEdit;
}

// The picture sits 32 px in from the left and 7 px below the rows above it, 42 px narrower than
// the panel, and keeps its aspect ratio with integer division. With width 300 and a 516×387
// picture: Width = 258, Height = 258·100·387/516/100 = 193. A zero picture width leaves Height
// unset.
TNSideboardPictureBounds SideboardPictureBounds(int32_t width, int32_t contentHeight, int32_t pictureWidth,
                                                int32_t pictureHeight)
{
    TNSideboardPictureBounds bounds;
    bounds.Left = 32;
    bounds.Top = contentHeight + 7;
    bounds.Width = width - 42;
    if (pictureWidth > 0)
        bounds.Height = bounds.Width * 100 * pictureHeight / pictureWidth / 100;
    return bounds;
}

// A record whose picture is neither cached nor loaded yet is Loading, but only until its load job
// has run once. After that the same record reports NoPicture, so a missing file does not start job
// after job.
TNSideboardPictureState SideboardPictureState(bool hasPicture, bool cached, bool jobRan)
{
    if (!hasPicture)
        return TNSideboardPictureState::NoPicture;
    if (cached)
        return TNSideboardPictureState::Shown;
    return jobRan ? TNSideboardPictureState::NoPicture : TNSideboardPictureState::Loading;
}

// ---------------------------------------------------------------------------
// The panel

namespace {

// The scrollbox name doubles as the marker that the panel's controls already exist.
constexpr const char* kScrollbox = "scrollSideboard";
constexpr const char* kToolbar = "scrollSideboardToolbar";
// The name the toolbar gives the button added as "NewSubrecord"; click handlers look the button up
// by it.
constexpr const char* kNewSubrecord = "scrollSideboardToolbar_NewSubrecord";
constexpr const char* kPictureImage = "imgSideboardPicture";
// The row that says whether a picture is loading or missing.
constexpr const char* kPictureInfo = "btnSideboardPictureInfo";
// The background of every row and button.
constexpr plat::TColor kWhite = 0xFFFFFF;
// The colour of the secondary caption text and of the time row.
constexpr plat::TColor kGrey = 0x808080;
// The height reserved for the toolbar in the scrollbox's top bar.
constexpr int32_t kToolbarHeight = 32;
// Pixels the panel moves left on each slide tick.
constexpr int32_t kSlideStep = 50;
// The first slide interval in ms. It must differ from kNextTicks, because timerSideboardTimer
// treats any other interval as the first tick.
constexpr int32_t kFirstTick = 250;
// The interval in ms of every tick after the first.
constexpr int32_t kNextTicks = 25;

// One fixed row: a control name and an icon, where a null icon means the row gets none at
// creation.
struct RowShape {
    const char* name;
    const char* icon;
};

// The fixed rows, top to bottom.
constexpr RowShape kRows[] = {
    {"btnSideboardParentRecord", "imgArrowTreeUp"},
    {"btnSideboardRecordTime", "imgClock"},
    {"btnSideboardRecordText", "imgBluePencil"},
    {"btnSideboardAuthor", nullptr},
    {"btnSideboardRecordNote", nullptr},
    {"btnSideboardRecordHyperlink", "imgWeb16"},
    {kPictureInfo, "imgPictureSilver24"},
};

// Subtask buttons are named by index from 0 to sideboardSubrecordsCount - 1; deleting and laying
// them out rebuilds the names from that count.
std::string SubrecordName(int32_t number)
{
    return "btnSideboardSubrecord" + std::to_string(number);
}

// The common look of the fixed rows and the subtask buttons: dark text that keeps its colour on
// hover, a white panel, the icon beside the caption and word wrap. A new template is made for each
// CreateComponent call.
TNViewItem* RowTemplate()
{
    auto* shape = new TNViewItem();
    shape->Init();
    shape->NormalText = 0x323232;
    shape->HoverText = 0x323232;
    shape->PanelColor = kWhite;
    shape->TextHAlign = 0;
    shape->TextInsetX = 4;
    shape->IconPosition = 3;
    shape->WordWrap = 1;
    return shape;
}

// Sets the caption label's size and clears bold, so the title row has bold set back after this.
void SetRowFont(TNViewItem* row, int32_t size)
{
    if (plat::TLabel* text = row->Label(2)) {
        text->Font().SetSize(size);
        text->Font().SetStyle(text->Font().Style() & ~plat::fsBold);
    }
}

// The caption is also kept in ButtonTitle, because the layout reads it to decide whether the
// author row is shown. A null row is ignored.
void SetRowCaption(TNViewItem* row, const std::string& caption, const char* second = "")
{
    if (row == nullptr)
        return;
    row->ButtonTitle = TNString(caption.c_str());
    View.SetButtonTitle(row, caption.c_str(), second, kGrey, kWhite, true, false);
}

// The handler goes on the row's title label; a row without one gets no handler.
void OnRowClick(TNViewItem* row, std::function<void(plat::TComponent*)> handler)
{
    if (row != nullptr && row->TitleLabel.Get() != nullptr)
        row->TitleLabel.Get()->OnClick = std::move(handler);
}

TNViewItem* Row(const char* name)
{
    return View.GetComponent(name);
}

// Yields null when the scrollbox, its active inner or the content panel is missing, and callers
// then skip their work.
plat::TJvPanel* ContentOf(TNViewItem* scrollbox)
{
    TNViewInner* inner = scrollbox != nullptr ? View.GetActiveInner(scrollbox) : nullptr;
    return inner != nullptr ? inner->ContentPanel.Get() : nullptr;
}

// An hour of 99 prints only the date, as two-digit day and month and a four-digit year separated
// by dots. Any other time uses the record's full time text.
std::string TimeCaption(const TNTime& begin)
{
    TNString text;
    if (begin.Hodina == 99) {
        char date[32];
        std::snprintf(date, sizeof date, "%02u.%02u.%04u", begin.Den, begin.Mesic, begin.Rok);
        return date;
    }
    begin.ToStringAt(&text);
    return text.Text != nullptr ? text.Text : "";
}

// A free function so it can serve as the scrollbox's OnBeforeResize hook. It forwards to the main
// window and passes 0 as the width when none is given.
void ContentHeightOfRows(TNViewItem* scrollbox, int32_t* width, int32_t* height)
{
    if (frmMainDLMR1 != nullptr)
        frmMainDLMR1->ResizeSideboardRows(scrollbox, width != nullptr ? *width : 0, height);
}

} // namespace

// timerSideboard drives the slide-in; its interval here is replaced by OpenSideboard before each
// start. timerSideboardByID is a one-shot that disables itself on its first tick and opens a
// record after the click handler has returned.
void TfrmMainDLMR1::CreateSideboardTimers()
{
    timerSideboard = new plat::TTimer(this);
    timerSideboard->SetName("timerSideboard");
    timerSideboard->SetEnabled(false);
    timerSideboard->SetInterval(40);
    timerSideboard->OnTimer = [this](plat::TComponent*) { timerSideboardTimer(); };
    timerSideboardByID = new plat::TTimer(this);
    timerSideboardByID->SetName("timerSideboardByID");
    timerSideboardByID->SetEnabled(false);
    timerSideboardByID->SetInterval(1);
    timerSideboardByID->OnTimer = [this](plat::TComponent*) { timerSideboardByIDTimer(); };
}

// Builds the panel once: the scrollbox, then its toolbar, then the fixed rows in kRows order. It
// returns early if the scrollbox already exists.
void TfrmMainDLMR1::CreateSideboardComponents()
{
    Guarded("[TfrmMainDLMR1::CreateSideboardComponents]", [&] {
        if (pSideboard == nullptr || View.GetComponent(kScrollbox) != nullptr)
            return;
        pSideboard->SetVisible(false);
        pSideboard->SetWidth(sideboardWidth);
        TNViewItem* scrollbox =
            View.CreateComponent(cmpScrollbox, kScrollbox, this, pSideboard, 0, "", 1, -1, nullptr, nullptr, 3);
        if (scrollbox == nullptr)
            return;
        // The toolbar lives in the scrollbox's top bar and takes kToolbarHeight of it.
        TNViewItem* toolbar = View.CreateComponent(cmpToolbar, kToolbar, this, scrollbox->TopBarPanel.Get(), 0, "", 1,
                                                   -1, nullptr, scrollbox, 3);
        if (toolbar != nullptr) {
            scrollbox->TopBarItem = toolbar;
            scrollbox->TopBarShown = 1;
            scrollbox->TopBarHeight = kToolbarHeight;
            // priToolbar prepares a button, and AddToolbarComponent adds it after its caption and
            // icon are set. A right value of 1 places the close button on the right side.
            auto addButton = [&](const char* name, const char* caption, const char* icon, uint8_t right) {
                TNViewItem* prepared = View.priToolbar(toolbar, cmpButton, name, right);
                if (prepared == nullptr)
                    return static_cast<TNViewItem*>(nullptr);
                prepared->ButtonTitle = TNString(caption);
                prepared->IconName = TNString(icon);
                // Beside the caption: above it, both do not fit the bar's height.
                prepared->IconPosition = 3;
                prepared->AutoWidth = 1;
                return View.AddToolbarComponent(prepared);
            };
            TNViewItem* add = addButton("NewSubrecord", "Nový podúkol...", "imgNewSubrecord", 0);
            // The click looks the button up again by name instead of keeping the pointer returned
            // here.
            OnRowClick(add,
                       [this](plat::TComponent*) { btnSideboardNewSubrecordClick(View.GetComponent(kNewSubrecord)); });
            TNViewItem* close = addButton("CloseSideboard", "", "imgCloseXBlack", 1);
            OnRowClick(close, [this](plat::TComponent*) { btnSideboardCloseClick(); });
        }
        plat::TJvPanel* content = ContentOf(scrollbox);
        // A row that fails to create is skipped, and later lookups by name then find nothing and
        // leave it alone.
        for (const RowShape& shape : kRows) {
            TNViewItem* row =
                View.CreateComponent(cmpButton, shape.name, this, content, 0, "", 1, -1, RowTemplate(), scrollbox, 3);
            if (row == nullptr)
                continue;
            row->SetFlatButtonColors(kWhite);
            if (shape.icon != nullptr)
                row->SetIcon(shape.icon, true);
            SetRowFont(row, 10);
        }
        // Runs after SetRowFont has cleared bold, so only the title ends up bold.
        if (TNViewItem* title = Row("btnSideboardRecordText")) {
            if (plat::TLabel* text = title->Label(2))
                text->Font().SetStyle(text->Font().Style() | plat::fsBold);
        }
        OnRowClick(Row("btnSideboardParentRecord"), [this](plat::TComponent*) { btnSideboardParentRecordClick(); });
        OnRowClick(Row("btnSideboardRecordText"), [this](plat::TComponent*) { btnSideboardEditRecordClick(); });
        OnRowClick(Row("btnSideboardRecordHyperlink"), [this](plat::TComponent*) { btnSideboardHyperlinkClick(); });
        OnRowClick(Row("btnSideboardAuthor"), [this](plat::TComponent*) { btnSideboardOpenPageOrCalendarClick(); });
        // Before each resize the scrollbox asks ResizeSideboardRows for the content height.
        scrollbox->OnBeforeResize = ContentHeightOfRows;
    });
}

// The resting left edge: with a client width of 1200 and a panel width of 300 it is 1200 - 300 - 2
// = 898.
int32_t TfrmMainDLMR1::SideboardFinalLeft()
{
    return ClientWidth() - sideboardWidth - 2;
}

// The record is looked up again by id and account on each call instead of holding a pointer; id 0
// means none is shown.
TNPIMRecord* TfrmMainDLMR1::SideboardRecord()
{
    if (sideboardRecordId == 0)
        return nullptr;
    int32_t position = -1;
    return GetRecordWithPos(sideboardPimSrvPos, sideboardRecordId, position);
}

// Frees the image control and the cached model image that sideboardPicture_ holds with
// FreeModelImage as its deleter.
void TfrmMainDLMR1::DeleteSideboardPicture()
{
    if (plat::TImage* image = sideboardImage_.Get())
        image->Free();
    sideboardImage_ = nullptr;
    sideboardPicture_.reset();
}

// The record id and the picture-job marker are cleared even when the panel is already hidden.
void TfrmMainDLMR1::HideSideboard()
{
    Guarded("[TfrmMainDLMR1::HideSideboard]", [&] {
        if (pSideboard != nullptr && pSideboard->Visible()) {
            DeleteSideboardPicture();
            timerSideboard->SetEnabled(false);
            pSideboard->SetVisible(false);
            sideboardLayoutCounter = 0;
        }
        sideboardRecordId = 0;
        sideboardPictureJobFor_ = 0;
    });
}

// Clears the previous picture, then either shows the cached image, starts a load job, or shows the
// no-picture row. The result depends on SideboardPictureState and the job marker.
void TfrmMainDLMR1::FillSideboardPicture(TNPIMRecord& record)
{
    DeleteSideboardPicture();
    const bool hasPicture = record.Extras().MainPicture != 0;
    TNModelImage* cached = nullptr;
    // The cache is asked for the width SideboardPictureBounds gives the picture (panel width -
    // 42).
    if (hasPicture && record.ParentPIM != nullptr && record.ParentPIM->Records != nullptr)
        cached = record.ParentPIM->Records->getImageFromFileByWidth(record.ID, sideboardWidth - 42);
    sideboardPicture_ = {cached, FreeModelImage};
    const TNSideboardPictureState state =
        SideboardPictureState(hasPicture, cached != nullptr, sideboardPictureJobFor_ == record.ID);
    TNViewItem* info = Row(kPictureInfo);
    if (state == TNSideboardPictureState::Shown) {
        if (plat::TJvPanel* content = ContentOf(View.GetComponent(kScrollbox))) {
            auto* control = new plat::TImage(this);
            control->SetName(kPictureImage);
            control->SetStretch(true);
            control->Picture().Assign(cached->Picture());
            // The real bounds are set in ResizeSideboardRows once the height of the rows above is
            // known.
            control->SetBounds(0, 0, 0, 0);
            control->SetParent(content);
            sideboardImage_ = control;
        }
        if (info != nullptr)
            info->UIntValue = 0;
        return;
    }
    if (info == nullptr)
        return;
    // A non-zero value shows the info row, unless a picture is shown.
    info->UIntValue = record.ID;
    if (state == TNSideboardPictureState::Loading) {
        info->SetIcon("imgSandClock24", true);
        SetRowCaption(info, "Nahrávám obrázek...");
        // The marker is set before the job runs, so the next fill of this record without a cached
        // image reports no picture instead of starting another job.
        sideboardPictureJobFor_ = record.ID;
        TNPageJob job;
        job.Tag = 9;
        job.RecordID = record.ID;
        job.pim_srv_pos = record.GetParentPIMPos();
        RunPageJob(job);
    } else {
        info->SetIcon("imgPictureSilver24", true);
        SetRowCaption(info, "Záznam nemá obrázek");
    }
}

void TfrmMainDLMR1::FillSideboardSubtasks(const TNPIMRecord& record, bool showHidden)
{
    // Old buttons are deleted from the highest index down, and the count restarts at 0.
    for (int32_t number = sideboardSubrecordsCount - 1; number >= 0; --number)
        View.DeleteComponent(SubrecordName(number).c_str(), false);
    sideboardSubrecordsCount = 0;
    TNViewItem* scrollbox = View.GetComponent(kScrollbox);
    plat::TJvPanel* content = ContentOf(scrollbox);
    // Subtasks are gathered from the first record set only.
    TNPIM* set = PIM[0];
    if (set == nullptr || set->Records == nullptr || content == nullptr)
        return;
    struct Subtask {
        uint32_t ID;
        std::string Text;
    };
    std::vector<Subtask> subtasks;
    {
        // Under the read guard only ids and text are copied. No record pointer is used after the
        // guard ends, and the controls are created without it.
        TNModelReadGuard readGuard;
        const TNPIMRecords& records = *set->Records;
        for (int32_t i = 0; i < records.Count; ++i) {
            const TNPIMRecord* sub = records.Items[i];
            if (sub == nullptr || sub->Deleted != 0 || sub->ParentID != record.ID || (sub->Hidden && !showHidden))
                continue;
            subtasks.push_back({sub->ID, sub->Text.Text != nullptr ? sub->Text.Text : ""});
        }
    }
    for (const Subtask& sub : subtasks) {
        // The name uses the count of buttons created so far, so names stay contiguous even if a
        // creation fails.
        TNViewItem* button = View.CreateComponent(cmpButton, SubrecordName(sideboardSubrecordsCount).c_str(), this,
                                                  content, 0, "", 1, -1, RowTemplate(), scrollbox, 3);
        if (button == nullptr)
            continue;
        button->UIntValue = sub.ID;
        button->SetFlatButtonColors(kWhite);
        button->SetIcon("imgTransparent14", true);
        SetRowFont(button, 10);
        SetRowCaption(button, sub.Text);
        // The click resolves the button by component id when it happens, and it opens the subtask
        // by the id stored in UIntValue.
        const uint32_t componentId = button->ComponentId;
        OnRowClick(button, [this, componentId](plat::TComponent*) {
            btnSideboardSubRecordClick(View.GetComponentById(componentId));
        });
        ++sideboardSubrecordsCount;
    }
}

// Fills every row from the record and then either slides the panel in from the right edge or
// places it at once. slideIn false is a refill in place, as ReopenSideboard uses it.
void TfrmMainDLMR1::OpenSideboard(TNPIMRecord* record, bool slideIn)
{
    Guarded("[TfrmMainDLMR1::OpenSideboard]", [&] {
        TNViewItem* scrollbox = View.GetComponent(kScrollbox);
        if (record == nullptr || pSideboard == nullptr || scrollbox == nullptr)
            return;
        // 1. A second click on the same search result closes the panel.
        // A refill in place (tag 202) is no click.
        if (slideIn && controlActive == kSearch && pSideboard->Visible() && sideboardRecordId == record->ID) {
            // The id is cleared here as well, so the next click on this result opens the panel
            // again.
            btnESCClick();
            sideboardRecordId = 0;
            return;
        }
        if (slideIn)
            btnESCClick();
        LogTextInt("[TfrmMainDLMR1::OpenSideboard][BEGIN] record->HasEnd = ", record->HasEnd ? 1 : 0);
        // A different record clears the job marker, so its picture may be loaded.
        if (sideboardRecordId != record->ID)
            sideboardPictureJobFor_ = 0;
        sideboardRecordId = record->ID;
        sideboardPimSrvPos = record->GetParentPIMPos();
        sideboardLayoutCounter = 0;
        const bool showHidden = Setup.GetBool("Settings_ShowHiddenRecords");
        const std::unique_ptr<TNUsersRights> rights = record->GetUsersRights("OpenSideboard");
        // Any role above 0 counts as the right to edit; with no rights object the record is
        // read-only.
        const bool mayEdit = rights != nullptr && rights->Role > 0;

        // 2. Time.
        if (TNViewItem* time = Row("btnSideboardRecordTime")) {
            // A UIntValue of 0 hides the time row in the layout.
            time->UIntValue = record->HasBegin ? record->ID : 0;
            SetRowCaption(time, record->HasBegin ? TimeCaption(record->Begin) : "");
            if (plat::TLabel* text = time->Label(2))
                text->Font().SetColor(kGrey);
        }
        // 3. Title; 10. it is also the edit row.
        if (TNViewItem* title = Row("btnSideboardRecordText")) {
            // The note title is fetched only for notes.
            std::unique_ptr<TNString> noteTitle = record->Type == rtNote ? record->GetNoteTitle() : nullptr;
            const std::string caption = SideboardTitleCaption(
                record->Type, noteTitle != nullptr ? noteTitle->Text : nullptr, record->Text.Text);
            title->UIntValue = record->ID;
            title->SetIcon(mayEdit ? "imgBluePencil" : "imgInfoSilver", true);
            SetRowCaption(title, caption, mayEdit ? "" : "Nelze editovat ");
        }
        // 4. Author.
        if (TNViewItem* author = Row("btnSideboardAuthor")) {
            TNPIM* set = record->ParentPIM;
            const uint32_t userId = set != nullptr ? set->UserID : 0;
            TNString name;
            TNString title;
            // The contact name is looked up only for records created by someone else.
            const bool nameKnown = set != nullptr && record->CreatedByUserID != userId &&
                                   set->Contacts.GetFullNameByContactUserID(record->CreatedByUserID, name);
            // The calendar title is tried only when no contact name was found.
            const bool titleKnown =
                set != nullptr && !nameKnown && set->Organizers.GetReadableTitleByID_2(record->OrganizerID, &title);
            // The layout shows this row only with a non-zero creator and a non-empty caption, so
            // records the user created stay hidden.
            author->UIntValue = record->CreatedByUserID;
            SetRowCaption(author,
                          SideboardAuthorCaption(record->CreatedByUserID, userId,
                                                 nameKnown ? (name.Text != nullptr ? name.Text : "") : nullptr,
                                                 titleKnown ? (title.Text != nullptr ? title.Text : "") : nullptr));
        }
        // 5. Note, as plain text.
        if (TNViewItem* note = Row("btnSideboardRecordNote")) {
            // The plain-text note is preferred; the raw note is used only when the plain one is
            // empty, and an empty note hides the row.
            const TNString& text = !record->PlainNote.IsEmpty() ? record->PlainNote : record->Note;
            note->UIntValue = text.IsEmpty() ? 0 : record->ID;
            SetRowCaption(note, text.Text != nullptr ? text.Text : "");
        }
        // 6. Picture.
        FillSideboardPicture(*record);
        // 7. Web link.
        if (TNViewItem* link = Row("btnSideboardRecordHyperlink")) {
            // The link row is always shown.
            link->UIntValue = record->ID;
            SetRowCaption(link, "Otevřít na webu");
        }
        if (TNViewItem* parent = Row("btnSideboardParentRecord")) {
            int32_t position = -1;
            // The parent is looked up with position 0, not with the panel's account; a missing
            // parent hides the row.
            const TNPIMRecord* up = record->ParentID != 0 ? GetRecordWithPos(0, record->ParentID, position) : nullptr;
            parent->UIntValue = up != nullptr ? up->ID : 0;
            SetRowCaption(parent, up != nullptr && up->Text.Text != nullptr ? up->Text.Text : "");
        }
        // 8. Subtasks.
        FillSideboardSubtasks(*record, showHidden);
        // 9. New subtask.
        if (TNViewItem* add = View.GetComponent(kNewSubrecord)) {
            // Disabled buttons carry record id 0, which btnSideboardNewSubrecordClick refuses.
            const bool allowed = SideboardNewSubtaskAllowed(record->Virtual, record->ParentID, record->Type, mayEdit);
            add->Enabled = allowed ? 1 : 0;
            add->CarriedRecordId = allowed ? record->ID : 0;
            add->SetIcon(allowed ? "imgNewSubrecord" : "imgNewSubrecordDisabled", true);
            SetRowCaption(add, allowed ? "Přidat podúkol " : "Nelze Přidat podúkol ");
        }
        // 11. Place and show.
        pSideboard->SetBounds(pSideboard->Left(), pDesk != nullptr ? pDesk->Top() : 0, sideboardWidth,
                              pDesk != nullptr ? pDesk->Height() : ClientHeight());
        if (slideIn) {
            // The rows are laid out before the panel becomes visible. The panel then starts just
            // past the right edge at ClientWidth, and the timer moves it in.
            View.ResizeScrollbox(scrollbox, 0, 0, sideboardWidth, pSideboard->Height(), true, 1, 0,
                                 "TfrmMainDLMR1::OpenSideboard_A");
            pSideboard->SetLeft(ClientWidth());
            pSideboard->SetVisible(true);
            pSideboard->BringToFront();
            timerSideboard->SetInterval(kFirstTick);
            timerSideboard->SetEnabled(true);
        } else {
            // Without a slide the panel goes straight to its resting place and is laid out after
            // it is shown.
            pSideboard->SetLeft(SideboardFinalLeft());
            pSideboard->SetVisible(true);
            pSideboard->BringToFront();
            View.ResizeScrollbox(scrollbox, 0, 0, sideboardWidth, pSideboard->Height(), true, 1, 0,
                                 "TfrmMainDLMR1::OpenSideboard_B");
        }
        LogText("[TfrmMainDLMR1::OpenSideboard][END]");
    });
}

void TfrmMainDLMR1::ResizeSideboard()
{
    Guarded("[TfrmMainDLMR1::ResizeSideboard]", [&] {
        TNViewItem* scrollbox = View.GetComponent(kScrollbox);
        if (pSideboard == nullptr || !pSideboard->Visible() || scrollbox == nullptr || pDesk == nullptr)
            return;
        // A panel still sliding in keeps its place; the slide ends at the new edge.
        const int32_t left = timerSideboard->Enabled() ? pSideboard->Left() : SideboardFinalLeft();
        pSideboard->SetBounds(left, pDesk->Top(), sideboardWidth, pDesk->Height());
        // Clearing the counter lets ResizeSideboardRows place the rows again at the new size.
        sideboardLayoutCounter = 0;
        View.ResizeScrollbox(scrollbox, 0, 0, sideboardWidth, pSideboard->Height(), true, 1, 0,
                             "TfrmMainDLMR1::ResizeSideboard");
    });
}

// Refills the visible panel in place from a fresh lookup of its record. Nothing is done when the
// panel is hidden or its record is gone.
void TfrmMainDLMR1::ReopenSideboard()
{
    Guarded("[TfrmMainDLMR1::ReopenSideboard]", [&] {
        if (pSideboard == nullptr || !pSideboard->Visible())
            return;
        sideboardLayoutCounter = 0;
        if (TNPIMRecord* record = SideboardRecord())
            OpenSideboard(record, false);
    });
}

void TfrmMainDLMR1::timerSideboardTimer()
{
    Guarded("[TfrmMainDLMR1::timerSideboardTimer]", [&] {
        TNViewItem* scrollbox = View.GetComponent(kScrollbox);
        const int32_t height = pSideboard->Height();
        // The first tick after OpenSideboard still has kFirstTick as its interval. It lays out the
        // scrollbox once more and switches to the faster interval.
        if (timerSideboard->Interval() != kNextTicks) {
            View.ResizeScrollbox(scrollbox, 0, 0, sideboardWidth, height, true, 1, 0,
                                 "TfrmMainDLMR1::timerSideboardTimer_A");
            timerSideboard->SetInterval(kNextTicks);
        }
        pSideboard->SetLeft(pSideboard->Left() - kSlideStep);
        const int32_t finalLeft = SideboardFinalLeft();
        // Client 1200 and width 300: the panel moves 1150, 1100, … 900, 850, and the seventh tick
        // clamps it to 898 and stops the timer.
        if (pSideboard->Left() <= finalLeft) {
            pSideboard->SetLeft(finalLeft);
            timerSideboard->SetEnabled(false);
            View.ResizeScrollbox(scrollbox, 0, 0, sideboardWidth, height, true, 1, 0,
                                 "TfrmMainDLMR1::timerSideboardTimer_B");
        }
    });
}

// Stacks the visible rows top to bottom and reports the total height. Hidden rows are sized to
// zero. The order is parent, time, title, author, picture, picture info, note, link, then
// subtasks.
void TfrmMainDLMR1::ResizeSideboardRows(TNViewItem*, int32_t, int32_t* height)
{
    // After two layout passes for a fill, later calls leave *height unchanged. Opening, resizing
    // and hiding the panel reset the counter.
    if (height == nullptr || sideboardLayoutCounter >= 2)
        return;
    const int32_t W = sideboardWidth;
    int32_t content = 0;
    auto place = [&](const char* name, bool shown) {
        TNViewItem* row = View.GetComponent(name);
        if (row == nullptr)
            return;
        if (!shown) {
            View.ResizeButton(row, 0, 0, 0, 0, true);
            return;
        }
        // A height of -1 is passed, and the row's own panel height is then added to the running
        // total.
        View.ResizeButton(row, 0, content, W - 10, -1, true);
        content += row->Panel.Get() != nullptr ? row->Panel.Get()->Height() : 0;
    };
    auto valueOf = [](const char* name) {
        TNViewItem* row = View.GetComponent(name);
        return row != nullptr ? row->UIntValue : 0u;
    };
    place("btnSideboardParentRecord", valueOf("btnSideboardParentRecord") != 0);
    place("btnSideboardRecordTime", valueOf("btnSideboardRecordTime") != 0);
    place("btnSideboardRecordText", true);
    TNViewItem* author = View.GetComponent("btnSideboardAuthor");
    place("btnSideboardAuthor", author != nullptr && author->UIntValue != 0 && !author->ButtonTitle.IsEmpty());
    plat::TImage* picture = sideboardImage_.Get();
    const bool pictureShown = picture != nullptr && picture->Picture().Width() > 0 && picture->Picture().Height() > 0;
    if (pictureShown) {
        const TNSideboardPictureBounds bounds =
            SideboardPictureBounds(W, content, picture->Picture().Width(), picture->Picture().Height());
        picture->SetBounds(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
        picture->SetVisible(true);
        // Besides the picture height, 7 px sit above it (from bounds.Top) and 7 px below.
        content += bounds.Height + 14;
    }
    place(kPictureInfo, !pictureShown && valueOf(kPictureInfo) != 0);
    place("btnSideboardRecordNote", valueOf("btnSideboardRecordNote") != 0);
    place("btnSideboardRecordHyperlink", true);
    for (int32_t number = 0; number < sideboardSubrecordsCount; ++number)
        place(SubrecordName(number).c_str(), true);
    ++sideboardLayoutCounter;
    *height = content;
}

void TfrmMainDLMR1::timerSideboardByIDTimer()
{
    Guarded("[TfrmMainDLMR1::timerSideboardByIDTimer]", [&] {
        // Disabled first, so the timer fires only once per SetEnabled(true).
        timerSideboardByID->SetEnabled(false);
        int32_t position = -1;
        // The tag carries the record id, and the record is looked up with position 0. A missing
        // record makes OpenSideboard return without change.
        TNPIMRecord* record = GetRecordWithPos(0, static_cast<uint32_t>(timerSideboardByID->Tag()), position);
        OpenSideboard(record, true);
    });
}

void TfrmMainDLMR1::btnSideboardCloseClick()
{
    HideSideboard();
}

void TfrmMainDLMR1::FormMouseDown()
{
    btnESCClick();
}

void TfrmMainDLMR1::btnSideboardParentRecordClick()
{
    Guarded("[TfrmMainDLMR1::btnSideboardParentRecordClick]", [&] {
        // Only the parent id is kept across btnESCClick, and the parent is looked up after it.
        const TNPIMRecord* shown = SideboardRecord();
        const uint32_t parentId = shown != nullptr ? shown->ParentID : 0;
        btnESCClick();
        int32_t position = -1;
        if (parentId != 0)
            OpenSideboard(GetRecordWithPos(0, parentId, position), true);
    });
}

void TfrmMainDLMR1::btnSideboardEditRecordClick()
{
    Guarded("[TfrmMainDLMR1::btnSideboardEditRecordClick]", [&] {
        const uint32_t id = sideboardRecordId;
        btnESCClick();
        int32_t position = -1;
        TNPIMRecord* record = GetRecordWithPos(0, id, position);
        if (record == nullptr)
            return;
        const std::unique_ptr<TNUsersRights> rights = record->GetUsersRights("btnSideboardEditRecordClick");
        // Without edit rights the title click opens the record in the panel again instead of the
        // editor.
        if (rights == nullptr || rights->Role == 0)
            OpenSideboard(record, true);
        else
            EditRecord(record, 0, 0, nullptr, 0, 0);
    });
}

void TfrmMainDLMR1::btnSideboardHyperlinkClick()
{
    Guarded("[TfrmMainDLMR1::btnSideboardHyperlinkClick]", [&] {
        const uint32_t id = sideboardRecordId;
        btnESCClick();
        // The record id reaches the popup menu's open-on-web handler through the popup's tag.
        popupRecord->SetTag(id);
        pmnuRecordOpenOnWebClick();
    });
}

void TfrmMainDLMR1::btnSideboardSubRecordClick(TNViewItem* button)
{
    Guarded("[TfrmMainDLMR1::btnSideboardSubRecordClick]", [&] {
        const uint32_t id = button != nullptr ? button->UIntValue : 0;
        btnESCClick();
        // The subtask is opened from timerSideboardByID after this handler returns, with the id
        // passed in the timer's tag.
        timerSideboardByID->SetTag(id);
        timerSideboardByID->SetEnabled(true);
    });
}

void TfrmMainDLMR1::btnSideboardNewSubrecordClick(TNViewItem* button)
{
    Guarded("[TfrmMainDLMR1::btnSideboardNewSubrecordClick]", [&] {
        // Disabled buttons, or buttons carrying record 0, do nothing.
        if (button == nullptr || button->Enabled == 0 || button->CarriedRecordId == 0)
            return;
        int32_t position = -1;
        TNPIMRecord* parent = GetRecordWithPos(sideboardPimSrvPos, button->CarriedRecordId, position);
        if (parent != nullptr)
            EditRecord(nullptr, parent->ID, 0, nullptr, 0, 0, parent->GetParentPIMPos());
    });
}

void TfrmMainDLMR1::btnSideboardOpenPageOrCalendarClick()
{
    Guarded("[TfrmMainDLMR1::btnSideboardOpenPageOrCalendarClick]", [&] {
        const TNPIMRecord* shown = SideboardRecord();
        // The organizer id and account are read before btnESCClick, and a zero organizer opens
        // nothing.
        const uint32_t organizerId = shown != nullptr ? shown->OrganizerID : 0;
        const int32_t account = sideboardPimSrvPos;
        btnESCClick();
        if (organizerId != 0)
            pages_->Pages_ShowCalendarOrPage(account, organizerId);
    });
}
