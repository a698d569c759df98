// The organizer pages: create or edit an organizer's title, description,
// type and visibility on the service, delete one for good after the
// account password, and the placeholder settings page. Both requests are
// sent on the main thread; one answer rule decides whether they are done.

#include "dialog/unidlg.h"

#include "dialog/organizer_pages_logic.h"
#include "foundation/app_info.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/pages_page.h"
#include "model/model_lock.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "online/download.h"
#include "online/form_builder.h"
#include "online/global.h"
#include "online/ui_tags.h"
#include "online/window_state.h"
#include "platform/gui/combo_box.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit.h"
#include "platform/gui/label.h"
#include "platform/gui/panel.h"
#include "platform/gui/screen.h"
#include "view/view.h"
#include "view/view_item.h"

#include <algorithm>
#include <string>

namespace {

// Starting width of the edit page panel; FormResize_EditOrganizer makes each component this width
// minus two margins (600 - 2 * 14 = 572).
constexpr int32_t kEditPageWidth = 600;
constexpr int32_t kDeletePageWidth = 480;
// Left offset of every placed component, the gap between an input and the next input, and the
// bottom padding of both pages.
constexpr int32_t kMargin = 14;
constexpr plat::TColor kHintGrey = 0x808080;
constexpr plat::TColor kLinkBlue = 0xCC6600;

// Combo entries in combo-index order. Index 0 is a placeholder, so a combo index is the organizer
// type plus one, and Save_EditOrganizer subtracts one again. Choosing the placeholder therefore
// sends -1 to CheckEditOrganizer.
const char* const kTypes[] = {"--- VYBERTE ---", "Plnohodnotný kalendář a/nebo stránka",
                              "Kalendář společenských událostí", "Kalendář rezervace zasedací místnosti",
                              "Kalendář rezervace vozu"};

// The edit page top-down: true marks a hint under the input before it.
const std::pair<const char*, bool> kEditOrder[] = {
    {"edit13Title", false},  {"label13Hint1", true}, {"memo13Note", false},      {"label13Hint2", true},
    {"select13Type", false}, {"label13Hint3", true}, {"vis13Visibility", false}, {"label13Hint4", true},
    {"edit13Name", false},   {"label13Hint5", true}, {"label13Hint6", true},
};

// The delete page's labels in placement order. FormResize_DeleteOrganizer places the first one by
// itself with a larger gap and walks the rest from index 1.
const char* const kDeleteLabels[] = {"label14Info1", "label14Info2", "label14Info3", "label14Info4", "label14Info5"};

// Keeps the argument only if it indexes a non-null PIM entry; otherwise account 0 is used. For
// example, -1 becomes 0, and so does 3 when PIM.Count() is 3.
int32_t AccountPosition(int32_t argument)
{
    return argument >= 0 && argument < PIM.Count() && PIM[argument] != nullptr ? argument : 0;
}

// Gives null for an empty account slot or for id 0 without searching. Each caller in this file
// holds a model guard around the call and around any use of the pointer.
TNPIMOrganizer* FindOrganizer(int32_t account, uint32_t id)
{
    TNPIM* set = PIM[account];
    return set != nullptr && id != 0 ? set->Organizers.GetOrganizerByID(id) : nullptr;
}

// A null organizer gives default-constructed facts; only a found organizer sets Found, Deleted,
// Role and ID.
TNOrganizerFacts Facts(const TNPIMOrganizer* organizer)
{
    TNOrganizerFacts facts;
    if (organizer == nullptr)
        return facts;
    facts.Found = true;
    facts.Deleted = organizer->Deleted != 0;
    facts.Role = organizer->GetRole();
    facts.ID = organizer->ID;
    return facts;
}

// What the pages show of an organizer, copied out under the lock: a
// download may grow or drop the organizers once it lets go. The readable
// title fills the organizers' title cache, so the lock is held alone.
struct TNOrganizerCopy {
    TNOrganizerFacts Facts;
    uint32_t Type = 0;
    uint32_t Visibility = 0;
    std::string ReadableTitle;
    std::string Note;
    std::string Name;
};

// When the id is not found, only Facts is filled and the other fields stay zero or empty. The edit
// page checks Facts.Found before using them.
TNOrganizerCopy CopyOrganizer(int32_t account, uint32_t id)
{
    TNOrganizerCopy copy;
    TNModelWriteGuard hold;
    const TNPIMOrganizer* organizer = FindOrganizer(account, id);
    copy.Facts = Facts(organizer);
    if (organizer == nullptr)
        return copy;
    copy.Type = organizer->Type;
    copy.Visibility = organizer->Visibility;
    copy.ReadableTitle = std::string(PIM[account]->Organizers.GetReadableTitleByID(organizer->ID).View());
    copy.Note = std::string(organizer->Note.View());
    copy.Name = std::string(organizer->Name.View());
    return copy;
}

// The active account's own organizer id. The delete checks below compare against it, and 0 blocks
// deletion in Save_DeleteOrganizer.
uint32_t OwnOrganizerId()
{
    return g.Account().UserOrganizerID;
}

// Creates a component on the page panel of the current Key and SlotIndex, with the dialog as
// owner. Gives null when creation fails, and every caller checks for that.
TNViewItem* Make(TfrmUnidlgDLMR1& dialog, int8_t kind, const char* name, const char* caption)
{
    return View.CreateComponent(kind, name, &dialog, dialog.PagePanel(dialog.Key), 0, caption, 1, dialog.SlotIndex,
                                nullptr, nullptr, 3);
}

// Word wrap is set both on the view item and on the platform label so long texts break to the
// placed width. The text is set by name through View after creation, so each name must be unique
// on the page.
TNViewItem* MakeLabel(TfrmUnidlgDLMR1& dialog, const char* name, const std::string& text, bool grey)
{
    TNViewItem* item = Make(dialog, cmpLabel, name, "");
    if (item == nullptr)
        return nullptr;
    item->WordWrap = 1;
    if (plat::TLabel* label = item->Label(4)) {
        label->SetShowAccelChar(false);
        label->SetWordWrap(true);
        if (grey)
            label->Font().SetColor(kHintGrey);
    }
    View.SetText(name, text.c_str(), false, 0);
    return item;
}

// Places one component and gives its height.
int32_t Place(const char* name, int32_t top, int32_t width)
{
    TNViewItem* item = View.GetComponent(name);
    if (item == nullptr)
        return -1;
    View.ResizeComponent(item, kMargin, top, width, -1, true);
    plat::TPanel* panel = item->Panel.Get();
    return panel != nullptr ? panel->Height() : 0;
}

std::string WebAddressOf(int32_t account, const TNOrganizerCopy& organizer)
{
    return OrganizerWebAddress(App.WebProtocol[account], App.WebDomain[account], organizer.Name, organizer.Facts.ID);
}

// Posts a request body to the dialog's account and reads the answer by the
// one rule; a positive "inst-id" is taken whatever else the answer says.
TNOrganizerAnswer PostOrganizerRequest(int32_t account, const TNFormBuilder& body, const char* caller)
{
    const plat::TCursor before = plat::Screen::Cursor();
    plat::Screen::SetCursor(plat::crHourGlass);
    TNDownload download;
    const bool posted = g.PostToApiAt(account, body.Text(), download);
    plat::Screen::SetCursor(before);
    const TNString answerText(download.DocumentBytes());
    TNOrganizerAnswer answer = ReadOrganizerAnswer(posted, answerText);
    if (answer.InstId > 0)
        g.TakeInstID(answer.InstId);
    LogWrite(caller, MaskPasswords(answerText.View()).c_str(), false);
    return answer;
}

// A done request: the organizers fetched again, the Pages page's lists
// rebuilt at their next fill, and the pages told.
void AfterOrganizerRequest(int32_t account, uint32_t organizerToOpen)
{
    // The organizers are synced first, so the later tags see fresh data. Zeroing the account's
    // list stamp makes the Pages page rebuild its lists.
    const plat::TCursor before = plat::Screen::Cursor();
    plat::Screen::SetCursor(plat::crHourGlass);
    bool changed = false;
    g.Sync2UsersOrganizers(&changed);
    plat::Screen::SetCursor(before);
    ::WindowState.OrganizerListStamps[account] = 0;
    // The overview panel lists organizers too; its next refresh must rebuild.
    if (frmMainDLMR1 != nullptr)
        frmMainDLMR1->zentorForceOrganizerList = true;
    // A non-zero id from the answer is handed to the main window before the open tag is raised, so
    // the tag's handler can find the account and id.
    if (organizerToOpen != 0) {
        if (frmMainDLMR1 != nullptr) {
            frmMainDLMR1->organizerToOpenAccount = account;
            frmMainDLMR1->organizerToOpen = organizerToOpen;
        }
        g.SetUpdateUiTag(__uiOpenEditedOrganizer, 0);
    }
    // These two tags are raised after every done request, whether or not an organizer is to be
    // opened.
    g.SetUpdateUiTag(__uiUpdateShownData, 0);
    g.SetUpdateUiTag(__uiUpdateSubscribedOrganizers, 0);
}

} // namespace

