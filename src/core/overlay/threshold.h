#pragma once
// Thresholding: grey-level ranges ↔ level sets, the range list a user edits, the live lookup
// table that shows the levels in range, and building a plane from a level set.
//
// A range (lower, upper) is inclusive, in histogram-bin units (0 … the last bin). For a grey
// image a bin is a pixel value; for an 8-bit colour image bins follow the histogram's colour
// order and map to pixel values (colour-table entries) through its two maps.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/base/prompter.h"
#include "core/base/status.h"
#include "core/image/dib.h"
#include "core/image/image_record.h"
#include "core/image/overlay_plane.h"
#include "core/process/histogram.h"

namespace orvel {

struct ThresholdRange {
    int16_t lower = 0, upper = 0;
    bool operator==(const ThresholdRange&) const = default;
};
using RangeList = std::vector<ThresholdRange>;

/// Each maximal run of members, in increasing order (sorted, non-overlapping).
RangeList RangesFromLevelSet(const LevelSet& set);
/// Every member of every range (values clipped to 0 … 255).
LevelSet LevelSetFromRanges(const RangeList& ranges);
/// { map[v] : v in set } (map values taken modulo 256).
LevelSet MapLevelSet(const LevelSet& set, const std::array<uint16_t, 256>& map);

/// The ranges a plane's level set shows in the view's bins, and the level set of ranges of
/// bins (the identity for a grey-order view).
RangeList RangesForPlane(const LevelSet& levels, const HistogramView& view);
LevelSet LevelsForRanges(const RangeList& ranges, const HistogramView& view);

/// The range list of one overlay as the user edits it. `current` is the edited range, −1 when
/// there is none; it is the last range after every load, add and delete.
class ThresholdRanges {
  public:
    explicit ThresholdRanges(int maxBin = 255) : maxBin_(maxBin) {}
    void Load(RangeList ranges);
    const RangeList& ranges() const { return ranges_; }
    int current() const { return current_; }
    int maxBin() const { return maxBin_; }
    void Select(int i) {
        if (i >= -1 && i < static_cast<int>(ranges_.size())) current_ = i;
    }
    /// Appends (0, min(19, maxBin)) and makes it current.
    void Add();
    /// Moves the last range into the current one's place and drops the last (the order is not
    /// kept). Nothing happens without a current range.
    void DeleteCurrent();
    /// Moves the lower or upper end of range i: a lower end stays ≤ the upper end, an upper
    /// end ≥ the lower end, both within 0 … maxBin. The range becomes current.
    void DragEnd(int i, bool upper, int value);
    /// The edit fields changed: silently ignored unless both are empty (the current range is
    /// deleted) or both hold integers 0 … 255 with lower ≤ upper (stored into the current
    /// range, or added as (lower, min(upper, maxBin)) when there is none). True when the list
    /// changed.
    bool TypedEdit(std::string_view lower, std::string_view upper);

  private:
    RangeList ranges_;
    int current_ = -1;
    int maxBin_;
};

/// The check of the edit fields at OK: msg::InvalidIntensityValue for a value that is not an
/// integer 0 … 255, msg::LowerAboveUpperThreshold for lower > upper; `upperField` names the field
/// to focus. Both empty is valid.
struct ThresholdEditCheck {
    Status status;
    bool upperField = false;
};
ThresholdEditCheck ValidateThresholdEdits(std::string_view lower, std::string_view upper);

/// The colour of an overlay's ranges: its colour, or its default when that is black.
Rgb ThresholdBarColour(const OverlayPlane& plane, int index);

/// The live lookup table: `base` (the image's own colour table) with every entry in `levels`
/// given `colour`. Levels outside keep the image's colours.
Palette ThresholdLut(const Palette& base, const LevelSet& levels, Rgb colour);

/// Fills the 1-bit `plane` (the image's size) from the 8-bit `image`: a pixel is set exactly
/// when the image value is in `levels`. Rows bottom-up as stored. Progress every
/// height / 19 + 1 rows; on Cancel `plane` is partly written and Status::Cancelled() returned.
Status FillThresholdPlane(const Dib& image, const LevelSet& levels, Dib& plane, Progress& progress);

/// Rebuilds plane `index` of the record from its `thresholdLevels` set. A plane that exists and is
/// modified is kept until its replacement is complete: the question msg::ThresholdOverlayInUse (%d
/// = index + 1) comes first (anything but Yes returns msg::ThresholdOverlayInUse with the plane
/// unchanged), and a Cancel or a failure afterwards still leaves the old plane as it was. On
/// success the plane is new, without extent, thresholded, modified and displayed, in its colour.
/// Errors: msg::InternalError (no image), msg::InternalError wrapping msg::OverlaysInternalFailure
/// (index outside 0 … 4), msg::Requires8BitTypo (not 8 bits), msg::InsufficientMemory (memory).
Status BuildThresholdOverlay(ImageRecord& record, int index, Prompter& prompter,
                             Progress& progress);

/// OK of the threshold dialog: for each overlay 0 … 3 with a new level set, stores it and
/// rebuilds the plane. A failed overlay gets its old set back; after a No to
/// msg::ThresholdOverlayInUse the next overlay is still built, after any other failure (Cancel
/// included) none is. Returns the first failure that stopped the run, or ok.
Status ApplyThresholds(ImageRecord& record,
                       const std::array<std::optional<LevelSet>, kUserOverlayCount>& changes,
                       Prompter& prompter, Progress& progress);

}  // namespace orvel
