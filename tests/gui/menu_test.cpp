/*
 * Drives the platform's menus and dialogs in an offscreen GUI harness and checks both what the
 * user would see and what runs, in what order. The Menus fixture gives each test a fresh form that
 * owns every menu and item, and its Item helper wires each click to append "click <name>" to a
 * shared log, so tests compare that log whole. Popup menus, message boxes and the font dialog are
 * answered by recorder, responder or driver objects from the testing seams, each created before
 * the call it answers and inspected afterwards. Tests without one check the fallback answers and
 * the layer-log line each writes. The last tests cover a memo's length limit and the screen
 * cursor's override depth.
 */
#include "platform/gui/dialogs.h"
#include "platform/gui/edit.h"
#include "platform/gui/font.h"
#include "platform/gui/form.h"
#include "platform/gui/label.h"
#include "platform/gui/memo.h"
#include "platform/gui/menu.h"
#include "platform/gui/panel.h"
#include "platform/gui/screen.h"
#include "platform/gui/timer.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/gui_seams.h"
#include "tests/gui/gui_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plat {
namespace {

// Holds the owning form and the ordered record of item clicks that every menu test asserts
// against.
class Menus : public testing::OffscreenGuiTest {
protected:
    // Runs the harness setup before creating the form that owns every component the test makes.
    void SetUp() override
    {
        OffscreenGuiTest::SetUp();
        form.reset(new TForm);
    }
    // Creates an item owned by the form, names and captions it, and appends it to parent. The name
    // is captured by value, so the handler does not depend on the caller's string. The item is
    // returned so callers can chain setters or use it as a submenu.
    TMenuItem* Item(TMenuItem* parent, const std::string& name, const std::string& caption)
    {
        auto* item = new TMenuItem(form.get());
        item->SetName(name);
        item->SetCaption(caption);
        item->OnClick = [this, name](TComponent*) { log.push_back("click " + name); };
        parent->Add(item);
        return item;
    }

    // Owner of every menu, item and control the tests create.
    TOwned<TForm> form;
    // Callbacks in the order they ran; tests compare it as a whole.
    std::vector<std::string> log;
};

TEST_F(Menus, PopupIsRecordedAndTheChoiceRunsAfterIt)
{
    auto* menu = new TPopupMenu(form.get());
    Item(menu->Items(), "mnuA", "&Otevřít");
    Item(menu->Items(), "mnuSep", "-");
    // A hidden item is kept out of what the popup shows, as the items check below expects.
    Item(menu->Items(), "mnuHidden", "Skrytá")->SetVisible(false);
    // A doubled ampersand stands for a literal one, so the shown caption is "A & B".
    Item(menu->Items(), "mnuAmp", "A && B");
    menu->OnPopup = [&](TComponent*) { log.push_back("OnPopup"); };
    testing::MenuRecorder recorder;
    // The recorder picks the item by name. Its click still comes only after Popup has returned and
    // the loop has been flushed.
    recorder.choose = "mnuAmp";
    // during runs while the menu is open, which places "open" between OnPopup and "returned".
    recorder.during = [&] { log.push_back("open"); };
    menu->Popup(300, 200);
    log.push_back("returned");
    // The chosen item's click is queued, so "click mnuAmp" reaches log only when the loop runs
    // here.
    testing::Flush();
    EXPECT_EQ(log, (std::vector<std::string>{"OnPopup", "open", "returned", "click mnuAmp"}));
    ASSERT_EQ(recorder.popups.size(), 1u);
    const PopupRecord& popup = recorder.popups[0];
    EXPECT_EQ(popup.x, 300);
    // With the default alignment, the menu's left edge is the requested x.
    EXPECT_EQ(popup.left, 300);
    EXPECT_EQ(popup.y, 200);
    // The separator is kept and only the hidden item is dropped, so captions[2] belongs to mnuAmp.
    EXPECT_EQ(popup.items, (std::vector<std::string>{"mnuA", "mnuSep", "mnuAmp"}));
    EXPECT_EQ(popup.captions[2], "A & B");

    menu->SetAlignment(TPopupAlignment::paRight);
    // An empty choice leaves the second popup unanswered; only its record is checked.
    recorder.choose.clear();
    menu->Popup(300, 200);
    const PopupRecord& right = recorder.popups[1];
    EXPECT_GT(right.width, 0);
    // Right alignment puts the right edge at x. With a width of 120, for example, left is 180, so
    // left + width = 300.
    EXPECT_EQ(right.left + right.width, 300);
}

TEST_F(Menus, WithNobodyToAskNothingIsChosenAndOneLineLogged)
{
    std::vector<std::string> lines;
    // Captures the layer log. With nobody to answer, a popup must write exactly one line, and that
    // line names the menu.
    SetLayerLog([&](const std::string& line) { lines.push_back(line); });
    auto* menu = new TPopupMenu(form.get());
    menu->SetName("popupTray");
    Item(menu->Items(), "mnuA", "A");
    menu->Popup(1, 1);
    testing::Flush();
    // The sink is reset before any assertion can return early, so no handler is left pointing at
    // the local vector.
    SetLayerLog(nullptr);
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("popupTray"), std::string::npos);
}

