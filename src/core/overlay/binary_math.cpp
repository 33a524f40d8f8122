#include "overlay/binary_math.h"

#include <vector>

#include "overlay/overlay_status.h"
#include "overlay/plane_operations.h"
#include "overlay/plane_words.h"

namespace orvel {

namespace {
constexpr int kInternalsFailure = 18070;
constexpr int kSourceMissing = 18060;
constexpr int kSource2Missing = 18061;
constexpr int kNoOverlay = 18054;

bool SamePlaneSize(const Dib& p, const Dib& q) {
    return !p.null() && !q.null() && p.bitCount() == 1 && q.bitCount() == 1 &&
           p.width() == q.width() && p.height() == q.height();
}
}  // namespace

Status CombinePlanes(PlaneOp op, const Dib& a, const Dib* b, Dib& dest, Progress& progress) {
    const bool two = op == PlaneOp::And || op == PlaneOp::Or || op == PlaneOp::Xor;
    if (!SamePlaneSize(a, dest) || (two && (!b || !SamePlaneSize(*b, dest))))
        return WrappedStatus(kInternalErrorClass, kInternalsFailure);
    using namespace planewords;
    const int w = dest.width(), h = dest.height();
    const int n = WordsPerRow(w);
    const size_t stride = dest.stride();
    const uint64_t tail = TailMask(w);
    std::vector<uint64_t> ra(static_cast<size_t>(n)), rb(static_cast<size_t>(n));
    for (int y = 0; y < h; ++y) {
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
        x[n - 1] &= tail;
        uint8_t* out = dest.row(y);
        std::memset(out, 0, stride);
        StoreRow(x, n, out, stride);
    }
    return {};
}

Status RunOverlayMath(ImageRecord& record, const OverlayMathRequest& request, Progress& progress) {
    const auto user = [](int i) { return i >= 0 && i < kUserOverlayCount; };
    if (!user(request.destination) || !user(request.source1) || !user(request.source2))
        return WrappedStatus(kInternalErrorClass, kInternalsFailure);
    const int d = request.destination;
    OverlayPlane& dest = record.planes[static_cast<size_t>(d)];
    if (request.operation == OverlayMathOperation::Clear) {
        ClearOverlayPlane(record, d);
        dest.fModified = 1;
        return {};
    }
    const PlaneOp op =
        request.operation == OverlayMathOperation::Copy ? PlaneOp::Copy : request.function;
    const OverlayPlane& s1 = record.planes[static_cast<size_t>(request.source1)];
    const OverlayPlane& s2 = record.planes[static_cast<size_t>(request.source2)];
    if (!s1.created()) return WrappedStatus(kWarningClass, kSourceMissing);
    const bool two = op == PlaneOp::And || op == PlaneOp::Or || op == PlaneOp::Xor;
    if (two && !s2.created()) return WrappedStatus(kWarningClass, kSource2Missing);

    OverlayPlane backup = dest;  // the whole entry: a Cancel puts bitmap and flags back
    if (!dest.created() && CreateOverlayPlane(record, d) != kPlaneCreated)
        return WrappedStatus(kWarningClass, kNoOverlay);
    static constexpr int kOpText[] = {22536, 22534, 22535, 22533,
                                      22537};  // and, or, xor, not, copy
    progress.SetText(MessageText(22532), MessageText(kOpText[static_cast<int>(op)]));
    // A destination that is also a source is safe: each row of every source is read before
    // the same row of the destination is written.
    Status s =
        CombinePlanes(op, record.planes[static_cast<size_t>(request.source1)].hdib,
                      two ? &record.planes[static_cast<size_t>(request.source2)].hdib : nullptr,
                      dest.hdib, progress);
    if (!s) {
        dest = std::move(backup);
        return s;
    }
    dest.fModified = 1;
    return {};
}

}  // namespace orvel
