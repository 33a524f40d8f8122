/*
 * Counts the pixels of an 8-bit image per value and turns the counts into a drawable bar plot.
 * Counting runs in parallel bands; the view overload then puts the bins of a colour image in
 * colour order and stores logarithmic display heights. Layout derives pixel positions and the
 * vertical scale from those heights, and the bar and tick functions read that scale. So the counts
 * must be computed before the layout, and the layout must succeed before bars or ticks are placed.
 */
#include "core/process/histogram.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/parallel.h"

namespace orvel {

namespace {

// Four interleaved tables: consecutive equal values would otherwise wait on each other's
// increments.
void CountRow(const uint8_t* p, int n, uint32_t (&t)[4][256]) {
    // Eight pixels are read as one word. Byte order does not matter, because the four tables are
    // summed afterwards.
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        uint64_t w;
        std::memcpy(&w, p + x, 8);
        ++t[0][w & 0xFF];
        ++t[1][(w >> 8) & 0xFF];
        ++t[2][(w >> 16) & 0xFF];
        ++t[3][(w >> 24) & 0xFF];
        ++t[0][(w >> 32) & 0xFF];
        ++t[1][(w >> 40) & 0xFF];
        ++t[2][(w >> 48) & 0xFF];
        ++t[3][w >> 56];
    }
    for (; x < n; ++x) ++t[0][p[x]];
}

}  // namespace

// The caller's counts are written only after all bands have succeeded, so a failed or cancelled
// run leaves them as they were.
Status ComputeHistogram(const Dib& image, Histogram& counts, Progress& progress) {
    if (image.null() || image.bitCount() != 8) return Status(msg::Requires8BitTypo);
    const ConstView8 v = image.view8();
    // Each band counts into its own tables; integer sums do not depend on the order bands
    // are added in.
    Histogram total{};
    std::mutex mutex;
    const int64_t every = StepInterval(v.height);
    const Status s = RowsInBands(v.height, v.width, every, progress, [&](int y0, int y1) {
        uint32_t t[4][256] = {};
        for (int y = y0; y < y1; ++y) CountRow(v.row(y), v.width, t);
        std::lock_guard lock(mutex);
        for (int i = 0; i < 256; ++i)
            total[static_cast<size_t>(i)] += t[0][i] + t[1][i] + t[2][i] + t[3][i];
    });
    if (!s) return s;
    counts = total;
    return {};
}

// Key layout from the top: grey flag (bit 28), group (bits 24 and 25), hue, saturation, lightness.
// Pure red with grouping 0 gives lightness 128, saturation 255 and hue 0, so 0x0200FF80.
uint32_t ColourSortKey(Rgb c, uint32_t grouping) {
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 2.0;
    const auto q = [](double x) { return static_cast<uint32_t>(static_cast<uint8_t>(x + 0.5)); };
    const uint32_t lq = q(l * 255.0);
    const bool force = (grouping >> 16) != 0;
    const uint32_t group = (force || lq < (grouping & 0xFFFF)) ? 0x01000000u : 0x02000000u;
    const double d = mx - mn;
    // Greys have no hue, and leaving here also avoids dividing by zero below. The flag sorts them
    // after every colour.
    if (d < 5e-12) return 0x10000000u | group | lq;
    const double s = l < 0.5 ? d / (mx + mn) : d / (2.0 - mx - mn);
    double h;
    if (r == mx)
        h = (g - b) / d;
    else if (g == mx)
        h = 2.0 + (b - r) / d;
    else
        h = 4.0 + (r - g) / d;
    double hd = 60.0 * h;
    // Reds with more blue than green come out negative and move to the top of the hue range.
    if (hd < 0) hd += 360.0;
    const uint32_t hq = q(hd * 255.0 / 359.999999999995);
    const uint32_t sq = q(s * 255.0);
    return group | (hq << 16) | (sq << 8) | lq;
}

