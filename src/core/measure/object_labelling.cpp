#include "core/measure/object_labelling.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/base/msg.h"
#include "core/base/parallel.h"
#include "core/image/dib.h"

namespace orvel {

namespace {

struct Run {
    int s, e;
    uint32_t label;
};

/// Runs of set pixels of row `y` within columns 1 … width − 2.
void ExtractRuns(ConstPlaneView p, int y, std::vector<Run>& out) {
    out.clear();
    const int hi = p.width - 2;
    if (hi < 1) return;
    const uint8_t* row = p.row(y);
    const size_t stride = static_cast<size_t>(p.stride);
    bool inRun = false;
    int start = 0;
    for (int base = 0; base <= hi; base += 64) {
        const size_t off = static_cast<size_t>(base) >> 3;
        uint64_t w = 0;
        if (off + 8 <= stride) {
            std::memcpy(&w, row + off, 8);
        } else {
            std::memcpy(&w, row + off, stride - off);
        }
        if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
        if (base == 0) w &= ~(uint64_t{1} << 63);
        const int keep = hi - base + 1;
        if (keep < 64) w &= ~uint64_t{0} << (64 - keep);
        if (!inRun && w == 0) continue;
        if (inRun && w == ~uint64_t{0}) continue;
        int pos = 0;
        while (pos < 64) {
            if (!inRun) {
                const uint64_t m = w << pos;
                if (m == 0) break;
                pos += std::countl_zero(m);
                start = base + pos;
                inRun = true;
            } else {
                const uint64_t m = ~w << pos;
                if (m == 0) break;
                pos += std::countl_zero(m);
                out.push_back({start, base + pos - 1, 0});
                inRun = false;
            }
        }
    }
    if (inRun) out.push_back({start, hi, 0});
}

/// The first pass: provisional labels per run with union-find equivalences (the smaller
/// label always becomes the root, so every class's root is its first-opened label).
class RunLabeller {
  public:
    RunLabeller() {
        parent_.reserve(1024);
        parent_.push_back(0);
    }

    uint32_t Find(uint32_t l) {
        while (parent_[l] != l) {
            parent_[l] = parent_[parent_[l]];
            l = parent_[l];
        }
        return l;
    }
    void Union(uint32_t a, uint32_t b) {
        a = Find(a);
        b = Find(b);
        if (a == b) return;
        if (a < b)
            parent_[b] = a;
        else
            parent_[a] = b;
    }
    int provisional() const { return static_cast<int>(parent_.size()) - 1; }

    /// Labels the runs of `cur` against `prev` (the row below).
    void LabelRow(std::vector<Run>& cur, const std::vector<Run>& prev) {
        size_t j = 0;
        for (Run& r : cur) {
            while (j < prev.size() && prev[j].e < r.s - 1) ++j;
            size_t k = j;
            uint32_t label = 0;
            if (k < prev.size() && prev[k].s <= r.s + 1) label = prev[k].label;
            if (label == 0) {
                label = static_cast<uint32_t>(parent_.size());
                parent_.push_back(label);
            }
            for (; k < prev.size() && prev[k].s <= r.e + 1; ++k) Union(label, prev[k].label);
            r.label = label;
        }
    }

    /// Final numbers 1 … N in first-opened order; returns N.
    int Resolve(std::vector<Label>& final) {
        final.assign(parent_.size(), 0);
        int n = 0;
        for (uint32_t l = 1; l < parent_.size(); ++l) {
            const uint32_t root = Find(l);
            final[l] = root == l ? static_cast<Label>(++n) : final[root];
        }
        return n;
    }

    /// Appends the labels of a labeller that ran on later rows alone, as labels
    /// provisional() + 1 … in their order; returns the offset added to them.
    uint32_t Append(RunLabeller& band) {
        const auto offset = static_cast<uint32_t>(parent_.size() - 1);
        for (uint32_t l = 1; l < band.parent_.size(); ++l) parent_.push_back(offset + band.Find(l));
        return offset;
    }

