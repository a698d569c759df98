/*
 * Tests record cards: WrapRecordText line breaking, PaintRecordImage pixels and heights, hover
 * hit-testing, click handling through ViewMainHooks, ResizeRecord placement, record lookup by ID,
 * and a golden strip of cards. Each named picture a card draws is registered as a blank square of
 * its own colour, so a single pixel probe tells which picture was drawn. RecordCardTest creates
 * records in a model_test::DataSet and binds cards to them with SetCardRecord. Pixels are read
 * from a copy of the card's Images[1] bitmap. RecordClickTest additionally routes every
 * main-window hook into a ClickRecorder through a static pointer, because the hooks take lambdas
 * without captures.
 */
#include "foundation/app_info.h"
#include "model/hooks.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "model/tags.h"
#include "online/global.h"
#include "online/ui_tags.h"
#include "platform/core/clock.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/mouse.h"
#include "platform/gui/text_metrics.h"
#include "platform/testing/gui_seams.h"
#include "tests/support/golden_paths.h"
#include "tests/view/view_fixture.h"
#include "view/image_table.h"
#include "view/record_card.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace view_test {
namespace {

using golden_paths::kGoldens;
using golden_paths::kOutput;

// Each named picture a card draws, as a square of its own colour.
struct CardImage {
    const char* name;
    int size;
    plat::TColor color;
};
// Colours are unique per name. The silver icons differ only in blue (161 to 165) so exact probes
// can tell them apart; blurred edges are not a concern because a square has none.
const CardImage kCardImages[] = {
    {"imgCheckboxUncheckedWhiteBG", 16, plat::RGB(200, 200, 200)},
    {"imgCheckboxCheckedWhiteBG", 16, plat::RGB(30, 160, 60)},
    {"imgImportance0", 16, plat::RGB(180, 180, 250)},
    {"imgImportance10", 16, plat::RGB(250, 150, 0)},
    {"imgImportance99", 16, plat::RGB(250, 0, 0)},
    {"imgImportanceMinus10", 16, plat::RGB(0, 120, 250)},
    {"imgImportanceBlank", 16, plat::RGB(250, 250, 120)},
    {"imgFinishedGreen12", 12, plat::RGB(0, 200, 0)},
    {"imgSandClock24", 24, plat::RGB(150, 100, 50)},
    {"imgSharedSilver12", 12, plat::RGB(160, 160, 161)},
    {"imgRecurringSilver12", 12, plat::RGB(160, 160, 162)},
    {"imgPlaceSilver12", 12, plat::RGB(160, 160, 163)},
    {"imgNoteSilver12", 12, plat::RGB(160, 160, 164)},
    {"imgAlertSilver12", 12, plat::RGB(160, 160, 165)},
    {"imgCheckmarkSilver", 16, plat::RGB(190, 190, 190)},
    {"imgCheckmarkBlue", 16, plat::RGB(0, 0, 220)},
};

// Looks up a picture's registered colour by exact name. An unknown name gives 0 (black).
plat::TColor ImageColor(const char* name)
{
    for (const CardImage& image : kCardImages) {
        if (std::string(image.name) == name)
            return image.color;
    }
    return 0;
}

// Takes the largest absolute difference over the three 8-bit channels. For example, 0x77CA90
// against 0x77CA80 differs only in the low byte, by 0x10, so the result is 16.
int ChannelDistance(plat::TColor a, plat::TColor b)
{
    int most = 0;
    for (int shift : {0, 8, 16})
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

// Forty short words: more lines than any card keeps at a word a line.
std::string FortyWords()
{
    // Builds "word word ... word" with single spaces and no leading or trailing space.
    std::string forty;
    for (int i = 0; i < 40; ++i)
        forty += i == 0 ? "word" : " word";
    return forty;
}

class RecordCardTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // Registers a blank square for each card picture before any card paints.
        for (const CardImage& image : kCardImages)
            ImageTable.CreateBlankImage(image.name, image.size, image.size, image.color);
        g.uiTags.Clear();
        // The development server flag is forced off for each test and restored in TearDown.
        // DevelopmentIdOnlyOnTheDevelopmentServer switches it on only locally.
        savedDevServer_ = App.IsDevServer;
        App.IsDevServer = 0;
        Desk()->SetBounds(0, 0, 760, 600);
    }
    void TearDown() override
    {
        App.IsDevServer = savedDevServer_;
        g.uiTags.Clear();
        ViewTest::TearDown();
    }

    TNPIMRecord& NewRecord(uint32_t id, const char* text, int32_t type = 3)
    {
        TNPIMRecord& record = set_.NewRecord();
        record.ID = id;
        record.Type = type;
        record.Text = TNString(text);
        // Once its ID is set, the newest record is reported to the list with NoteIDChanged.
        // Lookups by ID, as in AStalePointerIsFoundAgainById, depend on that.
        set_.Pim().Records->NoteIDChanged(set_.Pim().Records->Count - 1);
        return record;
    }

