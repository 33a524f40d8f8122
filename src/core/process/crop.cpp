/*
 * Keeps a selection on an image and carries out the two edits that use it: cropping to it and
 * filling it with a grey. Start and MoveCorner hold the corners inside the image, and normalized
 * puts them in order for the pixel work. Both edits check the selection first, then ask the user
 * where needed, then build their result in a separate record. That record replaces the caller's in
 * the last step, so a refusal or an error leaves the caller's record as it was.
 */
#include "core/process/crop.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/base/msg.h"
#include "core/image/nearest_colour.h"
#include "core/process/remap.h"
#include "core/process/result_record.h"

namespace orvel {
namespace {

// Corners are inclusive, so in an image 100 pixels wide x1 may be at most 99. The row copies and
// fills below rely on this check for their bounds.
bool Inside(const Dib& d, const SelectionRect& r) {
    return !d.null() && r.x0 >= 0 && r.y0 >= 0 && r.x1 < d.width() && r.y1 < d.height() &&
           r.x0 <= r.x1 && r.y0 <= r.y1;
}

Status CheckSelection(const ImageRecord& record, const EditSelection& sel, int not8Bit) {
    if (!sel.selected) return Status(msg::SelectAreaFirst);
    // Start already marks the area as selected with both corners on one pixel, so a click without
    // a drag ends here and not in the check above.
    if (sel.singlePixel()) return Status(msg::SelectionSinglePixel);
    if (record.display.bitCount() != 8) return Status(not8Bit);
    return {};
}

bool Ask(Prompter& prompter, int id) {
    return MessageBoxById(prompter, id, kButtonsYesNo | kIconQuestion) == kAnswerYes;
}

}  // namespace

void EditSelection::Start(int x, int y, int cx, int cy) {
    imageWidth = cx;
    imageHeight = cy;
    // For an empty image cx − 1 would be −1, and std::clamp needs its upper bound not to be below
    // the lower one; the max pins the corner to 0.
    x0 = x1 = std::clamp(x, 0, std::max(0, cx - 1));
    y0 = y1 = std::clamp(y, 0, std::max(0, cy - 1));
    selected = true;
}

void EditSelection::MoveCorner(int x, int y) {
    // The limits are the sizes stored by Start, so Start has to come first; until then they are 0
    // and the corner stays at 0.
    x1 = std::clamp(x, 0, std::max(0, imageWidth - 1));
    y1 = std::clamp(y, 0, std::max(0, imageHeight - 1));
}

SelectionRect EditSelection::normalized() const {
    // The moving corner may lie on either side of the anchor: (80, 60) dragged to (20, 10) gives
    // 20 to 80 by 10 to 60, 61 pixels wide.
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

Dib CropPixels(const Dib& image, const SelectionRect& r) {
    if (!Inside(image, r) || (image.bitCount() != 8 && image.bitCount() != 24)) return {};
    Dib out = DibCreate(r.width(), r.height(), image.bitCount());
    if (out.null()) return {};
    out.setPalette(image.palette());
    const size_t bpp = static_cast<size_t>(image.bitCount() / 8);
    // Rows go one at a time because a source row can be longer than a result row. With x0 = 10 and
    // width 5 at 24 bits, 15 bytes are copied from byte 30 of the row.
    for (int i = 0; i < r.height(); ++i)
        std::memcpy(out.row(i), image.row(r.y0 + i) + bpp * static_cast<size_t>(r.x0),
                    bpp * static_cast<size_t>(r.width()));
    return out;
}

Dib CropPlane(const Dib& plane, const SelectionRect& r) {
    if (!Inside(plane, r) || plane.bitCount() != 1) return {};
    Dib out = DibCreate(r.width(), r.height(), 1);
    if (out.null()) return {};
    out.setColor(0, plane.color(0));
    out.setColor(1, plane.color(1));
    const ConstPlaneView from = plane.plane();
    const PlaneView to = out.plane();
    // Pixels are moved singly because x0 need not fall on a byte boundary of the one-bit rows.
    for (int i = 0; i < r.height(); ++i)
        for (int x = 0; x < r.width(); ++x) to.set(x, i, from.get(r.x0 + x, r.y0 + i));
    return out;
}

Calibration ShiftCalibration(const Calibration& cal, int x0, int y0) {
    Calibration c = cal;
    // With a11 = 2, a12 = 0, c1 = 5 and x0 = 10, c1 becomes 25: new pixel 3 gives 31, just as old
    // pixel 13 did.
    c.c1 = cal.c1 + cal.a11 * x0 + cal.a12 * y0;
    c.c2 = cal.c2 + cal.a21 * x0 + cal.a22 * y0;
    for (auto& point : c.pixel)
        for (auto& p : point) {
            // A point outside the crop is kept and may turn negative: x = 5 with x0 = 20 becomes
            // −15.
            p.x = static_cast<int16_t>(p.x - x0);
            p.y = static_cast<int16_t>(p.y - y0);
        }
    return c;
}

static Status CropImageUnguarded(ImageRecord& record, const EditSelection& sel,
                                 const EditOptions& options, Prompter& prompter) {
    if (Status s = CheckSelection(record, sel, msg::CropNeeds8Bit); !s) return s;
    if (options.confirmModifications && ImageOrOverlaysModified(record) &&
        !Ask(prompter, msg::IrreversibleUnsaved))
        return Status::Cancelled();
    const SelectionRect r = sel.normalized();
    // This question does not depend on confirmModifications, so it is asked even with
    // confirmations off.
    if ((r.width() == 1 || r.height() == 1) && !Ask(prompter, msg::SelectionNarrow))
        return Status::Cancelled();

    // The colours are changed on a copy, so the record's own display bitmap keeps its table if a
    // later step fails.
    Dib shown = record.display;
    DibUseRgbColors(shown, record.palette);
    Dib pixels = CropPixels(shown, r);
    if (pixels.null()) return Status(msg::InsufficientMemory);
    ImageRecord out = ResultRecord(record, std::move(pixels));
    for (int i = 0; i < kUserOverlayCount; ++i) {
        const OverlayPlane& from = record.planes[static_cast<size_t>(i)];
        OverlayPlane copy = from;
        if (from.created()) {
            copy.bitmap = CropPlane(from.bitmap, r);
            if (copy.bitmap.null()) return Status(msg::InsufficientMemory);
        }
        // The old extent measured the uncropped plane; none means "the whole plane".
        copy.rcExtent = OverlayExtent{};
        out.planes[static_cast<size_t>(i)] = std::move(copy);
    }
    out.calibration = ShiftCalibration(record.calibration, r.x0, r.y0);
    record = std::move(out);
    return {};
}

// Memory runs out only in allocations made before anything is committed, so the
// inputs are still as they were.
Status CropImage(ImageRecord& record, const EditSelection& sel, const EditOptions& options,
                 Prompter& prompter) {
    try {
        return CropImageUnguarded(record, sel, options, prompter);
    } catch (const std::bad_alloc&) {
        return Status(msg::InsufficientMemory);
    }
}

static Status ClearSelectionUnguarded(ImageRecord& record, const EditSelection& sel, bool cut,
                                      const EditOptions& options, Prompter& prompter) {
    if (Status s = CheckSelection(record, sel, msg::CutCopyNeeds8Bit); !s) return s;
    // Only a cut asks here, and only about the image itself; a crop also counts modified overlays,
    // since it replaces them too.
    if (cut && options.confirmModifications && record.modified &&
        !Ask(prompter, msg::IrreversibleUnsaved))
        return Status::Cancelled();
    const SelectionRect r = sel.normalized();
    if ((r.width() == 1 || r.height() == 1) && !Ask(prompter, msg::SelectionNarrow))
        return Status::Cancelled();
    // The corners were held to the size given to Start, which need not be this display's, so they
    // are checked again before memset writes through row pointers.
    if (!Inside(record.display, r)) return Status(msg::InsufficientMemory);
    // Clamping comes before the narrowing, which would otherwise turn 300 into 44.
    const auto g = static_cast<uint8_t>(std::clamp(options.cutGrey, 0, 255));
    const int value = NearestPixelValue(record.palette, 256, Rgb{g, g, g});
    ImageRecord work = record;
    for (int y = r.y0; y <= r.y1; ++y)
        std::memset(work.display.row(y) + r.x0, value, static_cast<size_t>(r.width()));
    // The fill went into the display copy of work, so it must be committed before work replaces
    // the record; a failure discards work whole.
    if (Status s = CommitDisplayBitmap(work); !s) return s;
    work.modified = 1;
    work.histState = 0;
    record = std::move(work);
    return {};
}

Status ClearSelection(ImageRecord& record, const EditSelection& sel, bool cut,
                      const EditOptions& options, Prompter& prompter) {
    try {
        return ClearSelectionUnguarded(record, sel, cut, options, prompter);
    } catch (const std::bad_alloc&) {
        return Status(msg::InsufficientMemory);
    }
}

}  // namespace orvel
