/*
 * Drives the manual measuring task by synthetic clicks and checks what ends up in the worksheet
 * and in the image's overlay planes. A test builds a session, feeds left clicks as vertices, and
 * ends a polyline or outline with a right click; points need no end click, and slopes and angles
 * finish at their vertex limit. Results are read back by entry index and row, so the checks depend
 * on the default columns of the selected entries. The later tests cover cancelling and aborting,
 * which must restore the overlay exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/base/prompter.h"
#include "core/measure/manual_measure.h"
#include "measure_fixtures.h"

namespace orvel::test {
namespace {

TEST(ManualGeometry, SlopeAngleDistance) {
    // Slope runs from the first point to the second, so direction counts: (5,0) to (0,0) has dx =
    // -5 and gives 180, not 0.
    EXPECT_NEAR(SegmentSlope({5, 0}, {0, 0}, true), 180, 1e-12);
    EXPECT_NEAR(SegmentSlope({0, 5}, {0, 0}, true), -90, 1e-12);
    EXPECT_NEAR(SegmentSlope({0, 0}, {3, 3}, true), 45, 1e-12);
    // The middle point is the apex: going straight on gives 180 and doubling back gives 0. The
    // last argument selects degrees; with false the right angle below comes out as π/2.
    EXPECT_NEAR(InteriorAngle({0, 0}, {1, 1}, {2, 2}, true), 180, 1e-12);
    EXPECT_NEAR(InteriorAngle({0, 0}, {1, 1}, {0, 0}, true), 0, 1e-12);
    EXPECT_NEAR(InteriorAngle({0, 0}, {1, 0}, {1, 1}, false), 3.141592653589793 / 2, 1e-12);
    DistanceSteps d;
    // A segment of zero length adds no step. The next one adds 3 diagonal steps and the last 2
    // vertical ones, so the length is 3·√2 + 2.
    d.AddSegment(0, 0, 0, 0);
    d.AddSegment(0, 0, 3, 3);
    d.AddSegment(3, 3, 3, 5);
    EXPECT_EQ(d.nD, 3);
    EXPECT_EQ(d.nV, 2);
    EXPECT_EQ(d.nH, 0);
    EXPECT_NEAR(d.Length(DefaultCalibration()), 2 + 3 * std::sqrt(2.0), 1e-12);
    EXPECT_EQ(CrossClass(0, 0, 10, 0), 0);
    EXPECT_EQ(CrossClass(0, 0, 10, 5), 2);  // s = 50 exactly: the diagonal band
    EXPECT_EQ(CrossClass(0, 0, 10, -5), 3);
    EXPECT_EQ(CrossClass(0, 0, 1, 9), 1);
    // dx = 0 has no finite slope and must still fall in the steep class, like (1, 9) above.
    EXPECT_EQ(CrossClass(4, 0, 4, 9), 1);
}

struct Session {
    ImageRecord image;
    MeasureSet set;
    Worksheet sheet;
    MeasureOptions options;
    ScriptedPrompter prompter;
    NullProgress progress;
    ManualTask::Context ctx{image, set, sheet, options, prompter, progress};
    Session(MeasureSet s, int w = 20, int h = 20) : set(std::move(s)) {
        // The context is built before this body runs, so the image set here reaches the task only
        // because the context refers to the session's members instead of holding copies. Reading
        // results from the sheet relies on the same thing.
        image = CreateImageRecord("manual");
        image.SetImage(GreyImage(w, h, 7));
        options.drawObjNumbers = false;
    }
};

TEST(ManualTask, PointClicksWriteRows) {
    Session s(SetWith({kIdxTally, kIdxXY, kIdxInten}));
    ManualTask t(SelectCollectionTask(s.set));
    ASSERT_EQ(t.measureClass(), MEAS_POINT);
    // For the point class each left click is a whole measurement and fills its own row, without a
    // right click.
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(t.LeftDown(s.ctx, 2 + k, 5).ok());
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Cell(s.sheet, s.set, kIdxTally, k), k + 1);
        EXPECT_EQ(Cell(s.sheet, s.set, kIdxXY, k, 0), 2 + k);
        EXPECT_EQ(Cell(s.sheet, s.set, kIdxXY, k, 1), 5);
        EXPECT_EQ(Cell(s.sheet, s.set, kIdxInten, k), 7);
    }
    EXPECT_TRUE(s.image.planes[0].bitmap.plane().get(3, 5));
    // Only the running number restarts: the next click still goes to the following row, 3, but
    // carries tally 1.
    s.set.tally = 0;  // Reset Tally
    t.LeftDown(s.ctx, 1, 1);
    EXPECT_EQ(Cell(s.sheet, s.set, kIdxTally, 3), 1);
    t.LeftDown(s.ctx, 25, 1);  // outside: ignored
    EXPECT_EQ(s.sheet.ColumnUsedRows(0), 4);
}

TEST(ManualTask, LineWritesDistanceOutlineWritesArea) {
    Session line(SetWith({kIdxDist, kIdxArea}));
    line.set.entries[kIdxArea].selected = false;
    ManualTask lt(MEAS_LINE);
    lt.LeftDown(line.ctx, 2, 2);
    lt.LeftDown(line.ctx, 5, 5);
    lt.LeftDown(line.ctx, 5, 7);
    ASSERT_TRUE(lt.RightDown(line.ctx).ok());
    // (2,2) to (5,5) is 3 diagonal steps and (5,5) to (5,7) is 2 vertical ones.
    EXPECT_NEAR(Cell(line.sheet, line.set, kIdxDist, 0), 2 + 3 * std::sqrt(2.0), 1e-12);
    EXPECT_EQ(lt.vertexCount(), 0);

    // The same square outline closed as an object writes Area (and no Dist).
    Session obj(SetWith({kIdxDist, kIdxArea, kIdxPixels}));
    // With both a line entry and object entries selected, the object class wins.
    ManualTask ot(SelectCollectionTask(obj.set));
    ASSERT_EQ(ot.measureClass(), MEAS_OBJECT);
    ot.LeftDown(obj.ctx, 2, 2);
    ot.LeftDown(obj.ctx, 6, 2);
    ot.LeftDown(obj.ctx, 6, 6);
    ot.LeftDown(obj.ctx, 2, 6);
    // Only four corners were clicked; the right click supplies the closing edge from (2,6) back to
    // (2,2) before the outline is filled.
    ASSERT_TRUE(ot.RightDown(obj.ctx).ok());
    EXPECT_EQ(Cell(obj.sheet, obj.set, kIdxPixels, 0), 25);  // 5 × 5 with its outline
    EXPECT_EQ(Cell(obj.sheet, obj.set, kIdxArea, 0), 25);
    // Dist does not apply to an outline: its cell stays empty.
    EXPECT_EQ(obj.sheet.ColumnUsedRows(obj.set.entries[kIdxDist].firstCol), 0);
    EXPECT_TRUE(obj.image.planes[0].bitmap.plane().get(4, 4));  // filled in the source overlay
}

TEST(ManualTask, SlopeAndAngleFinishAtTheirLimit) {
    Session s(SetWith({kIdxXY, kIdxSlope}));
    ManualTask t(SelectCollectionTask(s.set));
    ASSERT_EQ(t.measureClass(), MEAS_SLOPE);
    t.LeftDown(s.ctx, 8, 3);
    t.LeftDown(s.ctx, 3, 3);  // right to left: 180°
    EXPECT_EQ(t.vertexCount(), 0);
    // X,Y takes a row per vertex, so the slope belongs to the second vertex's row and row 0 has
    // none.
    EXPECT_NEAR(Cell(s.sheet, s.set, kIdxSlope, 1), 180, 1e-12);
    EXPECT_TRUE(IsMissingValue(Cell(s.sheet, s.set, kIdxSlope, 0)));

    Session a(SetWith({kIdxAngle}));
    ManualTask at(MEAS_ANGLE);
    at.LeftDown(a.ctx, 0, 0);
    at.LeftDown(a.ctx, 5, 0);
    at.LeftDown(a.ctx, 5, 5);
    // The apex is the second click, (5,0), and the third click completes the angle without a right
    // click.
    EXPECT_NEAR(Cell(a.sheet, a.set, kIdxAngle, 0), 90, 1e-12);

    // A right click after one vertex of the slope task ends it with only point data.
    Session r(SetWith({kIdxTally, kIdxSlope}));
    ManualTask rt(MEAS_SLOPE);
    EXPECT_TRUE(rt.RightDown(r.ctx).ok());  // nothing placed: nothing happens
    rt.LeftDown(r.ctx, 4, 4);
    rt.RightDown(r.ctx);
    EXPECT_EQ(r.sheet.ColumnUsedRows(r.set.entries[kIdxSlope].firstCol), 0);
    EXPECT_EQ(Cell(r.sheet, r.set, kIdxTally, 0), 1);
}

TEST(ManualTask, LineIntensityBand) {
    Session s(SetWith({kIdxLineInten}));
    // Grey level is ten times the row number, so an average tells which rows went into it; the
    // highest, 190, still fits in 8 bits.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) s.image.image.row(y)[x] = static_cast<uint8_t>(y * 10);
    s.options.lineIntenWidth = 3;
    ManualTask t(MEAS_LINE);
    t.LeftDown(s.ctx, 2, 5);
    t.LeftDown(s.ctx, 4, 5);
    // Horizontal segment: the band is the pixels below, on and above: (40 + 50 + 60) / 3.
    // Pixels 2, 3, 4 of the segment, one row each.
    ASSERT_EQ(s.sheet.ColumnUsedRows(s.set.entries[kIdxLineInten].firstCol), 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Cell(s.sheet, s.set, kIdxLineInten, k), 50);
    // Row 5 alone would also average 50, so this mark on row 6 is what shows that the band is
    // wider than the segment.
    EXPECT_TRUE(s.image.planes[0].bitmap.plane().get(3, 6));  // the band is marked

    Session colour(SetWith({kIdxLineInten, kIdxXY}));
    colour.image.SetImage(DibCreate(20, 20, 24));
    ManualTask ct(MEAS_LINE);
    ct.LeftDown(colour.ctx, 2, 5);
    ct.LeftDown(colour.ctx, 3, 5);
    // One row per pixel of the segment, starting with the previous vertex.
    EXPECT_TRUE(IsMissingValue(Cell(colour.sheet, colour.set, kIdxLineInten, 1)));
    // The segment's pixels start at row 1, after the row of the first click, so x = 2 and x = 3
    // stand in rows 1 and 2.
    EXPECT_EQ(Cell(colour.sheet, colour.set, kIdxXY, 1, 0), 2);
    EXPECT_EQ(Cell(colour.sheet, colour.set, kIdxXY, 2, 0), 3);
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

TEST(ManualTask, OutlineOnColourImageHasNoIntensities) {
    Session s(SetWith({kIdxPixels, kIdxAvgInten, kIdxCmGray, kIdxCmBin}));
    s.image.SetImage(DibCreate(20, 20, 24));
    ManualTask t(MEAS_OBJECT);
    t.LeftDown(s.ctx, 2, 2);
    t.LeftDown(s.ctx, 4, 2);
    t.LeftDown(s.ctx, 4, 4);
    ASSERT_TRUE(t.RightDown(s.ctx).ok());
    EXPECT_EQ(Cell(s.sheet, s.set, kIdxPixels, 0), 6);  // the triangle with its outline
    // The rows hold x = 2, 3, 4, then 3, 4, then 4: the sum is 20 over 6 pixels, and 3.33 is cut
    // to 3.
    EXPECT_EQ(Cell(s.sheet, s.set, kIdxCmBin, 0, 0), 3);
    EXPECT_TRUE(IsMissingValue(Cell(s.sheet, s.set, kIdxAvgInten, 0)));
    EXPECT_TRUE(IsMissingValue(Cell(s.sheet, s.set, kIdxCmGray, 0, 0)));
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

TEST(ManualTask, CancelledOutlineUndoesItsMarks) {
    Session s(SetWith({kIdxArea}));
    s.image.planes[0].bitmap = DibCreate(20, 20, 1);
    MaskPrepare(s.image.planes[0].bitmap);
    // A pixel set beforehand, away from the outline, tells restoring the overlay apart from merely
    // clearing it.
    s.image.planes[0].bitmap.plane().set(15, 15, true);
    const Dib before = s.image.planes[0].bitmap;
    CancelAfter cancel(1);
    // Same session, but with a cancelling progress object in place of the silent one, so the right
    // click is interrupted while it finishes the outline.
    ManualTask::Context ctx{s.image, s.set, s.sheet, s.options, s.prompter, cancel};
    ManualTask t(MEAS_OBJECT);
    t.LeftDown(ctx, 2, 2);
    t.LeftDown(ctx, 8, 2);
    t.LeftDown(ctx, 8, 8);
    EXPECT_TRUE(t.RightDown(ctx).cancelled());
    EXPECT_EQ(s.image.planes[0].bitmap, before);
    EXPECT_EQ(s.sheet.ColumnUsedRows(s.set.entries[kIdxArea].firstCol), 0);
    EXPECT_EQ(t.vertexCount(), 0);
}

TEST(ManualTask, AbortedPolylineLeavesNoMarks) {
    for (int cls : {MEAS_LINE, MEAS_OBJECT}) {
        Session s(SetWith({kIdxDist}));
        s.image.planes[0].bitmap = DibCreate(20, 20, 1);
        MaskPrepare(s.image.planes[0].bitmap);
        s.image.planes[0].bitmap.plane().set(15, 15, true);
        const Dib before = s.image.planes[0].bitmap;
        ManualTask t(cls);
        t.LeftDown(s.ctx, 2, 2);
        t.LeftDown(s.ctx, 9, 2);
        // Without this check the comparison after the abort could pass just because nothing had
        // been drawn.
        ASSERT_TRUE(s.image.planes[0].bitmap.plane().get(5, 2)) << cls;  // the segment is drawn
        ASSERT_TRUE(t.inProgress());
        t.Abort(s.image);
        EXPECT_EQ(s.image.planes[0].bitmap, before) << cls;
        // Abort must also drop the scratch plane, not only put the visible overlay back.
        EXPECT_FALSE(s.image.planes[kScratchPlane].created()) << cls;
        EXPECT_FALSE(t.inProgress());
        // The next click starts a new polyline.
        t.LeftDown(s.ctx, 4, 4);
        EXPECT_EQ(t.vertexCount(), 1);
    }
    // An overlay that did not exist before the first vertex is gone again.
    Session fresh(SetWith({kIdxDist}));
    ManualTask t(MEAS_LINE);
    t.LeftDown(fresh.ctx, 2, 2);
    t.LeftDown(fresh.ctx, 9, 2);
    t.Abort(fresh.image);
    EXPECT_FALSE(fresh.image.planes[0].created());
}

}  // namespace
}  // namespace orvel::test
