/*
 * Combines two 8-bit images pixel by pixel and can put the result in place of the destination
 * document's image. ApplyImageMath asks for confirmation, then CombineImages checks the inputs and
 * allocates the output, CombinePixels splits the rows into bands, and CombineBand runs the
 * arithmetic. Each band uses hand-written AVX2 code where UseAvx2() holds and leaves the remaining
 * pixels to CombineRow, so both must give identical bytes. The output is a separate bitmap handed
 * over only after the last row, so a cancel or failure leaves the inputs unchanged.
 */
#include "core/process/image_math.h"

#include <algorithm>
#include <new>

#include "core/base/msg.h"
#include "core/base/parallel.h"
#include "core/process/pixel_loops.h"
#include "core/process/result_record.h"

namespace orvel {
namespace {

// Portable form of the three operations. It handles whole rows without AVX2 and the tail of up to
// 31 pixels with it.
ORVEL_KERNEL
void CombineRow(const uint8_t* s, const uint8_t* d, int w, MathOperation op, uint8_t* r) {
    switch (op) {
        case MathOperation::Add:
            // The bytes are promoted to int before adding, so 200 + 100 reaches min as 300 and is
            // stored as 255 instead of wrapping to 44.
            for (int x = 0; x < w; ++x) r[x] = static_cast<uint8_t>(std::min(s[x] + d[x], 255));
            break;
        case MathOperation::Subtract:
            // Adding 255 first keeps the sum within 0 … 510, so the shift never sees a negative
            // value: 10 − 12 + 255 = 253 gives 126.
            for (int x = 0; x < w; ++x) r[x] = static_cast<uint8_t>((s[x] - d[x] + 255) >> 1);
            break;
        case MathOperation::Average:
            for (int x = 0; x < w; ++x) r[x] = static_cast<uint8_t>((s[x] + d[x]) >> 1);
            break;
    }
}

#if ORVEL_HAVE_AVX2_PATHS
// 32 pixels at a time with byte arithmetic: saturating add; the truncating mean as the
// rounding mean minus the odd bit; subtract as the truncating mean of s and 255 − d.
__attribute__((target("avx2"))) inline __m256i Combine32(__m256i a, __m256i b, MathOperation op) {
    if (op == MathOperation::Add) return _mm256_adds_epu8(a, b);
    // XOR with all ones turns d into 255 − d, and the mean below then computes (s + 255 − d) / 2
    // without leaving 8 bits.
    if (op == MathOperation::Subtract) b = _mm256_xor_si256(b, _mm256_set1_epi8(-1));
    // _mm256_avg_epu8 rounds up when the sum is odd, and the sum is odd exactly when the lowest
    // bits differ. For s = 10 and inverted d = 243 it gives 127, and taking off the odd bit gives
    // 126, as in CombineRow.
    const __m256i odd = _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1));
    return _mm256_sub_epi8(_mm256_avg_epu8(a, b), odd);
}

// Long runs (whole packed images between polls) write with streaming stores: the result is
// a new image, so its lines need not be read into the cache first.
__attribute__((target("avx2"))) int CombineRowIntrinsics(const uint8_t* s, const uint8_t* d, int w,
                                                         MathOperation op, uint8_t* r) {
#define load(p) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
    int x = 0;
    if (w >= (1 << 16)) {
        // One unaligned store covers the first 32 pixels, so the loop below can begin at an
        // aligned address inside or just after them.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(r), Combine32(load(s), load(d), op));
        // Streaming stores fault on an address that is not 32-byte aligned. With r 8 bytes past a
        // boundary x starts at 24, and with r aligned it starts at 32; pixels from x to 31 are
        // simply written again with the same values.
        x = static_cast<int>(32 - (reinterpret_cast<uintptr_t>(r) & 31));
        for (; x + 32 <= w; x += 32)
            _mm256_stream_si256(reinterpret_cast<__m256i*>(r + x),
                                Combine32(load(s + x), load(d + x), op));
        // Streaming stores are weakly ordered; the fence makes them visible before any later
        // store, such as one that tells another thread the band is finished.
        _mm_sfence();
#undef load
        // The return value is the number of pixels written from the left; the caller must finish
        // the rest.
        return x;
    }
    for (; x + 32 <= w; x += 32)
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(r + x),
            Combine32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x)),
                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x)), op));
    return x;
}
#endif

ORVEL_DISPATCH_BAND(CombineRow,
                    (const uint8_t* s, const uint8_t* d, int w, MathOperation op, uint8_t* r),
                    (s, d, w, op, r))

}  // namespace

// The return after the switch covers values outside the three enumerators.
int MathProgressLine(MathOperation op) {
    switch (op) {
        case MathOperation::Add:
            return msg::AddingImages;
        case MathOperation::Subtract:
            return msg::SubtractingImages;
        case MathOperation::Average:
            return msg::AveragingImages;
    }
    return msg::AddingImages;
}

