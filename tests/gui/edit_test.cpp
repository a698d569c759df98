/*
 * Checks edits, memos and check boxes on an offscreen display: which changes by code or by the
 * user fire OnChange and OnClick, how a text set inside OnChange nests, the order of exit and
 * enter as focus moves, how keys and cp1250 characters reach the key events, and what the edit's
 * properties read back. The Editors fixture makes an unshown 400 by 300 form, and Add places a
 * control on it at a given top, 150 pixels wide. Tests that need focus or input show the form
 * first.
 */
#include "platform/gui/check_box.h"
#include "platform/gui/edit.h"
#include "platform/gui/form.h"
#include "platform/gui/memo.h"
#include "platform/gui/screen.h"
#include "tests/gui/gui_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plat {
namespace {

class Editors : public testing::OffscreenGuiTest {
protected:
    void SetUp() override
    {
        OffscreenGuiTest::SetUp();
        form.reset(new TForm);
        form->SetBounds(0, 0, 400, 300);
    }
    template <typename T> T* Add(int top)
    {
        auto* control = new T(form.get());
        control->SetParent(form.get());
        // Height is read before the bounds are set, so each control keeps the height it derives
        // itself.
        control->SetBounds(10, top, 150, control->Height());
        return control;
    }

    TOwned<TForm> form;
};

TEST_F(Editors, TextChangesNotifyAsTheTableSays)
{
    form->Show();
    auto* edit = Add<TEdit>(10);
    auto* memo = Add<TMemo>(40);
    auto* box = Add<TCheckBox>(140);
    int edits = 0;
    int memos = 0;
    int boxClicks = 0;
    edit->OnChange = [&](TComponent*) { ++edits; };
    memo->OnChange = [&](TComponent*) { ++memos; };
    box->OnClick = [&](TComponent*) { ++boxClicks; };

    struct Row {
        const char* name;
        std::function<void()> act;
        int edits;
        int memos;
        int boxClicks;
    };
    // Rows run in order on the same controls, so state carries over: setting "abc" again fires
    // nothing because it is already the text, typing "xy" fires once per character, and a check
    // box set by code fires no click while a mouse click and a Space each fire one.
    const Row rows[] = {
        {"edit text by code", [&] { edit->SetText("abc"); }, 1, 0, 0},
        {"the same edit text by code", [&] { edit->SetText("abc"); }, 0, 0, 0},
        {"typing into the edit", [&] { testing::TypeText(*edit, "xy"); }, 2, 0, 0},
        {"memo text by code", [&] { memo->SetText("a\r\nb"); }, 0, 1, 0},
        {"the same memo text by code", [&] { memo->SetText("a\r\nb"); }, 0, 0, 0},
        {"typing into the memo", [&] { testing::TypeText(*memo, "q"); }, 0, 1, 0},
        {"check box by code", [&] { box->SetChecked(true); }, 0, 0, 0},
        {"check box clicked", [&] { testing::MouseClick(*box, 5, 8); }, 0, 0, 1},
        {"check box by Space", [&] { testing::TapKey(*box, 0x20); }, 0, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Counts restart so each row sees only its own action.
        edits = memos = boxClicks = 0;
        row.act();
        EXPECT_EQ(edits, row.edits);
        EXPECT_EQ(memos, row.memos);
        EXPECT_EQ(boxClicks, row.boxClicks);
    }
    // Text set by code puts the caret at the start.
    EXPECT_EQ(memo->Text(), "qa\r\nb");
    EXPECT_TRUE(box->Checked());
}

TEST_F(Editors, ATextSetInsideOnChangeNests)
{
    form->Show();
    auto* edit = Add<TEdit>(10);
    std::vector<std::string> log;
    edit->OnChange = [&](TComponent*) {
        const std::string text = edit->Text();
        log.push_back("begin " + text);
        // At "1500" the handler sets "999", whose OnChange runs nested inside the outer one; "999"
        // has three characters, so the nested call sets nothing and the nesting ends there.
        if (text.size() > 3)
            edit->SetText("999");
        log.push_back("end " + text);
    };
    edit->SetFocus();
    testing::TypeText(*edit, "1500");
    EXPECT_EQ(log, (std::vector<std::string>{"begin 1", "end 1", "begin 15", "end 15", "begin 150", "end 150",
                                             "begin 1500", "begin 999", "end 999", "end 1500"}));
    EXPECT_EQ(edit->Text(), "999");
}

TEST_F(Editors, FocusMovesGiveExitThenEnter)
{
    auto* first = Add<TEdit>(10);
    auto* second = Add<TEdit>(40);
    auto* hidden = Add<TEdit>(70);
    hidden->Hide();
    std::vector<std::string> log;
    for (auto [edit, name] : {std::pair{first, "first"}, std::pair{second, "second"}, std::pair{hidden, "hidden"}}) {
        // The name is copied into each handler, so no handler depends on the loop variable after
        // the loop.
        edit->OnEnter = [&log, name = std::string(name)](TComponent*) { log.push_back("enter " + name); };
        edit->OnExit = [&log, name = std::string(name)](TComponent*) { log.push_back("exit " + name); };
    }
    // Shown after the handlers are set, so the first focus is logged.
    form->Show();
    first->SetFocus();
    testing::Flush();
    EXPECT_EQ(log, (std::vector<std::string>{"enter first"}));

    log.clear();
    // Key 0x09 on the first edit moves focus to the second.
    testing::TapKey(*first, 0x09);
    EXPECT_EQ(log, (std::vector<std::string>{"exit first", "enter second"}));
    EXPECT_TRUE(second->Focused());

    log.clear();
    testing::MouseClick(*first, 5, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"exit second", "enter first"}));

