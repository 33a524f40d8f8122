/*
 * Lays two 8-bit images over each other at a chosen point in each and puts the outcome in the
 * bottom document. CheckSplicePair tests the depth and asks the user; ApplySplice asks nothing, so
 * a caller that wants the questions runs the check first. ApplySplice draws through SpliceImages
 * and then works out the layout again with ComputeSpliceLayout, so the calibration shift matches
 * the place where the pixels went.
 */
#include "core/process/splice.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/process/crop.h"
#include "core/process/result_record.h"

namespace orvel {
namespace {}  // namespace

// For a 100 × 80 top image with its point at (10, 20) and a 60 × 50 bottom image with its point at
// (30, 5), the result is 30 + 90 = 120 wide and 20 + 60 = 80 high. The top image moves right by 20
// and the bottom image up by 15, so both points land on (30, 20). In each direction at least one
// of the two offsets is 0.
SpliceLayout ComputeSpliceLayout(int topWidth, int topHeight, SplicePoint top, int bottomWidth,
                                 int bottomHeight, SplicePoint bottom) {
    SpliceLayout l;
    l.resultWidth = std::max(top.x, bottom.x) + std::max(topWidth - top.x, bottomWidth - bottom.x);
    l.resultHeight =
        std::max(top.y, bottom.y) + std::max(topHeight - top.y, bottomHeight - bottom.y);
    l.xTopAt = top.x < bottom.x ? bottom.x - top.x : 0;
    l.xBottomAt = top.x >= bottom.x ? top.x - bottom.x : 0;
    l.yTopAt = top.y < bottom.y ? bottom.y - top.y : 0;
    l.yBottomAt = top.y >= bottom.y ? top.y - bottom.y : 0;
    return l;
}

bool SplicePointOnImage(const Dib& image, SplicePoint p) {
    return !image.null() && p.x >= 0 && p.y >= 0 && p.x < image.width() && p.y < image.height();
}

static Status SpliceImagesUnguarded(const Dib& top, const Dib& bottom, const Palette& bottomLut,
                                    SplicePoint ptTop, SplicePoint ptBottom, Dib& result,
                                    Progress& progress) {
    if (top.null() || bottom.null())
        return Status(msg::InternalError, MessageText(msg::DibCorrupted));
    if (top.bitCount() != 8 || bottom.bitCount() != 8) return Status(msg::SpliceNot8Bit);
    if (!SplicePointOnImage(top, ptTop) || !SplicePointOnImage(bottom, ptBottom))
        return Status(msg::ClickPointInWindow);
    const SpliceLayout l = ComputeSpliceLayout(top.width(), top.height(), ptTop, bottom.width(),
                                               bottom.height(), ptBottom);
    Dib out = DibCreate(l.resultWidth, l.resultHeight, 8);
    if (out.null()) return Status(msg::InsufficientMemory);
    out.setPalette(bottomLut);
    progress.SetText(MessageText(msg::SplicingImages));
    for (int r = 0; r < l.resultHeight; ++r) {
        if (r % 16 == 0 && progress.Step(r, l.resultHeight)) return Status::Cancelled();
        uint8_t* row = out.row(r);
        // With yBottomAt = 15 and a bottom image 50 rows high, result rows 15 to 64 take its rows
        // 0 to 49.
        if (r >= l.yBottomAt && r < l.yBottomAt + bottom.height())
            std::memcpy(row + l.xBottomAt, bottom.row(r - l.yBottomAt),
                        static_cast<size_t>(bottom.width()));
        if (r >= l.yTopAt && r < l.yTopAt + top.height())
            std::memcpy(row + l.xTopAt, top.row(r - l.yTopAt), static_cast<size_t>(top.width()));
    }
    // The caller's bitmap is assigned after the last row, so a cancelled or failed splice leaves
    // it untouched.
    result = std::move(out);
    return {};
}

// Memory runs out only in allocations made before anything is committed, so the
// inputs are still as they were.
Status SpliceImages(const Dib& top, const Dib& bottom, const Palette& bottomLut, SplicePoint ptTop,
                    SplicePoint ptBottom, Dib& result, Progress& progress) {
    try {
        return SpliceImagesUnguarded(top, bottom, bottomLut, ptTop, ptBottom, result, progress);
    } catch (const std::bad_alloc&) {
        return Status(msg::InsufficientMemory);
    }
}

Status CheckSplicePair(const ImageDocument& top, const ImageDocument& bottom,
                       const SpliceOptions& options, Prompter& prompter) {
    const Dib& t = top.record().image;
    const Dib& b = bottom.record().image;
    // The depth test comes before both messages, so a pair that cannot be spliced is refused
    // without asking anything.
    if (t.bitCount() != 8 || b.bitCount() != 8) return Status(msg::SpliceNot8Bit);
    if (options.noviceWarnings && (!DibIsGray(t) || !DibIsGray(b)))
        MessageBoxById(prompter, msg::SpliceColorImage, kButtonOk | kIconInformation);
    if (!ConfirmReplacing(bottom.record(), msg::SpliceModifiesBottomImage,
                          options.confirmModifications, prompter))
        return Status::Cancelled();
    return {};
}

Status ApplySplice(const ImageDocument& top, ImageDocument& bottom, SplicePoint ptTop,
                   SplicePoint ptBottom, Progress& progress) {
    Dib result;
    if (Status s = SpliceImages(top.record().image, bottom.record().image, bottom.record().palette,
                                ptTop, ptBottom, result, progress);
        !s)
        return s;
    // The bottom image moves to (xBottomAt, yBottomAt) in the result; its calibration moves
    // with it, as a crop's does, so every measured pixel keeps its calibrated place.
    const Dib& b = bottom.record().image;
    // The layout needs the old bottom image's size, and b refers into the record that
    // ReplaceWithResult overwrites, so this must come before the replacement.
    const SpliceLayout l =
        ComputeSpliceLayout(top.record().image.width(), top.record().image.height(), ptTop,
                            b.width(), b.height(), ptBottom);
    const Calibration shifted =
        ShiftCalibration(bottom.record().calibration, -l.xBottomAt, -l.yBottomAt);
    ReplaceWithResult(bottom, std::move(result));
    // ResultRecord has copied the old, unshifted calibration into the new record, so the shifted
    // one is set after it.
    bottom.record().calibration = shifted;
    return {};
}

}  // namespace orvel
