/*
 * Solves and applies the affine transform from pixels to calibrated coordinates, and derives
 * distances, step lengths and unit labels from it. SolveThreePoint is the one place that turns the
 * calibration on. ApplyCalibrationMode edits the three point pairs or the coefficients on a copy,
 * has them solved again, and stores the copy only when all of it succeeded. The measuring
 * functions look at spatialOn first and fall back to plain pixels while it is 0.
 */
#include "core/image/calibration.h"

#include <algorithm>
#include <cmath>

#include "core/base/messages.h"
#include "core/base/msg.h"

namespace orvel {

Calibration DefaultCalibration() {
    Calibration c;
    // A right angle, so the points are never colinear: solving them gives D = 10000 and the
    // identity. The coefficients themselves stay zero here, which is why spatialOn must be tested
    // before they are used.
    const int16_t px[3][2] = {{0, 0}, {100, 0}, {100, 100}};
    for (int i = 0; i < 3; ++i) {
        c.pixel[i][2] = {px[i][0], px[i][1]};
        c.calibrated[i][2] = {static_cast<double>(px[i][0]), static_cast<double>(px[i][1])};
    }
    return c;
}

void InitCalibrationBlock(Calibration& cal) {
    cal = DefaultCalibration();
}

bool CalibratePoint(const Calibration& cal, double x, double y, double* X, double* Y) {
    if (!cal.spatialOn) {
        *X = x;
        *Y = y;
        return true;
    }
    *X = cal.a11 * x + cal.a12 * y + cal.c1;
    *Y = cal.a21 * x + cal.a22 * y + cal.c2;
    return false;
}

double CalibratedDistance(const Calibration& cal, CalPoint a, CalPoint b) {
    double ax, ay, bx, by;
    CalibratePoint(cal, a.x, a.y, &ax, &ay);
    CalibratePoint(cal, b.x, b.y, &bx, &by);
    return std::hypot(ax - bx, ay - by);
}

StepLengths CalibrationSteps(const Calibration& cal) {
    StepLengths s;
    if (!cal.spatialOn) return s;
    // The lengths of the two columns of the linear part. With a11 = a22 = 0.5 and no cross terms,
    // ex and ey are 0.5 and ed is about 0.707.
    s.ex = std::hypot(cal.a11, cal.a21);
    s.ey = std::hypot(cal.a12, cal.a22);
    s.ed = std::hypot(s.ex, s.ey);
    return s;
}

double CalibrateSteps(const Calibration& cal, int64_t nx, int64_t ny, int64_t nd) {
    // 3 steps in x, 4 in y and 2 diagonal ones give 7 + 2.83 = 9.83 pixels.
    if (!cal.spatialOn)
        return static_cast<double>(nx + ny) + static_cast<double>(nd) * std::sqrt(2.0);
    const StepLengths s = CalibrationSteps(cal);
    return static_cast<double>(nx) * s.ex + static_cast<double>(ny) * s.ey +
           static_cast<double>(nd) * s.ed;
}

Status SolveThreePoint(Calibration& cal) {
    // Off from the start, so that every failing return below leaves it off; the coefficients are
    // written only after the last test.
    cal.spatialOn = 0;
    double x[3], y[3], X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = cal.pixel[i][2].x;
        y[i] = cal.pixel[i][2].y;
        X[i] = cal.calibrated[i][2].x;
        Y[i] = cal.calibrated[i][2].y;
    }
    // The pixel points are integers, so D is exact: colinear means D = 0.
    const double D = x[0] * (y[1] - y[2]) - x[1] * (y[0] - y[2]) + x[2] * (y[0] - y[1]);
    if (D == 0.0) return Status(msg::PointsColinear);
    // p, q and r hold the inverse of the matrix with rows (x, y, 1), so a dot product with the X
    // or Y values gives one coefficient. For the default pixels p is (-0.01, 0.01, 0); X values 0,
    // 50, 50 then give a11 = 0.5.
    const double p[3] = {(y[1] - y[2]) / D, (y[2] - y[0]) / D, (y[0] - y[1]) / D};
    const double q[3] = {(x[2] - x[1]) / D, (x[0] - x[2]) / D, (x[1] - x[0]) / D};
    const double r[3] = {(x[1] * y[2] - x[2] * y[1]) / D, (x[2] * y[0] - x[0] * y[2]) / D,
                         (x[0] * y[1] - x[1] * y[0]) / D};
    auto dot = [](const double* a, const double* b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    const double a11 = dot(X, p), a12 = dot(X, q), c1 = dot(X, r);
    const double a21 = dot(Y, p), a22 = dot(Y, q), c2 = dot(Y, r);
    for (double v : {a11, a12, c1, a21, a22, c2})
        if (!std::isfinite(v)) return Status(msg::PointsColinear);
    // Singular linear part, judged against the size of its terms so that any unit works.
    const double det = a11 * a22 - a12 * a21;
    // At 1e-9 units per pixel det and scale are both 1e-18 and the test passes, where a fixed
    // limit would refuse it. The negated comparison also refuses a zero scale.
    const double scale = std::abs(a11 * a22) + std::abs(a12 * a21);
    if (!(std::abs(det) > 1e-12 * scale)) return Status(msg::PointsColinear);
    const double ex = std::hypot(a11, a21), ey = std::hypot(a12, a22);
    if (!(ey > 0.0) || !(ex > 0.0)) return Status(msg::HardwareDistanceNearZero);
    cal.a11 = a11;
    cal.a12 = a12;
    cal.c1 = c1;
    cal.a21 = a21;
    cal.a22 = a22;
    cal.c2 = c2;
    cal.aspect[1] = ex / ey;
    cal.spatialOn = 1;
    return {};
}

Status ApplyCalibrationMode(Calibration& cal, int mode, const CalibrationEdit& edit) {
    // All edits go to a copy, so a failed solve cannot switch off the caller's calibration.
    Calibration work = cal;
    switch (mode) {
        case kCalRaw: {
            const Calibration d = DefaultCalibration();
            work.pixel = d.pixel;
            work.calibrated = d.calibrated;
            // Solved although it is switched off next, so that the record holds the identity and
            // aspect ratio 1 instead of old coefficients.
            if (Status s = SolveThreePoint(work); !s) return s;
            work.spatialOn = 0;
            break;
        }
        case kCalOnePoint: {
            if (Status s = SolveThreePoint(work); !s) return s;
            // Moving all three points alike changes just the offsets: from (10, 20) to (15, 18)
            // adds 5 to c1 and subtracts 2 from c2.
            const double dx = edit.newPoint.x - edit.oldPoint.x;
            const double dy = edit.newPoint.y - edit.oldPoint.y;
            for (int i = 0; i < 3; ++i) {
                work.calibrated[i][2].x += dx;
                work.calibrated[i][2].y += dy;
            }
            if (Status s = SolveThreePoint(work); !s) return s;
            break;
        }
        case kCalTwoPoints: {
            // Written as a negation so that NaN is refused as well.
            if (!(edit.newDistance > 0.0) || !std::isfinite(edit.newDistance))
                return Status(msg::InvalidDistance);
            if (Status s = SolveThreePoint(work); !s) return s;
            if (!(edit.oldDistance >= 1e-15) || !std::isfinite(edit.oldDistance))
                return Status(msg::HardwareDistanceTooClose);
            // Old distance 20 and new distance 50 give f = 2.5. Scaling the offsets too keeps the
            // calibrated origin on the same pixel.
            const double f = edit.newDistance / edit.oldDistance;
            work.a11 *= f;
            work.a12 *= f;
            work.c1 *= f;
            work.a21 *= f;
            work.a22 *= f;
            work.c2 *= f;
            // The last solve works from these points, so without new values it would undo the
            // scaling. CalibratePoint applies the scaled coefficients because the solve above left
            // spatialOn at 1.
            for (int i = 0; i < 3; ++i) {
                double X, Y;
                CalibratePoint(work, work.pixel[i][2].x, work.pixel[i][2].y, &X, &Y);
                work.calibrated[i][2] = {X, Y};
            }
            if (Status s = SolveThreePoint(work); !s) return s;
            break;
        }
        case kCalThreePoints:
            if (Status s = SolveThreePoint(work); !s) return s;
            break;
        default:
            return Status(msg::InternalError, MessageText(msg::UnexpectedValue));
    }
    work.mode = static_cast<int16_t>(mode);
    cal = work;
    return {};
}

std::string LengthUnitLabel(const Calibration& cal) {
    return cal.spatialOn ? cal.lengthUnit : std::string();
}
std::string AreaUnitLabel(const Calibration& cal) {
    return cal.spatialOn ? cal.areaUnit : std::string();
}
std::string IntensityUnitLabel(const Calibration& cal) {
    return cal.intensityOn ? cal.intensityUnit : std::string();
}

}  // namespace orvel
