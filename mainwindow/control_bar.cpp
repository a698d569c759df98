/*
 * Builds and drives the main window's bar of view buttons from one table, kControlViews. The
 * table's order also indexes createdButtonIds_ and the desk panels in gDeskPageChanged. A click on
 * a button's title label reaches ControlButtonClick through the label's tag, which holds the view
 * id. The click leaves the old view, builds the new page's components on first use, switches the
 * desk page and refreshes the page through UpdateActuallyShownData. Page changes made elsewhere
 * come back through gDeskPageChanged, which maps the page name to a view id. Busy flags stop the
 * click, ESC and desk-resize handlers from re-entering themselves.
 */
#include "foundation/common.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/string.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/page_services.h"
#include "online/busy_flag.h"
#include "online/global.h"
#include "online/window_state.h"
#include "platform/gui/button.h"
#include "platform/gui/edit.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "view/hooks.h"
#include "view/view.h"

#include <cstring>
#include <string>

// One view of the control bar: its id, button, caption, page, image and
// page callbacks.
struct TfrmMainDLMR1::ControlView {
    // Stored in the title label's tag and in controlActive; lookups search the table in order, so
    // the first entry with a given id wins.
    int8_t id;
    // Component name of the view's button, as passed to View.GetComponent.
    const char* button;
    const char* caption;
    // Name of the desk page shown for the view; PageOfView and ViewOfPage translate between it and
    // the id.
    const char* page;
    const char* image;
    // Builds the page's components; it runs again only when the button's ComponentId differs from
    // the one recorded (see ControlViewCreated).
    void (*create)(TNPageServices& pages);
    // Re-lays out the page's components on a desk resize, and only after create has run for the
    // current button.
    void (*layout)(TNPageServices& pages);
};

namespace {

using ControlView = TfrmMainDLMR1::ControlView;

// Entry order matters: IndexOf turns an entry into its position, which indexes createdButtonIds_
// and the desks array in gDeskPageChanged, and ResizeControl places the buttons in this order.
const ControlView kControlViews[] = {
    {TfrmMainDLMR1::kHomepage, "btnControlHomepage", "HLAVNÍ\nSTRÁNKA", "Homepage", "imgControlHomepage",
     [](TNPageServices& p) { p.CreateHomepageComponents(); }, [](TNPageServices& p) { p.ResizeHomepageComponents(); }},
    {TfrmMainDLMR1::kCalendar, "btnControlCalendar", "KALENDÁŘ", "Calendar", "imgControlCalendar",
     [](TNPageServices& p) { p.CreateCalendarComponents(); }, [](TNPageServices& p) { p.ResizeCalendarComponents(); }},
    {TfrmMainDLMR1::kTasks, "btnControlTasks", "ÚKOLY", "Tasks", "imgControlTasks",
     [](TNPageServices& p) { p.CreateTasksComponents(1); }, [](TNPageServices& p) { p.ResizeTasksComponents(1); }},
    {TfrmMainDLMR1::kNotes, "btnControlNotes", "POZNÁMKY", "Notes", "imgControlNotes",
     [](TNPageServices& p) { p.CreateNotesComponents(1); }, [](TNPageServices& p) { p.ResizeNotesComponents(); }},
    {TfrmMainDLMR1::kPages, "btnControlPages", "STRÁNKY", "Pages", "imgControlPages",
     [](TNPageServices& p) { p.CreatePagesComponents(1); }, [](TNPageServices& p) { p.ResizePagesComponents(); }},
    {TfrmMainDLMR1::kSearch, "btnControlSearch", "HLEDÁNÍ", "Search", "imgControlSearch",
     [](TNPageServices& p) { p.CreateSearchComponents(1); }, [](TNPageServices& p) { p.ResizeSearchComponents(); }},
};
constexpr int kControlViewCount = sizeof(kControlViews) / sizeof(kControlViews[0]);

// Position of an entry in kControlViews, meaningful only for pointers into the table; for example,
// the Notes entry gives 3.
int IndexOf(const ControlView* view)
{
    return static_cast<int>(view - kControlViews);
}

// Gives an empty string for an id not in the table.
const char* PageOfView(int32_t id)
{
    for (const ControlView& view : kControlViews) {
        if (view.id == id)
            return view.page;
    }
    return "";
}

// Unknown page names, Login included, fall back to the home page id. Callers that need an exact
// match compare PageOfView of the result with the name again.
int8_t ViewOfPage(const std::string& page)
{
    for (const ControlView& view : kControlViews) {
        if (page == view.page)
            return view.id;
    }
    return TfrmMainDLMR1::kHomepage;
}

} // namespace