// i1 carries the organizer id and i2 the account. Id 0 is the create mode and skips the refusal
// check. Any other id must pass EditOrganizerRefusal, or the method warns and returns false before
// building components.
bool TfrmUnidlgDLMR1::AktivujDialog_EditOrganizer()
{
    organizerId = static_cast<uint32_t>(i1());
    organizerAccount = AccountPosition(i2());
    const TNOrganizerCopy organizer = CopyOrganizer(organizerAccount, organizerId);
    if (organizerId == 0) {
        SetCaption("Vytvořit nový kalendář nebo stránku");
        NastavNadpis("Vytvořit nový kalendář nebo stránku",
                     "Vytvořte soukromý kalendář, veřejnou stránku a nebo cokoli mezi tím...", true);
    } else {
        const std::string refusal = EditOrganizerRefusal(organizer.Facts);
        if (!refusal.empty()) {
            MB(refusal.c_str(), "Chyba", plat::MB_ICONWARNING);
            return false;
        }
        SetCaption("Vlastnosti kalendáře/stránky");
        NastavNadpis("Vlastnosti kalendáře/stránky", "Úprava nastavení Vašeho kalendáře nebo stránky", true);
    }
    // The width is fixed here and the height of 100 is temporary; FormResize_EditOrganizer sets
    // the real height once all components exist.
    plat::TPanel* panel = PagePanel(Key);
    panel->SetBounds(0, 0, kEditPageWidth, 100);

    if (TNViewItem* title = Make(*this, cmpEdit, "edit13Title", "Název"))
        if (plat::TEdit* edit = title->Edits[0].Get())
            edit->SetMaxLength(static_cast<int>(kOrganizerTitleMax));
    MakeLabel(*this, "label13Hint1",
              "Napište krátký a výstižný název, použijte diakritiku a mezery\n"
              "Např.: Rodinný kalendář, Kalendář akcí obce Dolní Lhota,\n"
              "Tréninky oddílu kopané, Rezervace zasedačky",
              true);
    Make(*this, cmpMemo, "memo13Note", "Popis");
    MakeLabel(*this, "label13Hint2", "[Nepovinné] Např.: Oficiální kalendář událostí v našem městě", true);
    TNViewItem* type = Make(*this, cmpComboBox, "select13Type", "Typ");
    if (type != nullptr) {
        type->ClearComboItems();
        for (const char* entry : kTypes)
            type->AddComboItem(entry);
        // An existing organizer selects its type plus one; for example, Type 2 selects index 3.
        // Create mode selects the placeholder at 0. Whether the type can be changed is left to
        // OrganizerTypeEditable for the own id and this id.
        type->SetSafeItemIndex(organizer.Facts.Found ? static_cast<int32_t>(organizer.Type) + 1 : 0);
        if (type->Combos[0].Get() != nullptr)
            type->Combos[0]->SetEnabled(OrganizerTypeEditable(OwnOrganizerId(), organizerId));
    }
    MakeLabel(*this, "label13Hint3",
              "Nastavení typu kalendáře/stránky může optimalizovat zobrazení a funkcionalitu,\nale nemá vliv na "
              "obsah. Toto nastavení může být kdykoli změněno.",
              true);
    // Only an existing organizer sets the visibility buttons; a new one keeps the component's
    // initial state.
    if (TNViewItem* visibility = Make(*this, cmpVisibility, "vis13Visibility", "Viditelnost");
        visibility != nullptr && organizer.Facts.Found) {
        TNView::UpdateVisibilityButtons(View, visibility, static_cast<int32_t>(organizer.Visibility));
    }
    MakeLabel(*this, "label13Hint4",
              "Pokud vytváříte kalendář nebo stránku, jenž mohou vidět všichni ostatní uživatelé\nDalmora (a "
              "případně se přihlásit k odběru), nastavte viditelnost na \"Veřejné\".\nŽádný jiný uživatel nemůže "
              "provádět změny ani ve veřejném kalendáři/stránce,\npokud mu k tomu nenastavíte oprávnění.",
              true);
    // edit13Name, label13Hint5 and label13Hint6 are created only in this branch. In create mode
    // Place finds none of them, and the resize loop skips them.
    if (organizer.Facts.Found) {
        View.SetText("edit13Title", organizer.ReadableTitle.c_str(), false, 0);
        View.SetText("memo13Note", organizer.Note.c_str(), false, 0);
        // The link name is shown read-only and Save_EditOrganizer never reads it back; an empty
        // name shows a bracketed placeholder instead.
        if (TNViewItem* name = Make(*this, cmpEdit, "edit13Name", "Hypertextový odkaz")) {
            if (plat::TEdit* edit = name->Edits[0].Get())
                edit->SetReadOnly(true);
            View.SetText("edit13Name", !organizer.Name.empty() ? organizer.Name.c_str() : "[Nenastaveno]", false, 0);
            View.SetHint("edit13Name", true,
                         ("ID číslo kalendáře/stránky: " + std::to_string(organizer.Facts.ID)).c_str());
        }
        // The computed web address doubles as a clickable link that runs the same handler as
        // labelOdkaz.
        if (TNViewItem* link = MakeLabel(*this, "label13Hint5", WebAddressOf(organizerAccount, organizer), false))
            if (plat::TLabel* label = link->Label(4)) {
                label->Font().SetColor(kLinkBlue);
                label->Font().SetStyle(plat::fsUnderline);
                label->SetCursor(plat::crHandPoint);
                label->OnClick = [this](plat::TComponent*) { OrganizerWebClick(); };
            }
        MakeLabel(*this, "label13Hint6",
                  "Odkaz na kalendář bude mít tvar " + std::string(App.WebProtocol[organizerAccount]) + "://" +
                      App.WebDomain[organizerAccount] +
                      "/kalendare/ a zadaný odkaz.\n"
                      "Povolena jsou malá písmena bez diakritiky, čísla a pomlčky.",
                  true);
        labelOdkaz->SetCaption("Odkaz na web");
        labelOdkaz->SetHint("Kliknutím otevřete tento kalendář/stránku ve webovém prohlížeči");
        labelOdkaz->OnClick = [this](plat::TComponent*) { OrganizerWebClick(); };
        // When OrganizerDeleteLinkShown refuses, the caption is emptied and the handler removed,
        // so the invisible label cannot start a deletion.
        if (OrganizerDeleteLinkShown(OwnOrganizerId(), organizer.Facts)) {
            labelKlonovat->SetCaption("Smazat kalendář/stránku");
            labelKlonovat->Font().SetColor(kHintGrey);
            labelKlonovat->OnClick = [this](plat::TComponent*) { DeleteOrganizerClick(); };
        } else {
            labelKlonovat->SetCaption("");
            labelKlonovat->OnClick = nullptr;
        }
    }
    // Must be set before the resize call, because FormResize_EditOrganizer returns at once while
    // pageReady is 0. FitClientToPage then sizes the window to the computed height.
    pageReady = 1;
    FormResize_EditOrganizer();
    FitClientToPage(*panel);
    return true;
}

