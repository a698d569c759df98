/*
 * Exercises the choice controls on an offscreen display: flat and plain combo boxes, an
 * owner-drawn list box, the date picker and the notebook. Each test parents controls to the
 * fixture's shown form. It drives them by code or through the testing helpers' typing, keys and
 * clicks, then reads back pixels, fired events or shown text. Pixels are probed only after
 * testing::Render has painted them. Setters called by code fire no change or click event, while
 * the matching user input fires exactly one.
 */
#include "platform/gui/canvas.h"
#include "platform/gui/combo_box.h"
#include "platform/gui/date_picker.h"
#include "platform/gui/form.h"
#include "platform/gui/list_box.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "platform/gui/text_metrics.h"
#include "tests/gui/gui_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plat {
namespace {

// Controls made by the tests take this form as owner and are never deleted by the test itself.
class Choices : public testing::OffscreenGuiTest {
protected:
    void SetUp() override
    {
        OffscreenGuiTest::SetUp();
        form.reset(new TForm);
        form->SetBounds(0, 0, 400, 300);
        form->Show();
    }
    TOwned<TForm> form;
};

TEST_F(Choices, FlatComboBoxDrawsItsBorderAndFollowsItsFontsHeight)
{
    auto* combo = new TFlatComboBox(form.get());
    combo->SetParent(form.get());
    // Height is read before the bounds are set, so the box keeps the height it derives itself.
    combo->SetBounds(10, 10, 120, combo->Height());
    const int small = combo->Height();
    // The derived height is the font's line height plus 8; with the fixed metrics' 15-pixel lines
    // that is the 23 checked below.
    EXPECT_EQ(small, TextMetrics::LineHeight(combo->Font()) + 8);
    combo->Font().SetSize(14);
    EXPECT_EQ(combo->Height(), TextMetrics::LineHeight(combo->Font()) + 8);
    EXPECT_GT(combo->Height(), small);

    combo->SetColorBorder(0xA9A9A9);
    combo->SetColorFlat(0x00FF00);
    combo->SetColor(0x0000FF);
    testing::Render(*form);
    // The top-left pixel and one in the last column, x = 119 of the 120-pixel width, both show the
    // border colour.
    EXPECT_EQ(testing::Probe(*combo, 0, 0), 0xA9A9A9u);
    EXPECT_EQ(testing::Probe(*combo, 119, 22), 0xA9A9A9u);
    EXPECT_EQ(combo->ColorFlat(), 0x00FF00u);

    // An explicit height stops the derivation, so the later font change leaves it at 40.
    combo->SetHeight(40);
    combo->Font().SetSize(8);
    EXPECT_EQ(combo->Height(), 40);

    UseFixedMetrics();
    EXPECT_EQ(TFlatComboBox(nullptr).Height(), 23);
}

// The pages make a flat combo box as wide as its chosen text plus 25
// pixels: the text shows whole, as in a box of ample width.
TEST_F(Choices, FlatComboBoxShowsItsTextWithinItsTextWidthPlus25)
{
    // Each box goes 30 pixels below the last, so the six boxes made over the loop never overlap.
    int top = 0;
    for (const char* text : {"Zadne upozorneni", "Na obrazovku se zvukem", "10 minut"}) {
        SCOPED_TRACE(text);
        auto make = [&](int width) {
            auto* combo = new TFlatComboBox(form.get());
            combo->SetStyle(TComboBoxStyle::csDropDownList);
            combo->SetParent(form.get());
            combo->AddItem(text);
            combo->SetItemIndex(0);
            combo->SetBounds(0, top, width, combo->Height());
            top += 30;
            return combo;
        };
        // Made at width 0 first because the width is measured with the box's own font.
        TFlatComboBox* tight = make(0);
        tight->SetWidth(TextMetrics::TextWidth(tight->Font(), text) + 25);
        TFlatComboBox* ample = make(tight->Width() + 100);
        testing::Render(*form);
        int differing = 0;
        // Only the columns left of Width() - 21 are compared, leaving out the right-hand strip of
        // each box, whose place differs between the two widths; text cut short in the tight box
        // would show as differing pixels here.
        for (int x = 0; x < tight->Width() - 21; ++x) {
            for (int y = 0; y < tight->Height(); ++y)
                differing += testing::Probe(*tight, x, y) != testing::Probe(*ample, x, y) ? 1 : 0;
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(Choices, ComboBoxNotifiesOnlyTheUserAndWidensBeforeDropping)
{
    auto* combo = new TComboBox(form.get());
    combo->SetParent(form.get());
    int changes = 0;
    combo->OnChange = [&](TComponent*) { ++changes; };
    combo->SetItems({"jedna", "dva", "tři"});
    EXPECT_EQ(combo->ItemIndex(), -1);
    combo->SetItemIndex(1);
    // Setting an item's text selects that item, here index 2; neither this nor the index set above
    // counts as a change.
    combo->SetText("tři");
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(changes, 0);
    combo->SetFocus();
    testing::TypeText(*combo, "x");
    EXPECT_EQ(changes, 1);

    std::vector<std::string> order;
    combo->OnDropDown = [&](TComponent*) {
        order.push_back("OnDropDown");
        combo->SetWidth(260);
    };
    // The handler widens the box and the returned width is taken after it ran, so it is at least
    // 260.
    const int width = combo->DropDown();
    combo->CloseUp();
    EXPECT_EQ(order.size(), 1u);
    EXPECT_GE(width, 260);
}

TEST_F(Choices, OwnerDrawnListPaintsRowsOfItsHeight)
{
    auto* list = new TListBox(form.get());
    list->SetParent(form.get());
    list->SetBounds(10, 10, 120, 60);
    list->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
    list->SetItemHeight(28);
    struct Drawn {
        int index;
        TRect rect;
        TOwnerDrawState state;
    };
    std::vector<Drawn> drawn;
    list->OnDrawItem = [&](TComponent*, int index, const TRect& rect, TOwnerDrawState state, TCanvas& canvas) {
        drawn.push_back({index, rect, state});
        // Blue marks the selected row and yellow or lime the others, so the golden image shows
        // which row is selected.
        canvas.Brush.Color = (state & odSelected) ? clBlue : (index == 0 ? clYellow : clLime);
        canvas.FillRect(rect);
    };
    list->SetItems({"a", "b"});
    int clicks = 0;
    list->OnClick = [&](TComponent*) { ++clicks; };
    list->SetItemIndex(1);
    EXPECT_EQ(clicks, 0);
    drawn.clear();
    testing::Render(*list);
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].index, 0);
    EXPECT_EQ(drawn[0].rect.Height(), 28);
    // Row 1 starts right under row 0: 1 * 28 = 28.
    EXPECT_EQ(drawn[1].rect.Top, 28);
    EXPECT_EQ(drawn[0].state & odSelected, 0u);
    EXPECT_NE(drawn[1].state & odSelected, 0u);
    EXPECT_TRUE(testing::MatchesGolden(*list, std::string(DALMORA_TEST_DATA_DIR) + "owner_drawn_list.png",
                                       DALMORA_GUI_OUTPUT_DIR));
    // (5, 5) lies in row 0, which spans y 0 to 27, so the click selects it and fires one click.
    testing::MouseClick(*list, 5, 5);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(list->ItemIndex(), 0);
}

TEST_F(Choices, DatePickerShowsCzechNamesForEveryMonthAndDay)
{
    const char* months[] = {"ledna",    "února", "března", "dubna", "května",    "června",
                            "července", "srpna", "září",   "října", "listopadu", "prosince"};
    const char* days[] = {"po", "út", "st", "čt", "pá", "so", "ne"};
    TOwned<TDateTimePicker> owned(new TDateTimePicker(nullptr));
    TDateTimePicker& picker = *owned;
    int changes = 0;
    picker.OnChange = [&](TComponent*) { ++changes; };
    picker.SetDate(2024, 1, 1);
    // The shown text is a leading space, the weekday, the two-digit day with a period, the month
    // name and the year.
    EXPECT_EQ(testing::ShownText(picker), " po 01. ledna 2024");
    for (int month = 1; month <= 12; ++month) {
        picker.SetDate(2024, month, 1);
        EXPECT_NE(testing::ShownText(picker).find(std::string(". ") + months[month - 1] + " 2024"), std::string::npos)
            << month;
    }
    // 1 to 7 January 2024 run from Monday to Sunday.
    for (int day = 1; day <= 7; ++day) {
        picker.SetDate(2024, 1, day);
        // find(...) == 0 means the text starts with the prefix; "0" plus a day below 10 gives two
        // digits, e.g. " ne 07." for the 7th.
        EXPECT_EQ(testing::ShownText(picker).find(std::string(" ") + days[day - 1] + " 0" + std::to_string(day) + "."),
                  0u)
            << day;
    }
    EXPECT_EQ(changes, 0);
    int year = 0, month = 0, day = 0;
    picker.Date(year, month, day);
    // Packed as year*10000 + month*100 + day, the last date set gives 2024*10000 + 1*100 + 7 =
    // 20240107.
    EXPECT_EQ(year * 10000 + month * 100 + day, 20240107);
}

TEST_F(Choices, DatePickerNotifiesOnlyTheUser)
{
    auto* picker = new TDateTimePicker(form.get());
    picker->SetParent(form.get());
    picker->SetBounds(10, 10, 160, 23);
    int changes = 0;
    picker->OnChange = [&](TComponent*) { ++changes; };
    picker->SetDate(2024, 1, 15);
    EXPECT_EQ(changes, 0);
    picker->SetFocus();
    // The window takes the focus after this event: the first field is then
    // selected, as Tab selects it.
    testing::Flush();
    // One key changes the selected field and fires one change; only the date leaving 15 January
    // 2024 is checked, not which field moved or in which direction.
    testing::TapKey(*picker, 0x26);
    EXPECT_EQ(changes, 1);
    int year = 0, month = 0, day = 0;
    picker->Date(year, month, day);
    EXPECT_NE(year * 10000 + month * 100 + day, 20240115);
}

TEST_F(Choices, NotebookShowsOnlyTheActivePage)
{
    auto* book = new TNotebook(form.get());
    book->SetParent(form.get());
    book->SetBounds(0, 0, 200, 100);
    TNotebookPage* first = book->AddPage("Login");
    TNotebookPage* second = book->AddPage("Main");
    // Owned by the form but parented to the second page, so whether they show follows that page.
    auto* hiddenOnSecond = new TPanel(form.get());
    hiddenOnSecond->SetParent(second);
    hiddenOnSecond->Hide();
    auto* shownOnSecond = new TPanel(form.get());
    shownOnSecond->SetParent(second);
    int changes = 0;
    book->OnPageChanged = [&](TComponent*) { ++changes; };
    EXPECT_EQ(book->ActivePage(), "Login");
    EXPECT_TRUE(first->Showing());
    EXPECT_FALSE(second->Showing());
    // Choosing the active page again or naming a page that does not exist fires nothing, so the
    // three calls make one change and "Main" stays active.
    book->SetActivePage("Main");
    book->SetActivePage("Main");
    book->SetActivePage("nothing");
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(first->Showing());
    EXPECT_TRUE(shownOnSecond->Showing());
    // Activating the page does not show a child that was hidden on it.
    EXPECT_FALSE(hiddenOnSecond->Visible());
    EXPECT_EQ(second->Width(), 200);
    EXPECT_EQ(second->Height(), 100);
}

} // namespace
} // namespace plat