// Returns a pointer into the static table, or nullptr for an unknown id.
const TfrmMainDLMR1::ControlView* TfrmMainDLMR1::FindControlView(int32_t id) const
{
    for (const ControlView& view : kControlViews) {
        if (view.id == id)
            return &view;
    }
    return nullptr;
}

// Null for an unknown id; otherwise whatever View.GetComponent returns for the button name.
TNViewItem* TfrmMainDLMR1::ControlButton(int32_t id)
{
    const ControlView* view = FindControlView(id);
    return view != nullptr ? View.GetComponent(view->button) : nullptr;
}

// A view counts as built only for the button instance whose ComponentId was recorded. If the
// button is recreated with a new id, the page is built again on the next click.
bool TfrmMainDLMR1::ControlViewCreated(const ControlView& view, const TNViewItem* button) const
{
    return button != nullptr && createdButtonIds_[IndexOf(&view)] == button->ComponentId;
}

// The id is recorded only after create returns, so a create that throws leaves the view unbuilt,
// and the next click tries again.
void TfrmMainDLMR1::RunCreateCallback(const ControlView& view, TNViewItem* button)
{
    view.create(*pages_);
    createdButtonIds_[IndexOf(&view)] = button->ComponentId;
}

// Creates one button per table entry from a template item that carries the colours and caption. A
// failed creation is skipped, and that view is left without a button.
void TfrmMainDLMR1::CreateControlComponents(plat::TWinControl* parent)
{
    Guarded("[TfrmMainDLMR1::CreateControlComponents]", [&] {
        for (const ControlView& view : kControlViews) {
            // Template passed to View.CreateComponent; its colours and caption seed the new
            // button.
            auto* shape = new TNViewItem();
            shape->Init();
            shape->NormalText = 0x646464;
            shape->ActiveStart = View.ButtonColors[4];
            shape->ActiveEnd = View.ButtonColors[5];
            shape->ButtonTitle = TNString(view.caption);
            TNViewItem* button =
                View.CreateComponent(cmpButton, view.button, this, parent, 0, "", 1, -1, shape, nullptr, 3);
            if (button == nullptr)
                continue;
            // The template gives no text colours: the hover's end restores
            // this one.
            button->NormalText = 0x646464;
            if (plat::TLabel* text = button->Labels[0].Get()) {
                text->Font().SetSize(8);
                text->Font().SetColor(0x646464);
            }
            button->SetFlatButtonColors(View.FormColor);
            button->SetIcon(view.image, true);
            if (plat::TLabel* control = button->TitleLabel.Get()) {
                // The tag carries the view id to ControlButtonClick, which reads sender->Tag() to
                // choose the view.
                control->SetTag(view.id);
                control->OnClick = [this](plat::TComponent* sender) { ControlButtonClick(sender); };
            }
            // Placeholder geometry only; ResizeControl sets the real position and size.
            View.ResizeButton(button, 0, 0, 50, 50, true);
        }
    });
}

// Narrow windows get a row across the bar without captions; wider ones get a column with captions.
// Buttons are squares laid edge to edge from offset 14. Example: a row with barHeight 64 gives
// side 50 and x positions 14, 64, 114, and so on. A column with barWidth 77 also gives side 50, at
// y positions 14, 64, 114.
void TfrmMainDLMR1::ResizeControl(int32_t width, int32_t, int32_t barHeight, int32_t barWidth)
{
    Guarded("[TfrmMainDLMR1::ResizeControl]", [&] {
        const bool row = width <= TNCommon::NarrowWindowWidth;
        const int32_t side = row ? barHeight - 14 : barWidth - 27;
        int32_t position = 14;
        for (const ControlView& view : kControlViews) {
            TNViewItem* button = View.GetComponent(view.button);
            if (button == nullptr)
                continue;
            const char* title = row ? "" : view.caption;
            button->ButtonTitle = TNString(title);
            View.SetButtonTitle(button, title, "", 0, 0, true, false);
            if (row)
                View.ResizeButton(button, position, 7, side, side, false);
            else
                View.ResizeButton(button, 14, position, side, side, false);
            // A missing button is skipped before this step, so the buttons after it close up the
            // gap.
            position += side;
        }
    });
}

