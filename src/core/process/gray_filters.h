#pragma once
// The 3 × 3 grey filters (convolutions, rank-order filters, Sobel magnitude and direction) and
// the two 2 × 2 Roberts cross differences, on 8-bit images.
//
// Conventions shared by every filter:
// - One byte per pixel: the pixel value (the palette index; the grey level of a grey image).
// - Rows are counted from the bottom, so row r + 1 is the row above row r on the screen. A
//   kernel is written top row first: its top row weighs the row above (r + 1), its left column
//   the left neighbour (x − 1). Kernels are not flipped.
// - The 3 × 3 filters never write the one-pixel frame: rows 0 and H − 1 and columns 0 and
//   W − 1 keep their values. Roberts writes rows 1 … H − 1 and columns 0 … W − 3.
// - Each iteration reads the previous iteration's result.
// - Integer results follow C rules: division truncates toward zero, and the stored byte is the
//   low 8 bits of the result (values outside 0 … 255 wrap, they are not clamped).

#include <array>
#include <cstdint>
#include <string>

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/base/status.h"
#include "core/image/dib.h"
#include "core/image/image_record.h"
#include "core/image/views.h"

namespace orvel {

/// The routine a filter runs once per iteration.
enum class FilterPass { Rank, Convolve, SobelMagnitude, SobelAngle, Roberts };

/// One entry of the filter table.
struct GrayFilter {
    /// Nine weights, row-major, first row = top row as shown (weighs row r + 1). Weights the
    /// dialog can hold are −99 … 999; any 32-bit weights work (the sum wraps at 32 bits).
    std::array<int32_t, 9> kernel{};
    bool hasKernel = false;  ///< false for Median, Ranking, the Sobel and Roberts filters
    int16_t kernelSize = 3;  ///< 3, or 0 for the Roberts filters
    int16_t iterations = 1;  ///< passes per run, 1 … 99
    int32_t divisor = 1;     ///< 1 … 255
    int32_t offset = 0;      ///< 0 … 255, added after the division
    const char* name = "";   ///< list text and message argument
    int16_t rank = 1;        ///< the rank-th largest of the nine values, 1 … nKernelSize²
    FilterPass pass = FilterPass::Convolve;
    bool showKernel = false;  ///< the dialog shows the kernel grid
    bool useRank = false;     ///< rank control shown and validated
    bool useDivisor = false;  ///< divisor control shown and validated
    bool useOffset = false;   ///< offset control shown and validated
};

inline constexpr int kGrayFilterCount = 13;
/// Table indexes, in list order.
enum GrayFilterIndex : int {
    kFilterMedian = 0,
    kFilterAveraging = 1,
    kFilterLaplacian4 = 2,
    kFilterLaplacian8 = 3,
    kFilterPrewittE = 4,
    kFilterPrewittN = 5,
    kFilterRanking = 6,
    kFilterGradient = 7,
    kFilterSobelMagnitude = 8,
    kFilterSobelAngle = 9,
    kFilterRobertsNE = 10,
    kFilterRobertsNW = 11,
    kFilterCustom = 12,
};

using GrayFilterTable = std::array<GrayFilter, kGrayFilterCount>;

/// The table as the program starts with it (Median: rank 5; Averaging: all ones / 9; the edge
/// masks and Laplacians with offset 128; Roberts: divisor 2, offset 128; Custom: identity).
GrayFilterTable InitialGrayFilterTable();

/// The texts of the dialog's boxes, as typed.
struct GrayFilterFields {
    std::string rank, iterations, offset, divisor;
    std::array<std::string, 9> kernel;  ///< centre 3 × 3 boxes, top row first
};

/// The boxes of an entry, as the dialog fills them ("%2d" for kernel weights).
GrayFilterFields FieldsOfGrayFilter(const GrayFilter& filter);

/// Validates, in this order, rank (1 … nKernelSize², when useRank), iterations (1 … 99),
/// offset (0 … 255, when useOffset) and divisor (1 … 255, when useDivisor): each box must
/// hold a signed integer in range. The first failure returns msg::Warning "Warning: %s" carrying
/// the text of msg::InvalidRank, msg::InvalidIterationCount, msg::InvalidOffset or
/// msg::InvalidDivisor and stores nothing. Otherwise stores those values and, for "Custom (3 x 3)",
/// the nine weights (a box without a number counts as 0).
Status StoreGrayFilterFields(GrayFilter& filter, const GrayFilterFields& fields);

enum class GrayFilterControl { Iterations, Rank, Offset, Divisor };
/// A spin-button click: the box's number read unsigned (0 when it is not one), plus or minus
/// 1, held within Iterations 1 … 99, Rank 1 … nKernelSize², Offset and Divisor 1 … 255.
int SpinGrayFilterValue(const GrayFilter& filter, GrayFilterControl control,
                        const std::string& text, bool up);

/// One pass of `filter` from `src` into `dst` (same size, 8 bits, distinct buffers). Only
/// the pixels the filter computes are written: `dst` must already hold `src`'s frame (a copy
/// of `src` does). Polls `progress` every 15th row (Sobel Mag: every (H − 1) / 20 + 1 rows)
/// with position r of H − 1; returns Status::Cancelled() on Cancel (dst partly written).
/// `iteration` counts from 0 and names the progress line. Images smaller than 3 × 3 are left
/// alone.
Status RunGrayFilterPass(const GrayFilter& filter, ConstView8 src, View8 dst, int iteration,
                         Progress& progress);

/// A whole run on an 8-bit image: iterations passes, each reading the previous result. The
/// run is one transaction: the image is replaced only when every pass completed; on Cancel
/// (msg::OperationCanceled) or any failure it is left exactly as it was. Refuses a null image
/// (msg::OperationRequiresImage) and images that are not 8 bits per pixel (msg::Requires8BitTypo);
/// leaves images narrower or lower than 3 pixels unchanged and succeeds. Parameters outside their
/// ranges are refused as StoreGrayFilterFields refuses them.
Status ApplyGrayFilter(Dib& image, const GrayFilter& filter, Progress& progress);

/// The same on an image record (msg::OperationRequiresImage for none): on success the display copy
/// is rebuilt, the histogram cache invalidated and the image marked modified; otherwise nothing
/// changes.
Status ApplyGrayFilter(ImageRecord* record, const GrayFilter& filter, Progress& progress);

/// "%s filter completed." (msg::FilterCompleted) for the status bar: show it only after a run that
/// returned success.
std::string GrayFilterCompletedText(const GrayFilter& filter);
/// "Applying %s filter" (msg::ApplyingFilter), the progress box title.
std::string GrayFilterProgressTitle(const GrayFilter& filter);

}  // namespace orvel