TEST_F(Menus, RadioItemsUncheckTheirGroupAndClicksDoNotToggle)
{
    auto* menu = new TMainMenu(form.get());
    auto* sub = Item(menu->Items(), "mnuView", "Výchozí obrazovka");
    std::vector<TMenuItem*> radios;
    for (int i = 0; i < 3; ++i) {
        TMenuItem* item = Item(sub, "r" + std::to_string(i), "R");
        item->SetRadioItem(true);
        // The three radios share group 97. other, in group 1, must not be affected by them.
        item->SetGroupIndex(97);
        radios.push_back(item);
    }
    TMenuItem* other = Item(sub, "other", "O");
    other->SetRadioItem(true);
    other->SetGroupIndex(1);
    other->SetChecked(true);
    radios[0]->SetChecked(true);
    // Checking r2 unchecks r0 in the same group, while other keeps its check.
    radios[2]->SetChecked(true);
    EXPECT_FALSE(radios[0]->Checked());
    EXPECT_TRUE(radios[2]->Checked());
    EXPECT_TRUE(other->Checked());
    // A click runs OnClick but does not check a radio item; only SetChecked changes the mark.
    radios[1]->Click();
    EXPECT_FALSE(radios[1]->Checked());
    // FindByName searches nested items, so it finds r1 inside the submenu.
    EXPECT_EQ(menu->FindByName("r1"), radios[1]);
    // Deleting by index takes the item out of the tree, so the same lookup then finds nothing.
    sub->Delete(sub->IndexOf(radios[1]));
    EXPECT_EQ(menu->FindByName("r1"), nullptr);
}

