/*
 * Turns the label plane of a counted image into figures for one object and one worksheet row.
 * GatherObject sums pixels, coordinates, intensities and boundary steps into an ObjectRecord;
 * FindObjectAxes adds the end points of the longest chord and of the longest chord roughly
 * perpendicular to it. ComputeObjectFeatures converts that record through the calibration into a
 * ResultArray indexed by catalogue entry, and WriteObjectRow sends the selected entries to the
 * sheet. MeasureSingleObject runs these steps in that order and ends by drawing the labels. The
 * axis search has a fast exhaustive route and a plain pair scan, which must agree on the pair they
 * pick.
 */
#include "core/measure/object_features.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/image/dib.h"
#include "core/image/image_record.h"
#include "core/measure/intensity_calibration.h"
#include "core/measure/object_labels.h"
#include "core/worksheet/worksheet_access.h"

namespace orvel {

// Indexed by the neighbour mask GatherObject builds: 8 left, 4 row y + 1, 2 right, 1 row y - 1,
// each bit set when that neighbour has the same label. Mask 15, an inner pixel, adds nothing; mask
// 10, a pixel in a one-pixel-high bar, adds two to the first count; mask 0, a lone pixel, adds two
// to the third.
const BoundarySteps kBoundarySteps[16] = {
    {0, 0, 2}, {0, 1, 1}, {1, 0, 1}, {0, 0, 1}, {0, 1, 1}, {0, 2, 0}, {0, 0, 1}, {0, 1, 0},
    {1, 0, 1}, {0, 0, 1}, {2, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0},
};

// Gives nullptr both for a size that is not positive and when memory runs out, so callers have one
// failure to test.
std::shared_ptr<CountWorkspace> NewLabelWorkspace(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    try {
        auto ws = std::make_shared<CountWorkspace>();
        ws->width = width;
        ws->height = height;
        // Both factors are widened before multiplying, so a large image cannot overflow int.
        ws->labels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        return ws;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Adds to the counters already in rec without resetting them, so the caller passes a fresh record.
// A box that is empty after clamping adds nothing and still succeeds. After a cancel the record
// holds the sums of the rows scanned so far.
Status GatherObject(const CountWorkspace& ws, int number, const Dib& image,
                    const std::array<double, 256>& table, int xMin, int xMax, int yMin, int yMax,
                    ObjectRecord& rec, Progress& progress) {
    const auto label = static_cast<Label>(number);
    const int w = ws.width, h = ws.height;
    xMin = std::max(xMin, 0);
    yMin = std::max(yMin, 0);
    xMax = std::min(xMax, w - 1);
    yMax = std::min(yMax, h - 1);
    // Labels and pixels are read at the same x and y, so intensities are summed just when the
    // image is 8-bit and has the workspace's size; otherwise the intensity sums stay as they were.
    const bool intensities = image.bitCount() == 8 && image.width() == w && image.height() == h;
    bool first = true;
    const int64_t rows = yMax - yMin + 1;
    for (int y = yMin; y <= yMax; ++y) {
        if ((y - yMin) % 10 == 0 && progress.Step(y - yMin, rows)) return Status::Cancelled();
        const Label* lr = ws.row(y);
        // Rows beyond the image edge become null pointers, and the tests below then treat the
        // neighbour as absent, so an edge pixel counts as boundary.
        const Label* up = y < h - 1 ? ws.row(y + 1) : nullptr;
        const Label* down = y > 0 ? ws.row(y - 1) : nullptr;
        const uint8_t* pix = intensities ? image.row(y) : nullptr;
        for (int x = xMin; x <= xMax; ++x) {
            const Label l = lr[x];
            if (l == 0) continue;
            // Rows run upwards from yMin and columns from xMin, so the start point is the leftmost
            // labelled pixel of the lowest labelled row in the box.
            if (first) {
                rec.startX = static_cast<int16_t>(x);
                rec.startY = static_cast<int16_t>(y);
                first = false;
            }
            ++rec.pixelCount;
            rec.sumX += static_cast<uint64_t>(x);
            rec.sumY += static_cast<uint64_t>(y);
            if (pix) {
                // The table turns the raw grey level into its intensity value, so the sums and the
                // grey centre derived from them are weighted by that value, not by the raw byte.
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
            rec.horizontal += kBoundarySteps[c].h;
            rec.vertical += kBoundarySteps[c].v;
            rec.corners += kBoundarySteps[c].c;
        }
    }
    return {};
}

namespace {

// Slope b / a without division by zero, for a = dx and b = dy. A vertical chord gives 1e15
// whatever its sign; a horizontal one gives 1e-15 instead of 0, so that MinorBand can take -1 /
// slope. The test of a comes first, so two zeros count as vertical.
double SafeSlope(double a, double b) {
    if (std::abs(a) < 1e-15) return 1e15;
    if (std::abs(b) < 1e-15) return 1e-15;
    return b / a;
}

}  // namespace

// Chooses the steps of the outer (so) and inner (si) pair loops from the number of coordinates,
// which is twice the number of points. Later tests override earlier ones: 1200 coordinates give 4
// and 2, and a cap of 3 reduces that to 3 and 2. A cap of 1 makes the search exhaustive.
void AxisSamplingSteps(int64_t coords, int cap, int* so, int* si) {
    int o = 1, i = 1;
    if (coords > 60) o = 2;
    if (coords > 300) o = 3;
    if (coords > 500) o = 3, i = 2;
    if (coords > 1000) o = 4, i = 2;
    if (coords > 3000) o = 5, i = 3;
    if (coords > 5000) o = 6, i = 3;
    if (coords > 7000) o = 7, i = 4;
    // A step of 0 would keep the pair loops from ever advancing.
    cap = std::max(cap, 1);
    *so = std::min(o, cap);
    *si = std::min(i, cap);
}

namespace {

// Indexes into the boundary lists. The default 0, 0 stands for "no chord found": both ends then
// fall on the same point, which ComputeObjectFeatures reports as missing.
struct AxisPair {
    int i = 0, j = 0;
};

/// The slopes accepted for the minor axis: a band around the perpendicular of the major
/// axis (dx, dy), widened by the tolerance t; when it wraps through the vertical the band
/// is every slope above hi or below lo.
struct SlopeBand {
    double lo, hi;
    bool wraps;
    bool contains(double s) const { return wraps ? (s > hi || s < lo) : (s > lo && s < hi); }
};

// Tries the four corners of a square of half side t around (dx, dy) and takes the perpendicular
// slope of each. For (40, 40), t is 2 and the band runs from about -1.105 to -0.905. For (100, 0)
// the slopes are ±49 and ±51 and the band wraps: slopes above 49 or below -49 are accepted.
SlopeBand MinorBand(double dx, double dy) {
    const double sum = std::abs(dx) + std::abs(dy);
    const double t = sum > 200 ? 3 : sum > 50 ? 2 : 1;
    double hi = -1.0 / SafeSlope(dx, dy), lo = hi;
    const double o[4] = {-1.0 / SafeSlope(dx + t, dy + t), -1.0 / SafeSlope(dx + t, dy - t),
                         -1.0 / SafeSlope(dx - t, dy + t), -1.0 / SafeSlope(dx - t, dy - t)};
    for (double v : o) {
        hi = std::max(hi, v);
        lo = std::min(lo, v);
    }
    if (!(hi > 1 && lo < -1)) return {lo, hi, false};
    // A wrapped band needs the innermost slope on each side of the vertical, so the limits start
    // at infinity and move inwards. A side with no slope of its sign stays infinite and accepts
    // nothing.
    hi = std::numeric_limits<double>::infinity();
    lo = -std::numeric_limits<double>::infinity();
    for (double v : o) {
        if (v > 0) hi = std::min(hi, v);
        if (v < 0) lo = std::max(lo, v);
    }
    return {lo, hi, true};
}

/// Both axis searches over the weighted boundary coordinates in integers of type T. Pairs
/// (i, j > i) are visited in order with steps so and si; each search keeps the first pair
/// of strictly largest squared length (the minor one among chords inside the band). A row's
/// squared lengths are computed first in one pass the compiler vectorises; a row whose
/// longest chord does not beat the best so far is skipped, which changes nothing.
template <class T>
Status SearchAxes(AxisScratch& s, int n, int64_t wx, int64_t wy, int so, int si, bool withMinor,
                  int x0, int y0, Progress& progress, AxisPair* major, AxisPair* minor) {
    std::vector<T> X(static_cast<size_t>(n)), Y(static_cast<size_t>(n)), D(static_cast<size_t>(n));
    // Relative to the box corner, so every weighted coordinate fits T.
    for (int k = 0; k < n; ++k) {
        X[k] = static_cast<T>(wx * (s.xs[k] - x0));
        Y[k] = static_cast<T>(wy * (s.ys[k] - y0));
    }
    const int64_t total = 2 * static_cast<int64_t>(n);
    auto rowLengths = [&](int i) {
        const T xi = X[i], yi = Y[i];
        T rowMax = 0;
        if (si == 1) {
            for (int j = i + 1; j < n; ++j) {
                const T dx = xi - X[j], dy = yi - Y[j];
                const T d2 = dx * dx + dy * dy;
                D[j] = d2;
                rowMax = d2 > rowMax ? d2 : rowMax;
            }
        } else {
            // With a stride, just the visited entries of D are refreshed; the others keep values
            // from earlier rows. The loops reading D must therefore use the same start and the
            // same step.
            for (int j = i + 1; j < n; j += si) {
                const T dx = xi - X[j], dy = yi - Y[j];
                D[j] = dx * dx + dy * dy;
                rowMax = D[j] > rowMax ? D[j] : rowMax;
            }
        }
        return rowMax;
    };
    T best = 0;
    for (int i = 0; i < n - 1; i += so) {
        // The major search reports the second half of the progress range, n + i of 2n, as
        // collecting the boundary in FindObjectAxes reported the first half. The minor search
        // below starts again from 0.
        if (i % 10 == 0 && progress.Step(n + i, total)) return Status::Cancelled();
        if (rowLengths(i) <= best) continue;
        for (int j = i + 1; j < n; j += si)
            if (D[j] > best) {
                best = D[j];
                *major = {i, j};
            }
    }
    if (!withMinor) return {};
    const SlopeBand band = MinorBand(static_cast<double>(s.xs[major->i] - s.xs[major->j]),
                                     static_cast<double>(s.ys[major->i] - s.ys[major->j]));
    // Starts again from 0, since the major length left in best would rule out nearly every shorter
    // chord.
    best = 0;
    for (int i = 0; i < n - 1; i += so) {
        if (i % 10 == 0 && progress.Step(i, n)) return Status::Cancelled();
        if (rowLengths(i) <= best) continue;
        const T xi = X[i], yi = Y[i];
        for (int j = i + 1; j < n; j += si) {
            // The length test comes before the slope, which costs a division. The strict
            // comparison also keeps the earliest of several equally long chords.
            if (D[j] <= best) continue;
            const double slope =
                SafeSlope(static_cast<double>(xi - X[j]), static_cast<double>(yi - Y[j]));
            if (!band.contains(slope)) continue;
            best = D[j];
            *minor = {i, j};
        }
    }
    return {};
}

/// The exhaustive searches (steps 1 and 1) without the quadratic scan, over the weighted
/// coordinates s.wx, s.wy. Squared lengths of chords between two of the points; products of
/// coordinate differences stay within 64 bits, as weights are at most 32767.
struct WeightedPoints {
    // References into the scratch vectors, so those must have their final size before this is
    // built and must not be resized while it is in use.
    const std::vector<int64_t>& X;
    const std::vector<int64_t>& Y;
    int64_t d2(int i, int j) const {
        const int64_t dx = X[i] - X[j], dy = Y[i] - Y[j];
        return dx * dx + dy * dy;
    }
};

/// The convex hull's vertices into s.hull (monotone chain over the points in (y, x) order,
/// which the boundary list yields without sorting; see FindObjectAxes).
void ConvexHull(AxisScratch& s, const WeightedPoints& p) {
    // Expects the points distinct and sorted by y, then x, with at least one present; the turn
    // test gives a hull just for sorted input.
    const std::vector<int>& lex = s.lexOrder;
    const int m = static_cast<int>(lex.size());
    auto cross = [&](int o, int a, int b) {
        return (p.Y[a] - p.Y[o]) * (p.X[b] - p.X[o]) - (p.X[a] - p.X[o]) * (p.Y[b] - p.Y[o]);
    };
    std::vector<int>& hull = s.hull;
    hull.clear();
    // The first pass builds one side of the hull going up through the order, the second the other
    // side coming back. The limit start + 2 keeps the second pass from popping vertices of the
    // first, and <= 0 also drops points lying on a straight edge.
    for (int pass = 0; pass < 2; ++pass) {
        const size_t start = hull.size();
        for (int idx = 0; idx < m; ++idx) {
            const int k = pass == 0 ? lex[idx] : lex[m - 1 - idx];
            while (hull.size() >= start + 2 && cross(hull[hull.size() - 2], hull.back(), k) <= 0)
                hull.pop_back();
            hull.push_back(k);
        }
        // The last point of each chain is the first of the other and would otherwise appear twice.
        hull.pop_back();
    }
    // With a single point both passes push it and pop it again, so it is put back.
    if (hull.empty()) hull.push_back(lex[0]);
}

/// The major axis: the longest chord joins two hull vertices; its first pair in scan order
/// is then found among the points lying at a vertex (duplicates included).
AxisPair FastMajor(AxisScratch& s, int n, const WeightedPoints& p) {
    ConvexHull(s, p);
    const std::vector<int>& hull = s.hull;
    int64_t best = 0;
    for (size_t a = 0; a < hull.size(); ++a)
        for (size_t b = a + 1; b < hull.size(); ++b) best = std::max(best, p.d2(hull[a], hull[b]));
    if (best == 0) return {0, 0};
    std::vector<std::pair<int64_t, int64_t>>& vertices = s.vertices;
    vertices.clear();
    // Compared by coordinates, not by index: a corner pixel of the box is listed in its row and
    // again in its column, and either entry may belong to the pair the plain scan meets first.
    for (int k : hull) vertices.push_back({p.X[k], p.Y[k]});
    std::sort(vertices.begin(), vertices.end());
    std::vector<int>& cand = s.candidates;
    cand.clear();
    // Candidates are collected in ascending index order, so the nested loop below meets pairs in
    // the order SearchAxes does and ties are settled the same way.
    for (int k = 0; k < n; ++k)
        if (std::binary_search(vertices.begin(), vertices.end(), std::make_pair(p.X[k], p.Y[k])))
            cand.push_back(k);
    for (size_t a = 0; a < cand.size(); ++a)
        for (size_t b = a + 1; b < cand.size(); ++b)
            if (p.d2(cand[a], cand[b]) == best) return {cand[a], cand[b]};
    return {0, 0};
}

/// The minor band as an interval of directions (a, b), modulo a half turn.
std::pair<double, double> BandDirections(const SlopeBand& band) {
    // A wrapped band passes through the vertical, so the end on the negative side is moved up by
    // half a turn to keep a < b. Limits of 49 and -49 give about 88.83° to 91.17°, centred on 90°.
    if (band.wraps) return {std::atan(band.hi), std::atan(band.lo) + 3.141592653589793};
    return {std::atan(band.lo), std::atan(band.hi)};
}

/// The minor axis: a chord inside the band is at most its projection on the band's centre
/// direction divided by the cosine of the band's half width, so only partners far enough
/// apart in projection are tried. False when the band is too wide for the bound.
bool FastMinor(AxisScratch& s, int n, const WeightedPoints& p, const SlopeBand& band,
               AxisPair* minor) {
    const auto [a, b] = BandDirections(band);
    *minor = {0, 0};
    if (!(b > a)) return true;  // an empty band: no chord qualifies
    const double half = (b - a) / 2;
    if (half > 1.3) return false;  // cos(half) too small for a useful bound
    const double c = (a + b) / 2, cosHalf = std::cos(half);
    const double ux = std::cos(c), uy = std::sin(c);
    std::vector<double>& proj = s.proj;
    proj.resize(static_cast<size_t>(n));
    double pMin = std::numeric_limits<double>::infinity(), pMax = -pMin;
    for (int k = 0; k < n; ++k) {
        proj[k] = static_cast<double>(p.X[k]) * ux + static_cast<double>(p.Y[k]) * uy;
        pMin = std::min(pMin, proj[k]);
        pMax = std::max(pMax, proj[k]);
    }
    // Uses the same slope and the same band test as SearchAxes; the bounds in this method just
    // choose which pairs get tested.
    auto inBand = [&](int i, int j) {
        return band.contains(
            SafeSlope(static_cast<double>(p.X[i] - p.X[j]), static_cast<double>(p.Y[i] - p.Y[j])));
    };
    // A chord inside the band spans at least cos(half) of its length in projection; the
    // margins keep rounding on the safe side.
    auto span = [&](int64_t length2) {
        return std::sqrt(static_cast<double>(length2)) * cosHalf * (1 - 1e-9) - 1e-6;
    };
    std::vector<int>& order = s.order;
    order.resize(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](int i, int j) { return proj[i] < proj[j]; });
    std::vector<double>& sorted = s.sorted;
    sorted.resize(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) sorted[k] = proj[order[k]];
    // The maximum: the lowest point against all, then each point against partners at
    // least span(best) away in projection.
    int64_t best = 0;
    // Taking the lowest projections first pairs the extremes early, so best grows quickly and the
    // test below can skip the middle points.
    for (int idx = 0; idx < n; ++idx) {
        const int i = order[idx];
        const double pi = proj[i];
        // Even the farthest point in projection is too near for a chord from here to beat best.
        if (best > 0 && std::max(pMax - pi, pi - pMin) < span(best)) continue;
        // The value -1 means no chord has been found yet and everything must be tried. Later best
        // may grow while this point is handled; the older, smaller r then merely lets a few more
        // partners through. With best at least 1 and a half width up to 1.3, span stays positive,
        // so the sign is a dependable flag.
        const double r = best > 0 ? span(best) : -1;
        auto consider = [&](int jdx) {
            const int j = order[jdx];
            const int64_t d = p.d2(i, j);
            if (d > best && inBand(i, j)) best = d;
        };
        if (r < 0) {
            for (int jdx = 0; jdx < n; ++jdx) consider(jdx);
            continue;
        }
        // In projection order the partners at least r away form a prefix and a suffix of the
        // sorted list, and two binary searches find their ends.
        const int lowEnd = static_cast<int>(std::upper_bound(sorted.begin(), sorted.end(), pi - r) -
                                            sorted.begin());
        const int highStart = static_cast<int>(
            std::lower_bound(sorted.begin(), sorted.end(), pi + r) - sorted.begin());
        for (int jdx = 0; jdx < lowEnd; ++jdx) consider(jdx);
        for (int jdx = highStart; jdx < n; ++jdx) consider(jdx);
    }
    if (best == 0) return true;
    // Its first pair in scan order, among points that can reach it.
    const double r = span(best);
    // Reuses the list FastMajor filled, which is free again as its result has been returned as
    // indexes.
    std::vector<int>& cand = s.candidates;
    cand.clear();
    for (int k = 0; k < n; ++k)
        if (std::max(pMax - proj[k], proj[k] - pMin) >= r) cand.push_back(k);
    for (size_t i = 0; i < cand.size(); ++i)
        for (size_t j = i + 1; j < cand.size(); ++j) {
            const int u = cand[i], v = cand[j];
            // The cheap projection test comes first. Lengths are whole numbers, so the equality
            // with best is exact and not subject to rounding.
            if (std::abs(proj[u] - proj[v]) >= r && p.d2(u, v) == best && inBand(u, v)) {
                *minor = {u, v};
                return true;
            }
        }
    return true;
}

/// Both searches, exhaustive, in O(n log n + n·k) instead of the scan's O(n²). Both bounds
/// only skip pairs that cannot reach the maximum, and the maximum's first pair in scan order
/// is then found exactly, so the result equals the exhaustive scan's. Returns false when the
/// minor band is too wide for the bound (the caller scans).
constexpr int kFastAxesFrom = 48;  // below this the plain scan is as fast
bool FastAxes(AxisScratch& s, int n, int64_t wx, int64_t wy, bool withMinor, AxisPair* major,
              AxisPair* minor) {
    // Sized and filled before WeightedPoints takes references to them. Unlike in SearchAxes the
    // coordinates are not shifted to the box corner, since 64 bits hold them as they are.
    s.wx.resize(static_cast<size_t>(n));
    s.wy.resize(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        s.wx[k] = wx * s.xs[k];
        s.wy[k] = wy * s.ys[k];
    }
    const WeightedPoints p{s.wx, s.wy};
    *major = FastMajor(s, n, p);
    if (!withMinor) return true;
    const SlopeBand band = MinorBand(static_cast<double>(s.xs[major->i] - s.xs[major->j]),
                                     static_cast<double>(s.ys[major->i] - s.ys[major->j]));
    return FastMinor(s, n, p, band, minor);
}

}  // namespace

// Needs the object's box in rec and writes the end points there in pixel coordinates. Both axes
// are first set to the single point (xMax, yMax), so an early return leaves axes of length 0. A
// box outside the image also sets pixelCount to 0, which makes ComputeObjectFeatures return early.
Status FindObjectAxes(const CountWorkspace& ws, int number, ObjectRecord& rec,
                      const Calibration& cal, const AxisOptions& options, Prompter* prompter,
                      Progress& progress, AxisScratch* scratch) {
    const auto label = static_cast<Label>(number);
    rec.majX1 = rec.majX2 = rec.minX1 = rec.minX2 = rec.xMax;
    rec.majY1 = rec.majY2 = rec.minY1 = rec.minY2 = rec.yMax;
    if (rec.xMax >= ws.width || rec.yMax >= ws.height || rec.xMin < 0 || rec.yMin < 0 ||
        rec.xMin > rec.xMax || rec.yMin > rec.yMax) {
        rec.pixelCount = 0;
        return Status(msg::OffImageBoundaries);
    }
    AxisScratch local;
    // A caller handling many objects can pass its own scratch to keep the memory between calls;
    // the point lists are cleared here, so no points carry over.
    AxisScratch& s = scratch ? *scratch : local;
    s.xs.clear();
    s.ys.clear();
    auto push = [&](int x, int y) {
        s.xs.push_back(x);
        s.ys.push_back(y);
    };
    const int x0 = rec.xMin, x1 = rec.xMax, y0 = rec.yMin, y1 = rec.yMax;
    // The order in which points are pushed defines the scan order and so decides which of several
    // equally long chords wins: row y0, row y1, column x0, column x1, then the inner pixels.
    for (int yy : {y0, y1}) {
        const Label* r = ws.row(yy);
        for (int x = x0; x <= x1; ++x)
            if (r[x] == label) push(x, yy);
    }
    const int topEnd = static_cast<int>(s.xs.size());
    // An object one row high has that row pushed twice, so the first copy is exactly half of the
    // list.
    const int bottomEnd = y0 == y1 ? topEnd / 2 : [&] {
        int k = 0;
        while (k < topEnd && s.ys[k] == y0) ++k;
        return k;
    }();
    for (int xx : {x0, x1})
        for (int y = y0; y <= y1; ++y)
            if (ws.at(xx, y) == label) push(xx, y);
    // The second condition matters when the box is one pixel wide: both columns then have the same
    // x, and the end of the first copy shows where y stops rising.
    const int leftEnd = [&] {
        int k = topEnd;
        while (k < static_cast<int>(s.xs.size()) && s.xs[k] == x0 &&
               (k == topEnd || s.ys[k] > s.ys[k - 1]))
            ++k;
        return k;
    }();
    const int rightEnd = static_cast<int>(s.xs.size());
    const int64_t rows = y1 - y0 + 1;
    // The edges are already listed, and staying inside them means all four neighbours exist
    // without a bounds check. A pixel counts as boundary when one of them is background; touching
    // another object is not enough.
    for (int y = y0 + 1; y < y1; ++y) {
        if ((y - y0) % 10 == 0 && progress.Step((y - y0) / 2, rows)) return Status::Cancelled();
        const Label* r = ws.row(y);
        const Label* up = ws.row(y + 1);
        const Label* dn = ws.row(y - 1);
        for (int x = x0 + 1; x < x1; ++x)
            if (r[x] == label && (r[x - 1] == 0 || r[x + 1] == 0 || up[x] == 0 || dn[x] == 0))
                push(x, y);
    }
    // The distinct points in (y, x) order: the bottom row, then each inner row's left-edge
    // pixel, inner pixels and right-edge pixel, then the top row.
    {
        std::vector<int>& lex = s.lexOrder;
        lex.clear();
        for (int k = 0; k < bottomEnd; ++k) lex.push_back(k);
        // One cursor each for the left column, right column and inner pixels; all three lists
        // already rise in y, so a single merge replaces a sort. Corner pixels in the columns are
        // skipped, as the rows supply them.
        int li = topEnd, ri = leftEnd, ii = rightEnd;
        const int total = static_cast<int>(s.xs.size());
        for (int y = y0 + 1; y < y1; ++y) {
            while (li < leftEnd && s.ys[li] < y) ++li;
            if (li < leftEnd && s.ys[li] == y) lex.push_back(li);
            while (ii < total && s.ys[ii] == y) lex.push_back(ii++);
            while (ri < rightEnd && s.ys[ri] < y) ++ri;
            // When the box is one pixel wide, the right column is a copy of the left one and would
            // bring in duplicates; the test on y1 below does the same for a box one row high.
            if (x1 != x0 && ri < rightEnd && s.ys[ri] == y) lex.push_back(ri);
        }
        if (y1 != y0)
            for (int k = bottomEnd; k < topEnd; ++k) lex.push_back(k);
    }
    const int n = static_cast<int>(s.xs.size());
    // No boundary point carries this label, so both axes keep length 0.
    if (n == 0) return {};

    const StepLengths st = CalibrationSteps(cal);
    // Whole-number weights keep squared lengths exact. The axis with the longer step gets the
    // ratio of the steps, cut to an integer: steps of 3 and 1 give wx = 3 and wy = 1, steps of 2.5
    // and 1 give wx = 2.
    int64_t wx = 1, wy = 1;
    if (st.ex > st.ey)
        wx = static_cast<int64_t>(std::min(st.ex / st.ey, 32767.0));
    else
        wy = static_cast<int64_t>(std::min(st.ey / st.ex, 32767.0));
    // Weights beyond 32767 (aspect ratios no instrument has) are capped so that squared
    // lengths stay within 64 bits.
    wx = std::clamp<int64_t>(wx, 1, 32767);
    wy = std::clamp<int64_t>(wy, 1, 32767);

    int so, si;
    AxisSamplingSteps(2 * static_cast<int64_t>(n), options.sampleFreq, &so, &si);
    // Asked when more than 5000 points would start an outer row, which is n / so. Without a flag
    // from the caller the question can come up for every object.
    if (options.noviceWarnings && prompter &&
        !(options.slowQuestionAsked && *options.slowQuestionAsked) &&
        2 * static_cast<int64_t>(n) / (2 * so) > 5000) {
        // Set before the answer is known, so a No also keeps the question from returning.
        if (options.slowQuestionAsked) *options.slowQuestionAsked = true;
        if (MessageBoxById(*prompter, msg::AxisMeasurementSlow, kButtonsYesNo | kIconQuestion) ==
            kAnswerNo)
            return Status::Cancelled();
    }
    const int32_t* xs = s.xs.data();
    const int32_t* ys = s.ys.data();
    AxisPair major, minor;
    Status st2;
    // Weighted squared lengths fit 32 bits while both weighted extents stay below 32768.
    const bool narrow = (rec.xMax - rec.xMin) * wx <= 32767 && (rec.yMax - rec.yMin) * wy <= 32767;
    // FastAxes finds the exhaustive result, so it stands in for the scan just when both steps are
    // 1. If it returns false, one of the plain scans below runs instead.
    if (so == 1 && si == 1 && n > kFastAxesFrom && !options.plainScan &&
        FastAxes(s, n, wx, wy, options.minor, &major, &minor)) {
        // Exhaustive result, found without the quadratic scan.
    } else if (narrow)
        st2 = SearchAxes<int32_t>(s, n, wx, wy, so, si, options.minor, x0, y0, progress, &major,
                                  &minor);
    else
        st2 = SearchAxes<int64_t>(s, n, wx, wy, so, si, options.minor, x0, y0, progress, &major,
                                  &minor);
    if (!st2) return st2;
    rec.majX1 = static_cast<int16_t>(xs[major.i]);
    rec.majY1 = static_cast<int16_t>(ys[major.i]);
    rec.majX2 = static_cast<int16_t>(xs[major.j]);
    rec.majY2 = static_cast<int16_t>(ys[major.j]);
    if (!options.minor) return {};
    // Without a chord inside the band the pair is still 0, 0, so both ends are the first boundary
    // point and the length is 0.
    rec.minX1 = static_cast<int16_t>(xs[minor.i]);
    rec.minY1 = static_cast<int16_t>(ys[minor.i]);
    rec.minX2 = static_cast<int16_t>(xs[minor.j]);
    rec.minY2 = static_cast<int16_t>(ys[minor.j]);
    return {};
}

// The angle lies between -90° and 90° and does not depend on which end comes first. Differences
// are scaled by the step lengths before the arctangent: dx = dy = 10 gives 45° with equal steps,
// but about 26.6° when the x step is twice the y step.
double AxisAngle(double dx, double dy, const Calibration& cal, bool degrees) {
    const StepLengths st = CalibrationSteps(cal);
    const double a = dx * st.ex, b = dy * st.ey;
    if (a == 0.0) return degrees ? 90.0 : 1.5707963267948966;
    // + 0.0 turns the −0 of a horizontal axis drawn leftwards into 0.
    const double r = std::atan(b / a) + 0.0;
    return degrees ? r * (180.0 / 3.141592653589793) : r;
}

void ComputeObjectFeatures(const ObjectRecord& rec, ResultArray& out, int objectCount, bool isGray,
                           const Calibration& cal, const MeasureSet& set, bool anglesInDegrees,
                           int width, int height) {
    // Starts from the values last written, so entries not computed here keep them. A record with
    // no pixels returns exactly those values.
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
    const double perim = CalibrateSteps(cal, rec.horizontal, rec.vertical, rec.corners);
    out[kIdxArea][0] = area;
    out[kIdxPerim][0] = perim;
    // The diameter of a circle of the same area: area 100 gives about 11.28.
    out[kIdxFeret][0] = std::sqrt(area * 4.0 / 3.14159);
    // Shape factor is 4π · area / perimeter² and compactness is perimeter² / area, so their
    // product is 12.56636. Area 100 with perimeter 40 gives about 0.785 and 16.
    out[kIdxShapeFactor][0] = area * 12.56636 / (perim * perim);
    out[kIdxCompact][0] = perim * perim / area;

    // Integer division cuts the centre down to a whole pixel: a sum of 25 over 4 pixels gives 6.
    const int64_t cx = static_cast<int64_t>(rec.sumX / n), cy = static_cast<int64_t>(rec.sumY / n);
    double X, Y;
    CalibratePoint(cal, static_cast<double>(cx), static_cast<double>(cy), &X, &Y);
    // The first two places hold the calibrated centre, the last two the same centre in pixels.
    out[kIdxCmBin] = {X, Y, static_cast<double>(cx), static_cast<double>(cy)};

    if (!isGray) {
        out[kIdxCmGray][0] = out[kIdxCmGray][1] = missing;
        out[kIdxAvgInten][0] = missing;
    } else {
        out[kIdxAvgInten][0] = rec.sumI / n;
        // A zero intensity sum cannot be divided by, so the geometric centre takes its place.
        if (rec.sumI == 0.0) {
            out[kIdxCmGray][0] = X;
            out[kIdxCmGray][1] = Y;
        } else {
            const double gx = std::trunc(rec.sumIX / rec.sumI);
            const double gy = std::trunc(rec.sumIY / rec.sumI);
            // A calibration can yield negative intensities, and these can push the weighted centre
            // out of the image; such a centre is reported as missing.
            if (std::isfinite(gx) && std::isfinite(gy) && gx >= 0 && gy >= 0 && gx < width &&
                gy < height) {
                CalibratePoint(cal, gx, gy, &out[kIdxCmGray][0], &out[kIdxCmGray][1]);
            } else {
                out[kIdxCmGray][0] = out[kIdxCmGray][1] = missing;
            }
        }
    }

    // The unused places 2 and 3 of the length and slope entries carry the axis ends in pixels: the
    // first end with the length, the second with the slope.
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
        // The length comes from the calibrated end points, while the angle is taken from the pixel
        // differences and scaled inside AxisAngle.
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
    // A minor axis of length 0, or one with the same angle as the major axis, is no separate axis
    // and is reported as missing.
    if (out[kIdxMinLen][0] == 0.0 || out[kIdxMinSlope][0] == out[kIdxMajSlope][0])
        setMissing(kIdxMinLen, kIdxMinSlope, kIdxMinEnds);
}

// Writes the selected object measures, and Tally on request, side by side in one row. Stops at the
// first failing write; cells already written stay, and curRow still moves on by the rows used.
// While writing is suspended that number is 0 and curRow stays at row.
int WriteObjectRow(MeasureSet& set, WorksheetAccess& sheet, const ResultArray& values, int row,
                   Status* error, bool withTally) {
    set.curRow = row;
    int used = 0;
    for (int i = 0; i < kMeasureCount; ++i) {
        const MeasureEntry& e = set.entries[i];
        if (!e.selected) continue;
        if (e.cls != MEAS_OBJECT && !(withTally && i == kIdxTally)) continue;
        Status s;
        used = std::max(used,
                        WriteMeasureValues(set, sheet, i, values[i].data(), e.columns, true, &s));
        if (!s.ok()) {
            if (error) *error = s;
            break;
        }
    }
    AdvanceMeasureRow(set, used);
    return used;
}

// Needs the label workspace of an earlier count. A cancel or failure while gathering or searching
// axes returns before the object table or the worksheet is touched.
Status MeasureSingleObject(ImageRecord& image, MeasureSet& set, WorksheetAccess& sheet,
                           const MeasureOptions& options, int label, int xMin, int xMax, int yMin,
                           int yMax, Prompter& prompter, Progress& progress) {
    if (!image.countWorkspace) return Status(msg::CantLockMemory);
    const CountWorkspace& ws = *image.countWorkspace;
    ObjectRecord rec;
    // Clamped to the image before narrowing, so a box reaching past the edges is cut back to it.
    rec.xMin = static_cast<int16_t>(std::max(xMin, 0));
    rec.yMin = static_cast<int16_t>(std::max(yMin, 0));
    rec.xMax = static_cast<int16_t>(std::min(xMax, ws.width - 1));
    rec.yMax = static_cast<int16_t>(std::min(yMax, ws.height - 1));
    const bool isGray = DibIsGray8(image.image);
    const std::array<double, 256> table = EffectiveIntensityTable(image.calibration);
    progress.SetText("Measuring...", "Compiling object measurements...");
    if (Status s = GatherObject(ws, label, image.image, table, rec.xMin, rec.xMax, rec.yMin,
                                rec.yMax, rec, progress);
        !s)
        return s;
    // The axes are also needed when they are merely to be drawn, even if no axis measurement is
    // selected.
    if (AxisMeasureSelected(set) || options.drawMajMinAxes) {
        AxisOptions ao;
        ao.minor = AxisMeasureSelected(set, true) || options.drawMajMinAxes;
        ao.sampleFreq = options.axisSampleFreq;
        ao.noviceWarnings = options.noviceWarnings;
        // The flag lives in the measurement set, so the answer holds for later objects too.
        ao.slowQuestionAsked = &set.axisQuestionAsked;
        progress.SetText("Calculating axes...",
                         "Major axis, object #" + std::to_string(label) + "...");
        if (Status s = FindObjectAxes(ws, label, rec, image.calibration, ao, &prompter, progress);
            !s)
            return s;
    }
    if (!image.objects) image.objects = std::make_shared<ObjectTable>();
    // Records are indexed by label, so label 5 needs at least 6 entries; a table that is already
    // larger is not shrunk.
    if (image.objects->records.size() < static_cast<size_t>(label) + 1)
        image.objects->records.resize(static_cast<size_t>(label) + 1);
    ResultArray values;
    ComputeObjectFeatures(rec, values, label, isGray, image.calibration, set,
                          options.anglesInDegrees, ws.width, ws.height);
    ComputeNextMeasureRow(set, sheet);
    const int row = set.curRow;
    // The object's id is its 1-based worksheet row, known just now, so it replaces the value
    // ComputeObjectFeatures copied from the record.
    values[kIdxObjId][0] = row + 1;
    rec.objId = row + 1;
    // Stored before the sheet is written, so the record remains even when writing fails.
    image.objects->records[static_cast<size_t>(label)] = rec;
    Status error;
    WriteObjectRow(set, sheet, values, row, &error, true);
    if (!error.ok()) return error;
    // Reached after a successful write, so a number drawn on the image matches a row in the sheet.
    DrawObjectLabels(image, values, row + 1, options);
    return {};
}

}  // namespace orvel
