#pragma once
// Row kernels of the grey filters that are worth reaching from the tests on their own: the
// vector rank-order rows and the Sobel direction levels.
//
// The rank rows are ORVEL_KERNEL templates inlined into the filter's band routines, which are
// compiled once for the baseline and once for AVX2 (process/pixel_loops.h), so one source
// serves the 16-byte (SSE2) and the 32-byte (AVX2) paths. They use GCC's vector extensions
// rather than intrinsics: the same expression compiles to pminub/pmaxub on either target.

#include <cstdint>
#include <cstring>

#include "core/process/pixel_loops.h"

namespace orvel::filter_kernels {

template <int N>
struct Bytes {
    typedef uint8_t T __attribute__((vector_size(N)));
    // For loads and stores at any address; through it GCC emits one unaligned move.
    typedef uint8_t Unaligned __attribute__((vector_size(N), aligned(1), may_alias));
};

// Macros rather than functions: a function passing 32-byte vectors by value in the baseline
// compilation changes the ABI and GCC warns about it.
#define ORVEL_VMIN(a, b) ((a) < (b) ? (a) : (b))
#define ORVEL_VMAX(a, b) ((a) < (b) ? (b) : (a))
#define ORVEL_VLOAD(p) (*reinterpret_cast<const typename Bytes<N>::Unaligned*>(p))
// Sorts one column of three: l ≤ m ≤ h.
#define ORVEL_VSORT3(a, b, c, l, m, h)      \
    do {                                    \
        const auto l1_ = ORVEL_VMIN(a, b);  \
        const auto h1_ = ORVEL_VMAX(a, b);  \
        const auto t_ = ORVEL_VMIN(h1_, c); \
        h = ORVEL_VMAX(h1_, c);             \
        l = ORVEL_VMIN(l1_, t_);            \
        m = ORVEL_VMAX(l1_, t_);            \
    } while (0)
#define ORVEL_VCE(i, j)                          \
    do {                                         \
        const auto lo_ = ORVEL_VMIN(v[i], v[j]); \
        v[j] = ORVEL_VMAX(v[i], v[j]);           \
        v[i] = lo_;                              \
    } while (0)

/// Outputs 0 … n − 1 of one row of the rank-th largest (1 … 9) of each 3 × 3 neighbourhood:
/// output x takes columns x … x + 2 of the rows above, at and below. Whole vectors of N only,
/// the last one shifted back to end at n (each output depends on the inputs alone, so the
/// overlap writes the same bytes twice); `out` must not overlap the rows. Returns the outputs
/// written: n, or 0 when n < N.
template <int N, int Rank>
ORVEL_KERNEL int RankVectorRow(const uint8_t* above, const uint8_t* mid, const uint8_t* below,
                               int n, uint8_t* out) {
    using V = typename Bytes<N>::T;
    if (n < N) return 0;
    for (int x0 = 0; x0 < n; x0 += N) {
        const int x = x0 > n - N ? n - N : x0;
        const V a0 = ORVEL_VLOAD(above + x), a1 = ORVEL_VLOAD(above + x + 1),
                a2 = ORVEL_VLOAD(above + x + 2);
        const V b0 = ORVEL_VLOAD(mid + x), b1 = ORVEL_VLOAD(mid + x + 1),
                b2 = ORVEL_VLOAD(mid + x + 2);
        const V c0 = ORVEL_VLOAD(below + x), c1 = ORVEL_VLOAD(below + x + 1),
                c2 = ORVEL_VLOAD(below + x + 2);
        V r;
        if constexpr (Rank == 1) {
            const V m0 = ORVEL_VMAX(ORVEL_VMAX(a0, b0), c0);
            const V m1 = ORVEL_VMAX(ORVEL_VMAX(a1, b1), c1);
            const V m2 = ORVEL_VMAX(ORVEL_VMAX(a2, b2), c2);
            r = ORVEL_VMAX(ORVEL_VMAX(m0, m1), m2);
        } else if constexpr (Rank == 9) {
            const V m0 = ORVEL_VMIN(ORVEL_VMIN(a0, b0), c0);
            const V m1 = ORVEL_VMIN(ORVEL_VMIN(a1, b1), c1);
            const V m2 = ORVEL_VMIN(ORVEL_VMIN(a2, b2), c2);
            r = ORVEL_VMIN(ORVEL_VMIN(m0, m1), m2);
        } else {
            // v[3k … 3k + 2] = column k sorted.
            V v[9];
            ORVEL_VSORT3(a0, b0, c0, v[0], v[1], v[2]);
            ORVEL_VSORT3(a1, b1, c1, v[3], v[4], v[5]);
            ORVEL_VSORT3(a2, b2, c2, v[6], v[7], v[8]);
            if constexpr (Rank == 5) {
                // The median of nine is the median of the largest low, the median of the
                // middles and the smallest high.
                const V lo = ORVEL_VMAX(ORVEL_VMAX(v[0], v[3]), v[6]);
                const V hi = ORVEL_VMIN(ORVEL_VMIN(v[2], v[5]), v[8]);
                const V md =
                    ORVEL_VMAX(ORVEL_VMIN(v[1], v[4]), ORVEL_VMIN(ORVEL_VMAX(v[1], v[4]), v[7]));
                r = ORVEL_VMAX(ORVEL_VMIN(lo, md), ORVEL_VMIN(ORVEL_VMAX(lo, md), hi));
            } else {
                // Merges the three sorted columns into one sorted run; the compiler drops the
                // exchanges that do not lead to v[9 − Rank].
                ORVEL_VCE(0, 3);
                ORVEL_VCE(3, 6);
                ORVEL_VCE(0, 3);
                ORVEL_VCE(1, 4);
                ORVEL_VCE(4, 7);
                ORVEL_VCE(1, 4);
                ORVEL_VCE(2, 5);
                ORVEL_VCE(5, 8);
                ORVEL_VCE(2, 5);
                ORVEL_VCE(1, 3);
                ORVEL_VCE(5, 7);
                ORVEL_VCE(2, 6);
                ORVEL_VCE(4, 6);
                ORVEL_VCE(2, 4);
                ORVEL_VCE(2, 3);
                ORVEL_VCE(5, 6);
                r = v[9 - Rank];
            }
        }
        *reinterpret_cast<typename Bytes<N>::Unaligned*>(out + x) = r;
    }
    return n;
}

#undef ORVEL_VCE
#undef ORVEL_VSORT3
#undef ORVEL_VLOAD
#undef ORVEL_VMAX
#undef ORVEL_VMIN

template <int N>
ORVEL_KERNEL int RankVectorRow(int rank, const uint8_t* above, const uint8_t* mid,
                               const uint8_t* below, int n, uint8_t* out) {
    switch (rank) {
        case 1:
            return RankVectorRow<N, 1>(above, mid, below, n, out);
        case 2:
            return RankVectorRow<N, 2>(above, mid, below, n, out);
        case 3:
            return RankVectorRow<N, 3>(above, mid, below, n, out);
        case 4:
            return RankVectorRow<N, 4>(above, mid, below, n, out);
        case 5:
            return RankVectorRow<N, 5>(above, mid, below, n, out);
        case 6:
            return RankVectorRow<N, 6>(above, mid, below, n, out);
        case 7:
            return RankVectorRow<N, 7>(above, mid, below, n, out);
        case 8:
            return RankVectorRow<N, 8>(above, mid, below, n, out);
        case 9:
            return RankVectorRow<N, 9>(above, mid, below, n, out);
        default:
            return 0;
    }
}

/// The direction level of the gradient (gx, gy), 128 + 128 θ / 3.141592654 truncated, with θ
/// the double arctangent: the definition every faster path must reproduce.
uint8_t ExactSobelAngle(int32_t gx, int32_t gy);

/// out[i] = ExactSobelAngle(gx[i], gy[i]) for |gx|, |gy| ≤ 1020 (all a 3 × 3 Sobel can
/// produce), by the octant of the gradient and a small table of the level boundaries, with
/// exact integer comparisons; only gradients too close to a boundary for those are handed to
/// ExactSobelAngle. Takes the AVX2 path when UseAvx2() holds, else the SSE2 path when
/// UseSse2() does.
void SobelAngles(const int16_t* gx, const int16_t* gy, int n, uint8_t* out);

/// The same for outputs 0 … n − 1 of a row of the Sobel filter (output x from columns x … x + 2
/// of the rows above, at and below), as far as whole vectors go: returns the outputs written,
/// 0 without a vector path.
int SobelAngleRow(const uint8_t* const rows[3], int n, uint8_t* out);

/// trunc(min(√(Gx² + Gy²), 255)) for outputs 0 … n − 1 of a row of the Sobel filter, as far as
/// whole vectors go: returns the outputs written, 0 without the AVX2 path.
int SobelMagnitudeRow(const uint8_t* const rows[3], int n, uint8_t* out);

}  // namespace orvel::filter_kernels
