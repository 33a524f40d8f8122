#include "process/splice.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/messages.h"
#include "process/crop.h"
#include "process/result_record.h"

namespace orvel {
namespace {

constexpr int kNot8Bit = 22706;
constexpr int kColourNote = 22705;
constexpr int kConfirmBottom = 22701;
constexpr int kClickInWindow = 22702;
constexpr int kCorrupted = 18039;

}  // namespace

SpliceLayout ComputeSpliceLayout(int cxTop, int cyTop, SplicePoint top, int cxBottom, int cyBottom,
                                 SplicePoint bottom) {
    SpliceLayout l;
    l.cxResult = std::max(top.x, bottom.x) + std::max(cxTop - top.x, cxBottom - bottom.x);
    l.cyResult = std::max(top.y, bottom.y) + std::max(cyTop - top.y, cyBottom - bottom.y);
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
    if (top.null() || bottom.null()) return Status(kInternalErrorClass, MessageText(kCorrupted));
    if (top.bitCount() != 8 || bottom.bitCount() != 8) return Status(kNot8Bit);
    if (!SplicePointOnImage(top, ptTop) || !SplicePointOnImage(bottom, ptBottom))
        return Status(kClickInWindow);
    const SpliceLayout l = ComputeSpliceLayout(top.width(), top.height(), ptTop, bottom.width(),
                                               bottom.height(), ptBottom);
    Dib out = DibCreate(l.cxResult, l.cyResult, 8);
    if (out.null()) return Status(16290);
    out.setPalette(bottomLut);
    progress.SetText(MessageText(22711));
    for (int r = 0; r < l.cyResult; ++r) {
        if (r % 16 == 0 && progress.Step(r, l.cyResult)) return Status::Cancelled();
        uint8_t* row = out.row(r);
        if (r >= l.yBottomAt && r < l.yBottomAt + bottom.height())
            std::memcpy(row + l.xBottomAt, bottom.row(r - l.yBottomAt),
                        static_cast<size_t>(bottom.width()));
        if (r >= l.yTopAt && r < l.yTopAt + top.height())
            std::memcpy(row + l.xTopAt, top.row(r - l.yTopAt), static_cast<size_t>(top.width()));
    }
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
        return Status(16290);
    }
}

Status CheckSplicePair(const ImageDocument& top, const ImageDocument& bottom,
                       const SpliceOptions& options, Prompter& prompter) {
    const Dib& t = top.record().hbi;
    const Dib& b = bottom.record().hbi;
    if (t.bitCount() != 8 || b.bitCount() != 8) return Status(kNot8Bit);
    if (options.noviceWarnings && (!DibIsGray(t) || !DibIsGray(b)))
        MessageBoxById(prompter, kColourNote, MB_OK | MB_ICONINFORMATION);
    if (!ConfirmReplacing(bottom.record(), kConfirmBottom, options.confirmModifications, prompter))
        return Status::Cancelled();
    return {};
}

Status ApplySplice(const ImageDocument& top, ImageDocument& bottom, SplicePoint ptTop,
                   SplicePoint ptBottom, Progress& progress) {
    Dib result;
    if (Status s = SpliceImages(top.record().hbi, bottom.record().hbi, bottom.record().hpal, ptTop,
                                ptBottom, result, progress);
        !s)
        return s;
    // The bottom image moves to (xBottomAt, yBottomAt) in the result; its calibration moves
    // with it, as a crop's does, so every measured pixel keeps its calibrated place.
    const Dib& b = bottom.record().hbi;
    const SpliceLayout l = ComputeSpliceLayout(top.record().hbi.width(), top.record().hbi.height(),
                                               ptTop, b.width(), b.height(), ptBottom);
    const Calibration shifted = ShiftCalibration(bottom.record().calibration, -l.xBottomAt, -l.yBottomAt);
    ReplaceWithResult(bottom, std::move(result));
    bottom.record().calibration = shifted;
    return {};
}

}  // namespace orvel
