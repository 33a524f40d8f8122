#include "core/process/gray_filters.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "core/base/field_checks.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/parallel.h"
#include "core/process/gray_filter_kernels.h"
#include "core/process/pixel_loops.h"

namespace orvel {
namespace {

Status Warning(int textId) {
    return Status(msg::Warning, MessageText(textId));
}

// Checks a filter's stored parameters as the dialog would accept them.
Status CheckParameters(const GrayFilter& f) {
    const int rankMax = f.kernelSize * f.kernelSize;
    if (f.useRank && (f.rank < 1 || f.rank > rankMax)) return Warning(msg::InvalidRank);
    if (f.pass == FilterPass::Rank && (f.rank < 1 || f.rank > 9)) return Warning(msg::InvalidRank);
    if (f.iterations < 1 || f.iterations > 99) return Warning(msg::InvalidIterationCount);
    if (f.useOffset && (f.offset < 0 || f.offset > 255)) return Warning(msg::InvalidOffset);
    const bool divides = f.pass == FilterPass::Convolve || f.pass == FilterPass::Roberts;
    if ((f.useDivisor || divides) && (f.divisor < 1 || f.divisor > 255))
        return Warning(msg::InvalidDivisor);
    return {};
}

// ---- Division by a small constant -----------------------------------------------------------

// Truncating division of sums |s| ≤ amax by d, as a multiply and shifts: q = ((a·m) >> 16)
// >> shift. The multiplier is checked against every a, so it is exact wherever it is used.
struct Divider {
    bool identity = false;  // d = 1
    bool fast = false;      // m and shift are exact for 0 … amax
    uint32_t m = 0;
    int shift = 0;
};

Divider MakeDivider(int32_t d, int32_t amax) {
    Divider r;
    if (d == 1) {
        r.identity = true;
        return r;
    }
    if (amax > 65535) return r;
    for (int sh = 0; sh < 16; ++sh) {
        const uint64_t m =
            ((uint64_t{1} << (16 + sh)) + static_cast<uint64_t>(d) - 1) / static_cast<uint64_t>(d);
        if (m > 65535) break;
        bool exact = true;
        for (int32_t a = 0; a <= amax && exact; ++a)
            exact = static_cast<int32_t>(((static_cast<uint32_t>(a) * m) >> 16) >> sh) == a / d;
        if (exact) {
            r.fast = true;
            r.m = static_cast<uint32_t>(m);
            r.shift = sh;
            return r;
        }
    }
    return r;
}

// ---- Row kernels ---------------------------------------------------------------------------
// Each processes the n = W − 2 interior outputs of one row from the rows above (r + 1), at (r)
// and below (r − 1); `out` points at output column 1.

// Finishes int16 sums: truncating division, offset, low 8 bits.
ORVEL_KERNEL
void FinishI16(const int16_t* __restrict acc, int n, uint8_t* __restrict out, Divider dv,
               int32_t offset) {
    const auto off = static_cast<int16_t>(offset);
    if (dv.identity) {
        for (int x = 0; x < n; ++x) out[x] = static_cast<uint8_t>(acc[x] + off);
        return;
    }
    const auto m = static_cast<uint16_t>(dv.m);
    const int sh = dv.shift;
    for (int x = 0; x < n; ++x) {
        const int16_t s = acc[x];
        const auto a = static_cast<uint16_t>(s < 0 ? -s : s);
        const auto q = static_cast<uint16_t>(
            static_cast<uint16_t>((static_cast<uint32_t>(a) * m) >> 16) >> sh);
        const auto sq = static_cast<int16_t>(s < 0 ? -q : q);
        out[x] = static_cast<uint8_t>(sq + off);
    }
}

// Sums of a kernel whose every partial sum fits 16 bits, tap by tap.
ORVEL_KERNEL
void ConvolveTapsI16(const uint8_t* const rows[3], const int32_t* k, int n,
                     int16_t* __restrict acc) {
    std::memset(acc, 0, sizeof(int16_t) * static_cast<size_t>(n));
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const int32_t w = k[3 * i + j];
            const uint8_t* __restrict p = rows[i] + j;
            if (w == 0) continue;
            if (w == 1) {
                for (int x = 0; x < n; ++x) acc[x] = static_cast<int16_t>(acc[x] + p[x]);
            } else if (w == -1) {
                for (int x = 0; x < n; ++x) acc[x] = static_cast<int16_t>(acc[x] - p[x]);
            } else {
                const auto w16 = static_cast<int16_t>(w);
                for (int x = 0; x < n; ++x) acc[x] = static_cast<int16_t>(acc[x] + w16 * p[x]);
            }
        }
    }
}

