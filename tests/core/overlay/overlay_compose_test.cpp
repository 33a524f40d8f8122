#include "overlay/overlay_compose.h"

#include <gtest/gtest.h>

#include <vector>

#include "plane_fixture.h"

namespace orvel {
namespace {

using test::GreyRecord;
using test::InstallPlane;

constexpr uint32_t kRed = 0xFFFF0000, kYellow = 0xFFFFFF00, kGreen = 0xFF00FF00;
uint32_t Grey(int v) {
    return 0xFF000000u | (v << 16) | (v << 8) | v;
}

TEST(DisplayedColour, HigherOverlayWinsScratchNeverShown) {
    ImageRecord r = GreyRecord(3, 2);
    InstallPlane(r, 0, {"##.", "#.."});
    InstallPlane(r, 3, {"#..", "..."});
    InstallPlane(r, 4, {"..#", "..#"});
    EXPECT_EQ(DisplayedColour(r, 0, 1), (Rgb{255, 255, 0}));  // overlays 1 and 4: yellow
    EXPECT_EQ(DisplayedColour(r, 1, 1), (Rgb{255, 0, 0}));
    EXPECT_EQ(DisplayedColour(r, 0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(DisplayedColour(r, 2, 0), (Rgb{2, 2, 2}));  // scratch plane hidden
    r.hpal[2] = {9, 8, 7};                                // the LUT colours the image
    EXPECT_EQ(DisplayedColour(r, 2, 0), (Rgb{9, 8, 7}));
    r.planes[3].fDisplayed = 0;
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
    ASSERT_TRUE(ComposeDisplay(r, {1, 0, 1, 2}, 2, {buf.data(), 2 * 4, true}));
    EXPECT_EQ(std::vector<uint32_t>(buf.begin(), buf.begin() + 8),
              (std::vector<uint32_t>{Grey(11), Grey(11), Grey(11), Grey(11), Grey(1), Grey(1),
                                     Grey(1), Grey(1)}));
    EXPECT_FALSE(ComposeDisplay(r, {5, 5, 2, 2}, 1, {buf.data(), 8, true}));
}

TEST(ComposeDisplay, ShrinkingKeepsAOnePixelLine) {
    ImageRecord r = GreyRecord(6, 4);
    InstallPlane(r, 0, {"......", "......", "......", ".....#"});  // one pixel, bottom right
    InstallPlane(r, 3, {"......", ".#....", "......", "......"});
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

}  // namespace
}  // namespace orvel