TEST_F(Menus, MainMenuShortCutsRunTheirItemOnly)
{
    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    auto* menu = new TMainMenu(form.get());
    // The menu is attached as the form's menu, so keys typed in the focused edit can reach its
    // short cuts.
    form->SetMenu(menu);
    auto* edits = Item(menu->Items(), "mnuEdit", "Úpravy");
    Item(edits, "mnuCopy", "Kopírovat")->SetShortCut(ShortCut('C', ssCtrl));
    Item(edits, "mnuHidden", "Skrytá")->SetShortCut(ShortCut('B', ssCtrl));
    // Items(1) is mnuHidden. Its short cut still runs while it is hidden, as the second check
    // expects.
    edits->Items(1)->SetVisible(false);
    Item(edits, "mnuDisabled", "Zakázaná")->SetShortCut(ShortCut('Z', ssCtrl));
    // Items(2) is mnuDisabled, whose Ctrl+Z short cut must not take the key.
    edits->Items(2)->SetEnabled(false);
    form->Show();
    edit->SetFocus();
    edit->SetText("text");
    edit->SelectAll();
    // Setting the clipboard first shows that the edit's own copy did not run on Ctrl+C.
    Clipboard::SetText("before");

    // Ctrl+C goes to the menu item only: the log gets its click and the clipboard keeps "before".
    testing::TapKey(*edit, 'C', ssCtrl);
    EXPECT_EQ(log, (std::vector<std::string>{"click mnuCopy"}));
    EXPECT_EQ(Clipboard::Text(), "before");

    log.clear();
    testing::TapKey(*edit, 'B', ssCtrl);
    EXPECT_EQ(log, (std::vector<std::string>{"click mnuHidden"}));

    log.clear();
    // The text is emptied and then typed, so Ctrl+Z has a typing step the edit can undo.
    edit->SetText("");
    testing::TypeText(*edit, "abc");
    testing::TapKey(*edit, 'Z', ssCtrl);
    EXPECT_TRUE(log.empty());
    // Not taken by the menu: the edit's own undo acts.
    EXPECT_NE(edit->Text(), "abc");
}

