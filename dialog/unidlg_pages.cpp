/*
 * Keeps the table of pages the universal dialog can show. Each row is keyed by a string and
 * carries callbacks into TfrmUnidlgDLMR1 to build, lay out, save and activate its page, along with
 * its header texts, button entries, placement and hints. BuiltPages and its two helpers create the
 * rows; Pages() holds the result in a function-local static vector of heap rows, built on its
 * first call. FindUniDialogPage looks a row up by key. AddUniDialogPage replaces or adds a row
 * with a copy of the one it is given. RemoveUniDialogPage drops a key's rows and puts back the
 * built row when the program defines that key.
 */
#include "dialog/unidlg_pages.h"

#include "dialog/unidlg.h"
#include "platform/gui/button.h"
#include "platform/gui/label.h"
#include "view/view.h"

#include <algorithm>
#include <memory>
#include <vector>

// Every key given to a built row below is one of these strings; FindUniDialogPage matches rows by
// exact string comparison, so a key must be spelled identically to be found.
const char* const kUniDialogPageKeys[18] = {
    "OProgramu",
    "Proxy",
    "EditRecord",
    "EditTag",
    "MB",
    "ShareWith",
    "NewUser",
    "NewVirtualAccount",
    "RecordRecurrence",
    "DeleteRecurringRecord",
    "BasicProfileSettings",
    "ContactRequest",
    "EditOrganizer",
    "EnterPassword",
    "ChangePassword",
    "ChangeEmail",
    "DeleteOrganizer",
    "OrganizerSettings",
};