// Stacks kEditOrder top-down. The gap before a component is 3 when that component is a hint, else
// kMargin. For example, a title 21 high at top 14 moves top to 35, and the hint after it goes at
// 38. A missing component changes neither top nor the pending gap.
void TfrmUnidlgDLMR1::FormResize_EditOrganizer()
{
    if (pageReady == 0)
        return;
    plat::TPanel* panel = PagePanel(Key);
    const int32_t width = panel->Width() - 2 * kMargin;
    int32_t top = kMargin;
    int32_t gapAfter = 0;
    for (size_t i = 0; i < std::size(kEditOrder); ++i) {
        const int32_t height = Place(kEditOrder[i].first, top + gapAfter, width);
        if (height < 0)
            continue;
        top += gapAfter + height;
        const bool nextIsHint = i + 1 < std::size(kEditOrder) && kEditOrder[i + 1].second;
        gapAfter = nextIsHint ? 3 : kMargin;
    }
    panel->SetHeight(top + kMargin);
}

// The request header comes from Sync2SetRequest before the fields are checked. A failed check
// warns and focuses the offending field without posting.
bool TfrmUnidlgDLMR1::Save_EditOrganizer()
{
    return Guarded("[TfrmUnidlgDLMR1::Save_EditOrganizer]", false, [&] {
        if (!g.ActiveUserExists())
            return false;
        TNFormBuilder body;
        if (!g.Sync2SetRequest("save-organizer", nullptr, 1, &body))
            return false;
        body.AddUInt("OrganizerID", organizerId);
        const std::string title = View.GetText("edit13Title");
        const std::string note = View.GetText("memo13Note");
        // Combo index minus one undoes the placeholder offset; the placeholder itself gives -1.
        const int32_t type = ComboIndex("select13Type") - 1;
        const TNPageCheck check = CheckEditOrganizer(title, note, type);
        if (!check.Ok()) {
            MB(check.Text.c_str(), check.Caption, plat::MB_ICONWARNING);
            View.SetFocus(check.Field);
            return false;
        }
        body.Add("Title", title).Add("Note", note).AddInt("Type", type);
        body.AddInt("Visibility", View.GetValue("vis13Visibility"));
        const TNOrganizerAnswer answer = PostOrganizerRequest(organizerAccount, body, "[Save_EditOrganizer] answer = ");
        if (!answer.Done) {
            MB(answer.Error.c_str(), "Chyba", plat::MB_ICONWARNING);
            return false;
        }
        // The answer's organizer id is passed on, so a non-zero id opens that organizer after the
        // sync.
        AfterOrganizerRequest(organizerAccount, answer.OrganizerId);
        return true;
    });
}