TEST_F(Menus, TheMainMenuShowsAsTheFormsMenuBarAboveTheClientArea)
{
    // The outer size is fixed at 400x300. The bar will be taken from the client height, not added
    // to the form.
    form->SetBounds(0, 0, 400, 300);
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    // A graphic control at the very top-left of the client area, used to check that clicks land
    // below the bar.
    label->SetBounds(0, 0, 50, 20);
    int labelClicks = 0;
    label->OnClick = [&](TComponent*) { ++labelClicks; };
    auto* corner = new TPanel(form.get());
    corner->SetParent(form.get());
    // A windowed control, also at the client top, for the same check.
    corner->SetBounds(100, 0, 40, 10);
    int cornerClicks = 0;
    corner->OnClick = [&](TComponent*) { ++cornerClicks; };
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    // alClient makes the panel fill the client area regardless of these bounds, so its height
    // follows the bar.
    panel->SetAlign(TAlign::alClient);
    panel->SetBounds(0, 100, 10, 10);
    form->Show();
    // The client height with no menu, the base for the bar arithmetic. With a client of 280 and a
    // bar of 24, for example, both the client and the panel become 256.
    const int fullClient = form->ClientHeight();

    auto* menu = new TMainMenu(form.get());
    // Captions are CP1250 (octal escapes); the bar shows them as UTF-8.
    auto* settings = Item(menu->Items(), "mnuSettings", "&Nastaven\355");
    Item(settings, "mnuSound", "&Zvuk")->SetChecked(true);
    Item(settings, "mnuSep", "-");
    Item(settings, "mnuFont", "&P\355smo...")->SetShortCut(ShortCut('P', ssCtrl));
    Item(menu->Items(), "mnuHelp", "N\341&pov\354da && tipy");
    // This top entry is hidden later, so it is left off the bar, yet its item's short cut still
    // runs further down.
    auto* edits = Item(menu->Items(), "mnuEdit", "\332pravy");
    Item(edits, "mnuCopy", "Kop\355rovat")->SetShortCut(ShortCut('C', ssCtrl));
    edits->SetVisible(false);
    form->SetMenu(menu);

    // The bar lists visible top entries only, converted to UTF-8, with "&" and "&&" kept as given.
    EXPECT_EQ(testing::MenuBarEntries(*form), (std::vector<std::string>{"&Nastavení", "Ná&pověda && tipy"}));
    const int bar = form->MenuBarHeight();
    EXPECT_GT(bar, 10);
    EXPECT_EQ(form->Height(), 300) << "the outer size stays";
    EXPECT_EQ(form->ClientHeight(), fullClient - bar);
    EXPECT_EQ(panel->Height(), fullClient - bar) << "aligned children fill the smaller client area";
    // The client origin on screen lies the bar's height below the form's top.
    EXPECT_EQ(form->ClientToScreen(TPoint{0, 0}).y, form->Top() + bar);
    // The client-filling panel would take the clicks; hiding it lets the label and the corner
    // panel receive them.
    panel->Hide();
    testing::MouseClick(*label, 5, 5);
    EXPECT_EQ(labelClicks, 1) << "a graphic control at the client top lies below the bar";
    // Form point 105,5 lies inside corner, whose bounds are 100,0 with size 40x10.
    testing::MouseClick(*form, 105, 5);
    EXPECT_EQ(cornerClicks, 1) << "and so does a windowed one";
    // Entry 0's drop-down lists all three items, separator included. A short cut is shown after a
    // tab.
    const std::vector<testing::ShownMenuItem> items = testing::MenuBarMenu(*form, 0);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, "&Zvuk");
    EXPECT_TRUE(items[0].checked);
    EXPECT_EQ(items[1].text, "-");
    EXPECT_EQ(items[2].text, "&Písmo...\tCtrl+P");

    // Alt and the access key open the menu; the item's key chooses it and
    // its command comes after the menu closed, leaving the check mark alone.
    testing::TapWindowKey(*form, 'N', ssAlt);
    EXPECT_EQ(testing::OpenMenuBarEntry(*form), "&Nastavení");
    testing::TapWindowKey(*form, 'Z');
    EXPECT_EQ(testing::OpenMenuBarEntry(*form), "");
    EXPECT_EQ(log, (std::vector<std::string>{"click mnuSound"}));
    EXPECT_TRUE(menu->FindByName("mnuSound")->Checked());

    log.clear();
    // Clicking an entry that has items opens it. Clicking mnuHelp, which has none, runs its own
    // click.
    testing::ClickMenuBarEntry(*form, 0);
    EXPECT_EQ(testing::OpenMenuBarEntry(*form), "&Nastavení");
    testing::ClickOpenMenuItem("&Písmo...");
    testing::ClickMenuBarEntry(*form, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"click mnuFont", "click mnuHelp"}));

    // Short cuts run once, through the window system's path too, hidden
    // items' included.
    log.clear();
    panel->Show();
    panel->SetTabStop(true);
    panel->SetFocus();
    testing::TapWindowKey(*form, 'P', ssCtrl);
    testing::TapWindowKey(*form, 'C', ssCtrl);
    EXPECT_EQ(log, (std::vector<std::string>{"click mnuFont", "click mnuCopy"}));

    // The bar follows the items, and goes with the menu.
    menu->FindByName("mnuHelp")->SetVisible(false);
    // Changes made after SetMenu reach the bar and its drop-down once the loop is flushed.
    menu->FindByName("mnuSound")->SetChecked(false);
    testing::Flush();
    EXPECT_EQ(testing::MenuBarEntries(*form), (std::vector<std::string>{"&Nastavení"}));
    EXPECT_FALSE(testing::MenuBarMenu(*form, 0)[0].checked);
    // Detaching the menu removes the bar and gives the client area, and the aligned panel, their
    // full height back.
    form->SetMenu(nullptr);
    EXPECT_EQ(form->MenuBarHeight(), 0);
    EXPECT_EQ(form->ClientHeight(), fullClient);
    EXPECT_EQ(panel->Height(), fullClient);
    EXPECT_TRUE(testing::MenuBarEntries(*form).empty());
    // Freeing a menu that is attached leaves the form with no menu and the full client height.
    form->SetMenu(menu);
    menu->Free();
    testing::Flush();
    EXPECT_EQ(form->Menu(), nullptr);
    EXPECT_EQ(form->ClientHeight(), fullClient);
}