  private:
    std::vector<uint32_t> parent_;
};

/// The first pass over rows 1 … height − 2. With `ws`, the provisional label of each run is
/// left in the workspace at the run's first pixel. Returns the first row not labelled.
Status FirstPass(ConstPlaneView p, RunLabeller& lab, CountWorkspace* ws, LabelLimit limit,
                 Progress& progress, int* endRow, LabelResult* result) {
    const bool limited = limit == LabelLimit::Provisional16;
    std::vector<Run> prev, cur;
    const int h = p.height;
    const int64_t interval = 16;
    int y = 1;
    for (; y <= h - 2; ++y) {
        if (limited && lab.provisional() > ProvisionalLabelLimit(p.width)) {
            result->halted = true;
            result->rowsLabelled = y + 1;
            break;
        }
        if ((y - 1) % interval == 0 && progress.Step(y, 2 * static_cast<int64_t>(h)))
            return Status::Cancelled();
        ExtractRuns(p, y, cur);
        lab.LabelRow(cur, prev);
        if (ws) {
            Label* row = ws->row(y);
            for (const Run& r : cur) row[r.s] = static_cast<Label>(r.label);
        }
        std::swap(prev, cur);
    }
    *endRow = y;
    result->provisional = lab.provisional();
    return {};
}

/// The first pass over rows 1 … end − 1 on several threads: bands of rows are labelled on
/// their own, their labels appended in band order and the runs that meet across each seam
/// joined. Each object's smallest label is still the one opened at its first pixel, so the
/// final numbers come out as the single scan gives them; the provisional count is the one the
/// single scan opens (runs at a band's first row that touch the row below open none there).
Status BandedFirstPass(ConstPlaneView p, int end, RunLabeller& lab, CountWorkspace* ws,
                       Progress& progress, int* endRow, LabelResult* result) {
    const int h = p.height, rows = end - 1;
    for (int y = 1; y < end; y += 16)
        if (progress.Step(y, 2 * static_cast<int64_t>(h))) return Status::Cancelled();
    const int bands = std::min(4 * ThreadCount(), std::max(1, rows / 64));
    struct Band {
        int y0 = 0, y1 = 0;
        RunLabeller lab;
        std::vector<Run> first, last;
        uint32_t offset = 0;
    };
    std::vector<Band> band(static_cast<size_t>(bands));
    for (int b = 0; b < bands; ++b) {
        band[b].y0 = 1 + static_cast<int>(static_cast<int64_t>(rows) * b / bands);
        band[b].y1 = 1 + static_cast<int>(static_cast<int64_t>(rows) * (b + 1) / bands);
    }
    ParallelFor(0, bands, 1, [&](int b0, int b1) {
        for (int b = b0; b < b1; ++b) {
            Band& bd = band[static_cast<size_t>(b)];
            std::vector<Run> prev, cur;
            for (int y = bd.y0; y < bd.y1; ++y) {
                ExtractRuns(p, y, cur);
                bd.lab.LabelRow(cur, prev);
                if (ws) {
                    Label* row = ws->row(y);
                    for (const Run& r : cur) row[r.s] = static_cast<Label>(r.label);
                }
                if (y == bd.y0) bd.first = cur;
                std::swap(prev, cur);
            }
            bd.last = std::move(prev);
        }
    });
    int64_t unopened = 0;
    for (int b = 0; b < bands; ++b) {
        Band& bd = band[static_cast<size_t>(b)];
        bd.offset = lab.Append(bd.lab);
        if (b == 0) continue;
        const Band& below = band[static_cast<size_t>(b - 1)];
        size_t j = 0;
        for (const Run& r : bd.first) {
            while (j < below.last.size() && below.last[j].e < r.s - 1) ++j;
            if (j < below.last.size() && below.last[j].s <= r.s + 1) ++unopened;
            for (size_t k = j; k < below.last.size() && below.last[k].s <= r.e + 1; ++k)
                lab.Union(bd.offset + r.label, below.offset + below.last[k].label);
        }
    }
    if (ws) {
        ParallelFor(1, bands, 1, [&](int b0, int b1) {
            std::vector<Run> runs;
            for (int b = b0; b < b1; ++b) {
                const Band& bd = band[static_cast<size_t>(b)];
                for (int y = bd.y0; y < bd.y1; ++y) {
                    ExtractRuns(p, y, runs);
                    Label* row = ws->row(y);
                    for (const Run& r : runs) row[r.s] += bd.offset;
                }
            }
        });
    }
    *endRow = end;
    result->provisional = static_cast<int>(lab.provisional() - unopened);
    return {};
}

/// The row before which the single scan halts at the label limit (height − 1 when it does
/// not). Whether a run opens a label depends only on the row below it, so the labels each row
/// opens are counted on every thread, and the running total decides the halt.
int HaltRow(ConstPlaneView p, LabelResult* result) {
    const int h = p.height;
    std::vector<int> opened(static_cast<size_t>(std::max(h, 1)), 0);
    ParallelFor(1, h - 1, RowsForPixels(p.width), [&](int y0, int y1) {
        std::vector<Run> prev, cur;
        if (y0 > 1) ExtractRuns(p, y0 - 1, prev);
        for (int y = y0; y < y1; ++y) {
            ExtractRuns(p, y, cur);
            size_t j = 0;
            int n = 0;
            for (const Run& r : cur) {
                while (j < prev.size() && prev[j].e < r.s - 1) ++j;
                if (!(j < prev.size() && prev[j].s <= r.s + 1)) ++n;
            }
            opened[static_cast<size_t>(y)] = n;
            std::swap(prev, cur);
        }
    });
    int64_t provisional = 0;
    for (int y = 1; y <= h - 2; ++y) {
        if (provisional > ProvisionalLabelLimit(p.width)) {
            result->halted = true;
            result->rowsLabelled = y + 1;
            return y;
        }
        provisional += opened[static_cast<size_t>(y)];
    }
    return h - 1;
}

/// The single scan, or the banded one where there are rows to share (it gives the same).
Status AnyFirstPass(ConstPlaneView p, RunLabeller& lab, CountWorkspace* ws, LabelLimit limit,
                    Progress& progress, int* endRow, LabelResult* result) {
    if (ThreadCount() > 1 && p.height >= 256) {
        const int end = limit == LabelLimit::None ? p.height - 1 : HaltRow(p, result);
        return BandedFirstPass(p, end, lab, ws, progress, endRow, result);
    }
    return FirstPass(p, lab, ws, limit, progress, endRow, result);
}

bool PrepareWorkspace(ConstPlaneView p, CountWorkspace& ws) {
    ws.width = p.width;
    ws.height = p.height;
    const size_t n = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
    try {
        if (ws.labels.size() != n) {
            ws.labels = {};
            ws.labels.resize(n);
        } else {
            // Clearing a reused workspace is a pass over 4 bytes a pixel: share it out.
            ParallelFor(0, p.height, RowsForPixels(p.width, 1 << 18),
                        [&](int y0, int y1) { std::fill(ws.row(y0), ws.row(y1), Label{0}); });
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

Status LabelObjects(ConstPlaneView plane, CountWorkspace& ws, Progress& progress,
                    LabelResult* result, LabelLimit limit) {
    LabelResult local;
    LabelResult& res = result ? *result : local;
    res = {};
    if (!PrepareWorkspace(plane, ws)) return Status(msg::InsufficientMemory);
    if (plane.empty()) return {};
    RunLabeller lab;
    int end = 1;
    if (Status s = AnyFirstPass(plane, lab, &ws, limit, progress, &end, &res); !s) {
        std::fill(ws.labels.begin(), ws.labels.end(), Label{0});
        return s;
    }
    std::vector<Label> final;
    res.objects = lab.Resolve(final);
    // Each row takes its final numbers on its own, so rows are shared out among the threads.
    const int64_t h = plane.height;
    const bool done = ParallelRows(
        1, end, RowsForPixels(plane.width), [](int y) { return (y - 1) % 16 == 0; },
        [&](int y) { return progress.Step(h + y, 2 * h); },
        [&](int y0, int y1) {
            std::vector<Run> runs;
            for (int y = y0; y < y1; ++y) {
                ExtractRuns(plane, y, runs);
                Label* row = ws.row(y);
                for (const Run& r : runs) std::fill(row + r.s, row + r.e + 1, final[row[r.s]]);
            }
        });
    if (!done) {
        std::fill(ws.labels.begin(), ws.labels.end(), Label{0});
        return Status::Cancelled();
    }
    return {};
}

Status CountObjects(ConstPlaneView plane, Progress& progress, LabelResult* result,
                    LabelLimit limit) {
    LabelResult local;
    LabelResult& res = result ? *result : local;
    res = {};
    if (plane.empty()) return {};
    RunLabeller lab;
    int end = 1;
    if (Status s = AnyFirstPass(plane, lab, nullptr, limit, progress, &end, &res); !s) return s;
    std::vector<Label> final;
    res.objects = lab.Resolve(final);
    return {};
}

namespace {

/// What the gather reads besides the labels: the plane for the boundary steps and the 8-bit
/// pixels (or none) for the intensity sums, over rows 1 … end − 1.
struct GatherInput {
    ConstPlaneView plane;
    const Dib* image = nullptr;  // null: no intensities
    const std::array<double, 256>* table = nullptr;
    int end = 1;
};

/// Adds run `r` of row `y` (object k) to `o`.
void AddRun(const GatherInput& in, const Run& r, int y, Label k, ObjectRecord& o) {
    const int len = r.e - r.s + 1;
    if (o.pixelCount == 0) {
        o.objId = static_cast<int32_t>(k);
        o.startX = o.xMin = static_cast<int16_t>(r.s);
        o.xMax = static_cast<int16_t>(r.e);
        o.startY = o.yMin = o.yMax = static_cast<int16_t>(y);
    } else {
        o.xMin = std::min<int16_t>(o.xMin, static_cast<int16_t>(r.s));
        o.xMax = std::max<int16_t>(o.xMax, static_cast<int16_t>(r.e));
        o.yMax = static_cast<int16_t>(y);
    }
    o.pixelCount += static_cast<uint32_t>(len);
    o.sumX +=
        (static_cast<uint64_t>(r.s) + static_cast<uint64_t>(r.e)) * static_cast<uint64_t>(len) / 2;
    o.sumY += static_cast<uint64_t>(y) * static_cast<uint64_t>(len);
    if (in.image) {
        const uint8_t* pix = in.image->row(y);
        const std::array<double, 256>& table = *in.table;
        double si = 0, six = 0;
        for (int x = r.s; x <= r.e; ++x) {
            const double v = table[pix[x]];
            si += v;
            six += v * x;
        }
        o.sumI += si;
        o.sumIX += six;
        o.sumIY += si * y;
    }
    // Neighbours count only inside the labelled region (runs already lie within columns
    // 1 … width − 2).
    const uint8_t* up = y + 1 < in.end ? in.plane.row(y + 1) : nullptr;
    const uint8_t* dn = y - 1 >= 1 ? in.plane.row(y - 1) : nullptr;
    uint32_t nh = 0, nv = 0, nc = 0;
    for (int x = r.s; x <= r.e; ++x) {
        const int m = 7 - (x & 7);
        int c = (x > r.s ? 8 : 0) | (x < r.e ? 2 : 0);
        if (up && ((up[x >> 3] >> m) & 1)) c |= 4;
        if (dn && ((dn[x >> 3] >> m) & 1)) c |= 1;
        nh += kBoundarySteps[c].h;
        nv += kBoundarySteps[c].v;
        nc += kBoundarySteps[c].c;
    }
    o.horizontal += nh;
    o.vertical += nv;
    o.corners += nc;
}

/// Adds the part `p` of an object gathered from rows above those already in `o`.
void MergeAbove(ObjectRecord& o, const ObjectRecord& p) {
    if (o.pixelCount == 0) {
        o = p;
        return;
    }
    o.xMin = std::min(o.xMin, p.xMin);
    o.xMax = std::max(o.xMax, p.xMax);
    o.yMax = p.yMax;
    o.pixelCount += p.pixelCount;
    o.sumX += p.sumX;
    o.sumY += p.sumY;
    o.sumI += p.sumI;
    o.sumIX += p.sumIX;
    o.sumIY += p.sumIY;
    o.horizontal += p.horizontal;
    o.vertical += p.vertical;
    o.corners += p.corners;
}

/// One band of rows of the gather. An object whose first pixel lies in the band is written
/// to its record directly: no other band starts it. The objects reaching in from below
/// (they all cross the band's first row, and have the smallest numbers met in the band) are
/// summed apart and added to their records in band order once the band's chunk is done.
struct GatherBand {
    int y0 = 0;
    std::vector<Label> below;  // sorted
    std::vector<ObjectRecord> parts;
};

/// With `alone`, no other band runs and every object is written directly.
void GatherRows(const GatherInput& in, const std::vector<Label>& final, CountWorkspace& ws,
                ObjectTable& objects, int y0, int y1, bool alone, GatherBand& band) {
    std::vector<Run> runs, under;
    band.y0 = y0;
    band.below.clear();
    band.parts.clear();
    if (y0 > 1 && !alone) {
        // The band's first row still holds provisional labels, which only this band rewrites.
        ExtractRuns(in.plane, y0, runs);
        ExtractRuns(in.plane, y0 - 1, under);
        const Label* row = ws.row(y0);
        size_t j = 0;
        for (const Run& r : runs) {
            while (j < under.size() && under[j].e < r.s - 1) ++j;
            if (j < under.size() && under[j].s <= r.e + 1) band.below.push_back(final[row[r.s]]);
        }
        std::sort(band.below.begin(), band.below.end());
        band.below.erase(std::unique(band.below.begin(), band.below.end()), band.below.end());
        band.parts.assign(band.below.size(), ObjectRecord{});
    }
    const Label lastBelow = band.below.empty() ? 0 : band.below.back();
    for (int y = y0; y < y1; ++y) {
        ExtractRuns(in.plane, y, runs);
        Label* row = ws.row(y);
        for (const Run& r : runs) {
            const Label k = final[row[r.s]];
            std::fill(row + r.s, row + r.e + 1, k);
            ObjectRecord* o = &objects.records[k];
            if (k <= lastBelow) {
                const auto at = std::lower_bound(band.below.begin(), band.below.end(), k);
                o = &band.parts[static_cast<size_t>(at - band.below.begin())];
            }
            AddRun(in, r, y, k, *o);
        }
    }
}

/// Whether the intensity sums are exact in doubles (whole grey values, every partial sum
/// below 2^53), so that adding the bands' parts gives the very sums of the single scan.
bool ExactIntensitySums(const GatherInput& in) {
    if (!in.image) return true;
    double most = 0;
    for (const double v : *in.table) {
        if (!(v == std::floor(v))) return false;  // also NaN and infinities
        most = std::max(most, std::abs(v));
    }
    const double w = in.plane.width, h = in.plane.height;
    return most * w * h * std::max(w, h) < 9007199254740992.0;
}

}  // namespace

Status LabelAndGather(ConstPlaneView plane, const Dib& image, const std::array<double, 256>& table,
                      CountWorkspace& ws, ObjectTable& objects, Progress& progress,
                      LabelResult* result, LabelLimit limit) {
    LabelResult local;
    LabelResult& res = result ? *result : local;
    res = {};
    if (!PrepareWorkspace(plane, ws)) return Status(msg::InsufficientMemory);
    objects.records.clear();
    if (plane.empty()) return {};
    RunLabeller lab;
    int end = 1;
    if (Status s = AnyFirstPass(plane, lab, &ws, limit, progress, &end, &res); !s) {
        std::fill(ws.labels.begin(), ws.labels.end(), Label{0});
        return s;
    }
    std::vector<Label> final;
    res.objects = lab.Resolve(final);
    try {
        objects.records.assign(static_cast<size_t>(res.objects) + 2, ObjectRecord{});
    } catch (const std::bad_alloc&) {
        return Status(msg::InsufficientMemory);
    }
    GatherInput in;
    in.plane = plane;
    in.end = end;
    if (image.bitCount() == 8 && image.width() == plane.width && image.height() == plane.height) {
        in.image = &image;
        in.table = &table;
    }
    const int64_t h = plane.height;
    auto cancelled = [&] {
        std::fill(ws.labels.begin(), ws.labels.end(), Label{0});
        objects.records.clear();
        return Status::Cancelled();
    };
    if (!ExactIntensitySums(in)) {
        // Sums whose rounding depends on their order are gathered in scan order.
        GatherBand all;
        for (int y = 1; y < end; y += 16) {
            if (progress.Step(h + y, 2 * h)) return cancelled();
            GatherRows(in, final, ws, objects, y, std::min(y + 16, end), true, all);
        }
        return {};
    }
    std::mutex mutex;
    std::vector<GatherBand> done;
    // Once a chunk of bands is complete, their parts go to their records, lowest band first,
    // so that each record grows upward as in the single scan.
    auto mergeDone = [&] {
        std::sort(done.begin(), done.end(),
                  [](const GatherBand& a, const GatherBand& b) { return a.y0 < b.y0; });
        for (const GatherBand& b : done)
            for (size_t i = 0; i < b.below.size(); ++i)
                MergeAbove(objects.records[b.below[i]], b.parts[i]);
        done.clear();
    };
    const bool finished = ParallelRows(
        1, end, RowsForPixels(plane.width, 1 << 16), [](int y) { return (y - 1) % 16 == 0; },
        [&](int y) {
            mergeDone();  // no band runs between chunks
            return progress.Step(h + y, 2 * h);
        },
        [&](int y0, int y1) {
            GatherBand band;
            GatherRows(in, final, ws, objects, y0, y1, false, band);
            if (band.below.empty()) return;
            std::lock_guard lock(mutex);
            done.push_back(std::move(band));
        });
    if (!finished) return cancelled();
    mergeDone();
    return {};
}

}  // namespace orvel