// The 3 × 3 box sum times one weight (a kernel of nine equal weights).
ORVEL_KERNEL
void BoxSumI16(const uint8_t* const rows[3], int32_t weight, int w, int16_t* __restrict col,
               int16_t* __restrict acc) {
    const uint8_t* __restrict a = rows[0];
    const uint8_t* __restrict b = rows[1];
    const uint8_t* __restrict c = rows[2];
    for (int x = 0; x < w; ++x) col[x] = static_cast<int16_t>(a[x] + b[x] + c[x]);
    const auto k = static_cast<int16_t>(weight);
    const int n = w - 2;
    for (int x = 0; x < n; ++x)
        acc[x] = static_cast<int16_t>(k * (col[x] + col[x + 1] + col[x + 2]));
}

// Any kernel: 32-bit sums wrapping as two's complement, exact double division.
void ConvolveRowWide(const uint8_t* const rows[3], const int32_t* k, int n, uint8_t* out,
                     int32_t divisor, int32_t offset) {
    for (int x = 0; x < n; ++x) {
        uint32_t s = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) s += static_cast<uint32_t>(k[3 * i + j]) * rows[i][x + j];
        const auto si = static_cast<int32_t>(s);
        // |si| < 2³¹ and divisor ≤ 255: the double quotient truncates to the C quotient.
        const auto q = static_cast<int32_t>(static_cast<double>(si) / divisor);
        out[x] = static_cast<uint8_t>(static_cast<uint32_t>(q) + static_cast<uint32_t>(offset));
    }
}

// Sorts each column (rows r − 1, r, r + 1) of the row once: lo ≤ md ≤ hi.
ORVEL_KERNEL
void SortColumns(const uint8_t* const rows[3], int w, uint8_t* __restrict lo,
                 uint8_t* __restrict md, uint8_t* __restrict hi) {
    const uint8_t* __restrict a = rows[0];
    const uint8_t* __restrict b = rows[1];
    const uint8_t* __restrict c = rows[2];
    for (int x = 0; x < w; ++x) {
        const uint8_t p = a[x], q = b[x], s = c[x];
        const uint8_t l1 = std::min(p, q), h1 = std::max(p, q);
        const uint8_t h = std::max(h1, s), t = std::min(h1, s);
        lo[x] = std::min(l1, t);
        md[x] = std::max(l1, t);
        hi[x] = h;
    }
}

// The largest (or smallest) of each column: all that ranks 1 and 9 need.
ORVEL_KERNEL
void ColumnExtremes(const uint8_t* const rows[3], int w, bool largest, uint8_t* __restrict out) {
    const uint8_t* __restrict a = rows[0];
    const uint8_t* __restrict b = rows[1];
    const uint8_t* __restrict c = rows[2];
    if (largest) {
        for (int x = 0; x < w; ++x) out[x] = std::max(std::max(a[x], b[x]), c[x]);
    } else {
        for (int x = 0; x < w; ++x) out[x] = std::min(std::min(a[x], b[x]), c[x]);
    }
}

#define ORVEL_CE(i, j)                            \
    do {                                          \
        const uint8_t lo_ = std::min(v[i], v[j]); \
        const uint8_t hi_ = std::max(v[i], v[j]); \
        v[i] = lo_;                               \
        v[j] = hi_;                               \
    } while (0)

// The rank-th largest of the nine values of three sorted columns: the nine-input sorting
// network whose first nine comparators sort the columns, so only the other sixteen run here.
// Unused outputs fall away at compile time.
template <int Rank>
ORVEL_KERNEL void RankNetwork(const uint8_t* __restrict lo, const uint8_t* __restrict md,
                              const uint8_t* __restrict hi, int n, uint8_t* __restrict out) {
    for (int x = 0; x < n; ++x) {
        uint8_t v[9] = {lo[x],     md[x],     hi[x],     lo[x + 1], md[x + 1],
                        hi[x + 1], lo[x + 2], md[x + 2], hi[x + 2]};
        ORVEL_CE(0, 3);
        ORVEL_CE(3, 6);
        ORVEL_CE(0, 3);
        ORVEL_CE(1, 4);
        ORVEL_CE(4, 7);
        ORVEL_CE(1, 4);
        ORVEL_CE(2, 5);
        ORVEL_CE(5, 8);
        ORVEL_CE(2, 5);
        ORVEL_CE(1, 3);
        ORVEL_CE(5, 7);
        ORVEL_CE(2, 6);
        ORVEL_CE(4, 6);
        ORVEL_CE(2, 4);
        ORVEL_CE(2, 3);
        ORVEL_CE(5, 6);
        out[x] = v[9 - Rank];
    }
}
#undef ORVEL_CE

