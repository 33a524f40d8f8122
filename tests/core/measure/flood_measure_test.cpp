#include <gtest/gtest.h>

#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/measure/flood_measure_command.h"
#include "core/measure/object_features.h"
#include "measure_fixtures.h"

namespace orvel::test {
namespace {

/// An 8-bit image from rows of digits (level = digit × 25), top row first.
ImageRecord ImageFromDigits(const std::vector<std::string>& rows) {
    const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
    ImageRecord r = CreateImageRecord("flood");
    Dib d = DibCreate(w, h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            d.row(h - 1 - y)[x] = static_cast<uint8_t>((rows[y][x] - '0') * 25);
    r.SetImage(d);
    return r;
}

struct Flood {
    MeasureSet set = SetWith({kIdxPixels});
    Worksheet sheet;
    MeasureOptions options;
    ScriptedPrompter prompter;
    NullProgress progress;
    FloodResult result;
    Status Run(ImageRecord& image, int x, int y) {
        options.drawObjNumbers = false;
        return FloodMeasure(image, set, sheet, options, x, y, prompter, progress, &result);
    }
};

TEST(FloodMeasure, FillsDarkObjectEightConnected) {
    // Two dark regions touching at a corner, on a bright background.
    ImageRecord image =
        ImageFromDigits({"9999999", "9119999", "9119999", "9990099", "9990099", "9999999"});
    Flood f;
    f.set.floodManual = 1;
    f.set.floodLevel = 100;
    ASSERT_TRUE(f.Run(image, 1, 4).ok());
    EXPECT_EQ(f.result.pixels, 8);
    EXPECT_EQ(Cell(f.sheet, f.set, kIdxPixels, 0), 8);
    EXPECT_EQ(RowsOfPlane(image.planes[0].bitmap),
              (std::vector<std::string>{".......", ".##....", ".##....", "...##..", "...##..",
                                        "......."}));
    EXPECT_EQ(image.planes[0].modified, 1);
    EXPECT_FALSE(image.countWorkspace);  // the workspace does not outlive the flood
}

TEST(FloodMeasure, ChecksInOrder) {
    ImageRecord colour = CreateImageRecord("c");
    colour.SetImage(DibCreate(6, 6, 24));
    Flood f;
    EXPECT_EQ(f.Run(colour, 0, 0).id(),
              msg::Requires8BitMonoImage);  // the format first, even on the edge

    ImageRecord image = ImageFromDigits({"99999", "94449", "94449", "94449", "99999"});
    EXPECT_EQ(f.Run(image, 0, 2).id(), msg::PointOnImageEdge);
    EXPECT_EQ(f.Run(image, 2, 4).id(), msg::PointOnImageEdge);
    f.set.floodManual = 1;
    f.set.floodLevel = 99;  // the click is on 100
    EXPECT_EQ(f.Run(image, 2, 2).id(), msg::PointAboveThreshold);
    f.set.floodDarker = 0;
    f.set.floodLevel = 101;
    EXPECT_EQ(f.Run(image, 2, 2).id(), msg::PointBelowThreshold);
    EXPECT_FALSE(image.planes[0].created());
    Flood novice;
    novice.set = SetWith({kIdxXY});
    novice.options.noviceWarnings = true;
    novice.prompter.Push(kAnswerNo);
    EXPECT_TRUE(novice.Run(image, 2, 2).cancelled());
    EXPECT_EQ(novice.prompter.ids(), std::vector<int>{msg::NoMeasurementsNoData});
}

TEST(FloodMeasure, AutomaticThreshold) {
    // Row of the click: levels 40 (clicked) … 200 max; % Range 50 gives T = 120.
    ImageRecord image = CreateImageRecord("auto");
    Dib d = GreyImage(8, 5, 200);
    const uint8_t row[8] = {200, 40, 120, 121, 200, 200, 200, 200};
    for (int x = 0; x < 8; ++x) d.row(2)[x] = row[x];
    image.SetImage(d);
    Flood f;
    ASSERT_TRUE(f.Run(image, 1, 2).ok());
    EXPECT_EQ(f.result.threshold, 120);
    EXPECT_EQ(f.result.pixels, 2);  // 40 and 120 (equal to T is in), not 121

    // A flat row asks first; No leaves everything unchanged.
    ImageRecord flat = CreateImageRecord("flat");
    flat.SetImage(GreyImage(6, 5, 60));
    flat.image.row(2)[2] = 40;
    Flood g;
    g.prompter.Push(kAnswerNo);
    EXPECT_TRUE(g.Run(flat, 2, 2).cancelled());
    EXPECT_EQ(g.prompter.ids(), std::vector<int>{msg::PointNearMaximum});
    EXPECT_FALSE(flat.planes[0].created());
}

TEST(FloodMeasure, ThresholdPixelsJoinWhateverTheScanOrder) {
    // Pixels equal to T (level 100) reached only by a neighbouring row's skip scan.
    ImageRecord image = ImageFromDigits({"99999999", "99449999", "90999999", "99999999"});
    Flood f;
    f.set.floodManual = 1;
    f.set.floodLevel = 100;
    ASSERT_TRUE(f.Run(image, 1, 1).ok());
    EXPECT_EQ(f.result.pixels, 3);  // 0 at (1,1), then the two 100s at (2,2), (3,2)
}

TEST(FloodMeasure, LeftBorderAndCancel) {
    ImageRecord image = ImageFromDigits({"999999", "000009", "000009", "999999"});
    Flood f;
    f.set.floodManual = 1;
    f.set.floodLevel = 100;
    ASSERT_TRUE(f.Run(image, 2, 1).ok());
    EXPECT_EQ(f.result.xMin, 1);  // column 0 is never reached by the runs
    EXPECT_EQ(f.result.pixels, 8);

    ImageRecord big = CreateImageRecord("big");
    big.SetImage(GreyImage(40, 40, 0));
    big.planes[0].bitmap = DibCreate(40, 40, 1);
    MaskPrepare(big.planes[0].bitmap);
    big.planes[0].bitmap.plane().set(5, 5, true);
    const Dib before = big.planes[0].bitmap;
    Flood g;
    g.set.floodManual = 1;
    CancelAfter cancel(1);
    g.options.drawObjNumbers = false;
    EXPECT_TRUE(
        FloodMeasure(big, g.set, g.sheet, g.options, 20, 20, g.prompter, cancel).cancelled());
    EXPECT_EQ(big.planes[0].bitmap, before);
    EXPECT_EQ(g.sheet.ColumnUsedRows(g.set.entries[kIdxPixels].firstCol), 0);
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

TEST(FloodMeasure, SkipToTheLastColumnStopsTheRow) {
    // The clicked run ends at column 6 (width − 2); the row above is background up to
    // column 6 and dark only in the last column: the skip reaches width − 2 and stops.
    ImageRecord image = ImageFromDigits({"99999999", "99999990", "99990009", "99999999"});
    Flood f;
    f.set.floodManual = 1;
    f.set.floodLevel = 100;
    ASSERT_TRUE(f.Run(image, 5, 1).ok());
    EXPECT_EQ(f.result.pixels, 3);
    EXPECT_FALSE(image.planes[0].bitmap.plane().get(7, 2));
}

// The threshold and the fill are operations on the pixels alone: the near-extreme case that
// the click asks about is a flag here, and the fill marks only what it grew.
TEST(FloodOperations, ThresholdAndFillAskNothing) {
    Dib d = GreyImage(8, 5, 200);
    const uint8_t row[8] = {200, 40, 120, 121, 200, 200, 200, 60};
    for (int x = 0; x < 8; ++x) d.row(2)[x] = row[x];
    const struct {
        FloodCriterion criterion;
        int x;
        int id, threshold;
        bool narrow;
    } cases[] = {
        {{true, false, 0, 50}, 1, 0, 120, false},  // (200 − 40)·50% + 40
        {{true, false, 0, 0}, 1, 0, 120, false},   // range 0 counts as 50
        {{true, false, 0, 100}, 1, 0, 200, false},
        {{false, false, 0, 50}, 7, 0, 50, true},  // light: from the row's minimum 40
        {{true, false, 0, 50}, 4, 0, 200, true},  // the row's maximum: nothing to span
        {{true, true, 100, 0}, 2, msg::PointAboveThreshold, 0, false},
        {{false, true, 100, 0}, 1, msg::PointBelowThreshold, 0, false},
        {{true, true, 130, 0}, 2, 0, 130, false},
    };
    for (const auto& c : cases) {
        FloodLevel level;
        const Status s = FloodThreshold(d.view8(), c.criterion, c.x, 2, &level);
        EXPECT_EQ(s.id(), c.id) << "x " << c.x;
        if (!s) continue;
        EXPECT_EQ(level.threshold, c.threshold) << "x " << c.x;
        EXPECT_EQ(level.narrowRange, c.narrow) << "x " << c.x;
    }

    Dib plane = DibCreate(8, 5, 1);
    MaskPrepare(plane);
    auto ws = NewLabelWorkspace(8, 5);
    ASSERT_TRUE(ws);
    NullProgress progress;
    FloodResult r;
    ASSERT_TRUE(
        FloodFillObject(d.view8(), plane.plane(), *ws, {1, 2, 120, true}, progress, &r).ok());
    EXPECT_EQ(r.pixels, 2);
    EXPECT_EQ(r.xMin, 1);
    EXPECT_EQ(r.xMax, 2);
    EXPECT_EQ(RowsOfPlane(plane), (std::vector<std::string>{"........", "........", ".##.....",
                                                            "........", "........"}));
    EXPECT_EQ(ws->at(2, 2), 1);
}

}  // namespace
}  // namespace orvel::test
