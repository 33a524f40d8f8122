#include "core/process/clearfield.h"

#include <gtest/gtest.h>

#include "core/base/messages.h"
#include "core/base/msg.h"
#include "process_fixtures.h"

namespace orvel {
namespace {

using test::GrayImage;
using test::PixelRows;
using test::Rows;

Rows Filled(int w, int h, int v) {
    return Rows(static_cast<size_t>(h), std::vector<int>(static_cast<size_t>(w), v));
}

TEST(Clearfield, DivisionZeroSubstitutionAndRange) {
    // Image 8 × 7: rows 0-2 are 50, rows 3-5 are 150, row 6 lies outside the clearfield.
    Rows img = Filled(8, 7, 150);
    img[0] = std::vector<int>(8, 0);
    for (int i = 4; i < 7; ++i) img[static_cast<size_t>(i)] = std::vector<int>(8, 50);
    // Clearfield 9 × 6 of 200, with (2, 1) = 100 and (3, 1) = 0 (takes its left neighbour,
    // 100), and (0, 2) = 0 at the edge taking its right neighbour (1, 2) = 25.
    Rows cf = Filled(9, 6, 200);
    cf[4][2] = 100;
    cf[4][3] = 0;
    cf[3][0] = 0;
    cf[3][1] = 25;
    Dib out;
    NullProgress p;
    ASSERT_TRUE(CorrectByClearfield(GrayImage(img), GrayImage(cf), out, p));
    // Counted: 22 pixels of 50 (the two ratios above 1 are not), 24 of 150: lo 50, hi 150.
    // 50 / 200 → 50 + 100 · 0.25 = 75; 50 / 100 → 100; ratios above 1 → hi; 150 / 200 → 125.
    Rows want = Filled(8, 6, 125);
    want[3] = {150, 150, 75, 75, 75, 75, 75, 75};
    want[4] = {75, 75, 100, 100, 75, 75, 75, 75};
    want[5] = std::vector<int>(8, 75);
    EXPECT_EQ(PixelRows(out), want);
}

TEST(Clearfield, ZerosSideBySide) {
    // 24 pixels of 150 over 24 of 100: lo 100, hi 150.
    Rows img = Filled(6, 8, 150);
    for (int i = 4; i < 8; ++i) img[static_cast<size_t>(i)] = std::vector<int>(6, 100);
    Rows cf = Filled(6, 8, 200);
    cf[6][2] = cf[6][3] = 0;  // two zeros: each has a non-zero neighbour
    Dib out;
    NullProgress p;
    ASSERT_TRUE(CorrectByClearfield(GrayImage(img), GrayImage(cf), out, p));
    EXPECT_EQ(PixelRows(out)[6], (std::vector<int>(6, 125)));  // 100 + 50 · 0.5
    cf[6][4] = 0;  // three zeros: the middle one has none
    const Status s = CorrectByClearfield(GrayImage(img), GrayImage(cf), out, p);
    EXPECT_EQ(s.id(), msg::Warning);  // the user's clearfield, not the program, is at fault
    EXPECT_EQ(s.arg().text(), MessageText(msg::ClearfieldPixelZero));
}

TEST(Clearfield, SameImageIsFlatAtHi) {
    const Dib img = test::NoiseImage(12, 9, 4);
    Dib noZero = img;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            noZero.row(y)[x] = static_cast<uint8_t>(std::max(1, int{noZero.row(y)[x]}));
    Dib out;
    NullProgress p;
    ASSERT_TRUE(CorrectByClearfield(noZero, noZero, out, p));
    std::array<uint32_t, 256> counts{};
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) ++counts[noZero.row(y)[x]];
    ClearfieldRange r;
    ASSERT_TRUE(ClearfieldRangeOf(counts, r));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(out.row(y)[x], r.hi);
}

TEST(Clearfield, RangeRuleAndRefusals) {
    std::array<uint32_t, 256> c{};
    c[0] = 1000;
    c[255] = 1000;
    c[10] = 20;
    c[11] = 1;
    c[240] = 21;
    ClearfieldRange r;
    ASSERT_TRUE(ClearfieldRangeOf(c, r));
    EXPECT_EQ(r.lo, 11);
    EXPECT_EQ(r.hi, 240);
    std::array<uint32_t, 256> few{};
    few[100] = 20;
    EXPECT_EQ(ClearfieldRangeOf(few, r).id(), msg::ImageError);
    few[100] = 30;  // hi = lo
    EXPECT_EQ(ClearfieldRangeOf(few, r).arg().text(), MessageText(msg::InsufficientDynamicRange));

    Dib out;
    NullProgress p;
    Dib colour = DibCreate(4, 4, 8);
    colour.setColor(1, {9, 0, 0});
    EXPECT_EQ(CorrectByClearfield(colour, DibCreate(4, 4, 8), out, p).id(),
              msg::ClearfieldImageNotMono);
    EXPECT_EQ(CorrectByClearfield(DibCreate(4, 4, 8), colour, out, p).id(), msg::ClearfieldNotMono);
    CancelAfter cancel(1);
    EXPECT_TRUE(
        CorrectByClearfield(test::UniformImage(5, 40, 9), test::UniformImage(5, 40, 9), out, cancel)
            .cancelled());
    EXPECT_TRUE(out.null());
}

TEST(PseudoClearfield, TwoByTwoGridByHand) {
    // Cell maxima (from the bottom-left): 10, 20 in the lower cells, 12, 24 in the upper.
    Dib img = GrayImage({{12, 0, 24, 5}, {3, 1, 2, 0}, {0, 10, 0, 20}, {4, 4, 7, 7}});
    NullProgress p;
    ASSERT_TRUE(MakePseudoClearfield(img, 2, 2, p));
    // Columns 0 and 3 from rows 0 to 4 (= H): 10 10 11 11 and 20 21 22 23; then each row
    // from column 0 to 3, the level being the major axis (the last point at a column wins).
    EXPECT_EQ(PixelRows(img),
              (Rows{{13, 17, 21, 23}, {12, 16, 20, 22}, {11, 15, 19, 21}, {11, 15, 18, 20}}));
}

TEST(PseudoClearfield, ControlPositionsLinesAndCancel) {
    EXPECT_EQ(PseudoControlColumn(20000, 8, 8), 19999);
    EXPECT_EQ(PseudoControlColumn(20000, 8, 5), 11428);  // 80000 / 7: past 16 bits
    EXPECT_EQ(PseudoControlRow(30000, 3, 3), 30000);
    EXPECT_EQ(PseudoControlRow(30000, 3, 2), 15000);
    uint8_t buf[6] = {};
    DrawPseudoLine(5, 0, 0, 5, buf);  // a diagonal, right to left
    EXPECT_EQ((std::vector<int>(buf, buf + 6)), (std::vector<int>{5, 4, 3, 2, 1, 0}));

    Dib img = test::NoiseImage(30, 40, 8);
    const Dib before = img;
    CancelAfter cancel(3);
    EXPECT_TRUE(MakePseudoClearfield(img, 3, 4, cancel).cancelled());
    EXPECT_TRUE(img == before);
    EXPECT_EQ(MakePseudoClearfield(img, 9, 4, cancel).id(), msg::InvalidDivisions);

    int n = 0;
    const Status bad = ReadDivisions("9", "X", n);
    EXPECT_EQ(bad.id(), msg::InvalidDivisions);
    EXPECT_EQ(StatusText(bad),
              "The value you have entered for the number of X divisions is invalid.  Please enter "
              "a valid integer between 2 and 8 (inclusive).");
    EXPECT_EQ(StatusText(ReadDivisions("1", "Y", n)), DivisionsWarningText("Y"));
    EXPECT_EQ(ReadDivisions("x", "Y", n).id(), msg::InvalidDivisions);
    ASSERT_TRUE(ReadDivisions(" 8", "Y", n));
    EXPECT_EQ(n, 8);
}

TEST(Clearfield, ApplyByIdentityWithQuestion) {
    ImageRecord ir = CreateImageRecord("/a/img.bmp");
    ir.SetImage(test::UniformImage(6, 8, 100));
    ir.modified = 1;
    ir.calibration.intensityUnit = "OD";
    ImageRecord cr = CreateImageRecord("/b/img.bmp");
    cr.SetImage(test::UniformImage(6, 8, 200));
    ImageDocument image(ir), field(cr);
    ScriptedPrompter no{kAnswerNo};
    NullProgress p;
    EXPECT_TRUE(ApplyClearfield(image, field, {}, no, p).cancelled());
    EXPECT_EQ(no.ids(), std::vector<int>{msg::ClearfieldModifiesImage});
    EXPECT_EQ(image.record().image.row(0)[0], 100);
    // 48 pixels of 100 give lo = hi = 100: the range is refused and nothing changes.
    ScriptedPrompter yes{kAnswerYes};
    EXPECT_EQ(ApplyClearfield(image, field, {}, yes, p).id(), msg::ImageError);
    EXPECT_EQ(image.record().image.row(0)[0], 100);
    // Half the rows brighter: lo 100, hi 150; 100 / 200 → 100 + 50 · 0.5 = 125.
    for (int y = 4; y < 8; ++y)
        for (int x = 0; x < 6; ++x) image.record().image.row(y)[x] = 150;
    ASSERT_TRUE(ApplyClearfield(image, field, {false}, yes, p));
    EXPECT_EQ(image.record().image.row(0)[0], 125);
    EXPECT_EQ(image.record().image.row(7)[5], 137);  // 100 + 50 · 0.75 = 137.5
    EXPECT_EQ(image.record().fileName, "/a/img.bmp");
    EXPECT_EQ(image.record().calibration.intensityUnit, "OD");
}

}  // namespace
}  // namespace orvel