TEST_F(Menus, RightReleaseOpensAControlsPopupMenu)
{
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBounds(0, 0, 100, 100);
    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(0, 120, 100, 23);
    auto* menu = new TPopupMenu(form.get());
    Item(menu->Items(), "mnuA", "A");
    panel->SetPopupMenu(menu);
    edit->SetPopupMenu(menu);
    form->Show();
    testing::MenuRecorder recorder;
    // A right press alone opens nothing; the popup comes on release.
    testing::MousePress(*panel, 10, 10, TMouseButton::mbRight);
    EXPECT_TRUE(recorder.popups.empty());
    testing::MouseRelease(*panel, 10, 10, TMouseButton::mbRight);
    ASSERT_EQ(recorder.popups.size(), 1u);
    // PopupComponent records which control the menu was opened for.
    EXPECT_EQ(menu->PopupComponent(), panel);
    // The popup's x is the release point converted to screen coordinates.
    EXPECT_EQ(recorder.popups[0].x, panel->ClientToScreen(TPoint{10, 10}).x);
    // A full right click on the edit opens the same menu, now for the edit.
    testing::MouseClick(*edit, 5, 5, TMouseButton::mbRight);
    ASSERT_EQ(recorder.popups.size(), 2u);
    EXPECT_EQ(menu->PopupComponent(), edit);
}

class Dialogs : public testing::OffscreenGuiTest {};

