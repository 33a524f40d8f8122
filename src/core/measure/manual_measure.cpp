/*
 * Carries out measurements made by hand with the mouse: points, lines, angles and outlined
 * objects. Mouse events become vertices; each new vertex runs a measure pass that writes whatever
 * the last three points allow, and finishing runs a closing pass or, for an object, fills and
 * measures the outline. Lines and outlines are drawn both into the source overlay and into a
 * scratch plane that holds nothing but the current shape. The source overlay is saved at the first
 * vertex so that an abort or a failed outline can put it back.
 */
#include "core/measure/manual_measure.h"

#include <algorithm>
#include <cmath>

#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/image/image_record.h"
#include "core/measure/intensity_calibration.h"
#include "core/measure/line_walk.h"
#include "core/measure/object_features.h"
#include "core/measure/object_labels.h"
#include "core/worksheet/worksheet_access.h"

namespace orvel {

namespace {

// The mean calibrated intensity of the cursor window; missing on a colour image.
double CursorIntensity(const ImageRecord& image, int x, int y, const CursorWindow& window) {
    if (!DibIsGray8(image.image)) return MissingValue();
    const CursorAverage a = CursorWindowAverage(image, x, y, window);
    return a.found ? a.calibrated : MissingValue();
}

}  // namespace

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kDegrees = 57.29577951308232;

// Direction from a to b in radians, above -π and up to π. atan covers only the right half plane,
// so a negative dx adds half a turn, and a result past π is brought back by a full one: from (0,
// 0) to (-1, -1) the steps are π/4, 5π/4, -3π/4. A dx under 1e-7 counts as vertical, and two equal
// points give π/2.
double Direction(CalValue a, CalValue b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    if (std::abs(dx) >= 1e-7) {
        double t = std::atan(dy / dx);
        if (dx < 0) t += kPi;
        if (t > kPi) t -= 2 * kPi;
        return t;
    }
    return dy >= 0 ? kPi / 2 : -kPi / 2;
}

CalValue Calibrated(const Calibration& cal, CalPoint p) {
    CalValue v;
    CalibratePoint(cal, p.x, p.y, &v.x, &v.y);
    return v;
}

double PixelIntensity(const Dib& image, const Calibration& cal, int x, int y) {
    if (!DibIsGray8(image)) return MissingValue();
    return CalibrateIntensity(cal, image.row(y)[x]);
}
}  // namespace

double SegmentSlope(CalValue a, CalValue b, bool degrees) {
    const double t = Direction(a, b);
    return degrees ? t * kDegrees : t;
}

double InteriorAngle(CalValue p0, CalValue p1, CalValue p2, bool degrees) {
    // Both directions point towards the vertex p1, so their difference is the angle between the
    // two arms. For (1, 0), (0, 0), (0, 1) they are π and -π/2; the difference 3π/2 is over half a
    // turn and becomes π/2, or 90 degrees.
    double a = std::abs(Direction(p0, p1) - Direction(p2, p1));
    if (a > kPi) a = 2 * kPi - a;
    return degrees ? a * kDegrees : a;
}

void DistanceSteps::AddSegment(int x1, int y1, int x2, int y2) {
    // Counts the steps between successive pixels by kind. started and the last pixel outlive the
    // call, so consecutive segments join up: the shared vertex is visited again but adds no step.
    // From (0, 0) to (3, 1) the pixels are (0, 0), (1, 0), (2, 1), (3, 1), which gives two
    // horizontal steps and one diagonal. A segment of zero length only sets the starting pixel.
    auto visit = [&](int x, int y) {
        if (!started) {
            started = true;
        } else {
            const bool cx = x != lastX, cy = y != lastY;
            if (cx && cy)
                ++nD;
            else if (cx)
                ++nH;
            else if (cy)
                ++nV;
        }
        lastX = x;
        lastY = y;
    };
    WalkLine(x1, y1, x2, y2, visit);
    visit(x2, y2);
}