ORVEL_KERNEL
void RankRow(int rank, const uint8_t* __restrict lo, const uint8_t* __restrict md,
             const uint8_t* __restrict hi, int n, uint8_t* __restrict out) {
    switch (rank) {
        case 1:
            for (int x = 0; x < n; ++x) out[x] = std::max(std::max(hi[x], hi[x + 1]), hi[x + 2]);
            break;
        case 9:
            for (int x = 0; x < n; ++x) out[x] = std::min(std::min(lo[x], lo[x + 1]), lo[x + 2]);
            break;
        case 5:
            // Median of nine = median of (largest low, median of middles, smallest high).
            for (int x = 0; x < n; ++x) {
                const uint8_t a = std::max(std::max(lo[x], lo[x + 1]), lo[x + 2]);
                const uint8_t c = std::min(std::min(hi[x], hi[x + 1]), hi[x + 2]);
                const uint8_t p = md[x], q = md[x + 1], s = md[x + 2];
                const uint8_t b = std::max(std::min(p, q), std::min(std::max(p, q), s));
                out[x] = std::max(std::min(a, b), std::min(std::max(a, b), c));
            }
            break;
        case 2:
            RankNetwork<2>(lo, md, hi, n, out);
            break;
        case 3:
            RankNetwork<3>(lo, md, hi, n, out);
            break;
        case 4:
            RankNetwork<4>(lo, md, hi, n, out);
            break;
        case 6:
            RankNetwork<6>(lo, md, hi, n, out);
            break;
        case 7:
            RankNetwork<7>(lo, md, hi, n, out);
            break;
        case 8:
            RankNetwork<8>(lo, md, hi, n, out);
            break;
        default:
            break;
    }
}

// Sobel gradients from the separable parts: v = below + 2·mid + above per column, so Gx =
// v(x + 1) − v(x − 1); d = below − above per column, so Gy = d(x − 1) + 2·d(x) + d(x + 1).
ORVEL_KERNEL
void SobelParts(const uint8_t* const rows[3], int w, int16_t* __restrict v, int16_t* __restrict d) {
    const uint8_t* __restrict above = rows[0];
    const uint8_t* __restrict mid = rows[1];
    const uint8_t* __restrict below = rows[2];
    for (int x = 0; x < w; ++x) {
        v[x] = static_cast<int16_t>(below[x] + 2 * mid[x] + above[x]);
        d[x] = static_cast<int16_t>(below[x] - above[x]);
    }
}

ORVEL_KERNEL void SobelMagnitudeRow(const int16_t* __restrict v, const int16_t* __restrict d, int n,
                                    uint8_t* __restrict out) {
    for (int x = 0; x < n; ++x) {
        const auto gx = static_cast<float>(v[x + 2] - v[x]);
        const auto gy = static_cast<float>(d[x] + 2 * d[x + 1] + d[x + 2]);
        // Gx² + Gy² ≤ 2 · 1020² is exact in float. trunc(min(√s, 255)): below 255² the
        // correctly rounded float root never reaches the next integer, so it truncates as
        // the double root does.
        const float s = std::min(gx * gx + gy * gy, 65025.0f);
        out[x] = static_cast<uint8_t>(static_cast<int32_t>(std::sqrt(s)));
    }
}

// Roberts differences of row r against row r − 1 for x = 0 … n − 1 (n = W − 2).
ORVEL_KERNEL
void RobertsDiff(bool northEast, const uint8_t* __restrict prev, const uint8_t* __restrict cur,
                 int n, int16_t* __restrict acc) {
    if (northEast) {
        for (int x = 0; x < n; ++x) acc[x] = static_cast<int16_t>(prev[x + 1] - cur[x]);
    } else {
        for (int x = 0; x < n; ++x) acc[x] = static_cast<int16_t>(prev[x] - cur[x + 1]);
    }
}

// ---- Passes --------------------------------------------------------------------------------
// A pass runs over bands of output rows on the worker threads; each band reads its rows and
// the halo rows above and below straight from `src`, which no band writes, so the bands are
// independent and the result does not depend on how the rows are split.

