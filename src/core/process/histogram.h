#pragma once
// The histogram engine: counts of an 8-bit image, the logarithmic display values, the colour
// order of a colour table and the layout numbers of a histogram plot. Everything a
// histogram view paints is computed here; the view itself only draws.

#include <array>
#include <cstdint>

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/base/status.h"
#include "core/image/dib.h"
#include "core/image/image_record.h"
#include "core/image/palette.h"

namespace orvel {

/// Counts of the 256 pixel values, bin = value.
using Histogram = std::array<uint32_t, 256>;

/// Counts the pixel values of an 8-bit image (grey or palette) into `counts`, bin = value.
/// Other depths are refused with msg::Requires8BitTypo ("Operation requres an 8 bit per pixel
/// image"): a 24-bit pixel has no single level; convert it first (ConvertToMono) to count
/// intensities. 32-bit counts hold any image the bitmap allows (at most 32767² pixels). On Cancel
/// `counts` is left as it was and the result is Status::Cancelled().
Status ComputeHistogram(const Dib& image, Histogram& counts, Progress& progress);

/// The two maps of the colour order: bin → colour-table entry and entry → bin.
struct ColourOrder {
    std::array<uint16_t, 256> binToEntry{};
    std::array<uint16_t, 256> entryToBin{};
};

/// Orders the 256 entries of `table` by colour: chromatic entries by hue, then saturation,
/// then lightness, followed by the achromatic ones by lightness; equal keys keep their table
/// order. `grouping`: high word the force flag, low word the lightness limit (every client
/// passes 0). The sort key of an entry (H, S, L quantised to bytes) is public for tests.
ColourOrder ColourOrderOf(const Palette& table, uint32_t grouping = 0);
uint32_t ColourSortKey(Rgb c, uint32_t grouping = 0);

/// Display value of a count: trunc(logFactor × log10(count) + logOffset) for a non-zero count
/// (a factor of 0 counts as 1), 0 for a zero count.
uint32_t HistogramDisplayValue(uint32_t count, int32_t logFactor = 1000, int logOffset = 1);

/// Smallest i ≥ 0 with `largest` ≤ 10^i (64-bit arithmetic: a count near 2³² needs 10).
int HistogramDecades(uint64_t largest);

/// A client's rectangle, right and bottom exclusive.
struct PlotRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

/// One histogram display: the counts in bin order, the display values and the layout.
/// Modes: 1 the Histogram dialog, 2 thresholding, 3 contrast enhancement.
struct HistogramView {
    int mode = 1;
    int bins = 256;
    Histogram counts{};                 ///< in bin order (colour order for colour images)
    std::array<uint32_t, 256> alLog{};  ///< display values per bin
    ColourOrder order;                  ///< meaningful when grayOrder is 0
    uint32_t grouping = 0;
    int32_t logFactor = 1000;
    int logOffset = 1;
    bool grayOrder = true;  ///< bins are pixel values
    Palette palette;        ///< the image's LUT at compute time (colour bar)

    // Layout (LayoutHistogram).
    PlotRect rcPlot;
    int binsDrawn = 256;
    int xLeft = 0, yTop = 0, xRight = 0, yBase = 0;
    uint32_t maxLog = 0;
    int decades = 0;
    double dScale = 0.0;  ///< pixels per display unit
    static constexpr int xTicks = 5, xTickStep = 64, xTickLength = 5, yTickLength = 5, yTickGap = 3,
                         barGap = 3, barHeight = 16, yLabelDrop = 3;

    /// Bin of a pixel value and the value shown in a bin.
    int binOfEntry(int v) const { return grayOrder ? v : order.entryToBin[v & 255]; }
    int entryOfBin(int j) const { return grayOrder ? j : order.binToEntry[j & 255]; }
    /// Colour shown in bin j of the colour bar.
    Rgb barColour(int j) const { return palette[entryOfBin(j)]; }
};

/// Counts `image` (8 bits, else msg::Requires8BitTypo) into the view: grey order when its colour
/// table is grey, otherwise colour order from the table. `lut` is the image's current lookup table.
/// Also stores the raw counts (pixel-value order) in `*valueCounts` when given. Cancel
/// leaves the view as it was.
Status ComputeHistogram(HistogramView& view, const Dib& image, const Palette& lut,
                        Progress& progress, Histogram* valueCounts = nullptr);

/// The same for a record's image (`hbi`) under its LUT (`hpal`); the view's counts (bin order)
/// become the record's count area and its histogram cache is marked valid.
Status ComputeHistogram(HistogramView& view, ImageRecord& record, Progress& progress);

/// Geometry and scale for a plot rectangle: left margin 40 (20 in mode 3), right margin 2,
/// the bins centred; yTop = top + 20, yBase = bottom − 40. An all-zero histogram and a zero
/// scale report msg::InternalError.
Status LayoutHistogram(HistogramView& view, PlotRect plot);

/// The bar of bin j: from yBase up to (excluding) the returned top row; yBase when the bin is
/// empty. A bin of one pixel fills one decade band.
int HistogramBarTop(const HistogramView& view, int j);

/// y of count-axis tick k (k = 0 … decades + 1).
int CountTickY(const HistogramView& view, int k);

/// Label every n-th count tick: the smallest n ≥ 1 with plotHeight / ((ticks − 1) / n) ≥
/// textHeight, at most ticks − 1.
int CountLabelStep(int plotHeight, int ticks, int textHeight);

}  // namespace orvel
