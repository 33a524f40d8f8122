#include <gtest/gtest.h>

#include <cmath>

#include "core/base/prompter.h"
#include "core/measure/full_count_command.h"
#include "core/measure/object_features.h"
#include "core/measure/object_labelling.h"
#include "measure_fixtures.h"

#include <random>
#include <tuple>

namespace orvel::test {
namespace {

const double kR2 = std::sqrt(2.0);

/// Rows for an image of `w` × `h` with the filled box x0 … x1, y0 … y1 (y from the bottom).
std::vector<std::string> Box(int w, int h, int x0, int x1, int y0, int y1) {
    std::vector<std::string> rows(h, std::string(w, '.'));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) rows[h - 1 - y][x] = '#';
    return rows;
}

struct Measured {
    Worksheet sheet;
    MeasureSet set = AllObjectMeasures();
    ImageRecord image;
    Status status;
    LabelResult labels;
    double at(int index, int k = 0, int row = 0) const { return Cell(sheet, set, index, row, k); }
};

void Count(Measured& m, const std::vector<std::string>& rows, const Calibration& cal = {},
           bool useCal = false) {
    m.image = RecordWithPlane(rows);
    if (useCal) m.image.calibration = cal;
    ScriptedPrompter p;
    NullProgress progress;
    MeasureOptions o;
    o.drawObjNumbers = false;
    m.status = FullCount(m.image, m.set, m.sheet, o, p, progress, &m.labels);
}

// Expected values worked out by hand from the feature definitions.
struct ShapeCase {
    const char* name;
    std::vector<std::string> rows;
    double pixels, perimeter;
    double cmX, cmY;
    double majLen, majSlope;  // NaN = missing
    double minLen, minSlope;
};

TEST(ObjectFeatures, ShapesUncalibrated) {
    const double miss = std::nan("");
    const ShapeCase cases[] = {
        // 10 × 10 square at 2 … 11: 16 + 16 straight steps, 4 corners; the diagonals are
        // the axes (major first met from (2,2), minor the other diagonal).
        {"square", Box(14, 14, 2, 11, 2, 11), 100, 32 + 4 * kR2, 6, 6, 9 * kR2, 45, 9 * kR2, -45},
        {"single pixel", Box(5, 5, 2, 2, 2, 2), 1, 2 * kR2, 2, 2, miss, miss, miss, miss},
        {"horizontal line", Box(7, 5, 1, 5, 2, 2), 5, 8 + 2 * kR2, 3, 2, 4, 0, miss, miss},
        {"vertical line", Box(5, 7, 2, 2, 1, 5), 5, 8 + 2 * kR2, 2, 3, 4, 90, miss, miss},
        // Ring 5 × 5 with a 3 × 3 hole: 12 + 12 straight steps, 4 corners.
        {"ring",
         {".........", ".........", "..#####..", "..#...#..", "..#...#..", "..#...#..", "..#####..",
          ".........", "........."},
         16,
         24 + 4 * kR2,
         4,
         4,
         4 * kR2,
         45,
         4 * kR2,
         -45},
        // Right triangle of 4 + 3 + 2 + 1 pixels: 3 + 3 straight steps, 5 corners.
        {"triangle",
         {".......", ".......", ".#.....", ".##....", ".###...", ".####..", "......."},
         10,
         6 + 5 * kR2,
         2,
         2,
         3 * kR2,
         -45,
         kR2,
         45},
    };
    for (const ShapeCase& c : cases) {
        Measured m;
        Count(m, c.rows);
        ASSERT_TRUE(m.status.ok()) << c.name;
        ASSERT_EQ(m.labels.objects, 1) << c.name;
        const double area = c.pixels;
        EXPECT_EQ(m.at(kIdxPixels), c.pixels) << c.name;
        EXPECT_DOUBLE_EQ(m.at(kIdxArea), area) << c.name;
        EXPECT_NEAR(m.at(kIdxPerim), c.perimeter, 1e-12) << c.name;
        EXPECT_NEAR(m.at(kIdxFeret), std::sqrt(area * 4.0 / 3.14159), 1e-12) << c.name;
        EXPECT_NEAR(m.at(kIdxShapeFactor), area * 12.56636 / (c.perimeter * c.perimeter), 1e-12)
            << c.name;
        EXPECT_NEAR(m.at(kIdxCompact), c.perimeter * c.perimeter / area, 1e-12) << c.name;
        EXPECT_EQ(m.at(kIdxCmBin, 0), c.cmX) << c.name;
        EXPECT_EQ(m.at(kIdxCmBin, 1), c.cmY) << c.name;
        EXPECT_EQ(m.at(kIdxAvgInten), 100) << c.name;  // uniform grey level 100
        auto expectValue = [&](int index, double want) {
            const double got = m.at(index);
            if (std::isnan(want))
                EXPECT_TRUE(IsMissingValue(got)) << c.name << " entry " << index;
            else
                EXPECT_NEAR(got, want, 1e-9) << c.name << " entry " << index;
        };
        expectValue(kIdxMajLen, c.majLen);
        expectValue(kIdxMajSlope, c.majSlope);
        expectValue(kIdxMinLen, c.minLen);
        expectValue(kIdxMinSlope, c.minSlope);
        EXPECT_EQ(m.at(kIdxObjId), 1) << c.name;
        EXPECT_EQ(m.at(kIdxObjCount), 1) << c.name;
    }
    // The square's tabled perimeter, Feret diameter and shape values.
    Measured sq;
    Count(sq, Box(14, 14, 2, 11, 2, 11));
    EXPECT_NEAR(sq.at(kIdxPerim), 37.657, 1e-3);
    EXPECT_NEAR(sq.at(kIdxFeret), 11.284, 1e-3);
    EXPECT_NEAR(sq.at(kIdxShapeFactor), 0.886, 1e-3);
    EXPECT_NEAR(sq.at(kIdxCompact), 14.18, 1e-2);
    EXPECT_EQ(sq.at(kIdxMajEnds, 0), 2);
    EXPECT_EQ(sq.at(kIdxMajEnds, 1), 2);
    EXPECT_EQ(sq.at(kIdxMajEnds, 2), 11);
    EXPECT_EQ(sq.at(kIdxMajEnds, 3), 11);
    EXPECT_EQ(sq.at(kIdxMinEnds, 0), 11);
    EXPECT_EQ(sq.at(kIdxMinEnds, 1), 2);
}

TEST(ObjectFeatures, AnisotropicCalibrationWeightsY) {
    // ex = 1, ey = 2: pixel (x, y) → (x, 2y).
    const Calibration cal = ThreePoint({0, 0}, {100, 0}, {100, 200});
    Measured m;
    Count(m, Box(14, 14, 2, 11, 2, 11), cal, true);
    ASSERT_TRUE(m.status.ok());
    EXPECT_DOUBLE_EQ(m.at(kIdxArea), 200);
    EXPECT_NEAR(m.at(kIdxPerim), 16 * 1 + 16 * 2 + 4 * std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(m.at(kIdxCmBin, 0), 6, 1e-12);
    EXPECT_NEAR(m.at(kIdxCmBin, 1), 12, 1e-12);
    // Weighted by wy = 2 the diagonal (81 + 4·81) still beats the side (4·81).
    EXPECT_NEAR(m.at(kIdxMajLen), std::sqrt(81.0 + 324.0), 1e-9);
    EXPECT_NEAR(m.at(kIdxMajSlope), std::atan(2.0) * 180 / 3.141592653589793, 1e-9);
    EXPECT_NEAR(m.at(kIdxMajEnds, 3), 22, 1e-12);
}

TEST(ObjectFeatures, RotatedCalibrationMovesPointsNotShape) {
    // A quarter turn with an offset: (x, y) → (10 − y, 20 + x).
    const Calibration cal = ThreePoint({10, 20}, {10, 120}, {-90, 120});
    Measured m;
    Count(m, Box(14, 14, 2, 11, 2, 11), cal, true);
    ASSERT_TRUE(m.status.ok());
    EXPECT_NEAR(m.at(kIdxArea), 100, 1e-9);
    EXPECT_NEAR(m.at(kIdxPerim), 32 + 4 * kR2, 1e-9);
    EXPECT_NEAR(m.at(kIdxCmBin, 0), 4, 1e-9);
    EXPECT_NEAR(m.at(kIdxCmBin, 1), 26, 1e-9);
    EXPECT_NEAR(m.at(kIdxMajLen), 9 * kR2, 1e-9);
    // Axis slopes use the step lengths only (ex = ey = 1 here), so they stay 45°.
    EXPECT_NEAR(m.at(kIdxMajSlope), 45, 1e-9);
    EXPECT_NEAR(m.at(kIdxMajEnds, 0), 8, 1e-9);  // pixel (2, 2)
    EXPECT_NEAR(m.at(kIdxMajEnds, 1), 22, 1e-9);
    EXPECT_NEAR(m.at(kIdxMajEnds, 2), -1, 1e-9);  // pixel (11, 11)
    EXPECT_NEAR(m.at(kIdxMajEnds, 3), 31, 1e-9);
}

TEST(ObjectFeatures, AxisAngleLiesInHalfOpenRange) {
    const Calibration off = DefaultCalibration();
    EXPECT_EQ(AxisAngle(0, 5, off, true), 90);
    EXPECT_EQ(AxisAngle(0, -5, off, true), 90);  // a vertical axis is +90°
    EXPECT_NEAR(AxisAngle(-3, 3, off, true), -45, 1e-12);
    EXPECT_NEAR(AxisAngle(3, 3, off, false), 3.141592653589793 / 4, 1e-15);
    // A horizontal axis is 0 whichever way its end points run (never −0 in a table).
    for (double dx : {-3.0, 3.0})
        for (bool degrees : {true, false}) {
            const double a = AxisAngle(dx, 0, off, degrees);
            EXPECT_EQ(a, 0);
            EXPECT_FALSE(std::signbit(a)) << dx << " " << degrees;
        }
}

TEST(ObjectFeatures, GreyCentreOfMass) {
    // Two pixels of levels 10 and 30 at x = 2 and x = 3: Σv·x / Σv = 2.75 → 2.
    ImageRecord r = RecordWithPlane({".....", ".....", "..##.", ".....", "....."}, 0);
    r.image.row(2)[2] = 10;
    r.image.row(2)[3] = 30;
    Worksheet ws;
    MeasureSet set = SetWith({kIdxCmGray, kIdxAvgInten});
    ScriptedPrompter p;
    NullProgress progress;
    MeasureOptions o;
    ASSERT_TRUE(FullCount(r, set, ws, o, p, progress).ok());
    EXPECT_EQ(Cell(ws, set, kIdxCmGray, 0, 0), 2);
    EXPECT_EQ(Cell(ws, set, kIdxCmGray, 0, 1), 2);
    EXPECT_EQ(Cell(ws, set, kIdxAvgInten, 0), 20);

    // A calibration of negative values sends the grey centre off the image: missing.
    r.calibration.intensityOn = 1;
    for (int g = 0; g < 256; ++g) r.calibration.intensity[g] = g == 10 ? 10 : g == 30 ? -9 : 0;
    Worksheet ws2;
    ASSERT_TRUE(FullCount(r, set, ws2, o, p, progress).ok());
    EXPECT_TRUE(IsMissingValue(Cell(ws2, set, kIdxCmGray, 0, 0)));
    EXPECT_EQ(Cell(ws2, set, kIdxAvgInten, 0), 0.5);  // Σv·x / Σv = −7
}

TEST(ObjectFeatures, ComputeWithoutPixelsKeepsLastValues) {
    MeasureSet set = DefaultMeasureSet();
    set.lastValues[kIdxXY] = {7, 8, 0, 0};
    ObjectRecord rec;
    ResultArray out;
    ComputeObjectFeatures(rec, out, 3, true, DefaultCalibration(), set, true, 10, 10);
    EXPECT_EQ(out[kIdxXY][0], 7);
    EXPECT_EQ(out[kIdxArea][0], 0);
}

TEST(ObjectFeatures, LongLineAxisJoinsItsEnds) {
    // A long thin object: with AxisSampleFreq = 1 every pair is examined, so the major axis
    // joins the two extreme pixels whatever the list size.
    std::vector<std::string> rows(5, std::string(700, '.'));
    for (int x = 1; x < 699; ++x) rows[2][x] = '#';
    Measured m;
    Count(m, rows);
    ASSERT_TRUE(m.status.ok());
    EXPECT_EQ(m.at(kIdxMajLen), 697);
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

TEST(ObjectFeatures, AxisSearchMatchesThePlainScan) {
    // Random blobs of discs: the hull and band bounds must give the plain scan's pairs.
    std::mt19937 rng(11);
    const Calibration calibrations[] = {DefaultCalibration(),
                                        ThreePoint({0, 0}, {100, 0}, {100, 300}),
                                        ThreePoint({0, 0}, {250, 0}, {250, 100})};
    int checked = 0;
    for (int trial = 0; trial < 60; ++trial) {
        const int w = 90, h = 90;
        Dib d = DibCreate(w, h, 1);
        MaskPrepare(d);
        const int discs = 1 + trial % 5;
        for (int k = 0; k < discs; ++k) {
            const int cx = 20 + static_cast<int>(rng() % 50),
                      cy = 20 + static_cast<int>(rng() % 50);
            const int r = 3 + static_cast<int>(rng() % 14), ry = 3 + static_cast<int>(rng() % 14);
            for (int y = 1; y < h - 1; ++y)
                for (int x = 1; x < w - 1; ++x)
                    if ((x - cx) * (x - cx) * ry * ry + (y - cy) * (y - cy) * r * r <=
                        r * r * ry * ry)
                        d.plane().set(x, y, true);
        }
        CountWorkspace ws;
        ObjectTable table;
        NullProgress progress;
        LabelResult lr;
        std::array<double, 256> t{};
        ASSERT_TRUE(
            LabelAndGather(d.plane(), GreyImage(w, h, 1), t, ws, table, progress, &lr).ok());
        const Calibration& cal = calibrations[trial % 3];
        for (int k = 1; k <= lr.objects; ++k) {
            ObjectRecord fast = table.records[k], plain = table.records[k];
            AxisOptions ao;
            ASSERT_TRUE(FindObjectAxes(ws, k, fast, cal, ao, nullptr, progress).ok());
            ao.plainScan = true;
            ASSERT_TRUE(FindObjectAxes(ws, k, plain, cal, ao, nullptr, progress).ok());
            EXPECT_EQ(std::tie(fast.majX1, fast.majY1, fast.majX2, fast.majY2),
                      std::tie(plain.majX1, plain.majY1, plain.majX2, plain.majY2))
                << trial << " object " << k;
            EXPECT_EQ(std::tie(fast.minX1, fast.minY1, fast.minX2, fast.minY2),
                      std::tie(plain.minX1, plain.minY1, plain.minX2, plain.minY2))
                << trial << " object " << k;
            ++checked;
        }
    }
    EXPECT_GT(checked, 60);
}

}  // namespace
}  // namespace orvel::test

#include "core/base/msg.h"
#include "core/measure/object_labels.h"

namespace orvel::test {
namespace {

TEST(ObjectLabels, NumbersAndAxesDrawnAtTheirPixels) {
    ImageRecord image = RecordWithPlane(std::vector<std::string>(20, std::string(20, '.')));
    ResultArray v{};
    v[kIdxCmBin] = {0, 0, 3, 15};  // pixel centre (3, 15): the text's top-left corner
    v[kIdxMajLen] = {5, 0, 2, 2};
    v[kIdxMajSlope] = {0, 0, 6, 2};
    v[kIdxMinLen][0] = MissingValue();
    MeasureOptions o;
    o.drawMajMinAxes = true;
    DrawObjectLabels(image, v, 1, o);
    ASSERT_TRUE(image.planes[2].created());
    const ConstPlaneView p = image.planes[2].bitmap.plane();
    // The digit 1: its stem is the glyph's middle column, top row to bottom row.
    for (int r = 0; r < 7; ++r) EXPECT_TRUE(p.get(5, 15 - r)) << r;
    EXPECT_TRUE(p.get(4, 14));  // the flag
    EXPECT_FALSE(p.get(3, 15));
    ASSERT_TRUE(image.planes[3].created());
    for (int x = 2; x <= 6; ++x) EXPECT_TRUE(image.planes[3].bitmap.plane().get(x, 2));
    EXPECT_EQ(image.planes[3].modified, 1);
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

TEST(ObjectFeatures, SamplingStepsAndSlowQuestion) {
    int so, si;
    AxisSamplingSteps(1200, 3, &so, &si);  // 600 points: steps 4 and 2, the outer capped to 3
    EXPECT_EQ(so, 3);
    EXPECT_EQ(si, 2);
    AxisSamplingSteps(1200, 1, &so, &si);  // the default examines every pair
    EXPECT_EQ(so, 1);
    EXPECT_EQ(si, 1);
    AxisSamplingSteps(8000, 100, &so, &si);
    EXPECT_EQ(so, 7);
    EXPECT_EQ(si, 4);

    // A square of 1400 × 1400 has more than 5000 boundary points: the question is asked
    // once per run, and No cancels.
    const int side = 1404;
    CountWorkspace ws;
    ws.width = ws.height = side;
    ws.labels.assign(static_cast<size_t>(side) * side, 0);
    for (int y = 2; y < side - 2; ++y)
        for (int x = 2; x < side - 2; ++x) ws.row(y)[x] = 1;
    ObjectRecord rec;
    rec.xMin = rec.yMin = 2;
    rec.xMax = rec.yMax = side - 3;
    bool asked = false;
    AxisOptions ao;
    ao.noviceWarnings = true;
    ao.slowQuestionAsked = &asked;
    ScriptedPrompter no{kAnswerNo};
    NullProgress progress;
    EXPECT_TRUE(FindObjectAxes(ws, 1, rec, DefaultCalibration(), ao, &no, progress).cancelled());
    EXPECT_EQ(no.ids(), std::vector<int>{msg::AxisMeasurementSlow});
    ScriptedPrompter again;
    EXPECT_TRUE(FindObjectAxes(ws, 1, rec, DefaultCalibration(), ao, &again, progress).ok());
    EXPECT_TRUE(again.ids().empty());
    EXPECT_EQ(rec.majX2 - rec.majX1, side - 5);
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

TEST(ObjectFeatures, SumsDoNotWrapOnLargeObjects) {
    // 32000 × 200 pixels at x = 1 … 32000: Σx ≈ 1e11 needs more than 32 bits.
    const int w = 32002, h = 202;
    ImageRecord image = CreateImageRecord("wide");
    image.SetImage(GreyImage(w, h, 1));
    Dib plane = DibCreate(w, h, 1);
    MaskPrepare(plane);
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) plane.plane().set(x, y, true);
    image.planes[0].bitmap = plane;
    MeasureSet set = SetWith({kIdxPixels, kIdxCmBin, kIdxCmGray, kIdxPerim});
    Worksheet sheet;
    ScriptedPrompter p;
    NullProgress progress;
    MeasureOptions o;
    o.drawObjNumbers = false;
    ASSERT_TRUE(FullCount(image, set, sheet, o, p, progress).ok());
    EXPECT_EQ(Cell(sheet, set, kIdxPixels, 0), 32000.0 * 200);
    EXPECT_EQ(Cell(sheet, set, kIdxCmBin, 0, 0), 16000);  // ⌊16000.5⌋
    EXPECT_EQ(Cell(sheet, set, kIdxCmBin, 0, 1), 100);    // ⌊100.5⌋
    EXPECT_EQ(Cell(sheet, set, kIdxCmGray, 0, 0), 16000);
    EXPECT_NEAR(Cell(sheet, set, kIdxPerim, 0), 2 * 31998 + 2 * 198 + 4 * std::sqrt(2.0), 1e-6);
}

}  // namespace
}  // namespace orvel::test