// Only the id and account are stored; no components are made, and the resize method does nothing.
bool TfrmUnidlgDLMR1::AktivujDialog_OrganizerSettings()
{
    organizerId = static_cast<uint32_t>(i1());
    organizerAccount = AccountPosition(i2());
    pageReady = 1;
    FormResize_OrganizerSettings();
    return true;
}

void TfrmUnidlgDLMR1::FormResize_OrganizerSettings()
{
}

// Returns false on every path; the log line is written only when an active user exists.
bool TfrmUnidlgDLMR1::Save_OrganizerSettings()
{
    if (g.ActiveUserExists())
        LogText("[TfrmUnidlgDLMR1::Save_OrganizerSettings][BEGIN]");
    return false;
}

// Existence is checked under a read guard. The DeleteOrganizer page then receives the id and
// account as its i1 and i2. This dialog closes whether or not the organizer was found.
void TfrmUnidlgDLMR1::DeleteOrganizerClick()
{
    Guarded("[TfrmUnidlgDLMR1::DeleteOrganizerClick]", [&] {
        bool found = false;
        {
            TNModelReadGuard hold;
            found = FindOrganizer(organizerAccount, organizerId) != nullptr;
        }
        if (!found)
            MB("Organizér nebyl nalezen.", "Chyba", plat::MB_ICONWARNING);
        else
            UniDialog("DeleteOrganizer", static_cast<int32_t>(organizerId), organizerAccount, 0, 0, 0, 0, 0, 0);
        Close();
    });
}