namespace {

// The proxy, new-account, profile, password, e-mail and contact-request
// pages.
void AddAccountPages(std::vector<std::unique_ptr<TNUniDialogPage>>& pages)
{
    auto proxy = std::make_unique<TNUniDialogPage>();
    proxy->Key = "Proxy";
    proxy->Title = "Proxy server";
    proxy->Subtitle = "Pokud používáte proxy server, nastavte jej zde";
    proxy->Build = [](TfrmUnidlgDLMR1& dialog) { return dialog.AktivujDialog_Proxy(); };
    // Save writes the proxy settings and then the plain settings, and reports success whatever
    // those calls did.
    proxy->Save = [](TfrmUnidlgDLMR1& dialog) {
        dialog.UlozNastaveniProxy();
        dialog.SavePlainSettings();
        return true;
    };
    proxy->Activate = [](TfrmUnidlgDLMR1& dialog) { dialog.ActivateProxy(); };
    // Each button entry pairs a caption with a number: the short captions all use 93, and the
    // longer ones use 125 up to 230.
    proxy->Close = {"Zavřít", 93};
    proxy->Ulozit = {"Uložit", 93};
    pages.push_back(std::move(proxy));

    auto newUser = std::make_unique<TNUniDialogPage>();
    newUser->Key = "NewUser";
    // This row sets no Save callback and no button entries.
    newUser->Build = [](TfrmUnidlgDLMR1& dialog) { return dialog.AktivujDialog_NewUser(); };
    newUser->Activate = [](TfrmUnidlgDLMR1& dialog) { dialog.ActivateNewUser(); };
    // BarHeight is set to 0 on this row and the next; the other rows leave it unassigned.
    newUser->BarHeight = 0;
    pages.push_back(std::move(newUser));

    auto virtualAccount = std::make_unique<TNUniDialogPage>();
    virtualAccount->Key = "NewVirtualAccount";
    virtualAccount->Title = "Nový virtuální účet";
    virtualAccount->Subtitle = "Je potřeba přečíst si a odsouhlasit podmínky";
    virtualAccount->Build = [](TfrmUnidlgDLMR1& dialog) { return dialog.AktivujDialog_NewVirtualAccount(); };
    // Save's result is the account creation's own result, unlike the proxy row, which always
    // reports success.
    virtualAccount->Save = [](TfrmUnidlgDLMR1& dialog) { return dialog.CreateNewVirtualAccount(); };
    virtualAccount->Close = {"Storno", 93};
    virtualAccount->Ulozit = {"Vytvořit virtuální účet a přihlásit", 213};
    virtualAccount->BarHeight = 0;
    pages.push_back(std::move(virtualAccount));

    auto profile = std::make_unique<TNUniDialogPage>();
    profile->Key = "BasicProfileSettings";
    profile->Build = [](TfrmUnidlgDLMR1& dialog) { return dialog.AktivujDialog_BasicProfileSettings(); };
    // The lambda takes the dialog as its argument, so savingOnClose is read when Save runs, not
    // when the row is built.
    profile->Save = [](TfrmUnidlgDLMR1& dialog) { return dialog.SaveBasicProfileSettings(dialog.savingOnClose); };
    profile->Activate = [](TfrmUnidlgDLMR1& dialog) { dialog.ActivateBasicProfileSettings(); };
    profile->Close = {"Zavřít", 93};
    profile->Ulozit = {"Uložit", 93};
    pages.push_back(std::move(profile));

    auto request = std::make_unique<TNUniDialogPage>();
    request->Key = "ContactRequest";
    request->Build = [](TfrmUnidlgDLMR1& dialog) { return dialog.AktivujDialog_ContactRequest(); };
    request->Layout = [](TfrmUnidlgDLMR1& dialog) { dialog.FormResize_ContactRequest(); };
    // Save answers the request with argument 1 and always reports success; the Vymazat entry gives
    // this page a third button.
    request->Save = [](TfrmUnidlgDLMR1& dialog) {
        dialog.AnswerContactRequest(1);
        return true;
    };
    request->Close = {"Zavřít", 93};
    request->Ulozit = {"Přidat uživatele do mých kontaktů", 230};
    request->Vymazat = {"Ignorovat žádost", 125};
    pages.push_back(std::move(request));

    auto password = std::make_unique<TNUniDialogPage>();
    password->Key = "ChangePassword";
    password->Build = [](TfrmUnidlgDLMR1& dialog) { return dialog.AktivujDialog_ChangePassword(); };
    password->Layout = [](TfrmUnidlgDLMR1& dialog) { dialog.FormResize_ChangePassword(); };
    password->Save = [](TfrmUnidlgDLMR1& dialog) { return dialog.Save_ChangePassword(); };
    // The name must match the edit that AktivujDialog_ChangePassword creates; otherwise the focus
    // call finds no component.
    password->Activate = [](TfrmUnidlgDLMR1&) { View.SetFocus("edit15CurrentPassword"); };
    password->Close = {"Storno", 93};
    password->Ulozit = {"Změnit heslo", 140};
    pages.push_back(std::move(password));

    auto email = std::make_unique<TNUniDialogPage>();
    email->Key = "ChangeEmail";
    email->Build = [](TfrmUnidlgDLMR1& dialog) { return dialog.AktivujDialog_ChangeEmail(); };
    email->Layout = [](TfrmUnidlgDLMR1& dialog) { dialog.FormResize_ChangeEmail(); };
    email->Save = [](TfrmUnidlgDLMR1& dialog) { return dialog.Save_ChangeEmail(); };
    email->Activate = [](TfrmUnidlgDLMR1&) { View.SetFocus("edit16NewEmail"); };
    email->Close = {"Storno", 93};
    email->Ulozit = {"Změnit e-mail", 140};
    pages.push_back(std::move(email));
}

// The share-with, edit-tag and organizer pages.
void AddSharingAndOrganizerPages(std::vector<std::unique_ptr<TNUniDialogPage>>& pages)
{
    auto share = std::make_unique<TNUniDialogPage>();
    share->Key = "ShareWith";
    share->Title = "Sdílet s...";
    share->Subtitle = "Sdílet záznam s kontakty a/nebo skupinami";
    share->Build = [](TfrmUnidlgDLMR1& dialog) { return dialog.AktivujDialog_ShareWith(); };
    share->Save = [](TfrmUnidlgDLMR1& dialog) { return dialog.SaveShareWith(); };
    share->Activate = [](TfrmUnidlgDLMR1& dialog) {
        // The hint is set on every activation, so it replaces whatever another page left in
        // labelNapoveda.
        dialog.labelNapoveda->SetHint(
            "Kliknutím postupně označte skupiny a/nebo kontakty, se kterými chcete záznam sdílet");
        View.SetFocus("list5Skupiny");
    };
    share->Close = {"Storno", 93};
    share->Ulozit = {"Uložit", 93};
    pages.push_back(std::move(share));

    auto tag = std::make_unique<TNUniDialogPage>();
    tag->Key = "EditTag";
    tag->Build = [](TfrmUnidlgDLMR1& dialog) { return dialog.AktivujDialog_EditTag(); };
    tag->Layout = [](TfrmUnidlgDLMR1& dialog) { dialog.FormResize_EditTag(); };
    tag->Save = [](TfrmUnidlgDLMR1& dialog) { return dialog.Save_EditTag(); };
    tag->Activate = [](TfrmUnidlgDLMR1&) { View.SetFocus("edit4Title"); };
    tag->Close = {"Zavřít", 93};
    tag->Ulozit = {"Uložit", 93};
    pages.push_back(std::move(tag));

    auto organizer = std::make_unique<TNUniDialogPage>();
    organizer->Key = "EditOrganizer";
    organizer->Build = [](TfrmUnidlgDLMR1& dialog) { return dialog.AktivujDialog_EditOrganizer(); };
    organizer->Layout = [](TfrmUnidlgDLMR1& dialog) { dialog.FormResize_EditOrganizer(); };
    organizer->Save = [](TfrmUnidlgDLMR1& dialog) { return dialog.Save_EditOrganizer(); };
    // The shell sets the buttons after the builder: a new organizer's OK
    // gets its own caption here.
    organizer->Activate = [](TfrmUnidlgDLMR1& dialog) {
        // An i1() of 0 is taken as a new organizer; any other value keeps the row's 'Uložit změny'
        // caption at 125.
        if (dialog.i1() == 0) {
            dialog.btnUlozit->SetCaption("Vytvořit kalendář/stránku");
            dialog.btnUlozit->SetWidth(200);
            // Called after the caption and width change, as the editor row does after showing or
            // hiding its delete button.
            dialog.pBottom0Resize();
        }
        View.SetFocus("edit13Title");
    };
    organizer->Close = {"Storno", 93};
    organizer->Ulozit = {"Uložit změny", 125};
    // Three organizer rows and four built rows ask for WorkArea placement; the rest keep the
    // type's default.
    organizer->Placement = TNDialogPlacement::WorkArea;
    pages.push_back(std::move(organizer));

    auto remove = std::make_unique<TNUniDialogPage>();
    remove->Key = "DeleteOrganizer";
    remove->Build = [](TfrmUnidlgDLMR1& dialog) { return dialog.AktivujDialog_DeleteOrganizer(); };
    remove->Layout = [](TfrmUnidlgDLMR1& dialog) { dialog.FormResize_DeleteOrganizer(); };
    remove->Save = [](TfrmUnidlgDLMR1& dialog) { return dialog.Save_DeleteOrganizer(); };
    remove->Activate = [](TfrmUnidlgDLMR1&) { View.SetFocus("edit14Password"); };
    remove->Close = {"Storno", 93};
    remove->Ulozit = {"Smazat organizér", 160};
    remove->Placement = TNDialogPlacement::WorkArea;
    pages.push_back(std::move(remove));

    auto settings = std::make_unique<TNUniDialogPage>();
    settings->Key = "OrganizerSettings";
    settings->Build = [](TfrmUnidlgDLMR1& dialog) { return dialog.AktivujDialog_OrganizerSettings(); };
    settings->Layout = [](TfrmUnidlgDLMR1& dialog) { dialog.FormResize_OrganizerSettings(); };
    settings->Save = [](TfrmUnidlgDLMR1& dialog) { return dialog.Save_OrganizerSettings(); };
    settings->Close = {"Storno", 93};
    settings->Placement = TNDialogPlacement::WorkArea;
    pages.push_back(std::move(settings));
}

// Builds a fresh set of rows on each call: 5 here, 7 from AddAccountPages and 5 from
// AddSharingAndOrganizerPages, 17 in all, in that order. Pages() calls it once, and
// RemoveUniDialogPage calls it again to recover a single row.
std::vector<std::unique_ptr<TNUniDialogPage>> BuiltPages()
{
    std::vector<std::unique_ptr<TNUniDialogPage>> pages;

    auto about = std::make_unique<TNUniDialogPage>();
    about->Key = "OProgramu";
    about->Build = [](TfrmUnidlgDLMR1& dialog) { return dialog.AktivujDialog_OProgramu(); };
    about->Layout = [](TfrmUnidlgDLMR1& dialog) { dialog.FormResize_OProgramu(); };
    about->Close = {"Zavřít", 93};
    about->Placement = TNDialogPlacement::WorkArea;
    about->Hints = TNDialogHints::CloseWithoutTail;
    about->SavesNothing = true;
    pages.push_back(std::move(about));

    auto editor = std::make_unique<TNUniDialogPage>();
    editor->Key = "EditRecord";
    editor->Build = [](TfrmUnidlgDLMR1& dialog) { return dialog.AktivujDialog_EditRecord(); };
    editor->Layout = [](TfrmUnidlgDLMR1& dialog) { dialog.FormResize_EditRecord(); };
    editor->Save = [](TfrmUnidlgDLMR1& dialog) { return dialog.SaveRecord(); };
    // Delete only for a record that exists (a temporary id reads negative).
    editor->Activate = [](TfrmUnidlgDLMR1& dialog) {
        dialog.btnVymazat->SetVisible(dialog.i1() != 0);
        // Runs after the visibility change, so the bottom bar is arranged with the delete button
        // present or absent.
        dialog.pBottom0Resize();
        View.SetFocus("memo3Text");
    };
    editor->Close = {"Storno", 93};
    editor->Ulozit = {"Uložit", 93};
    editor->Vymazat = {"Smazat", 93};
    editor->Placement = TNDialogPlacement::WorkArea;
    pages.push_back(std::move(editor));

    auto box = std::make_unique<TNUniDialogPage>();
    box->Key = "MB";
    box->Build = [](TfrmUnidlgDLMR1& dialog) { return dialog.AktivujDialog_MB(); };
    box->Close = {"OK", 93};
    box->Placement = TNDialogPlacement::WorkArea;
    // Hints is set to None explicitly here; the about row uses CloseWithoutTail, and the other
    // rows leave Hints unassigned.
    box->Hints = TNDialogHints::None;
    pages.push_back(std::move(box));

    auto recurrence = std::make_unique<TNUniDialogPage>();
    recurrence->Key = "RecordRecurrence";
    recurrence->Build = [](TfrmUnidlgDLMR1& dialog) { return dialog.AktivujDialog_RecordRecurrence(); };
    recurrence->Layout = [](TfrmUnidlgDLMR1& dialog) { dialog.FormResize_RecordRecurrence(); };
    // Save passes true; the page's live preview calls SaveRecordRecurrence with false on the same
    // fields, showing no boxes and applying nothing.
    recurrence->Save = [](TfrmUnidlgDLMR1& dialog) { return dialog.SaveRecordRecurrence(true); };
    recurrence->Close = {"Storno", 93};
    recurrence->Ulozit = {"Uložit", 93};
    recurrence->Placement = TNDialogPlacement::WorkArea;
    pages.push_back(std::move(recurrence));

    auto deleteRecurring = std::make_unique<TNUniDialogPage>();
    deleteRecurring->Key = "DeleteRecurringRecord";
    deleteRecurring->Build = [](TfrmUnidlgDLMR1& dialog) { return dialog.AktivujDialog_DeleteRecurringRecord(); };
    deleteRecurring->Layout = [](TfrmUnidlgDLMR1& dialog) { dialog.FormResize_DeleteRecurringRecord(); };
    deleteRecurring->Save = [](TfrmUnidlgDLMR1& dialog) { return dialog.Save_DeleteRecurringRecord(); };
    deleteRecurring->Close = {"Storno", 93};
    deleteRecurring->Ulozit = {"Smazat", 93};
    pages.push_back(std::move(deleteRecurring));

    AddAccountPages(pages);
    AddSharingAndOrganizerPages(pages);
    return pages;
}

// The first call builds the rows, and every later call returns the same vector. Rows are held by
// unique_ptr, so pointers and references handed out stay valid while the vector grows, until their
// own row is erased.
std::vector<std::unique_ptr<TNUniDialogPage>>& Pages()
{
    static std::vector<std::unique_ptr<TNUniDialogPage>> pages = BuiltPages();
    return pages;
}

// Removes every row whose Key equals key, so a key never survives as a duplicate; an unknown key
// leaves the table unchanged.
void EraseRows(const std::string& key)
{
    auto& pages = Pages();
    pages.erase(std::remove_if(pages.begin(), pages.end(), [&](const auto& page) { return page->Key == key; }),
                pages.end());
}

} // namespace