struct PassJob {
    const GrayFilter* f = nullptr;
    ConstView8 src;
    View8 dst;
    Divider dv;
    bool fast = false;      // the 16-bit convolution path
    bool allEqual = false;  // nine equal weights: the box sum
    bool magnitude = false;
    bool northEast = false;
};

bool Polls(int r, int every) {
    return r % every == 0;
}

// The same on one image (src and dst alike), as the later passes of a run go: rows are
// overwritten as they are filtered, so each band works from copies of the input rows it
// reads. Before any band of a chunk writes, the rows just outside every band are copied (the
// row below the chunk was copied before the chunk under it ran); a band then filters its rows
// a block at a time from a small scratch holding the block's input rows and the rows around
// them. Every output sees the previous pass's values, as it would out of place, and the whole
// run needs no second image-sized buffer.
template <class Band>
Status RunBandsInPlace(const PassJob& job, int first, int last, int every, Progress& progress,
                       Band band) {
    const int h = job.dst.height, w = job.dst.width;
    const auto rowBytes = static_cast<size_t>(w);
    const auto stride = static_cast<ptrdiff_t>((rowBytes + 63) & ~size_t{63});
    const int grain = RowsForPixels(w);
    const int threads = ThreadCount();
    const int chunk = std::max((last - first + 15) / 16, 2 * threads * grain);
    std::vector<uint8_t> halo, carry(rowBytes), nextCarry(rowBytes);
    std::memcpy(carry.data(), job.dst.row(first - 1), rowBytes);
    for (int a = first; a < last; a += chunk) {
        const int b = std::min(last, a + chunk);
        for (int r = a; r < b; ++r)
            if (Polls(r, every) && progress.Step(r, h - 1)) return Status::Cancelled();
        const int bands = std::clamp((b - a) / grain, 1, 4 * threads);
        auto start = [&](int k) { return a + static_cast<int>(int64_t{b - a} * k / bands); };
        // Band k's input rows below and above it: halo[2k], halo[2k + 1].
        halo.resize(2 * static_cast<size_t>(bands) * rowBytes);
        auto haloRow = [&](int k, int above) {
            return halo.data() +
                   (2 * static_cast<size_t>(k) + static_cast<size_t>(above)) * rowBytes;
        };
        std::memcpy(nextCarry.data(), job.dst.row(b - 1), rowBytes);
        ParallelFor(0, bands, 1, [&](int k0, int k1) {
            for (int k = k0; k < k1; ++k) {
                const int s = start(k), e = start(k + 1);
                std::memcpy(haloRow(k, 0), k == 0 ? carry.data() : job.dst.row(s - 1), rowBytes);
                if (e < h) std::memcpy(haloRow(k, 1), job.dst.row(e), rowBytes);
            }
        });
        ParallelFor(0, bands, 1, [&](int k0, int k1) {
            const int block = grain;
            std::vector<uint8_t> scratch(static_cast<size_t>(stride) *
                                         static_cast<size_t>(block + 2));
            uint8_t* const sc = scratch.data();
            for (int k = k0; k < k1; ++k) {
                const int s = start(k), e = start(k + 1);
                std::memcpy(sc, haloRow(k, 0), rowBytes);
                for (int p = s, filled = 0; p < e; p += filled) {
                    // Scratch row i holds input row p − 1 + i; row 0 is the previous block's
                    // last input row, still held in its scratch row `filled`.
                    if (p > s) std::memcpy(sc, sc + filled * stride, rowBytes);
                    filled = std::min(block, e - p);
                    for (int i = 1; i <= filled; ++i)
                        std::memcpy(sc + i * stride, job.dst.row(p - 1 + i), rowBytes);
                    const int q = p + filled;
                    if (q < e)
                        std::memcpy(sc + (filled + 1) * stride, job.dst.row(q), rowBytes);
                    else if (e < h)
                        std::memcpy(sc + (filled + 1) * stride, haloRow(k, 1), rowBytes);
                    PassJob sub = job;
                    sub.src = ConstView8{sc, w, filled + 2, stride};
                    sub.dst = View8{job.dst.row(p - 1), w, filled + 2, job.dst.stride};
                    band(sub, 1, filled + 1);
                }
            }
        });
        std::swap(carry, nextCarry);
    }
    return {};
}

