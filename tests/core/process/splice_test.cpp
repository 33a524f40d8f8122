/*
 * Covers joining two 8-bit images at a point picked in each, from the geometry up to whole
 * documents. The difference between the two points gives the offset, the bottom image is laid down
 * first, the top image covers it, and pixels that neither reaches are zero. ApplySplice puts the
 * result into the bottom document, which keeps its name, colours and calibration. Points count y
 * from the bottom row, whereas the Rows literals list the top row first.
 */
#include "core/process/splice.h"

#include <gtest/gtest.h>

#include "core/base/msg.h"
#include "process_fixtures.h"

namespace orvel {
namespace {

using test::GrayImage;
using test::PixelRows;
using test::Rows;

TEST(Splice, LayoutFromTheTwoPoints) {
    const SpliceLayout l = ComputeSpliceLayout(100, 100, {10, 10}, 100, 100, {90, 90});
    // The top image is shifted by 90 - 10 = 80 on each axis, so the result spans 80 + 100 = 180.
    EXPECT_EQ(l.resultWidth, 180);
    EXPECT_EQ(l.resultHeight, 180);
    EXPECT_EQ(l.xTopAt, 80);
    EXPECT_EQ(l.yTopAt, 80);
    EXPECT_EQ(l.xBottomAt, 0);
    EXPECT_EQ(l.yBottomAt, 0);
    const SpliceLayout same = ComputeSpliceLayout(7, 5, {3, 2}, 7, 5, {3, 2});
    // Equal points mean no shift, so the result is no larger than either image.
    EXPECT_EQ(same.resultWidth, 7);
    EXPECT_EQ(same.resultHeight, 5);
}

TEST(Splice, BottomFirstTopOverItRestZero) {
    // Top 2 × 2 with its point at its bottom-left pixel; bottom 3 × 2 with its point at (2, 1),
    // its top-right pixel. The top image lies at (2, 1) of a 4 × 3 result.
    const Dib top = GrayImage({{1, 2}, {3, 4}});
    const Dib bottom = GrayImage({{10, 20, 30}, {40, 50, 60}});
    Palette lut = Palette::Gray();
    // No pixel has the value 7; the entry only shows that the result carries the table passed in.
    lut[7] = {255, 0, 0};
    Dib out;
    NullProgress p;
    ASSERT_TRUE(SpliceImages(top, bottom, lut, {0, 0}, {2, 1}, out, p));
    // The two picked pixels coincide: 3 from the top image replaces 30 from the bottom one.
    EXPECT_EQ(PixelRows(out), (Rows{{0, 0, 1, 2}, {10, 20, 3, 4}, {40, 50, 60, 0}}));
    EXPECT_EQ(out.color(7), (Rgb{255, 0, 0}));
}

TEST(Splice, RefusalsAndCancel) {
    const Dib a = GrayImage({{1, 2}, {3, 4}});
    Dib out;
    NullProgress p;
    const Status unreadable = SpliceImages(Dib(), a, Palette::Gray(), {0, 0}, {0, 0}, out, p);
    EXPECT_EQ(unreadable.id(), msg::InternalError);
    EXPECT_EQ(SpliceImages(DibCreate(2, 2, 24), a, Palette::Gray(), {0, 0}, {0, 0}, out, p).id(),
              msg::SpliceNot8Bit);
    // Valid x runs from 0 to 1 in an image 2 wide, so 2 is the first value outside.
    EXPECT_EQ(SpliceImages(a, a, Palette::Gray(), {2, 0}, {0, 0}, out, p).id(),
              msg::ClickPointInWindow);
    EXPECT_EQ(SpliceImages(a, a, Palette::Gray(), {0, 0}, {0, -1}, out, p).id(),
              msg::ClickPointInWindow);
    // Both points are valid, 29999 being the last column, but the result would be 29999 + 30000 =
    // 59999 wide and is refused for its size.
    EXPECT_EQ(SpliceImages(DibCreate(30000, 1, 8), DibCreate(30000, 1, 8), Palette::Gray(), {0, 0},
                           {29999, 0}, out, p)
                  .id(),
              msg::InsufficientMemory);
    CancelAfter cancel(1);
    EXPECT_TRUE(SpliceImages(a, a, Palette::Gray(), {0, 0}, {0, 0}, out, cancel).cancelled());
    // All the calls above share out, so this also shows that none of the refusals filled it.
    EXPECT_TRUE(out.null());
}

TEST(Splice, PairChecksAndReplacement) {
    ImageRecord t = CreateImageRecord("top");
    t.SetImage(GrayImage({{9, 9}, {9, 9}}));
    ImageRecord b = CreateImageRecord("/x/bottom.bmp", 3.0);
    Dib colour = GrayImage({{1, 1, 1}});
    colour.setColor(1, {0, 200, 0});
    b.SetImage(colour);
    b.planes[0].modified = 1;
    b.calibration.areaUnit = "mm2";
    ImageDocument top(t), bottom(b);

    // The answers are used in the order of the questions: OK passes the colour question, then No
    // to the second one cancels.
    ScriptedPrompter no{kAnswerOk, kAnswerNo};
    EXPECT_TRUE(CheckSplicePair(top, bottom, {}, no).cancelled());
    EXPECT_EQ(no.ids(), (std::vector<int>{msg::SpliceColorImage, msg::SpliceModifiesBottomImage}));
    ScriptedPrompter quiet;
    EXPECT_TRUE(CheckSplicePair(top, bottom, {false, false}, quiet));
    EXPECT_TRUE(quiet.ids().empty());

    NullProgress p;
    ASSERT_TRUE(ApplySplice(top, bottom, {0, 0}, {2, 0}, p));
    // The bottom image is one row high and so fills only the lowest row; the top image starts at x
    // = 2 and hides its third pixel.
    EXPECT_EQ(PixelRows(bottom.record().image), (Rows{{0, 0, 9, 9}, {1, 1, 9, 9}}));
    EXPECT_EQ(bottom.record().fileName, "/x/bottom.bmp");
    EXPECT_EQ(bottom.record().calibration.areaUnit, "mm2");
    EXPECT_EQ(bottom.record().image.color(1), (Rgb{0, 200, 0}));
    EXPECT_EQ(bottom.record().modified, 1);

    // The bottom image moved 2 columns right in the result: its calibration moves with it,
    // so its old pixel (0, 0) is still at its old calibrated place.
    {
        ImageDocument t(CreateImageRecord("/x/t.bmp", 1.0)), b(CreateImageRecord("/x/b.bmp", 1.0));
        t.record().SetImage(GrayImage({{1, 1, 1, 1}, {1, 1, 1, 1}}));
        b.record().SetImage(GrayImage({{2, 2}, {2, 2}}));
        Calibration& cal = b.record().calibration;
        cal.spatialOn = 1;
        cal.a11 = 0.5;
        cal.a22 = 0.25;
        cal.c1 = 10;
        cal.c2 = 20;
        ASSERT_TRUE(ApplySplice(t, b, {3, 1}, {1, 1}, p));  // bottom moves to x = 2, y = 0
        const Calibration& moved = b.record().calibration;
        // With a11 = 0.5 and a move of 2 columns, c1 has to drop from 10 to 9, since 9 + 0.5 * 2 =
        // 10.
        EXPECT_DOUBLE_EQ(moved.c1 + moved.a11 * 2, 10.0);  // new pixel (2, 0) is old (0, 0)
        EXPECT_DOUBLE_EQ(moved.c2, 20.0);
        EXPECT_DOUBLE_EQ(moved.a11, 0.5);
    }

    // The same document as top and bottom works like any pair.
    ASSERT_TRUE(ApplySplice(top, top, {1, 1}, {0, 0}, p));
    // The points differ by one column, so two copies 2 wide span 3.
    EXPECT_EQ(top.record().image.width(), 3);
}

}  // namespace
}  // namespace orvel