// Linear scan in table order that returns the first matching row or nullptr. The pointer stays
// valid until AddUniDialogPage or RemoveUniDialogPage erases that key.
const TNUniDialogPage* FindUniDialogPage(const std::string& key)
{
    for (const auto& page : Pages()) {
        if (page->Key == key)
            return page.get();
    }
    return nullptr;
}

// Erases any row with the same key, then appends a heap copy, so the key ends up once, at the end
// of the table. For example, adding a row keyed 'MB' replaces the built message-box row. The
// returned reference is to the stored copy, so changes made through it change the table, not the
// argument.
TNUniDialogPage& AddUniDialogPage(const TNUniDialogPage& page)
{
    EraseRows(page.Key);
    Pages().push_back(std::make_unique<TNUniDialogPage>(page));
    return *Pages().back();
}

// A key the program does not build is simply removed. A built key's fresh row is appended at the
// end, not at its former position.
void RemoveUniDialogPage(const std::string& key)
{
    auto& pages = Pages();
    EraseRows(key);
    // A key the program builds gets its own row back.
    for (auto& built : BuiltPages()) {
        // All 17 rows are built to recover this one; the rest are destroyed with the temporary
        // vector when the loop ends.
        if (built->Key == key)
            pages.push_back(std::move(built));
    }
}
