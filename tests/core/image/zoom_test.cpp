/*
 * Checks the zoom, scroll and paint arithmetic of an image window against hand-worked numbers.
 * Client pixels run down from the top left, image rows run up from the bottom, and scroll offsets
 * are counted in client pixels, so a vertical mapping adds the scroll, divides by the zoom and
 * then flips the row. Zooms below 1 and above 1 are both covered because they round differently.
 * The tests share no state; View builds the window description they start from.
 */
#include "core/image/zoom.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

// Without further arguments the window is unscrolled and 400 x 300, and expected values that name
// no client size rest on that.
ZoomView View(double zoom, int w, int h, int sx = 0, int sy = 0, int cw = 400, int ch = 300) {
    return {zoom, w, h, sx, sy, cw, ch};
}

TEST(ClientToImage, MapsWithRowsFromTheBottom) {
    IntPoint p;
    EXPECT_TRUE(ClientToImage(View(1, 640, 480), {0, 0}, &p));
    EXPECT_EQ(p, (IntPoint{0, 479}));
    // Row 5 / 4 = 1 from the top is 64 - 1 - 1 = 62 from the bottom.
    EXPECT_TRUE(ClientToImage(View(4, 64, 64), {5, 5}, &p));
    EXPECT_EQ(p, (IntPoint{1, 62}));
    // The scroll is added before the division: (3 + 4) / 0.5 = 14, and the row is 63 - 1 / 0.5 =
    // 61.
    EXPECT_TRUE(ClientToImage(View(0.5, 64, 64, 4, 0), {3, 1}, &p));
    EXPECT_EQ(p, (IntPoint{14, 61}));
    EXPECT_TRUE(ClientToImageTopDown(View(2, 64, 64, 2, 2), {1, 1}, &p));
    EXPECT_EQ(p, (IntPoint{1, 1}));
}

TEST(ClientToImage, PointsOffTheImageNeverMapOntoEdgePixels) {
    // Truncation toward zero would put -1 … -f+1 onto column 0 and the row above the top
    // onto the top row.
    IntPoint p;
    // The point is filled in even when the result is false: floor(-1 / 4) = -1.
    EXPECT_FALSE(ClientToImage(View(4, 64, 64), {-1, 10}, &p));
    EXPECT_EQ(p.x, -1);
    EXPECT_FALSE(ClientToImage(View(4, 64, 64), {10, -3}, &p));
    EXPECT_EQ(p.y, 64);
    EXPECT_FALSE(ClientToImage(View(1, 64, 64), {64, 0}, &p));
    EXPECT_FALSE(ClientToImage(View(1, 64, 64), {0, 64}, &p));
}

TEST(ImageToClient, InvertsClientToImageAtEveryZoom) {
    for (double zoom : {0.0625, 0.125, 0.5, 1.0, 2.0, 4.0, 16.0}) {
        for (int h : {63, 64}) {
            // The largest result, 63 * 16 = 1008, stays well inside 4000, so the client bounds
            // play no part here.
            const ZoomView v = View(zoom, 64, h, zoom >= 1 ? 8 : 0, zoom >= 1 ? 4 : 0, 4000, 4000);
            for (IntPoint img : {IntPoint{0, 0}, IntPoint{63, h - 1}, IntPoint{17, 30}}) {
                IntPoint c, back;
                ImageToClient(v, img, &c);
                // With a scroll of 8 and 4 an edge pixel can lie at negative client coordinates.
                // The flag is left open there, but the point must still map back.
                ASSERT_TRUE(ClientToImage(v, c, &back) || c.x < 0 || c.y < 0);
                if (zoom >= 1) {
                    EXPECT_EQ(back, img) << zoom;
                }
                // Below 1 a client pixel shows several image pixels; it shows this one.
                if (zoom < 1) {
                    // At 1/16, column 17 gives 1.0625 and so client pixel 1, which stands for
                    // columns 16 to 31.
                    EXPECT_EQ(c.x, static_cast<int>(img.x * zoom));
                }
            }
        }
    }
    IntPoint c;
    EXPECT_FALSE(ImageToClient(View(1, 1000, 10), {500, 0}, &c));  // past the client width
}

TEST(RectMapping, SwapsTopAndBottom) {
    const ZoomView v = View(2, 100, 50);
    const ImageRect r = ClientRectToImage(v, {0, 0, 10, 4});
    // The client rectangle excludes its right and bottom edges, the image one includes them:
    // client rows 0 to 3 are image rows 49 and 48. Going back, the right edge is (4 + 1) * 2 = 10.
    EXPECT_EQ(r, (ImageRect{0, 49, 4, 48}));
    EXPECT_EQ(ImageRectToClient(v, r), (IntRect{0, 0, 10, 4}));
}

