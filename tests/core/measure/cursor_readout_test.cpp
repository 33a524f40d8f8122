/*
 * Checks the text shown for the pixel under the cursor, and the averaging window around it. The
 * readout tests build small images and compare whole strings, so padding, spacing and labels are
 * all fixed. The window tests first pin which offsets belong to a window, then average over those
 * that fall on the image. Both halves expect intensities to pass through the record's palette, not
 * straight from the stored bytes.
 */
#include "core/measure/cursor_readout.h"

#include <gtest/gtest.h>

#include "core/image/calibration.h"
#include "core/measure/cursor_window.h"

namespace orvel::test {
namespace {

ImageRecord Grey() {
    ImageRecord r = CreateImageRecord("a.bmp");
    Dib d = DibCreate(10, 8, 8);
    d.row(2)[3] = 77;
    r.SetImage(std::move(d));
    return r;
}

// Three decimals and at least four integer digits, with the minus sign extra. The sign goes when
// the value rounds to zero, and a longer integer part is kept whole.
TEST(CursorReadout, Numbers) {
    EXPECT_EQ(ReadoutNumber(12.3456), "0012.346");
    EXPECT_EQ(ReadoutNumber(-0.0004), "0000.000");
    EXPECT_EQ(ReadoutNumber(-3.9996), "-0004.000");
    EXPECT_EQ(ReadoutNumber(12345.5), "12345.500");
}

TEST(CursorReadout, Lines) {
    ImageRecord r = Grey();
    EXPECT_EQ(CursorReadoutText(r, {3, 2}, true), "Uncal. X: 003   Y: 002   Uncal. Inten: 077   ");
    r.palette[77] = Rgb{200, 10, 10};  // read through the LUT that is shown
    // A colour table that is not grey makes it a colour image.
    r.image.setColor(5, Rgb{1, 2, 3});
    EXPECT_EQ(CursorReadoutText(r, {3, 2}, true),
              "Uncal. X: 003   Y: 002   Inten R: 200   G: 010   B: 010   ");
    EXPECT_EQ(
        CursorReadoutText(r, {-1, 9}, false),
        "Cursor location (X: -001  Y: 009) is outside of the image (Image dimensions: 10 x 8)");

    // Position (3, 2) scales to 3·2 = 6 and 2·0.5 = 1, while the calibrated intensity is looked up
    // by the stored level, 77.
    ImageRecord c = Grey();
    c.calibration.spatialOn = 1;
    c.calibration.a11 = 2;
    c.calibration.a22 = 0.5;
    c.calibration.intensityOn = 1;
    c.calibration.intensity[77] = 1.25;
    EXPECT_EQ(CursorReadoutText(c, {3, 2}, true),
              "Cal. X: 0006.000   Y: 0001.000   Cal. Inten: 0001.250   ");
    EXPECT_EQ(CursorReadoutText(c, {3, 2}, true, true),
              "Uncal. X: 003   Y: 002   Cal. X: 0006.000   Y: 0001.000   Uncal. Inten: 077   "
              "Cal. Inten: 0001.250   ");

    ImageRecord rgb = CreateImageRecord("c.bmp");
    Dib d = DibCreate(4, 4, 24);
    // Bgr takes blue first, so {3, 2, 1} reads out as RGB (1,2,3).
    d.view24().at(1, 1) = Bgr{3, 2, 1};
    rgb.SetImage(std::move(d));
    EXPECT_EQ(CursorReadoutText(rgb, {1, 1}, true),
              "24 Bits/Pixel, RGB: (1,2,3)  Loc: (1.000,1.000) [1,1]");
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

TEST(CursorWindow, RoundRings) {
    struct Case {
        int index, dx, dy;
        bool in;
    };
    // Offset (2, 4), squared distance 20, is outside index 4 but inside index 5. Index 1 keeps its
    // corner (1, 1), while index 2 loses (2, 2).
    const Case cases[] = {
        {0, 0, 0, true},  {0, 1, 0, false}, {9, 0, 9, true},   {9, -9, 0, true},
        {9, 8, -3, true}, {9, 3, 9, false}, {9, -9, 3, false}, {8, 8, 2, true},
        {8, 8, 3, false}, {4, 3, 3, true},  {4, 2, 4, false},  {4, -4, 2, false},
        {5, 2, 4, true},  {1, 1, 1, true},  {2, 2, 1, true},   {2, 2, 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InCursorWindow({c.index, true}, c.dx, c.dy), c.in)
            << c.index << " " << c.dx << "," << c.dy;
    EXPECT_TRUE(InCursorWindow({4, false}, 4, 4));  // the square window holds its corners
    EXPECT_FALSE(InCursorWindow({4, false}, 5, 0));
}

TEST(CursorWindow, AveragesOnlyPixelsOnTheImageThroughTheLut) {
    ImageRecord r = CreateImageRecord("a.bmp");
    Dib d = DibCreate(3, 3, 8);
    d.row(0)[0] = 10;
    d.row(0)[1] = 20;
    d.row(1)[0] = 31;
    d.row(1)[1] = 41;
    r.SetImage(std::move(d));
    // At the bottom-left corner a 3 × 3 square holds four pixels of the image.
    const CursorAverage a = CursorWindowAverage(r, 0, 0, {1, false});
    ASSERT_TRUE(a.found);
    EXPECT_EQ(a.red, 26);  // (2·102/4 + 1)/2 = (51 + 1)/2
    // The calibrated mean keeps its fraction, 102/4, where red is rounded to a whole level.
    EXPECT_DOUBLE_EQ(a.calibrated, 25.5);
    // Index 0: the single pixel in both shapes.
    EXPECT_EQ(CursorWindowAverage(r, 1, 1, {0, true}).red, 41);
    EXPECT_EQ(CursorWindowAverage(r, 1, 1, {0, false}).red, 41);
    r.palette[41] = {200, 100, 0};
    EXPECT_EQ(CursorWindowAverage(r, 1, 1, {0, true}).green, 100);
    // Columns 4 to 6 all miss the 3-pixel-wide image, so there is nothing to average.
    EXPECT_FALSE(CursorWindowAverage(r, 5, 5, {1, false}).found);
}

}  // namespace
}  // namespace orvel::test