// Switches to the view whose id is in the sender's tag. With no sender, it switches to the view
// matching the desk's active page.
void TfrmMainDLMR1::ControlButtonClick(plat::TComponent* sender)
{
    // A switch caused by a switch's own callbacks is dropped.
    TNBusyFlagTakeOf<uint8_t> busy(controlClickBusy);
    if (!busy.Taken())
        return;
    LogText("[ControlButtonClick][BEGIN]");
    // Freezes painting and hides the desk while the views switch; Thaw's destructor undoes this on
    // every way out of the function from here on.
    InvalidateMainWindowEx(1);
    struct Thaw {
        TfrmMainDLMR1& form;
        ~Thaw() { form.InvalidateMainWindowEx(0); }
    } thaw{*this};

    Guarded("[TfrmMainDLMR1::ControlButtonClick]", [&] {
        LogText("[ControlButtonClick][A]");
        // 2. Leave the old view.
        if (controlActive == kHomepage) {
            pages_->SaveEditedNote(1);
        } else if (controlActive == kNotes) {
            pages_->SaveEditedNote(2);
            pages_->ForgetEditedNote();
        }
        LogText("[ControlButtonClick][A2]");
        if (TNViewItem* old = ControlButton(controlActive)) {
            old->SetActiveButtonColors(false);
            old->SetFlatButtonColors(View.FormColor);
        }

        // 3. The new view.
        LogText("[ControlButtonClick][B]");
        // The sender is the title label set up in CreateControlComponents, and its tag is the view
        // id; a null sender maps the active page back to its view.
        const int8_t id = sender != nullptr ? static_cast<int8_t>(sender->Tag()) : ViewOfPage(gDesk->ActivePage());
        const ControlView* view = FindControlView(id);
        TNViewItem* button = ControlButton(id);

        // 4. The Zentor panel shows beside the dated pages only.
        LogText("[ControlButtonClick][C]");
        // A range test, so it depends on the numeric order of the ids: only ids from kHomepage to
        // kNotes show the panel.
        const bool zentorShown = id >= kHomepage && id <= kNotes;
        if (pZentor != nullptr && pZentor->Visible() != zentorShown)
            pZentor->SetVisible(zentorShown);

        // 5. Build on first use, show the page.
        if (button != nullptr && view != nullptr) {
            if (!ControlViewCreated(*view, button))
                RunCreateCallback(*view, button);
            // Without a sender the desk is already on this page, as when gDeskPageChanged calls
            // in.
            if (sender != nullptr)
                gDesk->SetActivePage(view->page);
            button->SetActiveButtonColors(true);
        }

        // 6. and 7. The button becomes the active one.
        controlActive = id;
        LogTextInt("[] __controlActive = ", id);
        LogText("[ControlButtonClick][D]");
        FormResize();
        LogText("[ControlButtonClick][E]");
        pages_->UpdateZentor(1);
        UpdateActuallyShownData("ControlButtonClick");
    });
    LogText("[ControlButtonClick][END]");
}

// Simulates a click by passing the button's title label as sender, so the label's tag selects the
// view. Does nothing if the button or its label is missing.
void TfrmMainDLMR1::ClickOnControlButton(const char* name)
{
    Guarded("[TfrmMainDLMR1::ClickOnControlButton]", [&] {
        TNViewItem* button = View.GetComponent(name);
        if (button != nullptr && button->TitleLabel.Get() != nullptr)
            ControlButtonClick(button->TitleLabel.Get());
    });
}

void TfrmMainDLMR1::clickHomepage()
{
    ClickOnControlButton("btnControlHomepage");
    SetColor(View.FormColor);
}

// Clears the sideboard and the search-box focus first, then opens the view; an unknown id opens
// the home page.
void TfrmMainDLMR1::controlOpenRequestedView(int32_t id)
{
    btnESCClick();
    const ControlView* view = FindControlView(id);
    ClickOnControlButton(view != nullptr ? view->button : "btnControlHomepage");
}

