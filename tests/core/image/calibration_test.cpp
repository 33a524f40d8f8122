/*
 * Checks how pixel positions and grey levels become user units. Spatial calibration solves an
 * affine map from three point pairs, then shifts or scales it by one- and two-point modes.
 * Intensity calibration fills a 256-entry table from two points or from worksheet columns. Both
 * work on one Calibration block, which a refused call has to leave usable, and StoreCalibration
 * puts a finished block into the image record.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../measure/measure_fixtures.h"
#include "core/base/msg.h"
#include "core/image/calibration.h"
#include "core/image/image_record.h"
#include "core/measure/intensity_calibration.h"
#include "core/worksheet/worksheet.h"

namespace orvel::test {
namespace {

// The first index of pixel and calibrated is the point, and the second index 2 holds the set that
// the three-point solve reads. The default pairs are equal on both sides, so they describe the
// identity.
TEST(SpatialCalibration, NewRecordDefaults) {
    const Calibration c = DefaultCalibration();
    EXPECT_EQ(c.spatialOn, 0);
    EXPECT_EQ(c.mode, kCalRaw);
    EXPECT_EQ(c.aspect[0], 0.0);
    EXPECT_EQ(c.aspect[1], 1.0);
    EXPECT_EQ(c.aspect[2], 1.0);
    EXPECT_EQ(c.pixel[1][2], (CalPoint{100, 0}));
    EXPECT_EQ(c.calibrated[2][2], (CalValue{100, 100}));
    EXPECT_EQ(c.pixel[0][0], (CalPoint{0, 0}));
    double X, Y;
    EXPECT_TRUE(CalibratePoint(c, 3, 4, &X, &Y));
    EXPECT_EQ(X, 3);
    EXPECT_EQ(Y, 4);
    // With calibration off a straight step counts 1 and a diagonal one the square root of 2: 2 + 3
    // straight steps and 1 diagonal.
    EXPECT_DOUBLE_EQ(CalibrateSteps(c, 2, 3, 1), 5 + std::sqrt(2.0));
}

TEST(SpatialCalibration, ThreePointSolveHalvesCoordinates) {
    // The default pixel points span 100 pixels and the user points 50 units, so each coefficient
    // is 50 / 100 = 0.5.
    Calibration c = ThreePoint({0, 0}, {50, 0}, {50, 50});
    ASSERT_EQ(c.spatialOn, 1);
    EXPECT_DOUBLE_EQ(c.a11, 0.5);
    EXPECT_DOUBLE_EQ(c.a22, 0.5);
    EXPECT_NEAR(c.a12, 0, 1e-15);
    EXPECT_NEAR(c.a21, 0, 1e-15);
    EXPECT_DOUBLE_EQ(c.aspect[1], 1.0);
    // A 10 × 10 object has 100 pixels of 0.25 each.
    const StepLengths s = CalibrationSteps(c);
    EXPECT_DOUBLE_EQ(100 * s.ex * s.ey, 25.0);
}

TEST(SpatialCalibration, DegenerateInputsAreRefused) {
    Calibration colinear = DefaultCalibration();
    colinear.pixel[0][2] = {0, 0};
    colinear.pixel[1][2] = {10, 10};
    colinear.pixel[2][2] = {20, 20};
    EXPECT_EQ(SolveThreePoint(colinear).id(), msg::PointsColinear);
    EXPECT_EQ(colinear.spatialOn, 0);

    // Here the pixel points are fine but all three user points coincide. Such a map would collapse
    // the image to one point, so it is refused with the same id.
    Calibration same = DefaultCalibration();
    for (int i = 0; i < 3; ++i) same.calibrated[i][2] = {5, 5};
    EXPECT_EQ(SolveThreePoint(same).id(), msg::PointsColinear);
}

TEST(SpatialCalibration, TinyUnitsWork) {
    // Ten nanometres per pixel, expressed in metres.
    Calibration c = ThreePoint({0, 0}, {1e-6, 0}, {1e-6, 1e-6});
    // The coefficients are 1e-6 / 100 = 1e-8 and their determinant is about 1e-16. A fixed
    // near-zero limit in the colinearity check would wrongly refuse such small units.
    ASSERT_EQ(c.spatialOn, 1);
    EXPECT_DOUBLE_EQ(CalibrationSteps(c).ex, 1e-8);
    EXPECT_DOUBLE_EQ(c.aspect[1], 1.0);
}

TEST(SpatialCalibration, Modes) {
    Calibration base = ThreePoint({0, 0}, {100, 0}, {100, 100});  // identity, on
    // One point: the old point (10, 10) moves to (0, 0).
    Calibration one = base;
    ASSERT_TRUE(ApplyCalibrationMode(one, kCalOnePoint, {{10, 10}, {0, 0}, 0, 0}).ok());
    EXPECT_NEAR(one.c1, -10, 1e-12);
    EXPECT_NEAR(one.c2, -10, 1e-12);
    EXPECT_EQ(one.mode, kCalOnePoint);

    // Two points: old distance 50, new 100 doubles every coefficient, offsets too.
    Calibration two = one;
    // The factor is 100 / 50 = 2. Scaling the offsets as well keeps the origin set by the
    // one-point step: pixel 10 still gives 2 * 10 - 20 = 0.
    ASSERT_TRUE(ApplyCalibrationMode(two, kCalTwoPoints, {{}, {}, 50, 100}).ok());
    EXPECT_NEAR(two.a11, 2, 1e-12);
    EXPECT_NEAR(two.a22, 2, 1e-12);
    EXPECT_NEAR(two.c1, -20, 1e-12);
    EXPECT_NEAR(two.c2, -20, 1e-12);

    Calibration refused = one;
    EXPECT_EQ(ApplyCalibrationMode(refused, kCalTwoPoints, {{}, {}, 50, 0}).id(),
              msg::InvalidDistance);
    EXPECT_EQ(ApplyCalibrationMode(refused, kCalTwoPoints, {{}, {}, 50, -3}).id(),
              msg::InvalidDistance);
    // The old distance is the divisor of the scale factor, so zero has to be caught before the
    // division. It has its own id because the picked points are at fault, not the typed length.
    EXPECT_EQ(ApplyCalibrationMode(refused, kCalTwoPoints, {{}, {}, 0, 3}).id(),
              msg::HardwareDistanceTooClose);
    // Compares the whole block after three refusals, so no partial change may slip through.
    EXPECT_EQ(refused, one);

    Calibration raw = two;
    raw.lengthUnit = "mm";
    ASSERT_TRUE(ApplyCalibrationMode(raw, kCalRaw).ok());
    EXPECT_EQ(raw.spatialOn, 0);
    EXPECT_EQ(raw.calibrated, DefaultCalibration().calibrated);
    EXPECT_EQ(LengthUnitLabel(raw), "");  // no unit while off
    // Raw mode hides the unit without erasing it, as switching the flag back on shows.
    raw.spatialOn = 1;
    EXPECT_EQ(LengthUnitLabel(raw), "mm");
}

// The slope is 1.9 / 190 = 0.01 per level, so level 0 gets 0 - 10 * 0.01 = -0.1 and level 255 gets
// 1.9 + 55 * 0.01 = 2.45.
TEST(IntensityCalibration, TwoPointsExtrapolateWithoutClamping) {
    Calibration c = DefaultCalibration();
    ASSERT_TRUE(TwoPointIntensityCalibration(c, 10, 0.0, 200, 1.9).ok());
    EXPECT_NEAR(c.intensity[10], 0.0, 1e-12);
    EXPECT_NEAR(c.intensity[200], 1.9, 1e-12);
    EXPECT_NEAR(c.intensity[0], -0.1, 1e-12);
    EXPECT_NEAR(c.intensity[255], 2.45, 1e-12);
    EXPECT_EQ(TwoPointIntensityCalibration(c, 5, 1, 5, 2).id(), msg::SamePixelIntensities);
    EXPECT_EQ(TwoPointIntensityCalibration(c, 5, 1, 6, 1).id(), msg::SameUserIntensities);
    EXPECT_EQ(TwoPointIntensityCalibration(c, -1, 1, 6, 2).id(), msg::InvalidPixelIntensity);
}

TEST(IntensityCalibration, ManyPointsFromWorksheet) {
    Worksheet ws;
    ws.PutWorksheetValue(0, 0, 50);
    ws.PutWorksheetValue(0, 1, 1);
    ws.PutWorksheetValue(1, 0, 100.9);  // level 100 (truncated)
    ws.PutWorksheetValue(1, 1, 3);
    Calibration c = DefaultCalibration();
    // The slope is (3 - 1) / (100 - 50) = 0.04, giving 1 - 50 * 0.04 = -1 at level 0 and 3 + 155 *
    // 0.04 = 9.2 at 255. Using 100.9 untruncated would miss these values.
    ASSERT_TRUE(ManyPointIntensityCalibration(c, ws, 0, 1).ok());
    EXPECT_NEAR(c.intensity[0], -1, 1e-12);
    EXPECT_NEAR(c.intensity[255], 9.2, 1e-12);
    EXPECT_NEAR(c.intensity[75], 2, 1e-12);
    EXPECT_EQ(c.intensityOn, 1);

    // Two rows whose levels truncate to the same level cannot make a table.
    Worksheet same;
    same.PutWorksheetValue(0, 0, 7.2);
    same.PutWorksheetValue(0, 1, 1);
    same.PutWorksheetValue(1, 0, 7.6);
    same.PutWorksheetValue(1, 1, 2);
    Calibration d = DefaultCalibration();
    EXPECT_EQ(ManyPointIntensityCalibration(d, same, 0, 1).id(), msg::UncalibratedIntensitiesSame);
    EXPECT_EQ(d, DefaultCalibration());

    Worksheet bad;
    bad.PutWorksheetValue(0, 0, 10);
    bad.PutWorksheetValue(0, 1, 1);
    bad.PutWorksheetValue(1, 0, 300);
    bad.PutWorksheetValue(1, 1, 2);
    EXPECT_EQ(ManyPointIntensityCalibration(d, bad, 0, 1).id(), msg::InvalidPixelIntensityCell);
    // Level 300 is still in the worksheet, so this id shows that equal columns are detected before
    // the cells are examined.
    EXPECT_EQ(ManyPointIntensityCalibration(d, bad, 0, 0).id(), msg::SameIntensityColumns);
    // Row 2 now has a value but no level. Unequal column lengths are also reported ahead of the
    // bad level in row 1.
    bad.PutWorksheetValue(2, 1, 5);
    EXPECT_EQ(ManyPointIntensityCalibration(d, bad, 0, 1).id(), msg::IntensityColumnsDiffer);
}

TEST(IntensityCalibration, CalibrateIntensityRoundsAndBounds) {
    Calibration c = DefaultCalibration();
    EXPECT_EQ(CalibrateIntensity(c, 127.5), 127.5);  // off: unchanged
    for (int g = 0; g < 256; ++g) c.intensity[g] = g * 10.0;
    c.intensityOn = 1;
    // 127.5 rounds up to entry 128, hence 1280; entries are not interpolated, which would give
    // 1275.
    EXPECT_EQ(CalibrateIntensity(c, 127.5), 1280.0);
    EXPECT_TRUE(IsMissingValue(CalibrateIntensity(c, 256)));
    EXPECT_TRUE(IsMissingValue(CalibrateIntensity(c, -0.5)));
    // The effective table of an uncalibrated image is the identity; the record stays zero.
    const Calibration off = DefaultCalibration();
    EXPECT_EQ(EffectiveIntensityTable(off)[200], 200);
    EXPECT_EQ(off.intensity[200], 0);
}

TEST(IntensityCalibration, StoringAChangedBlockMarksTheImageModified) {
    ImageRecord r = CreateImageRecord("x");
    r.modified = 0;
    Calibration c = r.calibration;
    // Storing an identical block returns false and must not make a saved image look edited.
    EXPECT_FALSE(StoreCalibration(r, c));
    EXPECT_EQ(r.modified, 0);
    c.intensityUnit = "OD";
    EXPECT_TRUE(StoreCalibration(r, c));
    EXPECT_EQ(r.modified, 1);
}

}  // namespace
}  // namespace orvel::test