// The two result arrays are inverse permutations, so each table entry owns exactly one bin.
ColourOrder ColourOrderOf(const Palette& table, uint32_t grouping) {
    std::array<uint32_t, 256> keys;
    std::array<uint16_t, 256> entry;
    for (int i = 0; i < 256; ++i) {
        keys[static_cast<size_t>(i)] = ColourSortKey(table[i], grouping);
        entry[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
    }
    // Equal keys must keep their table order: the k-th equal entry gets the k-th position.
    std::stable_sort(entry.begin(), entry.end(),
                     [&](uint16_t a, uint16_t b) { return keys[a] < keys[b]; });
    ColourOrder o;
    for (int j = 0; j < 256; ++j) {
        o.binToEntry[static_cast<size_t>(j)] = entry[static_cast<size_t>(j)];
        o.entryToBin[entry[static_cast<size_t>(j)]] = static_cast<uint16_t>(j);
    }
    return o;
}

// With factor 1000 and offset 1, a count of 100 gives 2001 and a count of 1 gives 1, which keeps
// it distinct from an empty bin.
uint32_t HistogramDisplayValue(uint32_t count, int32_t logFactor, int logOffset) {
    if (count == 0) return 0;
    const double f = logFactor == 0 ? 1.0 : static_cast<double>(logFactor);
    const double v = std::trunc(f * std::log10(static_cast<double>(count)) + logOffset);
    return v <= 0 ? 0u : static_cast<uint32_t>(v);
}

// Smallest i with 10^i >= largest: 1 gives 0, 100 gives 2, 101 gives 3.
int HistogramDecades(uint64_t largest) {
    int i = 0;
    uint64_t p = 1;
    while (largest > p) {
        p *= 10;
        ++i;
    }
    return i;
}

// The view's grouping, logFactor and logOffset must be set beforehand. Sorting uses the image's
// own palette; lut is only stored in the view.
Status ComputeHistogram(HistogramView& view, const Dib& image, const Palette& lut,
                        Progress& progress, Histogram* valueCounts) {
    Histogram raw{};
    if (Status s = ComputeHistogram(image, raw, progress); !s) return s;
    view.grayOrder = DibIsGray(image);
    view.palette = lut;
    view.bins = 256;
    view.binsDrawn = 256;
    if (view.grayOrder) {
        view.counts = raw;
    } else {
        view.order = ColourOrderOf(image.palette(), view.grouping);
        view.counts.fill(0);
        for (int v = 0; v < 256; ++v)
            view.counts[view.order.entryToBin[static_cast<size_t>(v)]] +=
                raw[static_cast<size_t>(v)];
    }
    for (int j = 0; j < 256; ++j)
        view.alLog[static_cast<size_t>(j)] = HistogramDisplayValue(
            view.counts[static_cast<size_t>(j)], view.logFactor, view.logOffset);
    if (valueCounts) *valueCounts = raw;
    return {};
}

Status ComputeHistogram(HistogramView& view, ImageRecord& record, Progress& progress) {
    progress.SetText(kAppTitle);
    if (Status s = ComputeHistogram(view, record.image, record.palette, progress); !s) return s;
    // For a colour image these counts are in sorted bin order, not by pixel value.
    record.histogram = view.counts;
    record.histState = 1;
    return {};
}

Status LayoutHistogram(HistogramView& view, PlotRect plot) {
    view.rcPlot = plot;
    const int margin = view.mode == 3 ? 20 : 40;
    const int width = plot.right - plot.left;
    // Centres the bins right of the margin: width 600, margin 40 and 256 bins give 40 + 302 / 2 =
    // 191.
    view.xLeft = margin + (width - margin - 2 - view.binsDrawn) / 2;
    view.xRight = view.xLeft + view.binsDrawn;
    view.yTop = plot.top + 20;
    view.yBase = plot.bottom - 40;
    view.maxLog = *std::max_element(view.alLog.begin(), view.alLog.end());
    if (view.maxLog == 0) return Status(msg::InternalError, "Empty histogram");
    const uint32_t largest = *std::max_element(view.counts.begin(), view.counts.end());
    view.decades = HistogramDecades(largest);
    const double factor = view.logFactor == 0 ? 1.0 : view.logFactor;
    // A nonzero offset reserves one more decade, the height given to a count of 1.
    const double denom = (view.decades + (view.logOffset != 0 ? 1 : 0)) * factor;
    if (denom == 0.0) {
        view.dScale = 0.0;
        return Status(msg::InternalError, "Histogram scale");
    }
    view.dScale = (view.yBase - view.yTop) / denom;
    return {};
}

// With dScale 0.1, a value of 1 ends 101 pixels above the base and 2001 ends 302 above it.
int HistogramBarTop(const HistogramView& view, int j) {
    const uint32_t a = view.alLog[static_cast<size_t>(j & 255)];
    if (a == 0) return view.yBase;
    int y = view.yBase - static_cast<int>(std::trunc(1000.0 * view.dScale)) - 1;
    if (a != 1) y = y - static_cast<int>(std::trunc(view.dScale * (a - 1.0))) - 1;
    return y;
}

int CountTickY(const HistogramView& view, int k) {
    return view.yBase - static_cast<int>(std::trunc(1000.0 * view.dScale * k));
}

// Picks the smallest step whose labels fit: height 300, 11 ticks and text height 40 reject step 1
// (30 pixels each) and accept step 2 (60).
int CountLabelStep(int plotHeight, int ticks, int textHeight) {
    const int maxStep = std::max(1, ticks - 1);
    for (int n = 1; n < maxStep; ++n) {
        const int groups = (ticks - 1) / n;
        if (groups == 0 || plotHeight / groups >= textHeight) return n;
    }
    return maxStep;
}

}  // namespace orvel