// Rows first … last − 1 of `job` through `band`, polling every `every` rows with position r
// of H − 1 as the single-thread loop did.
template <class Band>
Status RunBands(const PassJob& job, int first, int last, int every, Progress& progress, Band band) {
    if (job.src.data == job.dst.data)
        return RunBandsInPlace(job, first, last, every, progress, band);
    const int h = job.src.height;
    const bool done = ParallelRows(
        first, last, RowsForPixels(job.src.width), [&](int r) { return Polls(r, every); },
        [&](int r) { return progress.Step(r, h - 1); }, [&](int r0, int r1) { band(job, r0, r1); });
    return done ? Status{} : Status::Cancelled();
}

ORVEL_KERNEL void ConvolveBand(const PassJob& j, int r0, int r1) {
    const GrayFilter& f = *j.f;
    const int w = j.src.width, n = w - 2;
    std::vector<int16_t> acc(static_cast<size_t>(w)), col(static_cast<size_t>(w));
    for (int r = r0; r < r1; ++r) {
        const uint8_t* rows[3] = {j.src.row(r + 1), j.src.row(r), j.src.row(r - 1)};
        uint8_t* out = j.dst.row(r) + 1;
        if (!j.fast) {
            ConvolveRowWide(rows, f.kernel.data(), n, out, f.divisor, f.offset);
            continue;
        }
        if (j.allEqual)
            BoxSumI16(rows, f.kernel[0], w, col.data(), acc.data());
        else
            ConvolveTapsI16(rows, f.kernel.data(), n, acc.data());
        FinishI16(acc.data(), n, out, j.dv, f.offset);
    }
}
ORVEL_DISPATCH_BAND(ConvolveBand, (const PassJob& j, int r0, int r1), (j, r0, r1))

Status ConvolvePass(const GrayFilter& f, ConstView8 src, View8 dst, Progress& progress) {
    if (f.kernelSize > 3)
        return Status(msg::InternalError,
                      "Convolution filters for kernels larger than 3 x 3 have not yet been "
                      "implemented.");
    if (f.kernelSize < 1) return Status(msg::FilterDimensionError);
    int64_t pos = 0, neg = 0;
    bool allEqual = true;
    for (int32_t k : f.kernel) {
        (k > 0 ? pos : neg) += std::llabs(k);
        allEqual = allEqual && k == f.kernel[0];
    }
    const int64_t amax = 255 * std::max(pos, neg);
    const bool narrow = amax <= 32767;
    PassJob job{&f, src, dst};
    job.dv = narrow ? MakeDivider(f.divisor, static_cast<int32_t>(amax)) : Divider{};
    job.fast = narrow && (job.dv.identity || job.dv.fast);
    job.allEqual = allEqual;
    return RunBands(job, 1, src.height - 1, 15, progress, ConvolveBandFor());
}

ORVEL_KERNEL void RankBand(const PassJob& j, int r0, int r1) {
    const int rank = j.f->rank;
    const int w = j.src.width, n = w - 2;
    const bool avx2 = UseAvx2(), sse2 = UseSse2();
    std::vector<uint8_t> lo, md, hi;
    for (int r = r0; r < r1; ++r) {
        const uint8_t* rows[3] = {j.src.row(r + 1), j.src.row(r), j.src.row(r - 1)};
        uint8_t* out = j.dst.row(r) + 1;
        // The vector rows need no column buffers: each column is sorted in registers.
        using filter_kernels::RankVectorRow;
        if (avx2 && RankVectorRow<32>(rank, rows[0], rows[1], rows[2], n, out)) continue;
        if (sse2 && RankVectorRow<16>(rank, rows[0], rows[1], rows[2], n, out)) continue;
        lo.resize(static_cast<size_t>(w));
        md.resize(lo.size());
        hi.resize(lo.size());
        if (rank == 1 || rank == 9)
            ColumnExtremes(rows, w, rank == 1, rank == 1 ? hi.data() : lo.data());
        else
            SortColumns(rows, w, lo.data(), md.data(), hi.data());
        RankRow(rank, lo.data(), md.data(), hi.data(), n, out);
    }
}
ORVEL_DISPATCH_BAND(RankBand, (const PassJob& j, int r0, int r1), (j, r0, r1))

Status RankPass(const GrayFilter& f, ConstView8 src, View8 dst, Progress& progress) {
    if (f.kernelSize > 3)
        return Status(msg::InternalError,
                      "Ranking filters for kernels larger than 3 x 3 have not yet been "
                      "implemented.");
    const PassJob job{&f, src, dst};
    return RunBands(job, 1, src.height - 1, 15, progress, RankBandFor());
}

