#pragma once
// Clearfield correction: an 8-bit monochrome image divided, pixel by pixel, by a clearfield
// (an image of the empty field, or a smooth surface made from the image itself), then mapped
// back onto the image's robust intensity range.
//
// Division: ratio = g / c in single precision (g the image, c the clearfield; a zero c takes
// its left neighbour's value, then its right neighbour's; three zeros side by side fail);
// ratios above 1 become 1 and their pixels are left out of the range count.
// Range: lo = the smallest level v of 1 … 254 for which the counts of levels 1 … v exceed 20,
// hi = the largest v from 254 down for which the counts of v … 254 exceed 20 (levels 0 and 255
// ignored; 32-bit sums). Remap: v = lo + (hi − lo) · ratio in single precision, held within
// 0 … 255, truncated. A pixel as bright as its clearfield becomes hi.
// Both images are aligned at their bottom-left pixel; the result has the common size.

#include <array>
#include <cstdint>
#include <string>

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/base/prompter.h"
#include "core/base/status.h"
#include "core/image/dib.h"
#include "core/image/image_record.h"

namespace orvel {

struct ClearfieldRange {
    int lo = 0, hi = 0;
};

/// The range rule on a histogram of the counted levels; msg::ImageError "Image Error: %s" with the
/// text of msg::InsufficientDynamicRange unless hi > lo.
Status ClearfieldRangeOf(const std::array<uint32_t, 256>& counts, ClearfieldRange& out);

/// The correction. The image must be 8-bit monochrome (msg::ClearfieldImageNotMono), the clearfield
/// too (msg::ClearfieldNotMono). Fails with msg::InternalError carrying the text of
/// msg::ClearfieldPixelZero on three zero clearfield pixels in a row, with the range error above,
/// msg::InsufficientMemory without memory, Status::Cancelled() on Cancel; `result` is set only on
/// success. Two passes, each polling every (H / 19 + 1)-th row.
Status CorrectByClearfield(const Dib& image, const Dib& clearfield, Dib& result,
                           Progress& progress);

/// Control point positions of the pseudo clearfield grid (32-bit arithmetic): column j
/// (1 … nx) at trunc(W · (j − 1) / (nx − 1)), lowered to W − 1; row i (1 … ny) at
/// trunc(H · (i − 1) / (ny − 1)) — the last row's point lies at H, one past the image.
int PseudoControlColumn(int w, int nx, int j);
int PseudoControlRow(int h, int ny, int i);

/// The integer line from (a, u) to (b, w) in the (position, level) plane: buf[position] =
/// level for every point, the later point winning where the level axis is the major one.
/// `buf` must hold every position from a to b.
void DrawPseudoLine(int a, int u, int b, int w, uint8_t* buf);

/// Rewrites an 8-bit image in place into its pseudo clearfield over an nx × ny grid (2 … 8
/// each, else msg::InvalidDivisions): each cell's maximum grey level is set at the cell's control
/// point, lines join the points down each grid column, then lines join the grid columns along every
/// row. Cancel returns Status::Cancelled() and leaves the image as it was.
Status MakePseudoClearfield(Dib& image, int nx, int ny, Progress& progress);

/// The grid the dialog shows when it opens (typed values serve one run and are not kept).
inline constexpr int kDefaultDivisions = 5;

/// A typed number of divisions (2 … 8); else msg::InvalidDivisions with the axis name ("X" or "Y")
/// and the bounds 2 and 8 as its arguments (the same text as DivisionsWarningText).
Status ReadDivisions(const std::string& text, const char* axis, int& out);
std::string DivisionsWarningText(const char* axis);

/// The pseudo clearfield of an open image as a new image: a duplicate (DuplicateImage, so
/// it is named "Image%d") whose pixels are rewritten into the pseudo clearfield. The image
/// must be 8-bit monochrome (msg::ClearfieldImageNotMono). Nothing is made on failure or Cancel.
Status MakePseudoClearfieldRecord(const ImageRecord& image, int nx, int ny, Progress& progress,
                                  ImageRecord& out);

/// The method of the dialog (0 true clearfield, 1 pseudo clearfield).
enum class ClearfieldMethod : int { True = 0, Pseudo = 1 };

struct ClearfieldOptions {
    bool confirmModifications = true;  ///< the ConfirmModifications setting
};

/// The correction of an open image by an open clearfield (by identity; they may be the
/// same): checks msg::ClearfieldImageNotMono and msg::ClearfieldNotMono, asks
/// msg::ClearfieldModifiesImage when the image (or an overlay) is modified and confirmations are on
/// (No: Status::Cancelled()), then the result takes the image's place (name, file flag, zoom and
/// calibration kept). Nothing changes on failure.
Status ApplyClearfield(ImageDocument& image, const ImageDocument& clearfield,
                       const ClearfieldOptions& options, Prompter& prompter, Progress& progress);

}  // namespace orvel