int CrossClass(int x1, int y1, int x2, int y2) {
    // Vertical segments are caught first, as the slope below would divide by zero.
    if (x1 == x2) return 1;
    // Slope in hundredths, truncated to an integer. It sorts the segment into nearly level (0),
    // steep (1), or diagonal with a positive (2) or negative (3) slope. A run of 10 and a rise of
    // 4 gives 40 and class 0, a rise of 10 gives 100 and class 2, a rise of 30 gives 300 and class
    // 1.
    const int32_t s = ((y2 - y1) * 100) / (x2 - x1);
    if (s > -50 && s < 50) return 0;
    if (s >= 50 && s <= 200) return 2;
    if (s >= -200 && s <= -50) return 3;
    return 1;
}

void FillPolygon(PlaneView plane, const std::vector<CalPoint>& v) {
    const size_t n = v.size();
    if (n == 0 || plane.empty()) return;
    int yLo = v[0].y, yHi = v[0].y;
    for (const CalPoint& p : v) {
        yLo = std::min<int>(yLo, p.y);
        yHi = std::max<int>(yHi, p.y);
    }
    // Rows outside the plane are cut off here and columns at each span, so vertices may lie beyond
    // the edges.
    yLo = std::max(yLo, 0);
    yHi = std::min(yHi, plane.height - 1);
    std::vector<double> xs;
    for (int y = yLo; y <= yHi; ++y) {
        xs.clear();
        const double yc = y + 0.5;  // sample at pixel centres
        for (size_t i = 0; i < n; ++i) {
            const CalPoint a = v[i], b = v[(i + 1) % n];
            // Vertices have whole coordinates and yc ends in .5, so a row never passes through a
            // vertex. Horizontal edges fail both tests, which also keeps the division from meeting
            // a zero.
            if ((a.y <= yc && b.y > yc) || (b.y <= yc && a.y > yc))
                xs.push_back(a.x + (yc - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        // Sorted crossings pair up into inside spans, so areas that the outline encloses twice
        // stay empty. A pixel belongs to a span if its centre does: crossings at 2.0 and 5.0 set
        // pixels 2 to 4.
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
            const int x0 = std::max(0, static_cast<int>(std::ceil(xs[k] - 0.5)));
            const int x1 = std::min(plane.width - 1, static_cast<int>(std::floor(xs[k + 1] - 0.5)));
            for (int x = x0; x <= x1; ++x) plane.set(x, y, true);
        }
    }
    // The centre test leaves out the right and bottom borders of a shape, so the outline itself is
    // drawn on top: a square from 2 to 5 gains column 5 and row 5.
    for (size_t i = 0; i < n; ++i) {
        const CalPoint a = v[i], b = v[(i + 1) % n];
        DrawPlaneLine(plane, a.x, a.y, b.x, b.y);
    }
}

// ---- The tasks ----

Status ManualTask::RunMeasurePass(Context& c, int vertexIndex, bool withLineIntensity) {
    // vertexIndex is the 0-based number of the vertex just placed, which stands in points_[2],
    // with its predecessors in points_[1] and points_[0]. A value of -1 marks the closing pass,
    // which places no vertex and is where the total distance comes out. A measure that needs more
    // vertices than there are adds no value and so writes nothing.
    MeasureSet& set = c.set;
    ComputeNextMeasureRow(set, c.sheet);
    const Calibration& cal = c.image.calibration;
    const bool deg = c.options.anglesInDegrees;
    int rows = 0;
    Status error;
    for (int i = 0; i < kMeasureCount && error.ok(); ++i) {
        const MeasureEntry& e = set.entries[i];
        if (!e.selected) continue;
        double v[4];
        int n = 0;
        switch (e.type) {
            case kMeasTally:
                v[n++] = set.tally;
                break;
            case kMeasXY:
                if (vertexIndex >= 0) {
                    const CalValue p = Calibrated(cal, points_[2]);
                    v[n++] = p.x;
                    v[n++] = p.y;
                }
                break;
            case kMeasInten:
                if (vertexIndex >= 0)
                    v[n++] = CursorIntensity(c.image, points_[2].x, points_[2].y,
                                             c.options.cursorWindow);
                break;
            case kMeasSlope:
                if (vertexIndex >= 1)
                    v[n++] =
                        SegmentSlope(Calibrated(cal, points_[1]), Calibrated(cal, points_[2]), deg);
                break;
            case kMeasAngle:
                if (vertexIndex >= 2)
                    v[n++] = InteriorAngle(Calibrated(cal, points_[0]), Calibrated(cal, points_[1]),
                                           Calibrated(cal, points_[2]), deg);
                break;
            case kMeasDist:
                if (vertexIndex == 0) {
                    // The first vertex starts a new distance with a segment of zero length, later
                    // ones add to it, and only the closing pass turns the steps into a length.
                    dist_.Reset();
                    dist_.AddSegment(points_[2].x, points_[2].y, points_[2].x, points_[2].y);
                } else if (vertexIndex >= 1) {
                    dist_.AddSegment(points_[1].x, points_[1].y, points_[2].x, points_[2].y);
                } else {
                    v[n++] = dist_.Length(cal);
                }
                break;
            case kMeasLineInten:
                if (withLineIntensity && vertexIndex >= 1)
                    error = WriteLineIntensity(c, points_[1].x, points_[1].y, points_[2].x,
                                               points_[2].y);
                break;
            default:
                break;  // object measures are written when an outline is measured
        }
        // The measures of one pass share a starting row, so the row advances after the loop by the
        // largest count and not by the sum.
        if (n > 0) rows = std::max(rows, WriteMeasureValues(set, c.sheet, i, v, n, true, &error));
    }
    AdvanceMeasureRow(set, rows);
    return error;
}

Status ManualTask::WriteLineIntensity(Context& c, int x1, int y1, int x2, int y2) {
    MeasureSet& set = c.set;
    const Dib& img = c.image.image;
    const Calibration& cal = c.image.calibration;
    const int w = std::max(c.options.lineIntenWidth, 1);
    const int cls = CrossClass(x1, y1, x2, y2);
    // One step across the line in pixel units: straight down for a level line, sideways for a
    // steep one, and along the opposite diagonal for a diagonal one.
    const int sx = cls == 0 ? 0 : 1;
    const int sy = cls == 0 ? 1 : cls == 1 ? 0 : cls == 2 ? -1 : 1;
    const bool gray = DibIsGray8(img);
    OverlayPlane* source = nullptr;
    if (c.options.sourceOverlay >= 0 && c.options.sourceOverlay < kUserOverlayCount &&
        c.image.planes[c.options.sourceOverlay].created())
        source = &c.image.planes[c.options.sourceOverlay];
    Status error;
    auto sample = [&](int x, int y) {
        // WalkLine cannot be stopped, so after the first error the remaining pixels are visited
        // without effect.
        if (!error.ok()) return;
        double value;
        if (!gray) {
            value = MissingValue();
        } else if (w == 1) {
            value = PixelIntensity(img, cal, x, y);
        } else {
            double sum = 0;
            int n = 0;
            // Starts half the width back from the line's pixel. On a level line a width of 3
            // covers y - 1 to y + 1, and a width of 4 covers y - 2 to y + 1.
            const int bx = x - sx * (w / 2), by = y - sy * (w / 2);
            for (int k = 0; k < w; ++k) {
                const int px = bx + k * sx, py = by + k * sy;
                // Pixels off the image are left out of both sum and count, so near an edge the
                // mean is taken over the rest.
                if (px < 0 || py < 0 || px >= img.width() || py >= img.height()) continue;
                sum += CalibrateIntensity(cal, img.row(py)[px]);
                ++n;
            }
            if (source)
                DrawPlaneLine(source->bitmap.plane(), bx, by, bx + (w - 1) * sx, by + (w - 1) * sy);
            if (n == 0) {
                MessageBoxById(c.prompter, msg::InternalError, kButtonOk,
                               MessageText(msg::FatLineOffImage));
                value = 0;
            } else {
                value = sum / n;
            }
        }
        WriteMeasureValues(set, c.sheet, kIdxLineInten, &value, 1, true, &error);
        // Written before the row advances, so a pixel's position stands in the same row as its
        // intensity.
        if (error.ok() && set.entries[kIdxXY].selected) {
            double xy[2];
            CalibratePoint(cal, x, y, &xy[0], &xy[1]);
            WriteMeasureValues(set, c.sheet, kIdxXY, xy, 2, true, &error);
        }
        if (set.writing) AdvanceMeasureRow(set, 1);
    };
    WalkLine(x1, y1, x2, y2, sample);
    // WalkLine leaves out the end pixel, so it is sampled here.
    sample(x2, y2);
    return error;
}

Status ManualTask::AddVertex(Context& c, int x, int y, bool withLineIntensity) {
    const CalPoint p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    if (vertexCount_ == 0) {
        vertices_.assign(1, p);
        first_ = p;
        // All three points start out as the first vertex, so none keeps a position from an earlier
        // shape.
        points_[0] = points_[1] = points_[2] = p;
        Status s = RunMeasurePass(c, 0, false);
        vertexCount_ = 1;
        return s;
    }
    const CalPoint prev = vertices_.back();
    vertices_.push_back(p);
    const int src = c.options.sourceOverlay;
    // The source overlay keeps the visible trace; the scratch plane collects the same lines alone,
    // for CloseOutline to read.
    for (int idx : {src, kScratchPlane})
        if (idx >= 0 && idx < kOverlayCount && c.image.planes[idx].created())
            DrawPlaneLine(c.image.planes[idx].bitmap.plane(), prev.x, prev.y, p.x, p.y);
    points_[2] = p;
    // The count before the increment is the new vertex's index. The points move up only after the
    // pass, so that on the third vertex of A, B, C it sees exactly those three in order.
    Status s = RunMeasurePass(c, vertexCount_, withLineIntensity);
    points_[0] = points_[1];
    points_[1] = points_[2];
    ++vertexCount_;
    return s;
}

Status ManualTask::LeftDown(Context& c, int x, int y) {
    // busy_ is set while Finish runs, so clicks that arrive meanwhile, for instance during a
    // question, are dropped.
    if (busy_) return {};
    if (x < 0 || y < 0 || x >= c.image.image.width() || y >= c.image.image.height()) return {};
    ++c.set.tally;
    const int src = c.options.sourceOverlay;
    if (cls_ == MEAS_POINT) {
        if (c.options.noviceWarnings && !AnyMeasureSelected(c.set, kMeasTally, kMeasMinEnds))
            MessageBoxById(c.prompter, msg::NoMeasurementsNote, kButtonOk | kIconInformation);
        const CalPoint p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
        points_[0] = points_[1];
        points_[1] = points_[2] = p;
        // Without an overlay plane only the mark is lost; the point is still measured.
        if (EnsureOverlayPlane(c.image, src)) {
            c.image.planes[src].bitmap.plane().set(x, y, true);
            c.image.planes[src].modified = 1;
        }
        streaming_ = c.options.xyContinuous;
        Status s = RunMeasurePass(c, vertexCount_, false);
        ++vertexCount_;
        return s;
    }
    if (vertexCount_ == 0) {
        // Saved before the plane is created or drawn on, since Abort and Finish copy this state
        // back.
        savedSource_ = c.image.planes[src];
        savedIndex_ = src;
        if (!EnsureOverlayPlane(c.image, src)) return Status(msg::InsufficientMemory);
        // Dropped and made anew, so that pixels of an earlier outline cannot end up in this
        // object.
        c.image.planes[kScratchPlane].bitmap = Dib();
        if (!EnsureOverlayPlane(c.image, kScratchPlane)) return Status(msg::InsufficientMemory);
        c.image.planes[src].modified = 1;
    }
    Status s = AddVertex(c, x, y, true);
    // A limit above 0 ends the shape by itself on the click that reaches it; otherwise it goes on
    // until the right button.
    if (s.ok() && vertexLimit() > 0 && vertexCount_ >= vertexLimit()) return Finish(c);
    return s;
}

Status ManualTask::Move(Context& c, int x, int y, bool leftHeld) {
    if (busy_) return {};
    if (cls_ == MEAS_POINT) {
        if (streaming_ && leftHeld && (x != points_[2].x || y != points_[2].y)) {
            // Cleared first, so a move that arrives while LeftDown shows its note starts no second
            // point. If LeftDown returns early because the position is off the image, streaming
            // stays off until the next click.
            streaming_ = false;  // LeftDown re-arms it
            return LeftDown(c, x, y);
        }
        return {};
    }
    if (vertexCount_ == 0) return {};
    // A pointer still on the last vertex would only add segments of zero length.
    if (x == vertices_.back().x && y == vertices_.back().y) return {};
    if ((cls_ == MEAS_LINE || cls_ == MEAS_OBJECT) && leftHeld) return AddVertex(c, x, y, true);
    return {};
}

Status ManualTask::RightDown(Context& c) {
    if (busy_ || vertexCount_ == 0 || cls_ == MEAS_POINT) return {};
    return Finish(c);
}

void ManualTask::Abort(ImageRecord& image) {
    if (!inProgress() || busy_) return;
    // Undoes the drawing only; rows already written to the worksheet stay.
    if (savedIndex_ >= 0 && savedIndex_ < kUserOverlayCount)
        image.planes[savedIndex_] = savedSource_;
    image.planes[kScratchPlane].bitmap = Dib();
    savedSource_ = {};
    savedIndex_ = -1;
    vertexCount_ = 0;
    vertices_.clear();
}

Status ManualTask::Finish(Context& c) {
    busy_ = true;
    Status result;
    const int src = c.options.sourceOverlay;
    if (cls_ == MEAS_OBJECT) {
        // The edge back to the first vertex goes through AddVertex so that it is drawn and added
        // to the distance, but with writing off. The flag must be on again before CloseOutline
        // measures the object.
        c.set.writing = false;
        AddVertex(c, first_.x, first_.y, false);
        RunMeasurePass(c, -1, false);
        c.set.writing = true;
        result = CloseOutline(c);
        if (!result.ok()) c.image.planes[src] = savedSource_;
    } else if (cls_ == MEAS_LINE) {
        result = RunMeasurePass(c, -1, false);
    }
    // Dropping the saved overlay and the vertices ends the shape, so a later Abort cannot undo a
    // finished one.
    savedSource_ = {};
    savedIndex_ = -1;
    vertexCount_ = 0;
    vertices_.clear();
    busy_ = false;
    return result;
}

Status ManualTask::CloseOutline(Context& c) {
    ImageRecord& image = c.image;
    const int w = image.image.width(), h = image.image.height();
    int xMax = 0, yMax = 0, xMin = w, yMin = h;
    for (const CalPoint& p : vertices_) {
        xMin = std::min<int>(xMin, p.x);
        yMin = std::min<int>(yMin, p.y);
        // The box reaches one pixel past the largest vertex and is then held inside the image:
        // vertices from x = 3 to 7 give 3 to 8, both included.
        xMax = std::max<int>(xMax, p.x + 1);
        yMax = std::max<int>(yMax, p.y + 1);
    }
    xMax = std::min(xMax, w - 1);
    yMax = std::min(yMax, h - 1);
    for (int idx : {c.options.sourceOverlay, kScratchPlane})
        if (image.planes[idx].created()) FillPolygon(image.planes[idx].bitmap.plane(), vertices_);
    auto ws = NewLabelWorkspace(w, h);
    if (!ws) return Status(msg::InsufficientMemory);
    const ConstPlaneView scratch = image.planes[kScratchPlane].bitmap.plane();
    xMin = std::max(xMin, 0);
    yMin = std::max(yMin, 0);
    for (int y = yMin; y <= yMax; ++y) {
        if ((y - yMin) % 10 == 0 && c.progress.Step(y - yMin, yMax - yMin + 1))
            return Status::Cancelled();
        // Labels come from the scratch plane because the source overlay may hold other marks
        // within the same box. The object gets number 1, the one passed to MeasureSingleObject
        // below.
        for (int x = xMin; x <= xMax; ++x)
            if (scratch.get(x, y)) ws->row(y)[x] = 1;
    }
    // Attached only once fully labelled, so a cancel in the loop above leaves the image's earlier
    // workspace in place.
    image.countWorkspace = ws;
    return MeasureSingleObject(image, c.set, c.sheet, c.options, 1, xMin, xMax, yMin, yMax,
                               c.prompter, c.progress);
}

}  // namespace orvel