    TNViewItem* MakeCard(const char* name, TNPIMRecord& record, int32_t displayType, const char* caption,
                         plat::TWinControl* parent = nullptr)
    {
        // A card goes onto the desk unless another parent is given. Its title caption is set here
        // and later passed to PaintRecordImage as the title text.
        TNViewItem* card = View.CreateComponent(cmpRecord, name, MainForm(), parent != nullptr ? parent : Desk(), 0,
                                                caption, 1, -1, nullptr, nullptr, 3);
        EXPECT_NE(card, nullptr);
        card->DisplayType = displayType;
        card->TitleLabel.Get()->SetCaption(caption);
        TNView::SetCardRecord(card, &record);
        return card;
    }

    int32_t Paint(TNViewItem* card, bool hover = false, int32_t height = 60, int32_t width = 400)
    {
        // Returns the height PaintRecordImage reports for the card. The defaults are a 400 × 60
        // card without hover.
        return View.PaintRecordImage(card, View.RecordOfCard(card), "test", card->TitleLabel.Get()->Caption().c_str(),
                                     hover, height, width);
    }

    // The card's painted picture, as a bitmap of its own.
    static plat::TBitmap PictureOf(TNViewItem* card)
    {
        // Assigns the card's graphic into a separate bitmap, so reading pixels never goes through
        // the card's own picture.
        plat::TBitmap copy;
        copy.Assign(*card->Images[1].Get()->Picture().Graphic());
        return copy;
    }

    static plat::TColor Pixel(TNViewItem* card, int x, int y) { return PictureOf(card).Canvas().Pixel(x, y); }

    // Pixels of the rectangle within `tolerance` of the colour.
    static int CountNear(TNViewItem* card, const plat::TRect& rect, plat::TColor color, int tolerance = 40)
    {
        plat::TBitmap copy = PictureOf(card);
        int count = 0;
        // The loops stop at the bitmap's edges, so a rectangle larger than the picture only counts
        // the part that exists.
        for (int y = rect.Top; y < rect.Bottom && y < copy.Height(); ++y) {
            for (int x = rect.Left; x < rect.Right && x < copy.Width(); ++x)
                count += ChannelDistance(copy.Canvas().Pixel(x, y), color) <= tolerance ? 1 : 0;
        }
        return count;
    }

    // Hovers the card's overlay at a point of the card.
    void HoverAt(TNViewItem* card, int x, int y)
    {
        // The cursor is placed in screen coordinates from the card panel's origin. RecordMouseMove
        // receives only the overlay label, so the position it uses comes from the cursor.
        plat::Mouse::SetCursorPos(card->Panel.Get()->ClientToScreen(plat::TPoint{x, y}));
        View.RecordMouseMove(card->CaptionLabel.Get());
    }

    static plat::TColor Background(int8_t combination)
    {
        // A fresh default item is used only to read the panel colour of a colour combination. The
        // other outputs are passed as null.
        TNViewItem probe;
        plat::TColor panel = 0;
        probe.GetRecordColors(combination, nullptr, &panel, nullptr, nullptr, nullptr);
        return panel;
    }

    model_test::DataSet set_;
    uint8_t savedDevServer_ = 0;
};