ORVEL_KERNEL void SobelBand(const PassJob& j, int r0, int r1) {
    const int w = j.src.width, n = w - 2;
    std::vector<int16_t> v(static_cast<size_t>(w)), d(v.size()), gx, gy;
    if (!j.magnitude) {
        gx.resize(v.size());
        gy.resize(v.size());
    }
    for (int r = r0; r < r1; ++r) {
        const uint8_t* rows[3] = {j.src.row(r + 1), j.src.row(r), j.src.row(r - 1)};
        uint8_t* out = j.dst.row(r) + 1;
        int done = 0;
#if ORVEL_HAVE_AVX2_PATHS
        if (j.magnitude) done = filter_kernels::SobelMagnitudeRow(rows, n, out);
        if (!j.magnitude) done = filter_kernels::SobelAngleRow(rows, n, out);
        if (done == n) continue;
#endif
        SobelParts(rows, w, v.data(), d.data());
        if (j.magnitude) {
            SobelMagnitudeRow(v.data() + done, d.data() + done, n - done, out + done);
        } else {
            for (int x = done; x < n; ++x) {
                gx[x] = static_cast<int16_t>(v[x + 2] - v[x]);
                gy[x] = static_cast<int16_t>(d[x] + 2 * d[x + 1] + d[x + 2]);
            }
            filter_kernels::SobelAngles(gx.data() + done, gy.data() + done, n - done, out + done);
        }
    }
}
ORVEL_DISPATCH_BAND(SobelBand, (const PassJob& j, int r0, int r1), (j, r0, r1))

Status SobelPass(const GrayFilter& f, ConstView8 src, View8 dst, bool magnitude,
                 Progress& progress) {
    if (f.kernelSize > 3) return Status(msg::InternalError, MessageText(msg::Only3x3Filter));
    if (f.kernelSize < 1) return Status(msg::FilterDimensionError);
    const int h = src.height;
    PassJob job{&f, src, dst};
    job.magnitude = magnitude;
    return RunBands(job, 1, h - 1, magnitude ? (h - 1) / 20 + 1 : 15, progress, SobelBandFor());
}

ORVEL_KERNEL void RobertsBand(const PassJob& j, int r0, int r1) {
    const int n = j.src.width - 2;
    std::vector<int16_t> acc(static_cast<size_t>(j.src.width));
    for (int r = r0; r < r1; ++r) {
        RobertsDiff(j.northEast, j.src.row(r - 1), j.src.row(r), n, acc.data());
        FinishI16(acc.data(), n, j.dst.row(r), j.dv, j.f->offset);
    }
}
ORVEL_DISPATCH_BAND(RobertsBand, (const PassJob& j, int r0, int r1), (j, r0, r1))

Status RobertsPass(const GrayFilter& f, ConstView8 src, View8 dst, Progress& progress) {
    const GrayFilterTable& initial = InitialGrayFilterTable();
    PassJob job{&f, src, dst};
    if (std::strcmp(f.name, initial[kFilterRobertsNE].name) == 0)
        job.northEast = true;
    else if (std::strcmp(f.name, initial[kFilterRobertsNW].name) == 0)
        job.northEast = false;
    else
        return Status(msg::InternalError, MessageText(msg::GrayFilterInternalError));
    // Differences span −255 … 255; divisor and offset apply as in the convolution.
    job.dv = MakeDivider(f.divisor, 255);
    return RunBands(job, 1, src.height, 15, progress, RobertsBandFor());
}

}  // namespace