// The organizer is looked up again under a read guard, because a sync may have dropped or renamed
// it after the page was built. The id and name are copied out so OpenOrganizerWeb runs without the
// lock.
void TfrmUnidlgDLMR1::OrganizerWebClick()
{
    Guarded("[TfrmUnidlgDLMR1::OrganizerWebClick]", [&] {
        bool found = false;
        uint32_t id = 0;
        std::string name;
        {
            TNModelReadGuard hold;
            if (const TNPIMOrganizer* organizer = FindOrganizer(organizerAccount, organizerId)) {
                found = true;
                id = organizer->ID;
                name = std::string(organizer->Name.View());
            }
        }
        if (!found) {
            MB("Organizér nebyl nalezen.", "Chyba", plat::MB_ICONWARNING);
            return;
        }
        if (frmMainDLMR1 != nullptr)
            frmMainDLMR1->OpenOrganizerWeb(organizerAccount, id, name);
    });
}

// The refusal is computed before the caption is set. The caption appears only when both the own id
// and the target id are non-zero. On refusal organizerId is reset to 0 before the warning.
bool TfrmUnidlgDLMR1::AktivujDialog_DeleteOrganizer()
{
    organizerId = static_cast<uint32_t>(i1());
    organizerAccount = AccountPosition(i2());
    const TNOrganizerCopy organizer = CopyOrganizer(organizerAccount, organizerId);
    const std::string refusal = DeleteOrganizerRefusal(OwnOrganizerId(), organizer.Facts);
    if (OwnOrganizerId() != 0 && organizerId != 0) {
        SetCaption("Smazat organizér");
        NastavNadpis("Smazat organizér", "Úplné vymazání kalendáře nebo stránky", true);
    }
    if (!refusal.empty()) {
        organizerId = 0;
        MB(refusal.c_str(), "Chyba", plat::MB_ICONWARNING);
        return false;
    }
    const std::string& title = organizer.ReadableTitle;
    MakeLabel(*this, "label14Info1", "Úplné vymazání organizéru a všech záznamů v něm", false);
    MakeLabel(*this, "label14Info2",
              "Pokud si přejete úplně vymazat organizér \"" + title + "\" s ID " + std::to_string(organizer.Facts.ID) +
                  ", zadejte heslo, kterým se prihlašujete do Dalmora, a stikněte tlačítko Smazat organizér.",
              false);
    MakeLabel(*this, "label14Info3",
              "Spolu s organizérem dojde k vymazání všech v něm uložených záznamů, obrázků, příloh, diskusí a "
              "případných dalších dat.",
              false);
    MakeLabel(*this, "label14Info4", "POZOR: Smazání organizéru je trvalé a nezvratné!", false);
    MakeLabel(*this, "label14Info5",
              "Smazání organizéru \"" + title +
                  "\" nebude mít žádný vliv na Váš osobní kalendář, ani na jiné "
                  "organizéry.",
              false);
    if (TNViewItem* password = Make(*this, cmpEdit, "edit14Password", "Vaše heslo"))
        if (plat::TEdit* edit = password->Edits[0].Get()) {
            edit->SetPasswordChar('*');
            edit->SetMaxLength(static_cast<int>(kPasswordMax) + 1);
        }
    MakeLabel(*this, "label14Hint1", "Zadejte heslo, kterým se přihlašujete do Dalmora.", true);
    // Width and temporary height are set after the components exist; FormResize_DeleteOrganizer
    // computes the real height.
    PagePanel(Key)->SetBounds(0, 0, kDeletePageWidth, 100);
    pageReady = 1;
    FormResize_DeleteOrganizer();
    FitClientToPage(*PagePanel(Key));
    return true;
}