    log.clear();
    // Another form takes the activation and this form gets it back: no exit or enter fires and the
    // active control stays the first edit.
    TOwned<TForm> other(new TForm);
    other->Show();
    testing::Flush();
    form->Activate();
    testing::Flush();
    EXPECT_EQ(log, std::vector<std::string>{});
    EXPECT_EQ(form->ActiveControl(), first);

    // Focusing a hidden edit is ignored: no events and the active control unchanged.
    hidden->SetFocus();
    testing::Flush();
    EXPECT_EQ(log, std::vector<std::string>{});
    EXPECT_EQ(form->ActiveControl(), first);
}

TEST_F(Editors, KeysReachTheEventsAsWindowsNumbersAndCp1250)
{
    auto* edit = Add<TEdit>(10);
    auto* memo = Add<TMemo>(40);
    form->Show();

    int downs = 0;
    int ups = 0;
    memo->OnKeyDown = [&](TComponent*, uint16_t& key, TShiftState) { downs += key == 13; };
    memo->OnKeyUp = [&](TComponent*, uint16_t& key, TShiftState) { ups += key == 13; };
    memo->SetFocus();
    testing::SendKey(*memo, 0x0D, 0, true);
    // After the first press, four pairs are sent with the last flag set; each pair adds a key-down
    // but its release reaches no OnKeyUp, so only the final release counts: 5 downs, 1 up, and
    // each down puts one line break in the memo.
    for (int i = 0; i < 4; ++i) {
        testing::SendKey(*memo, 0x0D, 0, false, true);
        testing::SendKey(*memo, 0x0D, 0, true, true);
    }
    testing::SendKey(*memo, 0x0D, 0, false);
    EXPECT_EQ(downs, 5);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(memo->Text(), "\r\n\r\n\r\n\r\n\r\n");

    edit->SetFocus();
    edit->OnKeyDown = [](TComponent*, uint16_t& key, TShiftState) {
        // Zeroing the key swallows it, so the 'A' adds no text and only "b" comes from the 'B'.
        if (key == 'A')
            key = 0;
    };
    testing::TapKey(*edit, 'A');
    testing::TapKey(*edit, 'B');
    EXPECT_EQ(edit->Text(), "b");

    std::vector<unsigned char> pressed;
    edit->OnKeyPress = [&](TComponent*, char& key) {
        pressed.push_back(static_cast<unsigned char>(key));
        // OnKeyPress sees "ž" as the cp1250 byte 0x9E; zeroing drops the 'x' and replacing the 'q'
        // puts 'Q' in the text.
        if (key == 'x')
            key = 0;
        else if (key == 'q')
            key = 'Q';
    };
    testing::TypeText(*edit, "žxq");
    EXPECT_EQ(pressed, (std::vector<unsigned char>{0x9E, 'x', 'q'}));
    EXPECT_EQ(edit->Text(), "b\x9EQ");
}

TEST_F(Editors, EditPropertiesReadBack)
{
    UseFixedMetrics();
    TOwned<TEdit> edit(new TEdit(form.get()));
    EXPECT_EQ(edit->Height(), 23);
    edit->Font().SetSize(20);
    EXPECT_EQ(edit->Height(), 23) << "fixed metrics keep 15-px lines";
    edit->SetHeight(30);
    edit->Font().SetSize(8);
    EXPECT_EQ(edit->Height(), 30);
    EXPECT_STREQ(TFlatEdit(nullptr).ClassName(), "TFlatEdit");

    edit->SetParent(form.get());
    edit->SetMaxLength(4);
    // A maximum length of 4 cuts "abcdef" to "abcd".
    edit->SetText("abcdef");
    EXPECT_EQ(edit->Text(), "abcd");
    edit->SetSelStart(1);
    edit->SetSelLength(2);
    EXPECT_EQ(edit->SelStart(), 1);
    EXPECT_EQ(edit->SelLength(), 2);
    EXPECT_EQ(edit->SelText(), "bc");
    // Replaces the selected "bc" of "abcd", giving "aXd".
    edit->SetSelText("X");
    EXPECT_EQ(edit->Text(), "aXd");
    edit->SelectAll();
    edit->CutToClipboard();
    EXPECT_EQ(edit->Text(), "");
    EXPECT_EQ(Clipboard::Text(), "aXd");
    // Undo brings back the text removed by the cut.
    edit->Undo();
    EXPECT_EQ(edit->Text(), "aXd");
}

// The hidden text shows the edit's echo character, a glyph of the edit's
// font whichever of the program's fonts it has.
TEST_F(Editors, APasswordEditEchoesItsCharacterInItsFont)
{
    for (const char* family : {"Roboto Condensed", "Arial", "Tahoma"}) {
        SCOPED_TRACE(family);
        TOwned<TEdit> edit(new TEdit(form.get()));
        edit->SetParent(form.get());
        edit->Font().SetName(family);
        edit->SetPasswordChar('*');
        edit->SetText("tajne");
        // Five echo characters for the five letters of "tajne".
        EXPECT_EQ(testing::ShownEditText(*edit), "*****");
        EXPECT_TRUE(testing::EditFontHasShownText(*edit));
        // A zero echo character shows the real text again.
        edit->SetPasswordChar('\0');
        EXPECT_EQ(testing::ShownEditText(*edit), "tajne");
    }
}

} // namespace
} // namespace plat
