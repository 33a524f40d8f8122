/*
 * Checks the text that the status line shows for the pixel under the cursor. Grey builds an 8-bit
 * record with one known pixel, CursorReadoutText turns a record, a position and flags into a
 * string, and the last test reaches the same kind of text by moving the mouse over a real window.
 * The record's colours, depth and calibration decide which wording comes out.
 */
#include "shell/cursor_readout.h"

#include <QTest>

#include "measure/calibration.h"
#include "shell/status_line.h"
#include "shell_fixture.h"

namespace orvel::test {
namespace {

ImageRecord Grey() {
    ImageRecord r = CreateImageRecord("a.bmp");
    Dib d = DibCreate(10, 8, 8);
    d.row(2)[3] = 77;
    r.SetImage(std::move(d));
    return r;
}

TEST(CursorReadout, Numbers) {
    EXPECT_EQ(ReadoutNumber(12.3456), "0012.346");
    // Rounding to three decimals leaves zero here, and the minus sign must go with it.
    EXPECT_EQ(ReadoutNumber(-0.0004), "0000.000");
    EXPECT_EQ(ReadoutNumber(-3.9996), "-0004.000");
    EXPECT_EQ(ReadoutNumber(12345.5), "12345.500");
}

TEST(CursorReadout, Lines) {
    ImageRecord r = Grey();
    EXPECT_EQ(CursorReadoutText(r, {3, 2}, true), "Uncal. X: 003   Y: 002   Uncal. Inten: 077   ");
    r.hpal[77] = Rgb{200, 10, 10};  // read through the LUT that is shown
    // A colour table that is not grey makes it a colour image.
    r.hbi.setColor(5, Rgb{1, 2, 3});
    EXPECT_EQ(CursorReadoutText(r, {3, 2}, true),
              "Uncal. X: 003   Y: 002   Inten R: 200   G: 010   B: 010   ");
    EXPECT_EQ(
        CursorReadoutText(r, {-1, 9}, false),
        "Cursor location (X: -001  Y: 009) is outside of the image (Image dimensions: 10 x 8)");

    ImageRecord c = Grey();
    c.calibration.spatialOn = 1;
    // Pixel (3,2) gives X = 3 × 2 = 6 and Y = 2 × 0.5 = 1; level 77 is looked up in the intensity
    // table and reads 1.25.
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
    d.view24().at(1, 1) = Bgr{3, 2, 1};
    rgb.SetImage(std::move(d));
    EXPECT_EQ(CursorReadoutText(rgb, {1, 1}, true),
              "24 Bits/Pixel, RGB: (1,2,3)  Loc: (1.000,1.000) [1,1]");
}

using ReadoutTest = ShellTest;

TEST_F(ReadoutTest, MouseMovesShowTheReadout) {
    ImageWindow* w = OpenRamp("a.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    QTest::mouseMove(w->view()->viewport(), QPoint(5, 0));
    // Y counts from the bottom: viewport row 0 of a 48-row image is 48 − 1 − 0 = 47.
    EXPECT_EQ(frame->statusLine()->text(), "Uncal. X: 005   Y: 047   Uncal. Inten: 146   ");
}

}  // namespace
}  // namespace orvel::test
