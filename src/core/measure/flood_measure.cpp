/*
 * Picks a grey threshold for a clicked pixel and grows the object around it, run by run.
 * FloodThreshold supplies the level that the caller puts into the seed; FloodFillObject then keeps
 * a stack of horizontal runs, and for each one ScanRow searches the rows above and below for
 * touching runs and pushes them. A run is labelled as it is pushed, so the labels in the workspace
 * also serve as the record of what has been visited.
 */
#include "core/measure/flood_measure.h"

#include <algorithm>
#include <vector>

#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/measure/object_features.h"

namespace orvel {

FloodCriterion FloodCriterionOf(const MeasureSet& set) {
    return {set.floodDarker != 0, set.floodManual != 0, set.floodLevel, set.floodRange};
}

Status FloodThreshold(ConstView8 img, const FloodCriterion& c, int x, int y, FloodLevel* out) {
    const int v = img.at(x, y);
    *out = {};
    if (c.manual) {
        const int t = c.level;
        if (c.dark && v > t) return Status(msg::PointAboveThreshold);
        if (!c.dark && v < t) return Status(msg::PointBelowThreshold);
        out->threshold = t;
        return {};
    }
    // Dark example: clicked level 60, row maximum 200 and range 50 give (200 − 60) · 50 / 100 + 60
    // = 130. The clicked level is one end of the interval, so for ranges up to 100 the clicked
    // pixel meets its own threshold.
    int hi = v, lo = v;
    const uint8_t* row = img.row(y);
    if (c.dark)
        hi = *std::max_element(row, row + img.width);
    else
        lo = *std::min_element(row, row + img.width);
    const int p = c.range <= 0 ? 50 : c.range;
    out->threshold = (hi - lo) * p / 100 + lo;
    out->narrowRange = hi - lo < 30;
    return {};
}

namespace {

struct Span {
    int xl, xr, y;
    bool done;
};

class Filler {
  public:
    Filler(ConstView8 img, PlaneView plane, CountWorkspace& ws, int t, bool dark)
        : img_(img), plane_(plane), ws_(ws), t_(t), dark_(dark), w_(img.width) {}

    bool Meets(int x, int y) const {
        const int v = img_.at(x, y);
        return dark_ ? v <= t_ : v >= t_;
    }
    // Returns the last pixel that passed the test, or x itself when none did, so a start pixel is
    // kept even if it fails. The last column is not tested: with width 10 and all pixels matching,
    // the run from 3 ends at 8.
    int ExtendRight(int x, int y) const {
        int r = x;
        while (x < w_ - 1 && Meets(x, y)) r = x++;
        return r;
    }
    int ExtendLeft(int x, int y) const {
        int r = x;
        while (x > 0 && Meets(x, y)) r = x--;
        return r;
    }
    /// Passes over pixels that are not in the object (the fill's own test, inverted).
    int SkipRight(int x, int y) const {
        int r = x;
        while (x < w_ - 1 && !Meets(x, y)) r = x++;
        return r;
    }
    void FillSpan(int l, int r, int y) {
        Label* row = ws_.row(y);
        for (int x = l; x <= r; ++x) {
            row[x] = 1;
            plane_.set(x, y, true);
        }
        pixels += r - l + 1;
    }
    void Push(int l, int r, int y) {
        stack.push_back({l, r, y, false});
        FillSpan(l, r, y);
    }
    // Finds the runs of row r that touch the parent, diagonals included. The parent is passed by
    // value because Push may reallocate the stack.
    void ScanRow(int r, const Span parent) {
        int x = parent.xl - 1 <= 0 ? parent.xl : parent.xl - 1;
        while (x <= parent.xr + 1 && x < w_) {
            int left, right;
            if (Meets(x, r)) {
                left = ExtendLeft(x, r);
                right = ExtendRight(left, r);
            } else {
                const int e = SkipRight(x, r);
                // The next object pixel would be e + 1. Beyond parent.xr + 1 it no longer touches
                // the parent, and e = w − 2 means only the last column is left.
                if (e > parent.xr || e == w_ - 2) return;
                left = e + 1;
                right = ExtendRight(left, r);
            }
            // Runs are labelled whole, so their left pixel answers for all of them. A nonzero
            // label left from before the call would be taken as already filled.
            if (ws_.at(left, r) == 0) Push(left, right, r);
            // Pixel right + 1 ended the run, so the search resumes after it.
            x = right + 2;
        }
    }

    std::vector<Span> stack;
    int64_t pixels = 0;

  private:
    ConstView8 img_;
    PlaneView plane_;
    CountWorkspace& ws_;
    int t_;
    bool dark_;
    int w_;
};

}  // namespace

Status FloodFillObject(ConstView8 image, PlaneView plane, CountWorkspace& ws, const FloodSeed& seed,
                       Progress& progress, FloodResult* result) {
    const int w = image.width, h = image.height;
    const int x = seed.x, y = seed.y, threshold = seed.threshold;
    progress.SetText(MessageText(msg::ObjectFill), MessageText(msg::FillingObject));
    Filler f(image, plane, ws, threshold, seed.dark);
    f.stack.reserve(static_cast<size_t>(3) * w);
    // It lets index 0 mean that no run is left, which ends the loop below.
    f.stack.push_back({0, 0, 0, true});  // entry 0 is never a span
    f.Push(f.ExtendLeft(x, y), f.ExtendRight(x, y), y);
    int xMin = w, xMax = -1, yMin = h, yMax = -1;
    size_t current = 1;
    int64_t pass = 0;
    while (current > 0) {
        if (++pass % 5 == 0 && progress.Step(50, 100)) return Status::Cancelled();
        // Copied, since the scans below can grow the stack and invalidate references into it.
        const Span e = f.stack[current];
        xMin = std::min(xMin, e.xl);
        xMax = std::max(xMax, e.xr);
        yMin = std::min(yMin, e.y);
        yMax = std::max(yMax, e.y);
        if (e.y < h - 1) f.ScanRow(e.y + 1, e);
        if (e.y > 0) f.ScanRow(e.y - 1, e);
        // Runs pushed by the two scans lie above this one, so it may have to stay, marked done,
        // until they are popped. The top entry is then a run still to be scanned, or entry 0.
        f.stack[current].done = true;
        while (f.stack.size() > 1 && f.stack.back().done) f.stack.pop_back();
        current = f.stack.size() - 1;
    }
    if (result) *result = {threshold, xMin, xMax, yMin, yMax, f.pixels};
    return {};
}

}  // namespace orvel