TEST_F(Dialogs, MessageBoxesAreAnsweredByTheResponderOrSafely)
{
    {
        testing::MessageBoxResponder responder;
        responder.answers = {IDYES};
        EXPECT_EQ(MessageBox("Smazat?", "Otázka", MB_YESNO | MB_ICONQUESTION), IDYES);
        EXPECT_EQ(MessageBox("<b>x</b>", "Chyba", MB_ICONERROR), 1);
        ASSERT_EQ(responder.boxes.size(), 2u);
        EXPECT_EQ(responder.boxes[0].caption, "Otázka");
        EXPECT_EQ(responder.boxes[0].text, "Smazat?");
        EXPECT_EQ(responder.boxes[0].flags, MB_YESNO | MB_ICONQUESTION);
    }
    // With no responder, boxes answer without asking: IDOK for an OK box and IDNO for a yes/no
    // box, while the font dialog reports no choice. Each writes one layer-log line, three in all.
    std::vector<std::string> lines;
    SetLayerLog([&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(MessageBox("text", "Chyba", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(MessageBox("text", "Otázka", MB_YESNO), IDNO);
    TFont font;
    EXPECT_FALSE(FontDialog::Execute(font));
    SetLayerLog(nullptr);
    EXPECT_EQ(lines.size(), 3u);

    // A confirming responder writes its name and size into the font, and Execute returns true.
    testing::FontDialogResponder fonts;
    fonts.confirm = true;
    fonts.name = "Arial";
    fonts.size = 12;
    EXPECT_TRUE(FontDialog::Execute(font));
    EXPECT_EQ(font.Name(), "Arial");
    EXPECT_EQ(font.Size(), 12);
}

TEST_F(Dialogs, TheRealFontDialogRunsInANestedLoopAndGivesTheChoice)
{
    struct Case {
        const char* name;
        bool accept;
        bool changed;
    };
    const Case cases[] = {
        {"accepted", true, true},
        {"cancelled", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The timer is created per case with no owner. Its ticks feed the driver's ready check.
        TOwned<TTimer> ticker(new TTimer(nullptr));
        ticker->SetInterval(10);
        int ticks = 0;
        ticker->OnTimer = [&](TComponent*) { ++ticks; };
        TFont font;
        font.SetName("Liberation Sans");
        font.SetSize(9);
        int changes = 0;
        // Accepting must fire exactly one notification although both name and size change;
        // cancelling fires none.
        font.OnChange = [&] { ++changes; };
        testing::RealDialogDriver driver;
        driver.accept = c.accept;
        driver.family = "Liberation Serif";
        driver.pointSize = 14;
        // Answered only once the timer ticked twice in the dialog's loop.
        driver.ready = [&] { return ticks >= 2; };
        EXPECT_EQ(FontDialog::Execute(font), c.accept);
        EXPECT_FALSE(driver.timedOut) << "timers run while the dialog is open";
        ASSERT_EQ(driver.shown.size(), 1u);
        // The dialog opens showing the font's current family and size.
        EXPECT_EQ(driver.shown[0].fontFamily, "Liberation Sans");
        EXPECT_EQ(driver.shown[0].fontPointSize, 9);
        // The title is Qt's own text, run through the active translation.
        EXPECT_EQ(driver.shown[0].title, testing::QtTranslation("QFontDialog", "Select Font"));
        EXPECT_EQ(font.Name(), c.changed ? "Liberation Serif" : "Liberation Sans");
        EXPECT_EQ(font.Size(), c.changed ? 14 : 9);
        EXPECT_EQ(changes, c.changed ? 1 : 0) << "one change notification for the whole choice";
    }
}

TEST_F(Dialogs, TheRealMessageBoxShowsPlainTextAndAnswersByItsButtons)
{
    struct Case {
        const char* name;
        uint32_t flags;
        const char* press;
        int answer;
    };
    // An empty press stands for Escape. It gives IDOK on an OK box and IDNO on a yes/no box.
    const Case cases[] = {
        {"OK", MB_OK | MB_ICONERROR, "OK", IDOK},          {"Esc on OK", MB_OK | MB_ICONINFORMATION, "", IDOK},
        {"Ano", MB_YESNO | MB_ICONQUESTION, "Ano", IDYES}, {"Ne", MB_YESNO | MB_ICONQUESTION, "Ne", IDNO},
        {"Esc on Ano and Ne", MB_YESNO, "", IDNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::RealDialogDriver driver;
        driver.press = c.press;
        // The title's octal escapes are converted, giving "Chyba čtení", while the markup in the
        // text is kept as it is.
        EXPECT_EQ(MessageBox("<b>x</b>", "Chyba \350ten\355", c.flags), c.answer);
        EXPECT_FALSE(driver.timedOut);
        ASSERT_EQ(driver.shown.size(), 1u);
        EXPECT_EQ(driver.shown[0].title, "Chyba čtení");
        EXPECT_EQ(driver.shown[0].text, "<b>x</b>");
        EXPECT_TRUE(driver.shown[0].plainText) << "markup shows literally";
        // flags & 0x0F keeps the low bits that are compared with MB_YESNO. MB_YESNO |
        // MB_ICONQUESTION therefore still selects the Ano and Ne buttons.
        const std::vector<std::string> buttons =
            (c.flags & 0x0F) == MB_YESNO ? std::vector<std::string>{"Ano", "Ne"} : std::vector<std::string>{"OK"};
        EXPECT_EQ(driver.shown[0].buttons, buttons);
    }
}

// Return answers by the default button, where the keyboard starts: "Ne" for
// a question whose "Ano" loses the user's work.
TEST_F(Dialogs, ReturnAnswersTheMessageBoxesDefaultButton)
{
    struct Case {
        const char* name;
        uint32_t flags;
        int answer;
    };
    const Case cases[] = {
        {"OK", MB_OK | MB_ICONWARNING, IDOK},
        {"Ano by default", MB_YESNO | MB_ICONQUESTION, IDYES},
        {"Ne by default", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, IDNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::RealDialogDriver driver;
        // The driver answers with the Return key rather than by pressing a named button.
        driver.returnKey = true;
        EXPECT_EQ(MessageBox("Opravdu?", "Chyba", c.flags), c.answer);
        EXPECT_FALSE(driver.timedOut);
        ASSERT_EQ(driver.shown.size(), 1u);
    }
}

// A message that may open while the user types: the keys typed on before
// the user could have read it (it has been open a moment and the keyboard
// rested a moment) do not answer it; a deliberate key after that does.
TEST_F(Dialogs, KeysTypedBeforeTheBoxCouldBeReadDoNotAnswerIt)
{
    // Key codes the steps send to the open modal box.
    constexpr uint16_t kSpace = 0x20;
    constexpr uint16_t kReturn = 0x0D;
    constexpr uint16_t kLetter = 'A';
    struct Step {
        // Milliseconds the fake clock advances before this step's key.
        int64_t afterMs;
        uint16_t key;
        // Whether a modal box should still be open after this key.
        bool openAfter;
    };
    struct Case {
        const char* name;
        uint32_t flags;
        std::vector<Step> steps;
        int answer;
    };
    // guarded adds MB_NOTYPEAHEAD to an OK box. question also makes Ne the default, so a Return
    // that is taken answers IDNO.
    const uint32_t guarded = MB_OK | MB_ICONERROR | MB_NOTYPEAHEAD;
    const uint32_t question = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_NOTYPEAHEAD;
    // In the first case, a space at 0 ms and a letter 300 ms later both come too soon, so the box
    // stays open and the driver's click on OK answers it. In the fourth case, Return 500 ms after
    // a letter is ignored, and Return a further 1000 ms later takes the default Ano. The last case
    // has no MB_NOTYPEAHEAD, so its space answers at once.
    const Case cases[] = {
        {"a space typed as it opens", guarded, {{0, kSpace, true}, {300, kLetter, true}}, IDOK},
        {"typing goes on past the moment",
         guarded,
         {{500, kLetter, true}, {900, kSpace, true}, {900, kLetter, true}, {900, kReturn, true}, {900, kSpace, true}},
         IDOK},
        {"Return once it could be read", question, {{2000, kReturn, false}}, IDNO},
        {"Return right after a key, then after a rest",
         MB_YESNO | MB_ICONQUESTION | MB_NOTYPEAHEAD,
         {{1800, kLetter, true}, {500, kReturn, true}, {1000, kReturn, false}},
         IDYES},
        {"a box of its own takes a space at once", MB_OK | MB_ICONERROR, {{0, kSpace, false}}, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts the fake clock at the same fixed value, so the step advances are the
        // only time that passes.
        testing::ScopedFakeClock clock(1700000000);
        testing::RealDialogDriver driver;
        // Clicked, the box answers at once.
        driver.press = (c.flags & 0x0F) == MB_YESNO ? "Ne" : "OK";
        std::vector<bool> openAfter;
        // Plays every step at the first call and records, after each key, whether a modal box is
        // still open. Later calls return true at once. The result is whether the box was still
        // open after the last key.
        driver.ready = [&]() -> bool {
            if (!openAfter.empty())
                return true;
            for (const Step& step : c.steps) {
                clock->Advance(step.afterMs);
                testing::TapModalDialogKey(step.key);
                openAfter.push_back(testing::ModalDialogWindowId() != 0);
            }
            return openAfter.back();
        };
        EXPECT_EQ(MessageBox("Zm\354ny se nepoda\370ilo ulo\236it.", "Chyba", c.flags), c.answer);
        EXPECT_FALSE(driver.timedOut);
        std::vector<bool> expected;
        for (const Step& step : c.steps)
            expected.push_back(step.openAfter);
        // The box must have stayed open exactly where the case says.
        EXPECT_EQ(openAfter, expected) << "whether the box stayed open after each key";
    }
}

// A window manager draws a box's caption bolder than its text, beside the
// frame's icon and three buttons: the box leaves room for them all, and for
// its text.
TEST_F(Dialogs, AMessageBoxIsWideEnoughForItsCaptionAndItsText)
{
    struct Case {
        const char* name;
        const char* caption;
        const char* text;
        uint32_t flags;
    };
    const Case cases[] = {
        {"a short text under a long caption", "Zpr\341va pro u\236ivatele Dalmora", "Odstavka", MB_OK},
        {"a question", "Otev\370\355t prvn\355 v\375skyt?", "Opravdu?", MB_YESNO | MB_ICONQUESTION},
        {"long lines under a short caption", "Chyba",
         "Zm\354ny v t\354chto z\341znamech se nepoda\370ilo ulo\236it na disk, proto\236e je pln\375, ani "
         "odeslat na server: Porada ve st\370edu, N\341kup, Dovolen\341.\n\nChcete program p\370esto ukon\350it "
         "a o tyto zm\354ny p\370ij\355t?",
         MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::RealDialogDriver driver;
        MessageBox(c.text, c.caption, c.flags);
        ASSERT_EQ(driver.shown.size(), 1u);
        const testing::CaptionExtent caption = testing::MeasureCaption(driver.shown[0].title);
        // Four caption line heights are the allowance for the frame's icon and its three buttons
        // beside the bolder caption.
        EXPECT_GE(driver.shown[0].width, caption.width + 4 * caption.lineHeight) << "the caption is cut short";
        EXPECT_TRUE(driver.shown[0].textShowsWhole);
    }
}

// A box the program closes answers as one nobody answered, though "Ano" is
// clicked after: the real box and the scripted one alike.
TEST_F(Dialogs, AMessageBoxTheProgramClosesAnswersAsUnanswered)
{
    {
        testing::RealDialogDriver driver;
        driver.press = "Ano";
        // Closes every open box from inside the dialog's loop before the driver can press Ano. The
        // box then answers IDNO, as though nobody had answered it.
        driver.ready = [] {
            CloseMessageBoxes();
            return true;
        };
        EXPECT_EQ(MessageBox("Smazat?", "Otázka", MB_YESNO | MB_ICONQUESTION), IDNO);
        EXPECT_FALSE(driver.timedOut);
        EXPECT_EQ(driver.shown.size(), 1u);
    }
    testing::MessageBoxResponder responder;
    responder.answers = {IDYES};
    // The scripted box is closed the same way, and its IDYES answer is overridden.
    responder.during = [] { CloseMessageBoxes(); };
    EXPECT_EQ(MessageBox("Smazat?", "Otázka", MB_YESNO | MB_ICONQUESTION), IDNO);
    // No message box is left open afterwards.
    EXPECT_EQ(OpenMessageBoxes(), 0);
}

TEST_F(Dialogs, QtsOwnTextsAreCzech)
{
    // The calendar pop-up and the font dialog use Qt's own texts.
    EXPECT_EQ(testing::QtTranslation("QPlatformTheme", "Cancel"), "Zrušit");
}

// Typing stops at five characters, and a paste over the whole selection is cut the same way:
// "1234567" becomes "12345".
TEST_F(Dialogs, MemoKeepsItsMaxLengthTypedOrPasted)
{
    TOwned<TForm> form(new TForm);
    auto* memo = new TMemo(form.get());
    memo->SetParent(form.get());
    memo->SetMaxLength(5);
    form->Show();
    memo->SetFocus();
    testing::TypeText(*memo, "abcdefg");
    EXPECT_EQ(memo->Text(), "abcde");
    // Selecting all makes the paste replace the text rather than add to it.
    memo->SelectAll();
    Clipboard::SetText("1234567");
    memo->PasteFromClipboard();
    EXPECT_EQ(memo->Text(), "12345");
}

// Setting the same cursor twice, or switching to another non-default cursor, keeps a single
// override; crDefault removes it. The depth therefore reflects a state rather than counting calls.
TEST_F(Dialogs, TheScreenCursorIsAState)
{
    Screen::SetCursor(crHourGlass);
    Screen::SetCursor(crHourGlass);
    EXPECT_EQ(testing::OverrideCursorDepth(), 1);
    Screen::SetCursor(crHandPoint);
    EXPECT_EQ(testing::OverrideCursorDepth(), 1);
    Screen::SetCursor(crDefault);
    EXPECT_EQ(testing::OverrideCursorDepth(), 0);
    EXPECT_EQ(Screen::Cursor(), crDefault);
}

} // namespace
} // namespace plat