TEST(SnapPointToPixel, OnlyFromZoomTwo) {
    IntPoint c{5, 7};
    EXPECT_FALSE(SnapPointToPixel(View(1, 64, 64), &c));
    EXPECT_EQ(c, (IntPoint{5, 7}));
    EXPECT_TRUE(SnapPointToPixel(View(4, 64, 64), &c));
    EXPECT_EQ(c, (IntPoint{4, 4}));
}

// A PaintRects value is x, y, width, height in the client, then the same in the image, with the
// image y naming the lowest row. In the snapped case 5..9 widens to 4..12, which shows rows 1 and
// 2 from the top, that is 78 and 77, hence 77.
TEST(GetPaintRects, Layouts) {
    struct Case {
        const char* name;
        ZoomView v;
        IntRect paint;
        PaintRects want;
    };
    const Case cases[] = {
        {"whole image at 1", View(1, 100, 80), {0, 0, 400, 300}, {0, 0, 100, 80, 0, 0, 100, 80}},
        {"snapped outward at 4", View(4, 100, 80), {5, 5, 9, 9}, {4, 4, 8, 8, 1, 77, 2, 2}},
        {"scrolled at 2", View(2, 100, 80, 20, 10), {0, 0, 40, 20}, {0, 0, 40, 20, 10, 65, 20, 10}},
        {"sixteenth",
         View(0.0625, 4096, 4096),
         {0, 0, 400, 300},
         {0, 0, 256, 256, 0, 0, 4096, 4096}},
        {"partial last pixel at 1/16",
         View(0.0625, 100, 100),
         {0, 0, 400, 300},
         {0, 0, 7, 7, 0, 0, 100, 100}},
        {"right of the image", View(1, 100, 80), {150, 0, 200, 50}, {}},
    };
    for (const auto& c : cases) {
        PaintRects got;
        EXPECT_EQ(GetPaintRects(c.v, &c.paint, &got), 0) << c.name;
        EXPECT_EQ(got, c.want) << c.name;
    }
    // A null paint rectangle asks for everything visible.
    PaintRects whole;
    EXPECT_EQ(GetPaintRects(View(1, 10, 10), nullptr, &whole), 0);
    EXPECT_EQ(whole, (PaintRects{0, 0, 10, 10, 0, 0, 10, 10}));
}

// Sizes whose zoomed height or width ends in a fraction of a client pixel at 1/8 and 1/16.
TEST(GetPaintRects, EveryImagePaintsAtEveryZoomStep) {
    const IntPoint sizes[] = {{2592, 1944}, {600, 1005}, {1005, 600}, {17, 9}, {1, 1}, {64, 48}};
    for (const IntPoint size : sizes) {
        for (double f = kMinZoom; f <= kMaxZoom; f *= 2) {
            for (const IntPoint scroll : {IntPoint{0, 0}, IntPoint{3, 5}}) {
                ZoomView v = View(f, size.x, size.y, 0, 0);
                v.clientWidth = 900;
                v.clientHeight = 700;
                // An axis is scrolled just when the image overflows it, and then by whole zoomed
                // pixels.
                if (size.x * f > 900) v.scrollX = scroll.x * IntegerZoom(f);
                if (size.y * f > 700) v.scrollY = scroll.y * IntegerZoom(f);
                PaintRects got;
                const std::string what = std::to_string(size.x) + "x" + std::to_string(size.y) +
                                         " at " + std::to_string(f);
                ASSERT_EQ(GetPaintRects(v, nullptr, &got), 0) << what;
                ASSERT_FALSE(got.empty()) << what;
                EXPECT_GE(got.srcY, 0) << what;
                EXPECT_LE(got.srcX + got.srcW, size.x) << what;
                EXPECT_LE(got.srcY + got.srcH, size.y) << what;
                // Columns sharing a partly covered last client pixel count too: 1005 at 1/16 is
                // 62.8125 client pixels wide.
                if (size.x * f <= 900) {  // it fits
                    EXPECT_EQ(got.srcW, size.x) << what;
                }
                if (size.y * f <= 700) {
                    EXPECT_EQ(got.srcH, size.y) << what;
                }
            }
        }
    }
}