// Missing components count as height 0. For example, Info1 16 high at 17 puts Info2 at 17 + 16 +
// 31 = 64, and each later label goes 17 below the one before. The step back of 7 leaves 10 between
// the last label and the password edit, and the hint goes 3 below the edit.
void TfrmUnidlgDLMR1::FormResize_DeleteOrganizer()
{
    if (pageReady == 0)
        return;
    plat::TPanel* panel = PagePanel(Key);
    const int32_t width = panel->Width() - 2 * kMargin;
    int32_t top = 17;
    int32_t height = Place("label14Info1", top, width);
    top += std::max(height, 0) + 28 + 3;
    for (size_t i = 1; i < std::size(kDeleteLabels); ++i) {
        height = Place(kDeleteLabels[i], top, width);
        top += std::max(height, 0) + 3 + kMargin;
    }
    top += 7 - kMargin;
    height = Place("edit14Password", top, width);
    top += std::max(height, 0) + 3;
    height = Place("label14Hint1", top, width);
    panel->SetHeight(top + std::max(height, 0) + kMargin);
}

bool TfrmUnidlgDLMR1::Save_DeleteOrganizer()
{
    return Guarded("[TfrmUnidlgDLMR1::Save_DeleteOrganizer]", false, [&] {
        if (!g.ActiveUserExists())
            return false;
        // Checked before building the request: an unknown own id (0) or the own organizer itself
        // is never sent for deletion.
        const uint32_t own = OwnOrganizerId();
        if (own == 0 || own == organizerId) {
            MB("Není možné vymazat primární kalendář.", "Chyba", plat::MB_ICONWARNING);
            return false;
        }
        TNFormBuilder body;
        if (!g.Sync2SetRequest("delete-organizer", nullptr, 1, &body))
            return false;
        body.AddUInt("OrganizerID", organizerId);
        const std::string password = View.GetText("edit14Password");
        const TNPageCheck check = CheckDeletePassword(password);
        if (!check.Ok()) {
            MB(check.Text.c_str(), check.Caption, plat::MB_ICONWARNING);
            View.SetFocus(check.Field);
            return false;
        }
        body.Add("Password", password);
        const TNOrganizerAnswer answer =
            PostOrganizerRequest(organizerAccount, body, "[Save_DeleteOrganizer] answer = ");
        // The password lives no longer than its one request.
        View.SetText("edit14Password", "", false, 0);
        if (!answer.Done) {
            // The server's response text is preferred for the warning; the parsed error is used
            // only when the response is empty.
            MB((answer.Response.empty() ? answer.Error : answer.Response).c_str(), "Chyba", plat::MB_ICONWARNING);
            return false;
        }
        AfterOrganizerRequest(organizerAccount, answer.OrganizerId);
        return true;
    });
}