GrayFilterTable InitialGrayFilterTable() {
    using K = std::array<int32_t, 9>;
    auto conv = [](const char* name, K k, int32_t div, int32_t off) {
        GrayFilter f;
        f.kernel = k;
        f.hasKernel = true;
        f.divisor = div;
        f.offset = off;
        f.name = name;
        f.pass = FilterPass::Convolve;
        f.showKernel = true;
        f.useDivisor = true;
        f.useOffset = true;
        return f;
    };
    auto other = [](const char* name, FilterPass pass, int16_t rank) {
        GrayFilter f;
        f.name = name;
        f.pass = pass;
        f.rank = rank;
        f.useRank = pass == FilterPass::Rank;
        return f;
    };
    GrayFilterTable t;
    t[kFilterMedian] = other("Median", FilterPass::Rank, 5);
    t[kFilterAveraging] = conv("Averaging (smoothing)", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0);
    t[kFilterLaplacian4] = conv("Laplacian 4", {0, -1, 0, -1, 4, -1, 0, -1, 0}, 8, 128);
    t[kFilterLaplacian8] = conv("Laplacian 8", {-1, -1, -1, -1, 8, -1, -1, -1, -1}, 16, 128);
    t[kFilterPrewittE] = conv("Prewitt E", {-1, 0, 1, -1, 0, 1, -1, 0, 1}, 6, 128);
    t[kFilterPrewittN] = conv("Prewitt N", {1, 1, 1, 0, 0, 0, -1, -1, -1}, 6, 128);
    t[kFilterRanking] = other("Ranking", FilterPass::Rank, 1);
    t[kFilterGradient] = conv("Gradient", {-1, 1, 1, -1, -2, 1, -1, 1, 1}, 10, 128);
    t[kFilterSobelMagnitude] = other("Sobel Mag", FilterPass::SobelMagnitude, 1);
    t[kFilterSobelAngle] = other("Sobel Angle", FilterPass::SobelAngle, 1);
    for (int i : {kFilterRobertsNE, kFilterRobertsNW}) {
        GrayFilter& f = t[static_cast<size_t>(i)];
        f = other(i == kFilterRobertsNE ? "Roberts NE" : "Roberts NW", FilterPass::Roberts, 1);
        f.kernelSize = 0;
        f.divisor = 2;
        f.offset = 128;
        f.useDivisor = true;
        f.useOffset = true;
    }
    t[kFilterCustom] = conv("Custom (3 x 3)", {0, 0, 0, 0, 1, 0, 0, 0, 0}, 1, 0);
    return t;
}

GrayFilterFields FieldsOfGrayFilter(const GrayFilter& f) {
    GrayFilterFields out;
    out.rank = std::to_string(f.rank);
    out.iterations = std::to_string(f.iterations);
    out.offset = std::to_string(f.offset);
    out.divisor = std::to_string(f.divisor);
    for (size_t i = 0; i < 9; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%2d", static_cast<int>(f.kernel[i]));
        out.kernel[i] = f.showKernel ? buf : "  ";
    }
    return out;
}

Status StoreGrayFilterFields(GrayFilter& f, const GrayFilterFields& fields) {
    const auto rank = CheckIntegerInRange(fields.rank, 1, f.kernelSize * f.kernelSize);
    if (f.useRank && !rank) return Warning(msg::InvalidRank);
    const auto iterations = CheckIntegerInRange(fields.iterations, 1, 99);
    if (!iterations) return Warning(msg::InvalidIterationCount);
    const auto offset = CheckIntegerInRange(fields.offset, 0, 255);
    if (f.useOffset && !offset) return Warning(msg::InvalidOffset);
    const auto divisor = CheckIntegerInRange(fields.divisor, 1, 255);
    if (f.useDivisor && !divisor) return Warning(msg::InvalidDivisor);
    f.iterations = static_cast<int16_t>(*iterations);
    if (f.useRank) f.rank = static_cast<int16_t>(*rank);
    if (f.useOffset) f.offset = *offset;
    if (f.useDivisor) f.divisor = *divisor;
    if (std::strcmp(f.name, InitialGrayFilterTable()[kFilterCustom].name) == 0)
        for (size_t i = 0; i < 9; ++i)
            f.kernel[i] = ParseFieldInteger(fields.kernel[i]).value_or(0);
    return {};
}

int SpinGrayFilterValue(const GrayFilter& f, GrayFilterControl control, const std::string& text,
                        bool up) {
    // Read unsigned: a negative number, even "-0", counts as no number.
    const auto parsed = ParseFieldInteger(text);
    long v = parsed && *parsed >= 0 && text.find('-') == std::string::npos ? *parsed : 0;
    v += up ? 1 : -1;
    long lo = 1, hi = 255;
    switch (control) {
        case GrayFilterControl::Iterations:
            hi = 99;
            break;
        case GrayFilterControl::Rank:
            hi = f.kernelSize * f.kernelSize;
            break;
        case GrayFilterControl::Offset:
        case GrayFilterControl::Divisor:
            break;
    }
    return static_cast<int>(std::clamp(v, lo, std::max(lo, hi)));
}

Status RunGrayFilterPass(const GrayFilter& f, ConstView8 src, View8 dst, int iteration,
                         Progress& progress) {
    if (src.width < 3 || src.height < 3) return {};
    progress.SetText(GrayFilterProgressTitle(f), MessageText(msg::IterationNumber, iteration + 1));
    switch (f.pass) {
        case FilterPass::Convolve:
            return ConvolvePass(f, src, dst, progress);
        case FilterPass::Rank:
            return RankPass(f, src, dst, progress);
        case FilterPass::SobelMagnitude:
            return SobelPass(f, src, dst, true, progress);
        case FilterPass::SobelAngle:
            return SobelPass(f, src, dst, false, progress);
        case FilterPass::Roberts:
            return RobertsPass(f, src, dst, progress);
    }
    return Status(msg::InternalError, MessageText(msg::GrayFilterInternalError));
}