TEST(GetPaintRects, ZeroZoomDrawsNothingInsteadOfDividing) {
    // Filled with ones so that a result left unwritten would show.
    PaintRects got{1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(GetPaintRects(View(0, 10, 10), nullptr, &got), 0);
    EXPECT_EQ(got, PaintRects{});
}

TEST(ZoomStep, StopsAtTheLimits) {
    EXPECT_EQ(ZoomStep(16, true), 16);
    EXPECT_EQ(ZoomStep(0.0625, false), 0.0625);
    EXPECT_EQ(ZoomStep(1, true), 2);
    EXPECT_EQ(ZoomStep(1, false), 0.5);
    EXPECT_EQ(IntegerZoom(0.5), 1);
    EXPECT_EQ(IntegerZoom(0.0625), 0);
    EXPECT_EQ(IntegerZoom(8), 8);
    // Below zoom 1 the unit stays 1; a unit of 0 would make scrolling stand still.
    EXPECT_EQ(ScrollUnit(0.25), 1);
    EXPECT_EQ(ScrollUnit(4), 4);
}

TEST(Scrolling, StepsOfTheWindow) {
    EXPECT_EQ(ScrollPosition(ScrollAction::PageDown, 0, 1000, 400, 1), 201);
    EXPECT_EQ(ScrollPosition(ScrollAction::PageUp, 500, 1000, 400, 1), 301);
    // A thumb position of 10 drops to 8, the multiple of 4 below it.
    EXPECT_EQ(ScrollPosition(ScrollAction::Thumb, 0, 1000, 400, 4, 10), 8);
    EXPECT_EQ(ScrollPosition(ScrollAction::LineDown, 0, 1000, 400, 4), 4);
    EXPECT_EQ(ScrollPosition(ScrollAction::LineUp, 0, 1000, 400, 4), 0);
    // Positions are held within 0 and the maximum, here 1000.
    EXPECT_EQ(ScrollPosition(ScrollAction::PageDown, 990, 1000, 400, 1), 1000);
}

TEST(Scrolling, RangesAndBars) {
    // Fits: no bars.
    ScrollRanges r = ComputeScrollRanges(View(1, 100, 100, 0, 0, 400, 300), 15, 15);
    EXPECT_EQ(r.horizontal, 0);
    EXPECT_EQ(r.vertical, 0);
    // Too tall only: the vertical bar takes width, so a just-fitting width now needs a bar.
    r = ComputeScrollRanges(View(1, 395, 600, 0, 0, 400, 300), 15, 15);
    EXPECT_EQ(r.vertical, 600 - 285);
    EXPECT_EQ(r.horizontal, 395 - 385);
    // The visible part is cut to whole zoomed pixels: 402 - 15 = 387 becomes 384.
    r = ComputeScrollRanges(View(4, 200, 200, 0, 0, 402, 302), 15, 15);
    EXPECT_EQ(r.horizontal, 800 - 384);
    EXPECT_EQ(r.vertical, 800 - 284);
}

TEST(CentreScroll, KeepsThePixelCentred) {
    const ZoomView v = View(4, 512, 512, 0, 0, 400, 300);
    const IntPoint s = CentreScroll(v, {256, 255});
    // Across, 256 * 4 - 200 = 824. Down, row 255 is 256 from the top, and 1024 - 150 = 874 drops
    // to 872, a multiple of 4.
    EXPECT_EQ(s, (IntPoint{824, 872}));
    EXPECT_EQ(CentreScroll(v, {0, 511}), (IntPoint{0, 0}));
}

TEST(CursorOutline, ZoomedPixelUnderTheCursor) {
    EXPECT_EQ(CursorOutlineRect(View(4, 64, 64), {5, 5}), (IntRect{4, 4, 8, 8}));
    EXPECT_EQ(CursorOutlineRect(View(1, 64, 64), {5, 5}), IntRect{});
    // A size of 3 extends right and down from the pixel under the cursor: 4 + 3 * 2 = 10.
    EXPECT_EQ(CursorOutlineRect(View(2, 64, 64), {5, 5}, 3), (IntRect{4, 4, 10, 10}));
}

TEST(ImageWindowTitle, Formats) {
    EXPECT_EQ(ImageWindowTitle("NAME.BMP", 2), "NAME.BMP (2x)");
    EXPECT_EQ(ImageWindowTitle("NAME.BMP", 1), "NAME.BMP (1x)");
    EXPECT_EQ(ImageWindowTitle("NAME.BMP", 16), "NAME.BMP (16x)");
    EXPECT_EQ(ImageWindowTitle("NAME.BMP", 0.5), "NAME.BMP (.50x)");
    EXPECT_EQ(ImageWindowTitle("NAME.BMP", 0.0625), "NAME.BMP (.06x)");
    // The tie 12.5 hundredths goes up to .13; rounding to even would give .12.
    EXPECT_EQ(ImageWindowTitle("cells.tif", 0.125), "cells.tif (.13x)");
}

}  // namespace
}  // namespace orvel