TEST(WrapRecordText, CutsWordsIntoLines)
{
    // With fixed metrics a character is 7 px wide, which the pixel rectangles in later tests also
    // assume.
    plat::TextMetrics::SetFixed(true);
    plat::TFont font;
    const std::string forty = FortyWords();
    const std::string wide = "aa " + std::string(16, 'v') + " bb";
    struct Case {
        std::string text;
        int32_t width;
        int32_t indent;
        int32_t maxLines;
        std::vector<std::string> lines;
    };
    // Worked cases. Empty lines and leading whitespace are dropped. A 16-character word (112 px)
    // wider than 50 px stays whole on its own line. "aaa bbb" is 49 px: after a 28 px indent it
    // would end at 77 > 70, so the first line is "aaa"; without the indent it fits, but "aaa bbb
    // ccc" (77 px) does not.
    const Case cases[] = {
        {"a\n\n\nb", 100, 0, 16, {"a", "b"}},
        {" \t\r\n  first word", 100, 0, 16, {"first word"}},
        {wide, 50, 0, 16, {"aa", std::string(16, 'v'), "bb"}},
        {"aaa bbb ccc", 70, 28, 16, {"aaa", "bbb ccc"}},
        {"aaa bbb ccc", 70, 0, 16, {"aaa bbb", "ccc"}},
        {"line one\r\nline two", 500, 0, 16, {"line one", "line two"}},
        {"", 100, 0, 16, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        EXPECT_EQ(WrapRecordText(font, c.text, c.indent, c.width, c.maxLines, &lines),
                  static_cast<int32_t>(c.lines.size()))
            << c.text;
        EXPECT_EQ(lines, c.lines) << c.text;
    }
    std::vector<std::string> lines;
    // "word word" is 63 px, wider than 60, so the forty words need forty lines. maxLines caps the
    // count, and the return value equals the cap.
    EXPECT_EQ(WrapRecordText(font, forty, 0, 60, 2, &lines), 2) << "a task row keeps two lines";
    EXPECT_EQ(WrapRecordText(font, forty, 0, 60, 16, &lines), 16) << "a plain card keeps sixteen";
}

TEST_F(RecordCardTest, PaintProbes)
{
    TNPIMRecord& record = NewRecord(5001, "Schůzka");
    TNViewItem* card = MakeCard("card", record, 0, "Schůzka");
    // Combination 9 gives a background and an accent colour. The accent fills a 3 px line on the
    // left (x 0 to 2) over the full height; x 3 is already background.
    card->SetRecordColorCombination(9, false, true);
    ASSERT_EQ(Paint(card), 60);
    const plat::TColor background = Background(9);
    EXPECT_EQ(Pixel(card, 5, 5), background);
    plat::TColor accent = 0;
    card->GetRecordColors(9, nullptr, nullptr, nullptr, &accent, nullptr);
    EXPECT_EQ(Pixel(card, 0, 30), accent) << "a plain card has a 3-px side line";
    EXPECT_EQ(Pixel(card, 2, 59), accent);
    EXPECT_EQ(Pixel(card, 3, 30), background);

    // Display types 1, 2, 126, 127 and 222 all paint without the side line.
    for (int32_t type : {1, 2, 126, 127, 222}) {
        card->DisplayType = type;
        Paint(card);
        EXPECT_EQ(Pixel(card, 1, 40), background) << "no side line on type " << type;
    }

    // Type 126 draws the 24 px sand clock from x 7, so (7, 7) and (30, 30) both fall inside it.
    card->DisplayType = 126;
    Paint(card);
    EXPECT_EQ(Pixel(card, 7, 7), ImageColor("imgSandClock24")) << "the placeholder's sand clock";
    EXPECT_EQ(Pixel(card, 30, 30), ImageColor("imgSandClock24"));
}

TEST_F(RecordCardTest, TagChipUpToItsLimit)
{
    TNPIMRecord& record = NewRecord(5002, "Text");
    TNPIM& pim = set_.Pim();
    ASSERT_TRUE(pim.Tags.Resize(pim.Tags.Count + 1));
    TNPIMTag& tag = *pim.Tags.Items[pim.Tags.Count - 1];
    tag.ID = 77;
    pim.Tags.NoteIDChanged(pim.Tags.Count - 1);
    pim.TagsAssign.AddAssign(5002, 77, 0);
    TNViewItem* card = MakeCard("card", record, 0, "Text");
    card->TagDisplay = 0;
    // A tag title of 1024 characters still draws its chip below the text in 0xEBEBEB; at 1025 no
    // chip pixel appears. The 200 px card is too narrow for the chip on the title line.
    for (int length : {1024, 1025}) {
        tag.Title = TNString(std::string(static_cast<size_t>(length), 'x').c_str());
        Paint(card, false, 60, 200);
        // Too wide for the line: the chip starts at the text left below.
        EXPECT_EQ(CountNear(card, plat::Rect(7, 17, 200, 32), 0xEBEBEB, 0) > 0, length == 1024) << length;
    }
    // A TagDisplay of -1 hides the tag, so no chip pixel appears anywhere.
    card->TagDisplay = -1;
    tag.Title = TNString("x");
    Paint(card, false, 60, 200);
    EXPECT_EQ(CountNear(card, plat::Rect(0, 0, 200, 60), 0xEBEBEB, 0), 0) << "-1 shows no tag";
}

TEST_F(RecordCardTest, TimeTagColoursAndStrikeOut)
{
    TNPIMRecord& record = NewRecord(5003, "Porada");
    TNViewItem* card = MakeCard("card", record, 0, "Porada");
    card->SetRecordColorCombination(9, false, true);
    // A "10:00" caption in Labels[1] draws a 35 px cell (5 characters * 7) from x 7, filled with
    // 0x77CA90 and carrying white text.
    card->Labels[1].Get()->SetCaption("10:00");
    Paint(card);
    const plat::TRect cell = plat::Rect(7, 2, 7 + 5 * 7, 17);
    EXPECT_GT(CountNear(card, cell, 0x77CA90, 0), 100);
    EXPECT_GT(CountNear(card, cell, plat::clWhite, 60), 0) << "white text";

    // In daybox mode 44 the cell takes the card's own text colour instead of the green fill.
    card->daybox_mode = 44;
    Paint(card);
    EXPECT_EQ(CountNear(card, cell, 0x77CA90, 0), 0) << "month: the card's own colours";
    plat::TColor text = 0;
    card->GetRecordColors(9, nullptr, nullptr, nullptr, nullptr, &text);
    EXPECT_GT(CountNear(card, plat::Rect(7, 0, 7 + 5 * 7, 15), text, 60), 0);

    // A finished title is struck out: one row runs through the whole text.
    card->daybox_mode = 0;
    card->Labels[1].Get()->SetCaption("");
    // The title starts after the 12 px finished mark and a 4 px gap, at x 23. "Porada" is 42 px
    // wide, and a row counts as struck when at least 40 of its 42 pixels are near the text colour.
    auto struckRows = [&] {
        int rows = 0;
        for (int y = 2; y < 17; ++y)
            rows += CountNear(card, plat::Rect(7 + 12 + 4, y, 7 + 12 + 4 + 6 * 7, y + 1), text, 80) >= 6 * 7 - 2;
        return rows;
    };
    record.Finished = 1;
    Paint(card);
    EXPECT_GE(struckRows(), 1);
    EXPECT_EQ(Pixel(card, 7, 4), ImageColor("imgFinishedGreen12")) << "the finished mark";
    record.Finished = 0;
    Paint(card);
    EXPECT_EQ(struckRows(), 0);
}

TEST_F(RecordCardTest, DevelopmentIdOnlyOnTheDevelopmentServer)
{
    TNPIMRecord& record = NewRecord(5004, "A");
    TNViewItem* card = MakeCard("card", record, 0, "A");
    card->SetRecordColorCombination(9, false, true);
    const plat::TColor background = Background(9);
    // The region starts after the 7 px left edge, the one 7 px character "A" and 3 px more, so
    // normally it is all background. On the development server something is drawn there.
    const plat::TRect after = plat::Rect(7 + 7 + 3, 0, 400, 60);
    Paint(card);
    EXPECT_EQ(CountNear(card, after, background, 0), after.Width() * after.Height());
    App.IsDevServer = 1;
    Paint(card);
    EXPECT_LT(CountNear(card, after, background, 0), after.Width() * after.Height());
    card->DisplayType = 126;
    Paint(card);
    // The placeholder's region is shifted right by the 24 px sand clock plus 2, and it stays pure
    // background even on the development server.
    const plat::TRect placeholderAfter = plat::Rect(7 + 24 + 2 + 7 + 7 + 3, 0, 400, 60);
    EXPECT_EQ(CountNear(card, placeholderAfter, background, 0), placeholderAfter.Width() * placeholderAfter.Height());
}

TEST_F(RecordCardTest, AutomaticHeightIsTwiceTheLeftPlusTheBottom)
{
    const std::string forty = FortyWords();
    TNPIMRecord& record = NewRecord(5005, forty.c_str());
    TNViewItem* card = MakeCard("card", record, 0, forty.c_str());
    card->AutoHeight = 1;
    // One word a line at 15 px: sixteen lines from the top 2.
    const int32_t height = Paint(card, false, 10, 7 + 60 + 8);
    EXPECT_EQ(height, 2 * 7 + 2 + 16 * 15);
    EXPECT_EQ(card->Images[1].Get()->Height(), height);

    card->DisplayType = kCardTaskRow;
    // A task row with a 56 + 60 + 8 width keeps two lines: 2 * 10 + 8 + 2 * 15 = 58.
    EXPECT_EQ(Paint(card, false, 10, 56 + 60 + 8), 2 * 10 + 8 + 2 * 15) << "a task row keeps two lines";
}

// Cards are painted one after another on one bitmap: none shows anything of
// the one before, and a painted card keeps its pixels when the next is
// painted.
TEST_F(RecordCardTest, ACardShowsNothingOfTheCardPaintedBeforeIt)
{
    auto pixels = [](TNViewItem* card) {
        plat::TBitmap copy = PictureOf(card);
        std::vector<plat::TColor> all;
        for (int y = 0; y < copy.Height(); ++y)
            for (int x = 0; x < copy.Width(); ++x)
                all.push_back(copy.Canvas().Pixel(x, y));
        return all;
    };
    const std::string forty = FortyWords();
    TNPIMRecord& tallRecord = NewRecord(5010, forty.c_str());
    TNViewItem* tall = MakeCard("tall", tallRecord, 0, forty.c_str());
    tall->AutoHeight = 1;
    tall->SetRecordColorCombination(2, false, true);
    TNPIMRecord& shortRecord = NewRecord(5011, "Krátký");
    TNViewItem* small = MakeCard("small", shortRecord, 0, "Krátký");
    small->SetRecordColorCombination(9, false, true);

    Paint(small, false, 40, 300);
    const std::vector<plat::TColor> smallAlone = pixels(small);
    // The short card's bitmap is 300 × 40, so it holds 12000 pixels.
    ASSERT_EQ(smallAlone.size(), 300u * 40u);
    // The tall card grows to its automatic height between the two paints of the short one. The
    // short card's repaint must match its first paint exactly.
    Paint(tall, false, 10, 300);
    const std::vector<plat::TColor> tallPainted = pixels(tall);
    Paint(small, false, 40, 300);
    EXPECT_EQ(pixels(small), smallAlone) << "the short card after the tall one";
    EXPECT_EQ(pixels(tall), tallPainted) << "the tall card after the short one was painted";
}

TEST_F(RecordCardTest, HoverFindsTheElementUnderTheMouse)
{
    TNPIMRecord& record = NewRecord(5006, "Úkol", 1);
    TNViewItem* card = MakeCard("card", record, kCardTaskRow, "Úkol");
    card->LinksShown = 1;
    ASSERT_TRUE(View.ResizeRecord(card, 0, 0, 400, 60, true));
    plat::TLabel* overlay = card->CaptionLabel.Get();
    // Check box at 10; importance at 10 + 16 + 7; links from 56, 15 px
    // below the text top 8 plus 5: "Detail" 56, "Upravit" 112, "Podúkol"
    // 175, "Smazat" 238, the check mark 294.
    struct Case {
        int x, y;
        uint8_t element;
    };
    // Element codes: 1 check box (x 10 to 25), 7 importance, 3 to 6 the four links and 2 the check
    // mark. 0 means nothing is hovered, for example (9, 9) just left of the box and (300, 5) above
    // the links. A hand cursor appears exactly when the code is not zero.
    const Case cases[] = {
        {10, 9, 1},   {25, 24, 1},  {33, 9, 7},   {60, 30, 3}, {115, 30, 4},
        {180, 30, 5}, {240, 30, 6}, {296, 30, 2}, {300, 5, 0}, {9, 9, 0},
    };
    for (const Case& c : cases) {
        HoverAt(card, c.x, c.y);
        EXPECT_EQ(card->HoveredElement, c.element) << c.x << "," << c.y;
        EXPECT_EQ(overlay->Cursor(), c.element != 0 ? plat::crHandPoint : plat::crDefault) << c.x << "," << c.y;
    }
    // Hovering changes the paint: the blank importance picture, "Smazat" in 0xC80000 and the blue
    // check mark. Leaving restores the link to 0x6A6764 and clears the hovered element.
    HoverAt(card, 33, 9);
    EXPECT_EQ(Pixel(card, 35, 12), ImageColor("imgImportanceBlank"));
    HoverAt(card, 240, 30);
    EXPECT_GT(CountNear(card, plat::Rect(238, 28, 280, 43), 0xC80000, 60), 0) << "\"Smazat\" in the hover colour";
    HoverAt(card, 296, 30);
    EXPECT_EQ(Pixel(card, 300, 35), ImageColor("imgCheckmarkBlue"));

    View.RecordMouseLeave(overlay);
    EXPECT_EQ(card->HoveredElement, 0);
    EXPECT_GT(CountNear(card, plat::Rect(238, 28, 280, 43), 0x6A6764, 60), 0);

    // A disabled card leaves HoveredElement at 0 and skips painting on move. Leaving still paints
    // once.
    card->Enabled = 0;
    const uint32_t paints = card->PaintCount;
    HoverAt(card, 10, 9);
    EXPECT_EQ(card->HoveredElement, 0);
    EXPECT_EQ(card->PaintCount, paints) << "a disabled card ignores hover";
    View.RecordMouseLeave(overlay);
    EXPECT_EQ(card->PaintCount, paints + 1) << "but leaving repaints";
}

// Records the main window's entries a click reaches.
struct ClickRecorder {
    // The hooks take lambdas without captures, so they reach the test's recorder through this
    // static. SetUp sets it and TearDown clears it.
    static inline ClickRecorder* current = nullptr;
    int saves = 0;
    TNPIMRecord* saved = nullptr;
    std::vector<uint32_t> sideboards;
    std::vector<std::pair<TNPIMRecord*, uint32_t>> edits;
    std::vector<uint32_t> deletes;
    bool deleteSucceeds = true;
    int32_t importancePimPos = -1;
    std::function<void()> onEdit;
    bool throwOnSave = false;
};

class RecordClickTest : public RecordCardTest {
protected:
    void SetUp() override
    {
        RecordCardTest::SetUp();
        ClickRecorder::current = &calls_;
        menu_ = new plat::TPopupMenu(MainForm());
        // The importance menu gets one item before the popupRecordImportance hook hands it out
        // through the static menuHolder_.
        menu_->Items()->Add(new plat::TMenuItem(menu_));
        ViewMainHooks.ChangedRecordSaveSequence = [](int32_t, TNPIMRecord* record, const char*) {
            ++ClickRecorder::current->saves;
            ClickRecorder::current->saved = record;
            // With throwOnSave set, the save hook throws after counting the call. This lets a test
            // follow a failed commit.
            if (ClickRecorder::current->throwOnSave)
                throw std::runtime_error("commit failed");
            return true;
        };
        ViewMainHooks.OpenSideboard = [](uint32_t id, int32_t) { ClickRecorder::current->sideboards.push_back(id); };
        ViewMainHooks.EditRecord = [](TNPIMRecord* record, uint32_t parentId, TNViewItem*) {
            ClickRecorder::current->edits.emplace_back(record, parentId);
            if (ClickRecorder::current->onEdit)
                ClickRecorder::current->onEdit();
        };
        ViewMainHooks.DeleteRecordById = [](uint32_t id, int32_t) {
            ClickRecorder::current->deletes.push_back(id);
            return ClickRecorder::current->deleteSucceeds;
        };
        ViewMainHooks.SetRecordImportancePimPos = [](int32_t pos) { ClickRecorder::current->importancePimPos = pos; };
        menuHolder_ = menu_;
        ViewMainHooks.popupRecordImportance = []() -> plat::TComponent* { return menuHolder_; };
    }
    void TearDown() override
    {
        ClickRecorder::current = nullptr;
        menuHolder_ = nullptr;
        RecordCardTest::TearDown();
    }

    static bool LockFree()
    {
        // Tries the model lock from a separate thread, so a lock still held by the test thread
        // counts as taken. The worker unlocks at once when it succeeds.
        bool taken = false;
        std::thread worker([&] {
            taken = ModelLock.Mutex.try_lock();
            if (taken)
                ModelLock.Mutex.unlock();
        });
        worker.join();
        return taken;
    }

    bool Click(TNViewItem* card, TNPIMRecord& record, uint8_t element)
    {
        // HoveredElement is set directly, so the click acts on that element without any hover
        // step.
        card->HoveredElement = element;
        return View.RecordMouseClick(card, &record, card->CaptionLabel.Get());
    }

    ClickRecorder calls_;
    plat::TPopupMenu* menu_ = nullptr;
    static inline plat::TPopupMenu* menuHolder_ = nullptr;
};

TEST_F(RecordClickTest, TickingATaskCommitsAndAsksForASync)
{
    TNPIMRecord& record = NewRecord(5101, "Úkol", 1);
    TNViewItem* card = MakeCard("card", record, kCardTaskRow, "Úkol");
    View.ResizeRecord(card, 0, 0, 400, 40, true);
    // Clicking the check box finishes the task, stamps FinishedTime with the current Unix seconds
    // and saves once. It also logs a fast sync, queues exactly one __uiUpdateShownData tag, and
    // leaves both the lock and UiUpdateIsRunning released.
    ASSERT_TRUE(Click(card, record, 1));
    EXPECT_EQ(record.Finished, 1);
    EXPECT_EQ(record.FinishedTime, static_cast<uint32_t>(plat::UnixSeconds()));
    EXPECT_EQ(calls_.saves, 1);
    EXPECT_EQ(calls_.saved, &record);
    EXPECT_EQ(log_.CountContaining("[FastSync] caller = RecordMouseClick"), 1);
    EXPECT_EQ(TakeQueuedUiTags(), std::vector<int16_t>{__uiUpdateShownData});
    EXPECT_TRUE(LockFree());
    EXPECT_EQ(g.UiUpdateIsRunning.load(), 0);

    // Element 2 clears Finished again and saves a second time.
    ASSERT_TRUE(Click(card, record, 2));
    EXPECT_EQ(record.Finished, 0) << "again: not finished";
    EXPECT_EQ(calls_.saves, 2);

    // No element and a disabled card both return false without saving.
    EXPECT_FALSE(Click(card, record, 0)) << "no element";
    card->Enabled = 0;
    EXPECT_FALSE(Click(card, record, 1)) << "a disabled card";
    EXPECT_EQ(calls_.saves, 2);
}

TEST_F(RecordClickTest, EachElementReachesItsEntry)
{
    TNPIMRecord& record = NewRecord(5102, "Úkol", 1);
    record.ParentID = 4000;
    TNViewItem* card = MakeCard("card", record, kCardTaskRow, "Úkol");
    View.ResizeRecord(card, 0, 0, 400, 40, true);

    // Element 3 opens the sideboard for the record's ID. Element 4 edits the record under its
    // parent 4000, and element 5 starts a new record under this one (null record, parent 5102).
    // None of these queue a UI tag.
    EXPECT_TRUE(Click(card, record, 3));
    EXPECT_EQ(calls_.sideboards, std::vector<uint32_t>{5102});
    EXPECT_TRUE(Click(card, record, 4));
    EXPECT_TRUE(Click(card, record, 5));
    ASSERT_EQ(calls_.edits.size(), 2u);
    EXPECT_EQ(calls_.edits[0], std::make_pair(&record, 4000u)) << "edits the record under its parent";
    EXPECT_EQ(calls_.edits[1], std::make_pair(static_cast<TNPIMRecord*>(nullptr), 5102u)) << "a new sub-task";
    EXPECT_TRUE(TakeQueuedUiTags().empty());

    // Delete is requested either way, but only a successful delete queues __uiUpdateShownData.
    calls_.deleteSucceeds = false;
    EXPECT_TRUE(Click(card, record, 6));
    EXPECT_TRUE(TakeQueuedUiTags().empty()) << "a refused delete asks for nothing";
    calls_.deleteSucceeds = true;
    EXPECT_TRUE(Click(card, record, 6));
    EXPECT_EQ(calls_.deletes, (std::vector<uint32_t>{5102, 5102}));
    EXPECT_EQ(TakeQueuedUiTags(), std::vector<int16_t>{__uiUpdateShownData});

    plat::testing::MenuRecorder menus;
    plat::Mouse::SetCursorPos(plat::TPoint{321, 123});
    // Importance opens its menu at the global cursor position, with the record's ID in the menu's
    // Tag and importance position 0 sent through the hook.
    EXPECT_TRUE(Click(card, record, 7));
    ASSERT_EQ(menus.popups.size(), 1u);
    EXPECT_EQ(menus.popups[0].x, 321);
    EXPECT_EQ(menus.popups[0].y, 123);
    EXPECT_EQ(menu_->Tag(), 5102);
    EXPECT_EQ(calls_.importancePimPos, 0);
}

TEST_F(RecordClickTest, ACardFreedUnderItsClickIsLeftAlone)
{
    TNPIMRecord& record = NewRecord(5103, "Úkol", 1);
    TNViewItem* card = MakeCard("card", record, kCardTaskRow, "Úkol");
    View.ResizeRecord(card, 0, 0, 400, 40, true);
    plat::testing::MenuRecorder menus;
    // The card is deleted while its own menu is up, and later during the edit hook. Each click
    // still returns true and logs no exception.
    menus.during = [] { View.DeleteComponent("card", true); };
    EXPECT_TRUE(Click(card, record, 7));
    EXPECT_EQ(View.GetComponent("card"), nullptr);
    EXPECT_EQ(log_.CountContaining("EXCEPTION"), 0);

    card = MakeCard("card", record, kCardTaskRow, "Úkol");
    View.ResizeRecord(card, 0, 0, 400, 40, true);
    calls_.onEdit = [] { View.DeleteComponent("card", true); };
    EXPECT_TRUE(Click(card, record, 4));
    EXPECT_EQ(View.GetComponent("card"), nullptr);
    EXPECT_EQ(log_.CountContaining("EXCEPTION"), 0);
}

TEST_F(RecordClickTest, AFailedCommitReleasesTheModelLock)
{
    TNPIMRecord& record = NewRecord(5104, "Úkol", 1);
    TNViewItem* card = MakeCard("card", record, kCardTaskRow, "Úkol");
    calls_.throwOnSave = true;
    // When the save throws, the click returns false, yet the model lock and UiUpdateIsRunning are
    // both released.
    EXPECT_FALSE(Click(card, record, 1));
    EXPECT_TRUE(LockFree());
    EXPECT_EQ(g.UiUpdateIsRunning.load(), 0);
}

TEST_F(RecordCardTest, ResizeRecordPlacesByColumnsAndPaintsOnce)
{
    TNPIMRecord& record = NewRecord(5201, "Schůzka");
    TNViewItem* daybox = MakeItem(cmpDaybox, "daybox", Desk());
    daybox->Panel.Get()->SetBounds(0, 0, 755, 400);
    daybox->daybox_mode = 34;
    TNViewItem* card = MakeCard("card", record, 0, "Schůzka", daybox->Panel.Get());
    card->ParentItem = daybox;
    card->shownDaysCount = 7;
    card->dayPos = 2;
    card->ColumnsCount = 1;
    // In a 755 px week daybox the days are 100 px columns from 55. Day 2 starts at 55 + 200, and
    // one column gives a 93 px card. The first resize paints once; a second of the same size and
    // not forced does not paint.
    ASSERT_TRUE(View.ResizeRecord(card, -1, 40, -1, 80, false));
    EXPECT_EQ(card->Panel.Get()->Width(), 93);
    EXPECT_EQ(card->Panel.Get()->Left(), 55 + 200);
    EXPECT_EQ(card->Panel.Get()->Top(), 40);
    EXPECT_EQ(card->PaintCount, 1u);
    View.ResizeRecord(card, -1, 40, -1, 80, false);
    EXPECT_EQ(card->PaintCount, 1u) << "same size, not forced: not painted again";

    // With two columns each card is 45 px and the second starts 48 px after the first. The overlay
    // label takes the card's width.
    card->ColumnsCount = 2;
    for (int32_t column : {0, 1}) {
        card->ColumnPos = column;
        View.ResizeRecord(card, -1, 40, -1, 80, true);
        EXPECT_EQ(card->Panel.Get()->Width(), 45);
        EXPECT_EQ(card->Panel.Get()->Left(), 55 + column * 48 + 200);
    }
    EXPECT_EQ(card->CaptionLabel.Get()->Width(), 45) << "the overlay covers the card";

    card->AutoHeight = 1;
    // With AutoHeight the panel takes the painted height. The short title fits one line at 300 px:
    // 2 * 7 + 2 + 15 = 33.
    View.ResizeRecord(card, -1, 40, 300, 80, true);
    EXPECT_EQ(card->Panel.Get()->Height(), 2 * 7 + 2 + 15) << "the panel takes the painted height";
}

TEST_F(RecordCardTest, AStalePointerIsFoundAgainById)
{
    TNPIMRecord& record = NewRecord(5301, "Schůzka");
    TNViewItem* card = MakeCard("card", record, 0, "Schůzka");
    TNPIMRecord other;
    other.ID = 5301;
    // The card is bound to a separate record object with the same ID. Until shown data is
    // replaced, RecordOfCard returns that object.
    TNView::SetCardRecord(card, &other);
    EXPECT_EQ(View.RecordOfCard(card), &other);
    // After NotifyShownDataReplaced the card looks its record up again by ID 5301, finds the one
    // in the set and drops the stored pointer.
    NotifyShownDataReplaced();
    EXPECT_EQ(View.RecordOfCard(card), &record) << "a reload since: found by id";
    EXPECT_EQ(card->recordPointer, nullptr);
}

// Real fonts, as the program draws.
TEST_F(RecordCardTest, GoldenCards)
{
    plat::TextMetrics::SetFixed(false);
    // A white 420 × 320 strip holds the cards. It is drawn with real font metrics and compared
    // with the golden image as a whole.
    auto* strip = new plat::TPanel(MainForm());
    strip->SetParent(MainForm());
    strip->SetBevelOuter(plat::TBevelCut::bvNone);
    strip->SetColor(plat::clWhite);
    strip->SetBounds(0, 0, 420, 320);

    TNPIMRecord& task = NewRecord(6001, "Zavolat do servisu a domluvit termín", 1);
    TNPIMRecord& done = NewRecord(6002, "Zaplatit nájem", 1);
    done.Finished = 1;
    done.Importance = 99;
    TNPIMRecord& plain = NewRecord(6003, "Porada oddělení s rozpočtem na příští rok");
    plain.Shared = true;
    plain.RecurrenceFrequency = 1;
    plain.Place = TNString("Praha");
    plain.Note = TNString("Poznámka");
    plain.AlertType0 = 1;
    TNPIM& pim = set_.Pim();
    ASSERT_TRUE(pim.Tags.Resize(pim.Tags.Count + 1));
    pim.Tags.Items[pim.Tags.Count - 1]->ID = 78;
    pim.Tags.Items[pim.Tags.Count - 1]->Title = TNString("Práce");
    pim.Tags.NoteIDChanged(pim.Tags.Count - 1);
    pim.TagsAssign.AddAssign(6003, 78, 0);
    TNPIMRecord& loading = NewRecord(6004, "Načítám...", 126);
    // Organizer 55 with Origin 1 backs the organizer card through the record's OrganizerID.
    ASSERT_TRUE(pim.Organizers.Resize(1));
    pim.Organizers.Items[0]->ID = 55;
    pim.Organizers.Items[0]->Origin = 1;
    TNPIMRecord& organizer = NewRecord(6005, "Rodina", 3);
    organizer.OrganizerID = 55;

    struct Row {
        TNPIMRecord* record;
        int32_t type;
        int top, height;
    };
    // Rows are stacked with a 2 px gap: 0 + 60 + 2 = 62, 62 + 60 + 2 = 124, 124 + 80 + 2 = 206,
    // 206 + 44 + 2 = 252.
    const Row rows[] = {{&task, kCardTaskRow, 0, 60},
                        {&done, kCardTaskRow, 62, 60},
                        {&plain, 0, 124, 80},
                        {&loading, kCardPlaceholder, 206, 44},
                        {&organizer, kCardOrganizer, 252, 54}};
    int n = 0;
    for (const Row& row : rows) {
        const std::string name = "golden" + std::to_string(n++);
        TNViewItem* card = MakeCard(name.c_str(), *row.record, row.type, row.record->Text.Text, strip);
        // Only task rows show links. Plain cards use combination 9 with a tag and a "10:00" time,
        // and all others use 2.
        card->LinksShown = row.type == kCardTaskRow ? 1 : 0;
        card->SetRecordColorCombination(row.type == 0 ? 9 : 2, false, true);
        if (row.type == 0) {
            card->TagDisplay = 0;
            card->Labels[1].Get()->SetCaption("10:00");
        }
        // Each card is placed 10 px in from the strip's corner and must end up with exactly those
        // bounds.
        View.ResizeRecord(card, 10, row.top + 10, 400, row.height, true);
        // The golden's tolerance is for glyph edges; the card stands exactly.
        EXPECT_EQ(card->Panel.Get()->BoundsRect(), plat::Bounds(10, row.top + 10, 400, row.height)) << name;
    }
    MainForm()->Show();
    EXPECT_TRUE(plat::testing::MatchesGolden(*strip, kGoldens + "record_cards.png", kOutput));
}

} // namespace
} // namespace view_test