// Mode 1 freezes painting and hides the desk; mode 0 shows the desk and ends the update; other
// modes do nothing. paintingFrozen_ keeps BeginUpdate and EndUpdate paired: a second freeze is
// ignored, and a thaw without a freeze only shows the desk.
void TfrmMainDLMR1::InvalidateMainWindowEx(int32_t mode)
{
    if (pDesk == nullptr)
        return;
    if (mode == 1) {
        if (paintingFrozen_)
            return;
        paintingFrozen_ = true;
        BeginUpdate();
        pDesk->SetVisible(false);
    } else if (mode == 0) {
        pDesk->SetVisible(true);
        if (paintingFrozen_) {
            EndUpdate();
            paintingFrozen_ = false;
        }
    }
}

// Acts only on modes 1 and 2, and only when the mode differs from the last one applied. Both modes
// hide the five other panels; the header, control bar and Zentor panel show only in mode 2.
void TfrmMainDLMR1::ShowOrHideWindowParts(int32_t mode)
{
    Guarded("[TfrmMainDLMR1::ShowOrHideWindowParts]", [&] {
        if (mode == windowPartsMode_ || (mode != 1 && mode != 2))
            return;
        windowPartsMode_ = mode;
        const bool signedInLayout = mode == 2;
        for (plat::TPanel* hidden : {pSpare1, pScrollbar, pSpare3, pSpare2, pSideboard})
            hidden->SetVisible(false);
        for (plat::TPanel* part : {pHeader, pControl, pZentor})
            part->SetVisible(signedInLayout);
    });
}

void TfrmMainDLMR1::gDeskPageChanged()
{
    Guarded("[gDeskPageChanged][END][ERROR][EXCEPTION]", [&] {
        const std::string page = gDesk->ActivePage();
        ::WindowState.SetActivePage(page.c_str());
        LogWrite("[gDeskPageChanged][BEGIN] gDesk->ActivePage = ", page.c_str(), false);
        // A repeat of the same page is skipped unless the desk's tag is nonzero or the search text
        // changed.
        if (gDesk->Tag() == 0 && page == lastHandledPage_ && pages_->SearchTextUnchanged()) {
            LogWrite("[gDeskPageChanged][END][RETURN] gDesk->ActivePage = ", page.c_str(), false);
            return;
        }
        LogWrite("[gDeskPageChanged][AA] gDesk->ActivePage = ", page.c_str(), false);
        lastHandledPage_ = page;
        // The forcing tag is consumed here, so it applies to one pass only.
        gDesk->SetTag(0);
        // Sets a minimum size the first time a page other than Login is shown while no minimum is
        // set.
        if (page != "Login" && (MinWidth() == 0 || MinHeight() == 0))
            SetMinSize(290, 360);
        LogWrite("[gDeskPageChanged][BB] gDesk->ActivePage = ", page.c_str(), false);
        const int8_t id = ViewOfPage(page);
        // Only pages that belong to a control view pass, because an unknown page maps to the home
        // page id. Example: "Settings" gives kHomepage, PageOfView returns "Homepage", and the
        // block is skipped.
        if (page != "Login" && page == PageOfView(id)) {
            ShowOrHideWindowPartsForQuillor();
            SetMenu(MainMenu2);
            SetBorderIcons(BorderIcons() | plat::biMaximize);
            SetBorderStyle(plat::TFormBorderStyle::bsSizeable);
            if (id == kSearch) {
                // focusLock is held while the search refreshes, then restored to its earlier value
                // rather than cleared.
                const bool lock = focusLock;
                focusLock = true;
                pages_->UpdateSearch(0);
                focusLock = lock;
            }
            View.ResizeMainForm();
            // Same order as kControlViews, because IndexOf of the table entry picks the panel.
            plat::TPanel* desks[] = {pHpDesk, pCalendarDesk, pTasksDesk, pNotesDesk, pPagesDesk, pSearchDesk};
            const ControlView* view = FindControlView(id);
            if (id == kHomepage) {
                LogText("[gDeskPageChanged][CC][BEGIN] Homepage");
                // With a null sender the click reads the view from the active page, which here is
                // the home page.
                ControlButtonClick(nullptr);
                LogText("[gDeskPageChanged][CC][END] Homepage");
            }
            desks[IndexOf(view)]->SetVisible(true);
        }
        LogWrite("[gDeskPageChanged][END] gDesk->ActivePage = ", page.c_str(), false);
    });
}