namespace {

// The buffer the last run replaced, kept for the next run of an image of the same size: a
// fresh full-size buffer costs a page fault for every page before the pass can write it.
struct SpareBuffer {
    std::mutex mutex;
    Dib dib;
};

SpareBuffer& Spare() {
    static SpareBuffer spare;
    return spare;
}

bool SameLayout(const Dib& a, const Dib& b) {
    return !a.null() && a.width() == b.width() && a.height() == b.height() &&
           a.bitCount() == b.bitCount() && a.numColors() == b.numColors();
}

// A working image for `image`: its header, colour table and the pixels no pass writes (rows
// 0 and H − 1, columns 0, W − 2, W − 1 and the row padding) as in `image`; the rest is
// overwritten by the pass.
Dib WorkingCopy(const Dib& image) {
    Dib work;
    {
        SpareBuffer& spare = Spare();
        std::lock_guard lock(spare.mutex);
        if (SameLayout(spare.dib, image)) work = std::move(spare.dib);
        spare.dib = Dib();
    }
    if (work.null()) return image;
    std::memcpy(work.bytes().data(), image.bytes().data(), image.bitsOffset());
    const int w = image.width(), h = image.height();
    const size_t stride = image.stride(), tail = stride - static_cast<size_t>(w - 2);
    std::memcpy(work.row(0), image.row(0), stride);
    std::memcpy(work.row(h - 1), image.row(h - 1), stride);
    for (int y = 1; y < h - 1; ++y) {
        work.row(y)[0] = image.row(y)[0];
        std::memcpy(work.row(y) + (w - 2), image.row(y) + (w - 2), tail);
    }
    return work;
}

void KeepSpare(Dib&& dib) {
    SpareBuffer& spare = Spare();
    std::lock_guard lock(spare.mutex);
    spare.dib = std::move(dib);
}

}  // namespace

static Status ApplyGrayFilterUnguarded(Dib& image, const GrayFilter& f, Progress& progress) {
    if (image.null()) return Status(msg::OperationRequiresImage);
    if (image.bitCount() != 8) return Status(msg::Requires8BitTypo);
    if (Status s = CheckParameters(f); !s) return s;
    if (image.width() < 3 || image.height() < 3) return {};
    // The image itself is never written: the first pass reads it into the one working
    // image, later passes work on that in place, and it takes the image's place only when
    // every pass completed. So a run of any length holds two images.
    Dib work = WorkingCopy(image);
    for (int i = 0; i < f.iterations; ++i) {
        // One bar for the whole run: each iteration fills its share instead of starting at 0.
        progress.SetRange(i * 100 / f.iterations, (i + 1) * 100 / f.iterations);
        const ConstView8 src = i == 0 ? image.view8() : work.view8();
        const Status s = RunGrayFilterPass(f, src, work.view8(), i, progress);
        if (!s) {
            KeepSpare(std::move(work));
            return s.cancelled() ? s : Status::Cancelled();
        }
    }
    std::swap(image, work);
    KeepSpare(std::move(work));
    return {};
}

// Memory runs out only in allocations made before anything is committed, so the
// inputs are still as they were.
Status ApplyGrayFilter(Dib& image, const GrayFilter& f, Progress& progress) {
    try {
        return ApplyGrayFilterUnguarded(image, f, progress);
    } catch (const std::bad_alloc&) {
        return Status(msg::InsufficientMemory);
    }
}

Status ApplyGrayFilter(ImageRecord* record, const GrayFilter& f, Progress& progress) {
    if (!record || record->image.null()) return Status(msg::OperationRequiresImage);
    const Status s = ApplyGrayFilter(record->image, f, progress);
    if (!s) return s;
    // A record held without a display copy (the batch tool's) gets none made here.
    if (!record->display.null()) record->display = record->image;
    record->histState = 0;
    record->modified = 1;
    return {};
}

std::string GrayFilterCompletedText(const GrayFilter& f) {
    return MessageText(msg::FilterCompleted, f.name);
}

std::string GrayFilterProgressTitle(const GrayFilter& f) {
    return MessageText(msg::ApplyingFilter, f.name);
}

}  // namespace orvel
