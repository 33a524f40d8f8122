#include "measure/object_features.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/prompter.h"
#include "image/dib.h"
#include "image/image_record.h"
#include "measure/intensity_calibration.h"
#include "measure/object_labels.h"
#include "worksheet/worksheet_access.h"

namespace orvel {

const BoundarySteps kBoundarySteps[16] = {
    {0, 0, 2}, {0, 1, 1}, {1, 0, 1}, {0, 0, 1}, {0, 1, 1}, {0, 2, 0}, {0, 0, 1}, {0, 1, 0},
    {1, 0, 1}, {0, 0, 1}, {2, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0},
};

std::shared_ptr<CountWorkspace> NewLabelWorkspace(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    try {
        auto ws = std::make_shared<CountWorkspace>();
        ws->width = width;
        ws->height = height;
        ws->labels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        return ws;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Status GatherObject(const CountWorkspace& ws, int label, const Dib& image,
                    const std::array<double, 256>& table, int xMin, int xMax, int yMin,
                    int yMax, ObjectRecord& rec, Progress& progress) {
    const int w = ws.width, h = ws.height;
    xMin = std::max(xMin, 0);
    yMin = std::max(yMin, 0);
    xMax = std::min(xMax, w - 1);
    yMax = std::min(yMax, h - 1);
    const bool intensities = image.bitCount() == 8 && image.width() == w && image.height() == h;
    bool first = true;
    const int64_t rows = yMax - yMin + 1;
    for (int y = yMin; y <= yMax; ++y) {
        if ((y - yMin) % 10 == 0 && progress.Step(y - yMin, rows)) return Status::Cancelled();
        const uint16_t* lr = ws.row(y);
        const uint16_t* up = y < h - 1 ? ws.row(y + 1) : nullptr;
        const uint16_t* down = y > 0 ? ws.row(y - 1) : nullptr;
        const uint8_t* pix = intensities ? image.row(y) : nullptr;
        for (int x = xMin; x <= xMax; ++x) {
            const uint16_t l = lr[x];
            if (l == 0) continue;
            if (first) {
                rec.startX = static_cast<int16_t>(x);
                rec.startY = static_cast<int16_t>(y);
                first = false;
            }
            ++rec.pixelCount;
            rec.sumX += static_cast<uint64_t>(x);
            rec.sumY += static_cast<uint64_t>(y);
            if (pix) {
                const double v = table[pix[x]];
                rec.sumI += v;
                rec.sumIX += v * x;
                rec.sumIY += v * y;
            }
            int c = 0;
            if (l == label) {
                if (x > 0 && lr[x - 1] == label) c |= 8;
                if (up && up[x] == label) c |= 4;
                if (x < w - 1 && lr[x + 1] == label) c |= 2;
                if (down && down[x] == label) c |= 1;
            }
            rec.nHoriz += kBoundarySteps[c].h;
            rec.nVert += kBoundarySteps[c].v;
            rec.nCorner += kBoundarySteps[c].c;
        }
    }
    return {};
}

namespace {

double SafeSlope(double a, double b) {
    if (std::abs(a) < 1e-15) return 1e15;
    if (std::abs(b) < 1e-15) return 1e-15;
    return b / a;
}

void SamplingSteps(int64_t coords, int cap, int* so, int* si) {
    int o = 1, i = 1;
    if (coords > 60) o = 2;
    if (coords > 300) o = 3;
    if (coords > 500) o = 3, i = 2;
    if (coords > 1000) o = 4, i = 2;
    if (coords > 3000) o = 5, i = 3;
    if (coords > 5000) o = 6, i = 3;
    if (coords > 7000) o = 7, i = 4;
    cap = std::max(cap, 1);
    *so = std::min(o, cap);
    *si = std::min(i, cap);
}

}  // namespace

Status FindObjectAxes(const CountWorkspace& ws, int label, ObjectRecord& rec,
                      const Calibration& cal, const AxisOptions& options, Prompter* prompter,
                      Progress& progress, AxisScratch* scratch) {
    rec.majX1 = rec.majX2 = rec.minX1 = rec.minX2 = rec.xMax;
    rec.majY1 = rec.majY2 = rec.minY1 = rec.minY2 = rec.yMax;
    if (rec.xMax >= ws.width || rec.yMax >= ws.height || rec.xMin < 0 || rec.yMin < 0 ||
        rec.xMin > rec.xMax || rec.yMin > rec.yMax) {
        rec.pixelCount = 0;
        return Status(18016);
    }
    AxisScratch local;
    AxisScratch& s = scratch ? *scratch : local;
    s.xs.clear();
    s.ys.clear();
    auto push = [&](int x, int y) {
        s.xs.push_back(x);
        s.ys.push_back(y);
    };
    const int x0 = rec.xMin, x1 = rec.xMax, y0 = rec.yMin, y1 = rec.yMax;
    for (int yy : {y0, y1}) {
        const uint16_t* r = ws.row(yy);
        for (int x = x0; x <= x1; ++x)
            if (r[x] == label) push(x, yy);
    }
    for (int xx : {x0, x1})
        for (int y = y0; y <= y1; ++y)
            if (ws.at(xx, y) == label) push(xx, y);
    const int64_t rows = y1 - y0 + 1;
    for (int y = y0 + 1; y < y1; ++y) {
        if ((y - y0) % 10 == 0 && progress.Step((y - y0) / 2, rows)) return Status::Cancelled();
        const uint16_t* r = ws.row(y);
        const uint16_t* up = ws.row(y + 1);
        const uint16_t* dn = ws.row(y - 1);
        for (int x = x0 + 1; x < x1; ++x)
            if (r[x] == label && (r[x - 1] == 0 || r[x + 1] == 0 || up[x] == 0 || dn[x] == 0))
                push(x, y);
    }
    const int n = static_cast<int>(s.xs.size());
    if (n == 0) return {};

    const StepLengths st = CalibrationSteps(cal);
    int64_t wx = 1, wy = 1;
    if (st.ex > st.ey)
        wx = static_cast<int64_t>(st.ex / st.ey);
    else
        wy = static_cast<int64_t>(st.ey / st.ex);
    wx = std::max<int64_t>(wx, 1);
    wy = std::max<int64_t>(wy, 1);

    int so, si;
    SamplingSteps(2 * static_cast<int64_t>(n), options.sampleFreq, &so, &si);
    if (options.noviceWarnings && prompter &&
        !(options.slowQuestionAsked && *options.slowQuestionAsked) &&
        2 * static_cast<int64_t>(n) / (2 * so) > 5000) {
        if (options.slowQuestionAsked) *options.slowQuestionAsked = true;
        if (MessageBoxById(*prompter, 22819, MB_YESNO | MB_ICONQUESTION) == IDNO)
            return Status::Cancelled();
    }
    const int32_t* xs = s.xs.data();
    const int32_t* ys = s.ys.data();

    // Major axis: the first pair of strictly largest weighted squared length.
    int64_t best = 0;
    int bi = 0, bj = 0;
    for (int i = 0; i < n - 1; i += so) {
        if (i % 10 == 0 && progress.Step(n + i, 2 * static_cast<int64_t>(n)))
            return Status::Cancelled();
        const int64_t xi = xs[i], yi = ys[i];
        for (int j = i + 1; j < n; j += si) {
            const int64_t dx = wx * (xi - xs[j]), dy = wy * (yi - ys[j]);
            const int64_t d2 = dx * dx + dy * dy;
            if (d2 > best) {
                best = d2;
                bi = i;
                bj = j;
            }
        }
    }
    rec.majX1 = static_cast<int16_t>(xs[bi]);
    rec.majY1 = static_cast<int16_t>(ys[bi]);
    rec.majX2 = static_cast<int16_t>(xs[bj]);
    rec.majY2 = static_cast<int16_t>(ys[bj]);
    if (!options.minor) return {};

    // The band of accepted slopes around the perpendicular of the major axis.
    const double dx = rec.majX1 - rec.majX2, dy = rec.majY1 - rec.majY2;
    const double sum = std::abs(dx) + std::abs(dy);
    const double t = sum > 200 ? 3 : sum > 50 ? 2 : 1;
    double hi = -1.0 / SafeSlope(dx, dy), lo = hi;
    const double o[4] = {-1.0 / SafeSlope(dx + t, dy + t), -1.0 / SafeSlope(dx + t, dy - t),
                         -1.0 / SafeSlope(dx - t, dy + t), -1.0 / SafeSlope(dx - t, dy - t)};
    for (double v : o) {
        hi = std::max(hi, v);
        lo = std::min(lo, v);
    }
    bool wraps = false;
    if (hi > 1 && lo < -1) {
        wraps = true;
        hi = std::numeric_limits<double>::infinity();
        lo = -std::numeric_limits<double>::infinity();
        for (double v : o) {
            if (v > 0) hi = std::min(hi, v);
            if (v < 0) lo = std::max(lo, v);
        }
    }
    best = 0;
    bi = bj = 0;
    for (int i = 0; i < n - 1; i += so) {
        if (i % 10 == 0 && progress.Step(i, n)) return Status::Cancelled();
        const int64_t xi = xs[i], yi = ys[i];
        for (int j = i + 1; j < n; j += si) {
            const int64_t ddx = wx * (xi - xs[j]), ddy = wy * (yi - ys[j]);
            const int64_t d2 = ddx * ddx + ddy * ddy;
            if (d2 <= best) continue;
            const double slope = SafeSlope(static_cast<double>(ddx), static_cast<double>(ddy));
            const bool in = wraps ? (slope > hi || slope < lo) : (slope > lo && slope < hi);
            if (!in) continue;
            best = d2;
            bi = i;
            bj = j;
        }
    }
    rec.minX1 = static_cast<int16_t>(xs[bi]);
    rec.minY1 = static_cast<int16_t>(ys[bi]);
    rec.minX2 = static_cast<int16_t>(xs[bj]);
    rec.minY2 = static_cast<int16_t>(ys[bj]);
    return {};
}

double AxisAngle(double dx, double dy, const Calibration& cal, bool degrees) {
    const StepLengths st = CalibrationSteps(cal);
    const double a = dx * st.ex, b = dy * st.ey;
    if (a == 0.0) return degrees ? 90.0 : 1.5707963267948966;
    const double r = std::atan(b / a);
    return degrees ? r * (180.0 / 3.141592653589793) : r;
}

void ComputeObjectFeatures(const ObjectRecord& rec, ResultArray& out, int objectCount,
                           bool isGray, const Calibration& cal, const MeasureSet& set,
                           bool anglesInDegrees, int width, int height) {
    out = set.lastValues;
    const uint32_t n = rec.pixelCount;
    if (n == 0) return;
    const double missing = MissingValue();
    const StepLengths st = CalibrationSteps(cal);
    out[kIdxTally][0] = set.tally;
    out[kIdxObjCount][0] = objectCount;
    out[kIdxObjId][0] = rec.objId;
    out[kIdxPixels][0] = n;
    const double area = n * st.ex * st.ey;
    const double perim = CalibrateSteps(cal, rec.nHoriz, rec.nVert, rec.nCorner);
    out[kIdxArea][0] = area;
    out[kIdxPerim][0] = perim;
    out[kIdxFeret][0] = std::sqrt(area * 4.0 / 3.14159);
    out[kIdxShapeFactor][0] = area * 12.56636 / (perim * perim);
    out[kIdxCompact][0] = perim * perim / area;

    const int64_t cx = static_cast<int64_t>(rec.sumX / n), cy = static_cast<int64_t>(rec.sumY / n);
    double X, Y;
    CalibratePoint(cal, static_cast<double>(cx), static_cast<double>(cy), &X, &Y);
    out[kIdxCmBin] = {X, Y, static_cast<double>(cx), static_cast<double>(cy)};

    if (!isGray) {
        out[kIdxCmGray][0] = out[kIdxCmGray][1] = missing;
        out[kIdxAvgInten][0] = missing;
    } else {
        out[kIdxAvgInten][0] = rec.sumI / n;
        if (rec.sumI == 0.0) {
            out[kIdxCmGray][0] = X;
            out[kIdxCmGray][1] = Y;
        } else {
            const double gx = std::trunc(rec.sumIX / rec.sumI);
            const double gy = std::trunc(rec.sumIY / rec.sumI);
            if (std::isfinite(gx) && std::isfinite(gy) && gx >= 0 && gy >= 0 && gx < width &&
                gy < height) {
                CalibratePoint(cal, gx, gy, &out[kIdxCmGray][0], &out[kIdxCmGray][1]);
            } else {
                out[kIdxCmGray][0] = out[kIdxCmGray][1] = missing;
            }
        }
    }

    out[kIdxMajLen][2] = rec.majX1;
    out[kIdxMajLen][3] = rec.majY1;
    out[kIdxMajSlope][2] = rec.majX2;
    out[kIdxMajSlope][3] = rec.majY2;
    out[kIdxMinLen][2] = rec.minX1;
    out[kIdxMinLen][3] = rec.minY1;
    out[kIdxMinSlope][2] = rec.minX2;
    out[kIdxMinSlope][3] = rec.minY2;
    auto axis = [&](int x1, int y1, int x2, int y2, int len, int slope, int ends) {
        double X1, Y1, X2, Y2;
        CalibratePoint(cal, x1, y1, &X1, &Y1);
        CalibratePoint(cal, x2, y2, &X2, &Y2);
        out[ends] = {X1, Y1, X2, Y2};
        out[len][0] = std::hypot(X1 - X2, Y1 - Y2);
        out[slope][0] = AxisAngle(x1 - x2, y1 - y2, cal, anglesInDegrees);
    };
    auto setMissing = [&](int len, int slope, int ends) {
        out[len][0] = out[slope][0] = missing;
        out[ends] = {missing, missing, missing, missing};
    };
    if (rec.majX1 == rec.majX2 && rec.majY1 == rec.majY2) {
        setMissing(kIdxMajLen, kIdxMajSlope, kIdxMajEnds);
        setMissing(kIdxMinLen, kIdxMinSlope, kIdxMinEnds);
        return;
    }
    axis(rec.majX1, rec.majY1, rec.majX2, rec.majY2, kIdxMajLen, kIdxMajSlope, kIdxMajEnds);
    axis(rec.minX1, rec.minY1, rec.minX2, rec.minY2, kIdxMinLen, kIdxMinSlope, kIdxMinEnds);
    if (out[kIdxMinLen][0] == 0.0 || out[kIdxMinSlope][0] == out[kIdxMajSlope][0])
        setMissing(kIdxMinLen, kIdxMinSlope, kIdxMinEnds);
}

int WriteObjectRow(MeasureSet& set, WorksheetAccess& sheet, const ResultArray& values, int row,
                   Status* error) {
    set.curRow = row;
    int used = 0;
    for (int i = 0; i < kMeasureCount; ++i) {
        const MeasureEntry& e = set.entries[i];
        if (!e.selected) continue;
        Status s;
        used = std::max(used, WriteMeasureValues(set, sheet, i, values[i].data(), e.nCols, true, &s));
        if (!s.ok()) {
            if (error) *error = s;
            break;
        }
    }
    AdvanceMeasureRow(set, used);
    return used;
}

Status MeasureSingleObject(ImageRecord& image, MeasureSet& set, WorksheetAccess& sheet,
                           const MeasureOptions& options, int label, int xMin, int xMax,
                           int yMin, int yMax, Prompter& prompter, Progress& progress) {
    if (!image.hCountWksp) return Status(16270);
    const CountWorkspace& ws = *image.hCountWksp;
    ObjectRecord rec;
    rec.xMin = static_cast<int16_t>(std::max(xMin, 0));
    rec.yMin = static_cast<int16_t>(std::max(yMin, 0));
    rec.xMax = static_cast<int16_t>(std::min(xMax, ws.width - 1));
    rec.yMax = static_cast<int16_t>(std::min(yMax, ws.height - 1));
    const bool isGray = DibIsGray8(image.hbi);
    const std::array<double, 256> table = EffectiveIntensityTable(image.calibration);
    if (Status s = GatherObject(ws, label, image.hbi, table, rec.xMin, rec.xMax, rec.yMin,
                                rec.yMax, rec, progress);
        !s)
        return s;
    if (AxisMeasureSelected(set) || options.drawMajMinAxes) {
        AxisOptions ao;
        ao.minor = AxisMeasureSelected(set, true) || options.drawMajMinAxes;
        ao.sampleFreq = options.axisSampleFreq;
        ao.noviceWarnings = options.noviceWarnings;
        ao.slowQuestionAsked = &set.axisQuestionAsked;
        if (Status s = FindObjectAxes(ws, label, rec, image.calibration, ao, &prompter, progress);
            !s)
            return s;
    }
    if (!image.hObj) image.hObj = std::make_shared<ObjectTable>();
    if (image.hObj->records.size() < static_cast<size_t>(label) + 1)
        image.hObj->records.resize(static_cast<size_t>(label) + 1);
    ResultArray values;
    ComputeObjectFeatures(rec, values, label, isGray, image.calibration, set,
                          options.anglesInDegrees, ws.width, ws.height);
    ComputeNextMeasureRow(set, sheet);
    const int row = set.curRow;
    values[kIdxObjId][0] = row + 1;
    rec.objId = row + 1;
    image.hObj->records[static_cast<size_t>(label)] = rec;
    Status error;
    WriteObjectRow(set, sheet, values, row, &error);
    if (!error.ok()) return error;
    DrawObjectLabels(image, values, row + 1, options);
    return {};
}

}  // namespace orvel