// caller only names the origin in the log.
void TfrmMainDLMR1::UpdateActuallyShownData(const char* caller)
{
    Guarded("[TfrmMainDLMR1::UpdateActuallyShownData]", [&] {
        if (gDesk->ActivePage() == "Login") {
            LogWrite("[UpdateActuallyShownData][RETURN] gDesk->ActivePage = Login; caller = ", caller, false);
            return;
        }
        LogWrite("[UpdateActuallyShownData][BEGIN] caller = ", caller, false);
        // Refreshes only the active view's data.
        switch (controlActive) {
        case kHomepage:
            LogText("[UpdateActuallyShownData] __controlHomepage");
            pages_->UpdateHomepageListFilters();
            pages_->UpdateTodayList();
            pages_->UpdateHomepageDayboxes();
            pages_->UpdateHpTasks();
            LogText("[UpdateActuallyShownData] __controlHomepage [END]");
            break;
        case kCalendar:
            LogText("[UpdateActuallyShownData] __controlCalendar");
            pages_->UpdateCalendarView(pages_->CalendarMode());
            break;
        case kTasks:
            LogText("[UpdateActuallyShownData] __controlTasks");
            // Tasks are refreshed later through the timer, with the selected tag passed in the
            // timer's Tag.
            timerTasksAfterTagSelect->SetTag(pages_->TasksSelectedTag());
            timerTasksAfterTagSelect->SetEnabled(true);
            break;
        case kNotes:
            LogText("[UpdateActuallyShownData] __controlNotes");
            pages_->UpdateNotes();
            break;
        case kPages:
            LogText("[UpdateActuallyShownData] __controlPages");
            pages_->UpdatePages();
            break;
        case kSearch:
            LogText("[UpdateActuallyShownData] __controlSearch");
            pages_->UpdateSearch(0);
            break;
        default:
            break;
        }
        // Checked again because the updates above may have moved the desk to Login.
        if (gDesk->ActivePage() == "Login") {
            LogWrite("[UpdateActuallyShownData][RETURN][B] gDesk->ActivePage = Login; caller = ", caller, false);
            return;
        }
        pages_->UpdateZentor(0);
        UpdateHeader();
        pages_->UpdateAllRedlines();
        LogWrite("[UpdateActuallyShownData][END] caller = ", caller, false);
        // The flag suppresses the picture job for one call only, because every call that gets this
        // far clears it.
        if (!noSyncInUpdateActuallyShownData) {
            LogText("[UpdateActuallyShownData] noSyncInUpdateActuallyShownData = false = Test and download shown "
                    "records' pictures via thread Tag=6");
            ViewMain::StartPicturesJob();
        }
        noSyncInUpdateActuallyShownData = false;
    });
}

// Closes the sideboard and moves focus from either search edit to btnESC. While a control click is
// running, focus is left where it is.
void TfrmMainDLMR1::btnESCClick()
{
    TNBusyFlagTakeOf<uint8_t> busy(escBusy);
    if (!busy.Taken())
        return;
    Guarded("[TfrmMainDLMR1::btnESCClick]", [&] {
        pages_->HideSideboard();
        const bool pageChanging = controlClickBusy != 0;
        for (const char* name : {"editHeaderSearch", "editSearchSearch"}) {
            TNViewItem* item = View.GetComponent(name);
            plat::TWinControl* edit = item != nullptr ? item->Edits[0].Get() : nullptr;
            if (edit != nullptr && edit->Focused() && !pageChanging)
                btnESC->SetFocus();
        }
    });
}

// Re-lays out the active page only when it was built for the current button. The busy flag drops
// resizes raised by that layout itself.
void TfrmMainDLMR1::pDeskResize()
{
    TNBusyFlagTakeOf<uint8_t> busy(deskResizeBusy);
    if (!busy.Taken())
        return;
    Guarded("[TfrmMainDLMR1::pDeskResize]", [&] {
        const ControlView* view = FindControlView(controlActive);
        if (view != nullptr && ControlViewCreated(*view, ControlButton(controlActive)))
            view->layout(*pages_);
        ResizeSideboard();
    });
}
