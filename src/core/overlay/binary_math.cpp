/*
 * Combines one-bit overlay planes pixel by pixel, a 64-bit word at a time. RunOverlayMath checks a
 * request against the image record, keeps a copy of the destination entry, creates the destination
 * if it is absent and hands the bitmaps to CombinePlanes. CombinePlanes loads source rows into
 * buffers, combines them there and stores the result, so it can stop between rows with the plane
 * half done. Undoing that is left to RunOverlayMath, which puts the copied entry back when the
 * combination fails.
 */
#include "core/overlay/binary_math.h"

#include <vector>

#include "core/base/msg.h"
#include "core/overlay/overlay_status.h"
#include "core/overlay/plane_operations.h"
#include "core/overlay/plane_words.h"

namespace orvel {

namespace {

// Null planes and planes deeper than one bit fail here, so the row loops need no such checks.
bool SamePlaneSize(const Dib& p, const Dib& q) {
    return !p.null() && !q.null() && p.bitCount() == 1 && q.bitCount() == 1 &&
           p.width() == q.width() && p.height() == q.height();
}
}  // namespace

Status CombinePlanes(PlaneOp op, const Dib& a, const Dib* b, Dib& dest, Progress& progress) {
    // Copy and Not leave b unread, so it may be null for them.
    const bool two = op == PlaneOp::And || op == PlaneOp::Or || op == PlaneOp::Xor;
    if (!SamePlaneSize(a, dest) || (two && (!b || !SamePlaneSize(*b, dest))))
        return WrappedStatus(msg::InternalError, msg::OverlaysInternalFailure);
    using namespace planewords;
    const int w = dest.width(), h = dest.height();
    const int n = WordsPerRow(w);
    const size_t stride = dest.stride();
    const uint64_t tail = TailMask(w);
    std::vector<uint64_t> ra(static_cast<size_t>(n)), rb(static_cast<size_t>(n));
    for (int y = 0; y < h; ++y) {
        // Polled before the row is touched: a Cancel at row 20 leaves rows 0 to 19 written.
        if (y % 10 == 0 && progress.Step(y, h)) return Status::Cancelled();
        LoadRow(a.row(y), stride, ra.data(), n);
        if (two) LoadRow(b->row(y), stride, rb.data(), n);
        uint64_t* x = ra.data();
        const uint64_t* z = rb.data();
        switch (op) {
            case PlaneOp::And:
                for (int i = 0; i < n; ++i) x[i] &= z[i];
                break;
            case PlaneOp::Or:
                for (int i = 0; i < n; ++i) x[i] |= z[i];
                break;
            case PlaneOp::Xor:
                for (int i = 0; i < n; ++i) x[i] ^= z[i];
                break;
            case PlaneOp::Not:
                for (int i = 0; i < n; ++i) x[i] = ~x[i];
                break;
            case PlaneOp::Copy:
                break;
        }
        // Not turns the unused bits of the last word into ones, and the mask clears them again. At
        // width 70 the second word keeps 6 bits.
        x[n - 1] &= tail;
        uint8_t* out = dest.row(y);
        std::memset(out, 0, stride);
        StoreRow(x, n, out, stride);
    }
    return {};
}

Status RunOverlayMath(ImageRecord& record, const OverlayMathRequest& request, Progress& progress) {
    // The indexes must be in range even where the operation ignores them, as Clear does with both
    // sources.
    const auto user = [](int i) { return i >= 0 && i < kUserOverlayCount; };
    if (!user(request.destination) || !user(request.source1) || !user(request.source2))
        return WrappedStatus(msg::InternalError, msg::OverlaysInternalFailure);
    const int d = request.destination;
    OverlayPlane& dest = record.planes[static_cast<size_t>(d)];
    if (request.operation == OverlayMathOperation::Clear) {
        ClearOverlayPlane(record, d);
        dest.modified = 1;
        return {};
    }
    const PlaneOp op =
        request.operation == OverlayMathOperation::Copy ? PlaneOp::Copy : request.function;
    const OverlayPlane& s1 = record.planes[static_cast<size_t>(request.source1)];
    const OverlayPlane& s2 = record.planes[static_cast<size_t>(request.source2)];
    // The source checks come before the destination is created, so a refused request changes
    // nothing.
    if (!s1.created()) return WrappedStatus(msg::Warning, msg::SourceOverlayMissing);
    const bool two = op == PlaneOp::And || op == PlaneOp::Or || op == PlaneOp::Xor;
    if (two && !s2.created()) return WrappedStatus(msg::Warning, msg::Source2OverlayMissing);

    OverlayPlane backup = dest;  // the whole entry: a Cancel puts bitmap and flags back
    if (!dest.created() && CreateOverlayPlane(record, d) != kPlaneCreated)
        return WrappedStatus(msg::Warning, msg::UnableAllocateOverlay);
    // Indexed by the PlaneOp value, so the order must follow the enum.
    static constexpr int kOpText[] = {msg::ApplyingAnd, msg::ApplyingOr, msg::ApplyingXor,
                                      msg::ApplyingNot, msg::Copying};  // and, or, xor, not, copy
    progress.SetText(MessageText(msg::BinaryMath), MessageText(kOpText[static_cast<int>(op)]));
    // A destination that is also a source is safe: each row of every source is read before
    // the same row of the destination is written.
    Status s =
        CombinePlanes(op, record.planes[static_cast<size_t>(request.source1)].bitmap,
                      two ? &record.planes[static_cast<size_t>(request.source2)].bitmap : nullptr,
                      dest.bitmap, progress);
    // A plane size mismatch ends here too, and a destination created above becomes absent again.
    if (!s) {
        dest = std::move(backup);
        return s;
    }
    dest.modified = 1;
    return {};
}

}  // namespace orvel