namespace {

// Rows [y0, y1) of one band; rows that follow each other without padding run as one long row.
void CombineBand(ConstView8 source, ConstView8 dest, MathOperation op, View8 out, int w,
                 bool packed, int y0, int y1) {
#if ORVEL_HAVE_AVX2_PATHS
    const bool avx2 = UseAvx2();
#endif
    for (int y = y0; y < y1;) {
        // A packed band is taken as one run, so the loop body executes once. CombineImages keeps
        // both sides below 32768, which limits w * rows to 32767² = 1,073,676,289 and lets it fit
        // an int.
        const int rows = packed ? y1 - y : 1;
        const int len = w * rows;
        int done = 0;
#if ORVEL_HAVE_AVX2_PATHS
        if (avx2) done = CombineRowIntrinsics(source.row(y), dest.row(y), len, op, out.row(y));
#endif
        // Starts where the vector code stopped; done stays 0 without AVX2, and then the whole run
        // is computed here.
        CombineRowFor()(source.row(y) + done, dest.row(y) + done, len - done, op,
                        out.row(y) + done);
        y += rows;
    }
}

}  // namespace

Status CombinePixels(ConstView8 source, ConstView8 dest, MathOperation op, View8 out,
                     Progress& progress) {
    const int w = std::min({source.width, dest.width, out.width});
    const int h = std::min({source.height, dest.height, out.height});
    // The + 1 keeps the divisor of the poll test above zero for images under 19 rows. A height of
    // 480 gives 26, so rows 0, 26, … 468 poll, 19 in all.
    const int every = h / 19 + 1;
    // Rows may be joined only if none of the three views has padding or extra columns; otherwise
    // the long run would combine bytes that are not pixels of the common area.
    const bool packed = source.stride == w && dest.stride == w && out.stride == w &&
                        source.width == w && dest.width == w && out.width == w;
    const bool done = ParallelRows(
        0, h, RowsForPixels(w, 1 << 16), [&](int y) { return y % every == 0; },
        [&](int y) { return progress.Step(y, h); },
        [&](int y0, int y1) { CombineBand(source, dest, op, out, w, packed, y0, y1); });
    return done ? Status{} : Status::Cancelled();
}

static Status CombineImagesUnguarded(const Dib& source, const Dib& dest, MathOperation op,
                                     Dib& result, Progress& progress) {
    // The null test comes first because the lines below read the depth and size of both images.
    if (source.null() || dest.null()) return Status(msg::InternalError);
    if (source.bitCount() != 8 || dest.bitCount() != 8) return Status(msg::Requires8BitTypo);
    const int w = std::min(source.width(), dest.width());
    const int h = std::min(source.height(), dest.height());
    if (w >= 32768 || h >= 32768) return Status(msg::ImageTooLarge);
    progress.SetText(MessageText(msg::ImageMath), MessageText(MathProgressLine(op)));
    Dib out = DibCreate(w, h, 8);
    if (out.null()) return Status(msg::InsufficientMemory);
    if (Status s = CombinePixels(source.view8(), dest.view8(), op, out.view8(), progress); !s)
        return s;
    // Assigned last, so every earlier return leaves the caller's result as it was.
    result = std::move(out);
    return {};
}

// Memory runs out only in allocations made before anything is committed, so the
// inputs are still as they were.
Status CombineImages(const Dib& source, const Dib& dest, MathOperation op, Dib& result,
                     Progress& progress) {
    try {
        return CombineImagesUnguarded(source, dest, op, result, progress);
    } catch (const std::bad_alloc&) {
        // A null bitmap from DibCreate gives the same status, so callers see one message however
        // memory ran out.
        return Status(msg::InsufficientMemory);
    }
}

Status MathImageChoices(std::span<ImageDocument* const> open, std::vector<ImageDocument*>& out,
                        int& sourceIndex, int& destIndex) {
    out.clear();
    // Null entries are skipped, so the indices refer to out and not to open. With a colour image
    // followed by grey A and grey B, out is {A, B}, the source is 0 and the destination 1.
    for (ImageDocument* d : open)
        if (d && DibIsGray8(d->record().image)) out.push_back(d);
    if (out.empty()) return Status(msg::ImageMathNeedsMonoImage);
    sourceIndex = 0;
    // A single candidate serves as both source and destination.
    destIndex = out.size() > 1 ? 1 : 0;
    return {};
}

Status ApplyImageMath(ImageDocument& source, ImageDocument& dest, MathOperation op,
                      const MathOptions& options, Prompter& prompter, Progress& progress) {
    if (!ConfirmReplacing(dest.record(), msg::ModifyDestinationImage, options.confirmModifications,
                          prompter))
        return Status::Cancelled();
    Dib result;
    if (Status s = CombineImages(source.record().image, dest.record().image, op, result, progress);
        !s)
        return s;
    // Source and destination may be the same document, so the replacement has to wait until all
    // pixels have been read.
    ReplaceWithResult(dest, std::move(result));
    return {};
}

}  // namespace orvel
