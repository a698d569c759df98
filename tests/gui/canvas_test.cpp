/*
 * Paints into offscreen bitmaps, pictures, an image list and controls on a shown form, then reads
 * single pixels back to check where drawing starts and stops, what resizing keeps and how
 * transparency and brush style change the result. The tests rely on a freshly sized bitmap reading
 * white everywhere, so any pixel left untouched by a drawing call is expected to be clWhite. Near
 * compares colours with a per-channel tolerance wherever blending or interpolation can shift a
 * value by rounding.
 */
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/form.h"
#include "platform/gui/gradient.h"
#include "platform/gui/image_list.h"
#include "platform/gui/picture.h"
#include "platform/gui/shape.h"
#include "platform/testing/gui_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace plat {
namespace {

class Canvas : public testing::OffscreenGuiTest {
protected:
    static TBitmap White(int width, int height)
    {
        TBitmap bitmap;
        bitmap.SetSize(width, height);
        return bitmap;
    }
};

// Each of red, green and blue must differ by at most tolerance: RGB(254,128,130) against
// RGB(255,128,128) passes with tolerance 2.
bool Near(TColor actual, TColor expected, int tolerance)
{
    return std::abs(static_cast<int>(GetRValue(actual)) - static_cast<int>(GetRValue(expected))) <= tolerance &&
           std::abs(static_cast<int>(GetGValue(actual)) - static_cast<int>(GetGValue(expected))) <= tolerance &&
           std::abs(static_cast<int>(GetBValue(actual)) - static_cast<int>(GetBValue(expected))) <= tolerance;
}

// FillRect(2,2,6,6) covers columns and rows 2 to 5; Rectangle(8,8,14,12) puts its outline on
// column 13 and row 11; LineTo(10,15) draws x 0 to 9 yet still moves the pen to its end point.
TEST_F(Canvas, RectanglesAndLinesLeaveOutTheirFarEdge)
{
    TBitmap bitmap = White(20, 20);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush.Color = clRed;
    canvas.FillRect(Rect(2, 2, 6, 6));
    EXPECT_EQ(canvas.Pixel(2, 2), clRed);
    EXPECT_EQ(canvas.Pixel(5, 5), clRed);
    EXPECT_EQ(canvas.Pixel(6, 5), clWhite) << "right column left out";
    EXPECT_EQ(canvas.Pixel(5, 6), clWhite) << "bottom row left out";

    canvas.Pen.Color = clBlue;
    canvas.Brush.Color = clLime;
    canvas.Rectangle(8, 8, 14, 12);
    EXPECT_EQ(canvas.Pixel(8, 8), clBlue);
    EXPECT_EQ(canvas.Pixel(13, 11), clBlue) << "outline on the last column and row";
    EXPECT_EQ(canvas.Pixel(10, 10), clLime);
    EXPECT_EQ(canvas.Pixel(14, 11), clWhite);

    canvas.Pen.Color = clBlack;
    canvas.MoveTo(0, 15);
    canvas.LineTo(10, 15);
    EXPECT_EQ(canvas.Pixel(0, 15), clBlack);
    EXPECT_EQ(canvas.Pixel(9, 15), clBlack);
    EXPECT_EQ(canvas.Pixel(10, 15), clWhite) << "end point left out";
    canvas.MoveTo(0, 0);
    canvas.LineTo(5, 5);
    EXPECT_EQ(canvas.Pixel(4, 4), clBlack);
    EXPECT_EQ(canvas.PenPos(), (TPoint{5, 5}));
}

TEST_F(Canvas, ResizingKeepsTheOverlapAndWhitensTheRest)
{
    // Every pixel of the 6x4 source gets its own colour, so a shifted or scaled copy would fail;
    // the largest channels are 10+5*30=160 and 20+3*40=140, both below 256.
    const auto patterned = [](int x, int y) { return RGB(10 + x * 30, 20 + y * 40, 99); };
    struct Step {
        int width, height;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int keptWidth, keptHeight;
    };
    // keptWidth and keptHeight are the smallest size the bitmap passes through: cut to 3x2 and
    // grown back to 6x4 keeps only 3x2, and a width of 0 loses every pixel.
    const Case cases[] = {
        {"taller", {{6, 9}}, 6, 4},
        {"wider", {{11, 4}}, 6, 4},
        {"both larger", {{8, 7}}, 6, 4},
        {"shorter", {{6, 2}}, 6, 2},
        {"narrower", {{3, 4}}, 3, 4},
        {"narrower and taller", {{4, 7}}, 4, 4},
        {"cut then grown back", {{3, 2}, {6, 4}}, 3, 2},
        {"emptied then grown", {{0, 4}, {6, 4}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap = White(6, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                bitmap.Canvas().SetPixel(x, y, patterned(x, y));
        for (const Step& step : c.steps)
            bitmap.SetSize(step.width, step.height);
        // Only the final step's size is checked, after all steps have run.
        const Step last = c.steps.back();
        ASSERT_EQ(bitmap.Width(), last.width);
        ASSERT_EQ(bitmap.Height(), last.height);
        for (int y = 0; y < last.height; ++y)
            for (int x = 0; x < last.width; ++x) {
                const bool kept = x < c.keptWidth && y < c.keptHeight;
                ASSERT_EQ(bitmap.Canvas().Pixel(x, y), kept ? patterned(x, y) : clWhite) << x << "," << y;
            }
    }
}

TEST_F(Canvas, TextOutFillsTheCellOnlyWithASolidBrush)
{
    TBitmap bitmap = White(80, 40);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Font.SetName("Arial");
    canvas.Font.SetSize(10);
    canvas.Brush.Color = clYellow;
    canvas.TextOut(2, 3, "x ");
    // right and bottom name the last pixel of the text cell; the trailing space keeps that corner
    // free of glyph ink, so yellow there can only come from the brush fill.
    const int right = 2 + canvas.TextWidth("x ") - 1;
    const int bottom = 3 + canvas.TextHeight("x ") - 1;
    EXPECT_EQ(canvas.Pixel(right, bottom), clYellow);
    EXPECT_EQ(canvas.Pixel(right + 1, bottom), clWhite);

    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.TextOut(2, 20, "x ");
    // With bsClear the same corner of the second line must stay white.
    EXPECT_EQ(canvas.Pixel(right, 20 + canvas.TextHeight("x") - 1), clWhite);
}

TEST_F(Canvas, PicturesDrawByTheirFormat)
{
    TPicture halfRed;
    halfRed.LoadFromFile(DALMORA_TEST_DATA_DIR "half_red.png");
    TBitmap bitmap = White(10, 10);
    // The expected RGB(255,128,128) is red mixed half and half with white; pixel (6,6), further
    // into the 10x10 bitmap, must stay white.
    bitmap.Canvas().Draw(1, 1, *halfRed.Graphic());
    EXPECT_TRUE(Near(bitmap.Canvas().Pixel(2, 2), RGB(255, 128, 128), 2)) << std::hex << bitmap.Canvas().Pixel(2, 2);
    EXPECT_EQ(bitmap.Canvas().Pixel(6, 6), clWhite);

    TPicture glyph;
    glyph.LoadFromFile(DALMORA_TEST_DATA_DIR "glyph.bmp");
    TBitmap opaque = White(10, 10);
    opaque.Canvas().Draw(0, 0, *glyph.Graphic());
    EXPECT_EQ(opaque.Canvas().Pixel(0, 0), RGB(255, 0, 255)) << "opaque unless transparent";
    // The opaque draw shows (0,0) as magenta; once transparent, that colour becomes see-through
    // and the white below shows.
    glyph.Graphic()->SetTransparent(true);
    TBitmap keyed = White(10, 10);
    keyed.Canvas().Draw(0, 0, *glyph.Graphic());
    EXPECT_EQ(keyed.Canvas().Pixel(0, 0), clWhite) << "the bottom-left colour is see-through";
    EXPECT_EQ(keyed.Canvas().Pixel(3, 2), clBlack);
}

TEST_F(Canvas, ImageListCopiesOntoABitmapKeepingItUnderTransparentPixels)
{
    TPicture gif;
    gif.LoadFromFile(DALMORA_TEST_DATA_DIR "sample.gif");
    // The list holds 5x4 images, and the first Add returns index 0.
    TImageList list(5, 4);
    EXPECT_EQ(list.Add(*gif.Graphic()), 0);
    EXPECT_EQ(list.Count(), 1);
    TBitmap bitmap = White(5, 4);
    list.GetBitmap(0, bitmap);
    EXPECT_EQ(bitmap.Canvas().Pixel(0, 0), clWhite) << "transparent index";
    EXPECT_EQ(bitmap.Canvas().Pixel(1, 0), clRed);
    EXPECT_EQ(bitmap.Canvas().Pixel(4, 3), clBlue);

    TBitmap untouched = White(5, 4);
    // Filling with lime first makes any write by an out-of-range index visible, since the list
    // holds one image and 1 and -1 are both past it.
    untouched.Canvas().Brush.Color = clLime;
    untouched.Canvas().FillRect(Rect(0, 0, 5, 4));
    list.GetBitmap(1, untouched);
    list.GetBitmap(-1, untouched);
    EXPECT_EQ(untouched.Canvas().Pixel(1, 0), clLime) << "out of range changes nothing";
}

TEST_F(Canvas, GradientAndShapeOnAForm)
{
    TOwned<TForm> form(new TForm);
    form->SetBounds(0, 0, 200, 200);
    form->SetColor(clWhite);
    // The gradient and the shape are both created with the form as owner and made its children.
    auto* gradient = new TJvGradient(form.get());
    gradient->SetBounds(0, 0, 50, 60);
    gradient->SetColors(0xFBFBFB, 0xC4D3DC);
    gradient->SetParent(form.get());
    auto* shape = new TShape(form.get());
    shape->SetBounds(100, 100, 20, 10);
    shape->SetPen(TPen{clBlue, 1, TPenStyle::psSolid});
    shape->SetBrush(TBrush{clRed, TBrushStyle::bsClear});
    shape->SetParent(form.get());
    form->Show();
    testing::Flush();

    // Row 0 should be near the first colour and row 59, the last of a height of 60, near the
    // second.
    EXPECT_TRUE(Near(testing::Probe(*gradient, 10, 0), 0xFBFBFB, 2));
    EXPECT_TRUE(Near(testing::Probe(*gradient, 10, 59), 0xC4D3DC, 2));
    // The 20x10 shape's four corners and bottom middle lie on its one-pixel blue pen.
    for (const TPoint p : {TPoint{0, 0}, TPoint{19, 0}, TPoint{0, 9}, TPoint{19, 9}, TPoint{10, 9}})
        EXPECT_EQ(testing::Probe(*shape, p.x, p.y), clBlue) << p.x << "," << p.y;
    EXPECT_EQ(testing::Probe(*shape, 10, 5), clWhite) << "a clear brush leaves the inside";
}

} // namespace
} // namespace plat
