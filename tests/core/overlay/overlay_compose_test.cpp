/*
 * Checks how an image and its overlays become 32-bit display pixels. DisplayedColour answers for
 * one image pixel, and ComposeDisplay fills a buffer for a rectangle, enlarged by a positive zoom
 * or shrunk by a negative one. The small tests fix exact colours, row order and block rules by
 * hand. The last two compare whole buffers with an independent calculation, one from the plane's
 * pixels and one from DisplayedColour, so the two routines have to agree.
 */
#include "core/overlay/overlay_compose.h"

#include <gtest/gtest.h>

#include <vector>

#include "plane_fixture.h"

namespace orvel {
namespace {

using test::GreyRecord;
using test::InstallPlane;

constexpr uint32_t kRed = 0xFFFF0000, kYellow = 0xFFFFFF00, kGreen = 0xFF00FF00;
// Opaque alpha on top, then red, green and blue. The value must be 0 to 255, or it would spill
// into the next channel.
uint32_t Grey(int v) {
    return 0xFF000000u | (v << 16) | (v << 8) | v;
}

TEST(DisplayedColour, HigherOverlayWinsScratchNeverShown) {
    ImageRecord r = GreyRecord(3, 2);
    InstallPlane(r, 0, {"##.", "#.."});
    InstallPlane(r, 3, {"#..", "..."});
    InstallPlane(r, 4, {"..#", "..#"});
    // GreyRecord gives pixel (x, y) the value 10y + x, so a visible image pixel tells where it
    // came from. Plane indexes start at 0 while overlays are numbered from 1: index 3 is overlay
    // 4, and index 4 is the scratch plane.
    EXPECT_EQ(DisplayedColour(r, 0, 1), (Rgb{255, 255, 0}));  // overlays 1 and 4: yellow
    EXPECT_EQ(DisplayedColour(r, 1, 1), (Rgb{255, 0, 0}));
    EXPECT_EQ(DisplayedColour(r, 0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(DisplayedColour(r, 2, 0), (Rgb{2, 2, 2}));  // scratch plane hidden
    r.palette[2] = {9, 8, 7};                             // the LUT colours the image
    EXPECT_EQ(DisplayedColour(r, 2, 0), (Rgb{9, 8, 7}));
    // Hiding the top overlay uncovers the next one set at that pixel, not the image.
    r.planes[3].displayed = 0;
    EXPECT_EQ(DisplayedColour(r, 0, 1), (Rgb{255, 0, 0}));
    r.ovlDisplay = 0;  // the display switch hides every overlay
    EXPECT_EQ(DisplayedColour(r, 0, 1), (Rgb{10, 10, 10}));
}

TEST(ComposeDisplay, RowOrderAndMagnification) {
    ImageRecord r = GreyRecord(2, 2);  // values: bottom row 0 1, top row 10 11
    InstallPlane(r, 1, {"..", "#."});  // bottom-left pixel set (green)
    std::vector<uint32_t> buf(16);
    ASSERT_TRUE(ComposeDisplay(r, {0, 0, 2, 2}, 1, {buf.data(), 2 * 4, true}));
    EXPECT_EQ(buf[0], Grey(10));
    EXPECT_EQ(buf[1], Grey(11));
    EXPECT_EQ(buf[2], kGreen);
    EXPECT_EQ(buf[3], Grey(1));
    ASSERT_TRUE(ComposeDisplay(r, {0, 0, 2, 2}, 1, {buf.data(), 2 * 4, false}));
    EXPECT_EQ(buf[0], kGreen);  // bottom-up: buffer row 0 is the bottom image row
    EXPECT_EQ(buf[2], Grey(10));
    // One column of two pixels at zoom 2 becomes 2 wide and 4 high, so eight entries are written:
    // value 11 from the top row four times, then value 1 four times.
    ASSERT_TRUE(ComposeDisplay(r, {1, 0, 1, 2}, 2, {buf.data(), 2 * 4, true}));
    EXPECT_EQ(std::vector<uint32_t>(buf.begin(), buf.begin() + 8),
              (std::vector<uint32_t>{Grey(11), Grey(11), Grey(11), Grey(11), Grey(1), Grey(1),
                                     Grey(1), Grey(1)}));
    // The rectangle lies wholly outside the 2 by 2 image, so there is nothing to compose.
    EXPECT_FALSE(ComposeDisplay(r, {5, 5, 2, 2}, 1, {buf.data(), 8, true}));
}

TEST(ComposeDisplay, ShrinkingKeepsAOnePixelLine) {
    ImageRecord r = GreyRecord(6, 4);
    InstallPlane(r, 0, {"......", "......", "......", ".....#"});  // one pixel, bottom right
    InstallPlane(r, 3, {"......", ".#....", "......", "......"});
    // Sides round up when shrinking: 6 pixels in steps of 4 need a second, partial block, or the
    // right-hand pixel would be lost.
    EXPECT_EQ(ComposedSide(6, -4), 2);
    EXPECT_EQ(ComposedSide(4, -4), 1);
    std::vector<uint32_t> buf(2);
    ASSERT_TRUE(ComposeDisplay(r, {0, 0, 6, 4}, -4, {buf.data(), 8, true}));
    EXPECT_EQ(buf[0], kYellow);  // block x 0 … 3 holds overlay 4's pixel
    EXPECT_EQ(buf[1], kRed);     // block x 4 … 5 holds overlay 1's pixel
    std::vector<uint32_t> half(3 * 2);
    ASSERT_TRUE(ComposeDisplay(r, {0, 0, 6, 4}, -2, {half.data(), 12, true}));
    EXPECT_EQ(half[0], kYellow);
    EXPECT_EQ(half[1], Grey(32));  // top-left pixel of the block: x 2, y 3
    EXPECT_EQ(half[5], kRed);
    EXPECT_EQ(half[3], Grey(10));
}

// Shrinking by steps below and above a byte, with blocks that straddle bytes: a block shows an
// overlay exactly when one of its pixels is set.
TEST(ComposeDisplay, ShrunkBlocksMatchTheirPixels) {
    ImageRecord r = GreyRecord(40, 6);
    Dib p = DibCreate(40, 6, 1);
    // Columns 7 and 8, and 23 and 24, sit on either side of a byte boundary, and 39 is the last
    // column.
    for (auto [x, y] : {std::pair{0, 0}, {7, 1}, {8, 5}, {13, 2}, {23, 3}, {24, 0}, {39, 5}})
        p.plane().set(x, y, true);
    r.planes[2].bitmap = p;
    // The colour entry belongs to the bitmap, so it is set after the assignment that replaces the
    // bitmap.
    r.planes[2].bitmap.setColor(1, {0, 0, 255});
    r.planes[2].displayed = 1;
    for (int step : {2, 3, 5, 8, 11, 16}) {
        for (int x0 : {0, 1, 5, 8}) {
            // Ending at 37 leaves out the pixel at x = 39, which must then not show, although it
            // shares a byte with columns inside the rectangle.
            for (int x1 : {40, 37}) {
                const SourceRect rect{x0, 0, x1 - x0, 6};
                const int w = ComposedSide(rect.width, -step), h = ComposedSide(rect.height, -step);
                std::vector<uint32_t> buf(static_cast<size_t>(w * h));
                ASSERT_TRUE(ComposeDisplay(r, rect, -step, {buf.data(), w * 4, true}));
                for (int row = 0; row < h; ++row)
                    for (int col = 0; col < w; ++col) {
                        bool any = false;
                        for (int k = 0; k < step; ++k)
                            for (int j = 0; j < step; ++j) {
                                // Blocks start at the rectangle's left and top edges, not at
                                // multiples of the step in the image. With step 5 and x0 = 1,
                                // column 1 covers x = 6 to 10. Rows count down from y = 5, so the
                                // last block may run below 0.
                                const int x = x0 + col * step + j, y = 5 - (row * step + k);
                                if (x < x1 && y >= 0 && p.plane().get(x, y)) any = true;
                            }
                        // Pure blue cannot be a grey image pixel, whose channels are equal, so
                        // this equality means exactly that the overlay is shown.
                        EXPECT_EQ(buf[static_cast<size_t>(row * w + col)] == 0xFF0000FFu, any)
                            << "step " << step << " x0 " << x0 << " x1 " << x1 << " block " << col
                            << "," << row;
                    }
            }
        }
    }
}

// Every pixel of a composed rectangle is the displayed colour of its image pixel, on random
// planes of an awkward width, in both buffer orders and at a magnification.
TEST(ComposeDisplay, MatchesDisplayedColourEverywhere) {
    ImageRecord r = GreyRecord(21, 7);
    uint32_t seed = 5;
    for (int i = 0; i < kOverlayCount; ++i) {
        Dib p = DibCreate(21, 7, 1);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 21; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // The fixed seed repeats the same planes on each run. The top three bits are zero
                // for about one value in eight, which leaves gaps where lower overlays and the
                // image show through.
                p.plane().set(x, y, (seed >> 29) == 0);
            }
        r.planes[static_cast<size_t>(i)].bitmap = p;
        r.planes[static_cast<size_t>(i)].bitmap.setColor(1, ToRgb(DefaultOverlayColor(i)));
        r.planes[static_cast<size_t>(i)].displayed = 1;
    }
    const SourceRect rect{3, 1, 17, 5};
    for (bool topDown : {true, false})
        for (int zoom : {1, 3}) {
            const int w = ComposedSide(rect.width, zoom), h = ComposedSide(rect.height, zoom);
            std::vector<uint32_t> buf(static_cast<size_t>(w * h));
            ASSERT_TRUE(ComposeDisplay(r, rect, zoom, {buf.data(), w * 4, topDown}));
            for (int row = 0; row < h; ++row)
                for (int col = 0; col < w; ++col) {
                    // Both buffer orders are first turned into a row counted from the top. At zoom
                    // 3 the buffer has 15 rows: bottom-up row 0 becomes 14, 14 / 3 = 4, and y = 1
                    // + 5 - 1 - 4 = 1, the rectangle's lowest row.
                    const int fromTop = topDown ? row : h - 1 - row;
                    const int x = rect.x + col / zoom;
                    const int y = rect.y + rect.height - 1 - fromTop / zoom;
                    const Rgb c = DisplayedColour(r, x, y);
                    ASSERT_EQ(buf[static_cast<size_t>(row * w + col)],
                              0xFF000000u | (c.r << 16) | (c.g << 8) | c.b)
                        << x << "," << y << " zoom " << zoom << " topDown " << topDown;
                }
        }
}

}  // namespace
}  // namespace orvel
