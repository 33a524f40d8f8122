#include "core/process/gray_filter_kernels.h"

#include <cmath>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvel::filter_kernels {
namespace {

// The direction scale uses this value of π, so that θ = π gives 255 and θ = −π gives 0.
constexpr double kFilterPi = 3.141592654;

uint8_t AngleLevel(int32_t gx, int32_t gy) {
    const double theta = std::atan2(static_cast<double>(gy), static_cast<double>(gx));
    return static_cast<uint8_t>(static_cast<int32_t>(128.0 + 128.0 * theta / kFilterPi));
}

// The axis and diagonal directions, where the levels lie closest to their boundaries: atan2
// gives the same angle for every length along them (0 and π exactly on the x axis, π/2 on
// the y axis, y / x = ±1 on the diagonals), so one evaluation serves each.
struct AngleDirections {
    uint8_t right, left, up, down, diagonal[4];
};

const AngleDirections& Directions() {
    static const AngleDirections dirs = {
        AngleLevel(1, 0),
        AngleLevel(-1, 0),
        AngleLevel(0, 1),
        AngleLevel(0, -1),
        {AngleLevel(1, 1), AngleLevel(1, -1), AngleLevel(-1, 1), AngleLevel(-1, -1)}};
    return dirs;
}

// ---- The level by octant and table ----------------------------------------------------------
// Within an octant the angle is φ = atan(t), t = mn / mx ∈ [0, 1], with mn = min(|gx|, |gy|)
// and mx = max(|gx|, |gy|), and the level is base + step · m, where m counts the boundaries
// tan(jπ/128), j = 1 … 32, that t has passed, and step is ±1 as θ grows or shrinks with φ.
// A rough arctangent (within 0.16 of a level) names the nearest boundary j, so m is j − 1 or
// j; which one is decided exactly, comparing mn · 2²⁰ with tan(jπ/128) · 2²⁰ (rounded) · mx in
// 32-bit integers. Because the scale π of the levels is not quite π, the true boundaries sit
// about 1e-9 off tan(jπ/128): a comparison within kMargin (about 0.001 of mn) of the boundary
// is left to the double arctangent, so every level is exact. Besides the diagonals (mn = mx,
// exactly on boundary 32, which the vector path takes from the table), a gradient comes that
// close only by chance: for 5 in 10,000 of the gradients in [-124, 124]², for instance.
constexpr int kScaleBits = 20;
constexpr int32_t kScale = int32_t{1} << kScaleBits;
// The rounding of the table (≤ 0.5 · mx ≤ 510) plus the offset of the true boundaries
// (< 1), with room to spare.
constexpr int32_t kMargin = 1024;
// The rough level within the octant, w ≈ 128 atan(t) / π = t (a − b t), after the
// approximation atan(t) ≈ t (π/4 + 0.273 (1 − t)) (error below 0.004 rad).
constexpr float kRoughA = static_cast<float>((M_PI / 4 + 0.273) * 128 / M_PI);
constexpr float kRoughB = static_cast<float>(0.273 * 128 / M_PI);

struct AngleTable {
    // bound[j] = tan(jπ/128) · 2²⁰, except bound[0]: t = 0 is boundary 0 itself, so it is
    // replaced by a value every mn ≥ 1 passes by more than the margin.
    alignas(32) int32_t bound[33];
    // By octant (gx < 0) · 4 + (gy < 0) · 2 + (|gy| > |gx|).
    alignas(32) int32_t base[8];
    alignas(32) int32_t step[8];
    // The level of the diagonal of the octant's quadrant (for the octants of |gy| ≤ |gx|).
    alignas(32) int32_t diagonal[8];
    // level[33 o + m] = base[o] + step[o] · m for m = 0 … 31, and level[33 o + 32] = diagonal[o]:
    // one read per lane where there are no lane permutes.
    alignas(32) uint8_t level[8 * 33];
};

const AngleTable& Table() {
    static const AngleTable table = [] {
        AngleTable t{};
        t.bound[0] = -(kMargin + 1);
        for (int j = 1; j < 32; ++j)
            t.bound[j] = static_cast<int32_t>(std::lround(std::tan(j * M_PI / 128) * kScale));
        t.bound[32] = kScale;
        // Each octant's level at m = 0 and the direction of its steps, taken from the exact
        // function at points well inside levels 0 and 5 of the octant.
        const auto mnFive = static_cast<int32_t>(std::lround(1000 * std::tan(5.5 * M_PI / 128)));
        for (int o = 0; o < 8; ++o) {
            auto level = [o](int32_t mn) {
                const bool steep = o & 1;
                int32_t gx = steep ? mn : 1000, gy = steep ? 1000 : mn;
                if (o & 4) gx = -gx;
                if (o & 2) gy = -gy;
                return static_cast<int32_t>(ExactSobelAngle(gx, gy));
            };
            t.base[o] = level(3);
            t.step[o] = (level(mnFive) - t.base[o]) / 5;
            t.diagonal[o] = level(1000);
            for (int m = 0; m < 32; ++m)
                t.level[33 * o + m] = static_cast<uint8_t>(t.base[o] + t.step[o] * m);
            t.level[33 * o + 32] = static_cast<uint8_t>(t.diagonal[o]);
        }
        return t;
    }();
    return table;
}

uint8_t TableAngle(int32_t gx, int32_t gy, const AngleTable& t) {
    const int32_t ax = std::abs(gx), ay = std::abs(gy);
    const int32_t mn = ax < ay ? ax : ay, mx = ax < ay ? ay : ax;
    if (mx == 0) return 128;
    const float q = static_cast<float>(mn) / static_cast<float>(mx);
    const auto j = static_cast<int>(q * (kRoughA - kRoughB * q) + 0.5f);
    const int32_t d = (mn << kScaleBits) - t.bound[j] * mx;
    if (std::abs(d) <= kMargin) return ExactSobelAngle(gx, gy);
    const int m = j - (d < 0);
    const int o = (gx < 0) * 4 + (gy < 0) * 2 + (ay > ax);
    return static_cast<uint8_t>(t.base[o] + t.step[o] * m);
}

#if defined(__SSE2__)
// The same decision with SSE2 alone, eight gradients at a time: |G| ≤ 1020 keeps the
// gradients, their octants and the boundary counts in 16-bit lanes, and only the products
// with the boundaries need 32 bits. SSE2 has no lane permutes, so the boundary and the level
// are read from the table one lane at a time.

// The low 32 bits of each product of 32-bit lanes (SSE2 multiplies only the even lanes).
inline __m128i MulLo32(__m128i a, __m128i b) {
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// mn · 2²⁰ − bound[j] · mx for four lanes of 32 bits.
inline __m128i BoundDistance(__m128i mn, __m128i mx, const int16_t* j, const AngleTable& t) {
    const __m128i bound =
        _mm_setr_epi32(t.bound[j[0]], t.bound[j[1]], t.bound[j[2]], t.bound[j[3]]);
    return _mm_sub_epi32(_mm_slli_epi32(mn, kScaleBits), MulLo32(bound, mx));
}

// The rough boundary of four lanes of mn / mx, as 32-bit integers.
inline __m128i RoughBoundary(__m128i mn, __m128i mx) {
    const __m128 q = _mm_mul_ps(_mm_cvtepi32_ps(mn), _mm_rcp_ps(_mm_cvtepi32_ps(mx)));
    return _mm_cvtps_epi32(
        _mm_mul_ps(q, _mm_sub_ps(_mm_set1_ps(kRoughA), _mm_mul_ps(_mm_set1_ps(kRoughB), q))));
}

// |d| ≤ kMargin for four lanes of 32 bits, as −1 or 0.
inline __m128i Near(__m128i d) {
    return _mm_andnot_si128(_mm_cmpgt_epi32(d, _mm_set1_epi32(kMargin)),
                            _mm_cmpgt_epi32(d, _mm_set1_epi32(-kMargin - 1)));
}

// The levels of the eight gradients (X, Y) into out[0 … 7], as AngleLevels gives them; returns
// a bit for each lane to compute exactly.
inline int AngleLevelsSse2(__m128i X, __m128i Y, const AngleTable& t, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
    const __m128i ax = _mm_max_epi16(X, _mm_sub_epi16(zero, X));
    const __m128i ay = _mm_max_epi16(Y, _mm_sub_epi16(zero, Y));
    // mx ≥ 1 makes Gx = Gy = 0 an ordinary gradient of octant 0 at m = 0, whose base is 128.
    const __m128i mn = _mm_min_epi16(ax, ay), mx = _mm_max_epi16(_mm_max_epi16(ax, ay), one);
    const __m128i octant =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srai_epi16(X, 15), _mm_set1_epi16(4)),
                                  _mm_and_si128(_mm_srai_epi16(Y, 15), _mm_set1_epi16(2))),
                     _mm_and_si128(_mm_cmpgt_epi16(ay, ax), one));
    // mn and mx are not negative, so zeros widen them to 32 bits.
    const __m128i mnLo = _mm_unpacklo_epi16(mn, zero), mnHi = _mm_unpackhi_epi16(mn, zero);
    const __m128i mxLo = _mm_unpacklo_epi16(mx, zero), mxHi = _mm_unpackhi_epi16(mx, zero);
    // Boundary 32 is met only on the diagonals, which take their level from the table.
    const __m128i j = _mm_min_epi16(
        _mm_packs_epi32(RoughBoundary(mnLo, mxLo), RoughBoundary(mnHi, mxHi)), _mm_set1_epi16(31));
    alignas(16) int16_t js[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(js), j);
    const __m128i dLo = BoundDistance(mnLo, mxLo, js, t),
                  dHi = BoundDistance(mnHi, mxHi, js + 4, t);
    // m = j − (d < 0), and the mask d < 0 is −1 where it holds.
    const __m128i below = _mm_packs_epi32(_mm_cmpgt_epi32(zero, dLo), _mm_cmpgt_epi32(zero, dHi));
    const __m128i diagonal = _mm_cmpeq_epi16(mn, mx);
    const __m128i m = _mm_or_si128(_mm_and_si128(diagonal, _mm_set1_epi16(32)),
                                   _mm_andnot_si128(diagonal, _mm_add_epi16(j, below)));
    alignas(16) int16_t at[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(at),
                    _mm_add_epi16(_mm_mullo_epi16(octant, _mm_set1_epi16(33)), m));
    for (int i = 0; i < 8; ++i) out[i] = t.level[at[i]];
    // A diagonal is past boundary 31 by far more than the margin, so never near.
    const __m128i near = _mm_packs_epi32(Near(dLo), Near(dHi));
    return _mm_movemask_epi8(_mm_packs_epi16(near, zero));
}

int SobelAnglesSse2(const int16_t* gx, const int16_t* gy, int n, uint8_t* out,
                    const AngleTable& t) {
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m128i X = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gx + x));
        const __m128i Y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gy + x));
        for (int near = AngleLevelsSse2(X, Y, t, out + x); near; near &= near - 1) {
            const int i = x + __builtin_ctz(static_cast<unsigned>(near));
            out[i] = ExactSobelAngle(gx[i], gy[i]);
        }
    }
    return x;
}

// Eight levels at a time straight from the three rows, the gradients in 16-bit lanes.
int SobelAngleRowSse2(const uint8_t* const rows[3], int n, uint8_t* out, const AngleTable& t) {
    const __m128i zero = _mm_setzero_si128();
    auto load = [&](const uint8_t* p) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    };
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const uint8_t* above = rows[0] + x;
        const uint8_t* mid = rows[1] + x;
        const uint8_t* below = rows[2] + x;
        const __m128i a0 = load(above), a1 = load(above + 1), a2 = load(above + 2);
        const __m128i m0 = load(mid), m2 = load(mid + 2);
        const __m128i b0 = load(below), b1 = load(below + 1), b2 = load(below + 2);
        const __m128i right = _mm_add_epi16(_mm_add_epi16(b2, a2), _mm_slli_epi16(m2, 1));
        const __m128i left = _mm_add_epi16(_mm_add_epi16(b0, a0), _mm_slli_epi16(m0, 1));
        const __m128i lower = _mm_add_epi16(_mm_add_epi16(b0, b2), _mm_slli_epi16(b1, 1));
        const __m128i upper = _mm_add_epi16(_mm_add_epi16(a0, a2), _mm_slli_epi16(a1, 1));
        const __m128i gx = _mm_sub_epi16(right, left), gy = _mm_sub_epi16(lower, upper);
        if (const int near = AngleLevelsSse2(gx, gy, t, out + x)) {
            alignas(16) int16_t sx[8], sy[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(sx), gx);
            _mm_store_si128(reinterpret_cast<__m128i*>(sy), gy);
            for (int m = near; m; m &= m - 1) {
                const int i = __builtin_ctz(static_cast<unsigned>(m));
                out[x + i] = ExactSobelAngle(sx[i], sy[i]);
            }
        }
    }
    return x;
}
#endif

#if ORVEL_HAVE_AVX2_PATHS
// The same decision in eight lanes, the boundary read from the table by lane permutes.
struct AngleLanes {
    __m256i zero, one, four, two, last, marginUp, b0, b1, b2, b3, base, step, diagonal;
    __m256 roughA, roughB;
};

ORVEL_TARGET_AVX2 __attribute__((always_inline)) inline AngleLanes MakeAngleLanes(
    const AngleTable& t) {
    AngleLanes c;
    c.zero = _mm256_setzero_si256();
    c.one = _mm256_set1_epi32(1);
    c.four = _mm256_set1_epi32(4);
    c.two = _mm256_set1_epi32(2);
    c.last = _mm256_set1_epi32(31);
    c.marginUp = _mm256_set1_epi32(kMargin + 1);
    c.roughA = _mm256_set1_ps(kRoughA);
    c.roughB = _mm256_set1_ps(kRoughB);
#define ORVEL_LOAD(p) _mm256_load_si256(reinterpret_cast<const __m256i*>(p))
    c.b0 = ORVEL_LOAD(t.bound);
    c.b1 = ORVEL_LOAD(t.bound + 8);
    c.b2 = ORVEL_LOAD(t.bound + 16);
    c.b3 = ORVEL_LOAD(t.bound + 24);
    c.base = ORVEL_LOAD(t.base);
    c.step = ORVEL_LOAD(t.step);
    c.diagonal = ORVEL_LOAD(t.diagonal);
#undef ORVEL_LOAD
    return c;
}

// The levels of eight gradients; `near` gets a bit for each lane to compute exactly.
ORVEL_TARGET_AVX2 __attribute__((always_inline)) inline __m256i AngleLevels(const AngleLanes& c,
                                                                            __m256i X, __m256i Y,
                                                                            int& near) {
    const __m256i ax = _mm256_abs_epi32(X), ay = _mm256_abs_epi32(Y);
    // mx ≥ 1 makes Gx = Gy = 0 an ordinary gradient of octant 0 at m = 0, whose base is 128.
    const __m256i mn = _mm256_min_epi32(ax, ay),
                  mx = _mm256_max_epi32(_mm256_max_epi32(ax, ay), c.one);
    const __m256i octant =
        _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(_mm256_srai_epi32(X, 31), c.four),
                                        _mm256_and_si256(_mm256_srai_epi32(Y, 31), c.two)),
                        _mm256_and_si256(_mm256_cmpgt_epi32(ay, ax), c.one));
    // The approximate reciprocal (relative error below 4e-4) moves the rough level by less
    // than 0.02: it only has to name the nearest boundary. Boundary 32 is met only on the
    // diagonals, which take their level from the table, so j stops at 31.
    const __m256 q = _mm256_mul_ps(_mm256_cvtepi32_ps(mn), _mm256_rcp_ps(_mm256_cvtepi32_ps(mx)));
    const __m256i j = _mm256_min_epi32(
        _mm256_cvtps_epi32(_mm256_mul_ps(q, _mm256_sub_ps(c.roughA, _mm256_mul_ps(c.roughB, q)))),
        c.last);
    // bound[j]: bits 3 and 4 of j pick the register (blendv reads each lane's top bit).
    const __m256 bit3 = _mm256_castsi256_ps(_mm256_slli_epi32(j, 28));
    const __m256 bit4 = _mm256_castsi256_ps(_mm256_slli_epi32(j, 27));
#define ORVEL_PICK(lo, hi)                                                    \
    _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(lo, j)), \
                     _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(hi, j)), bit3)
    __m256i bound =
        _mm256_castps_si256(_mm256_blendv_ps(ORVEL_PICK(c.b0, c.b1), ORVEL_PICK(c.b2, c.b3), bit4));
#undef ORVEL_PICK
    const __m256i d =
        _mm256_sub_epi32(_mm256_slli_epi32(mn, kScaleBits), _mm256_mullo_epi32(bound, mx));
    // m = j − (d < 0), and the mask d < 0 is −1 where it holds.
    const __m256i m = _mm256_add_epi32(j, _mm256_cmpgt_epi32(c.zero, d));
    // A diagonal is past boundary 31 by far more than the margin, so never near.
    near = _mm256_movemask_ps(
        _mm256_castsi256_ps(_mm256_cmpgt_epi32(c.marginUp, _mm256_abs_epi32(d))));
    const __m256i level =
        _mm256_add_epi32(_mm256_permutevar8x32_epi32(c.base, octant),
                         _mm256_sign_epi32(m, _mm256_permutevar8x32_epi32(c.step, octant)));
    return _mm256_blendv_epi8(level, _mm256_permutevar8x32_epi32(c.diagonal, octant),
                              _mm256_cmpeq_epi32(mn, mx));
}

ORVEL_TARGET_AVX2 int SobelAnglesAvx2(const int16_t* gx, const int16_t* gy, int n, uint8_t* out,
                                      const AngleTable& t) {
    const AngleLanes c = MakeAngleLanes(t);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i X =
            _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(gx + x)));
        const __m256i Y =
            _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(gy + x)));
        int near = 0;
        const __m256i level = AngleLevels(c, X, Y, near);
        const __m256i k16 = _mm256_packs_epi32(level, level);
        const __m256i k8 = _mm256_packus_epi16(k16, k16);
        const auto lo4 = static_cast<uint32_t>(_mm256_extract_epi32(k8, 0));
        const auto hi4 = static_cast<uint32_t>(_mm256_extract_epi32(k8, 4));
        std::memcpy(out + x, &lo4, 4);
        std::memcpy(out + x + 4, &hi4, 4);
        for (; near; near &= near - 1) {
            const int i = x + __builtin_ctz(static_cast<unsigned>(near));
            out[i] = ExactSobelAngle(gx[i], gy[i]);
        }
    }
    return x;
}

// Gx and Gy of outputs x … x + 15 of a row (output x from columns x … x + 2 of the rows above,
// at and below) in 16-bit lanes: |G| ≤ 1020 fits.
ORVEL_TARGET_AVX2 __attribute__((always_inline)) inline void SobelGradients16(
    const uint8_t* const rows[3], int x, __m256i& gx, __m256i& gy) {
#define load(p) _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)))
    const uint8_t* above = rows[0] + x;
    const uint8_t* mid = rows[1] + x;
    const uint8_t* below = rows[2] + x;
    const __m256i a0 = load(above), a1 = load(above + 1), a2 = load(above + 2);
    const __m256i m0 = load(mid), m2 = load(mid + 2);
    const __m256i b0 = load(below), b1 = load(below + 1), b2 = load(below + 2);
    const __m256i right = _mm256_add_epi16(_mm256_add_epi16(b2, a2), _mm256_slli_epi16(m2, 1));
    const __m256i left = _mm256_add_epi16(_mm256_add_epi16(b0, a0), _mm256_slli_epi16(m0, 1));
    gx = _mm256_sub_epi16(right, left);
    const __m256i lower = _mm256_add_epi16(_mm256_add_epi16(b0, b2), _mm256_slli_epi16(b1, 1));
    const __m256i upper = _mm256_add_epi16(_mm256_add_epi16(a0, a2), _mm256_slli_epi16(a1, 1));
    gy = _mm256_sub_epi16(lower, upper);
#undef load
}

// Sixteen levels at a time straight from the three rows, the gradients in 16-bit lanes.
ORVEL_TARGET_AVX2 int SobelAngleRowAvx2(const uint8_t* const rows[3], int n, uint8_t* out,
                                        const AngleTable& t) {
    const AngleLanes c = MakeAngleLanes(t);
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        __m256i gx, gy;
        SobelGradients16(rows, x, gx, gy);
        int nearLo = 0, nearHi = 0;
        const __m256i lo = AngleLevels(c, _mm256_cvtepi16_epi32(_mm256_castsi256_si128(gx)),
                                       _mm256_cvtepi16_epi32(_mm256_castsi256_si128(gy)), nearLo);
        const __m256i hi =
            AngleLevels(c, _mm256_cvtepi16_epi32(_mm256_extracti128_si256(gx, 1)),
                        _mm256_cvtepi16_epi32(_mm256_extracti128_si256(gy, 1)), nearHi);
        // packs interleaves the halves by 128-bit lane; the permute puts them back in order.
        const __m256i k16 = _mm256_permute4x64_epi64(_mm256_packs_epi32(lo, hi), 0xD8);
        const __m256i k8 = _mm256_permute4x64_epi64(_mm256_packus_epi16(k16, k16), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(k8));
        if (const int near = nearLo | nearHi << 8) {
            alignas(32) int16_t sx[16], sy[16];
            _mm256_store_si256(reinterpret_cast<__m256i*>(sx), gx);
            _mm256_store_si256(reinterpret_cast<__m256i*>(sy), gy);
            for (int m = near; m; m &= m - 1) {
                const int i = __builtin_ctz(static_cast<unsigned>(m));
                out[x + i] = ExactSobelAngle(sx[i], sy[i]);
            }
        }
    }
    return x;
}

// Sobel magnitude of sixteen outputs at a time. Gx² + Gy² comes from one multiply-add of
// interleaved (Gx, Gy) pairs; the lane order that the interleave and the pack shuffle cancels out.
ORVEL_TARGET_AVX2 int SobelMagnitudeRowAvx2(const uint8_t* const rows[3], int n, uint8_t* out) {
    const __m256i cap = _mm256_set1_epi32(65025);
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        __m256i gx, gy;
        SobelGradients16(rows, x, gx, gy);
        const __m256i plo = _mm256_unpacklo_epi16(gx, gy);
        const __m256i phi = _mm256_unpackhi_epi16(gx, gy);
        const __m256i slo = _mm256_min_epi32(_mm256_madd_epi16(plo, plo), cap);
        const __m256i shi = _mm256_min_epi32(_mm256_madd_epi16(phi, phi), cap);
        const __m256i rlo = _mm256_cvttps_epi32(_mm256_sqrt_ps(_mm256_cvtepi32_ps(slo)));
        const __m256i rhi = _mm256_cvttps_epi32(_mm256_sqrt_ps(_mm256_cvtepi32_ps(shi)));
        const __m256i r16 = _mm256_packs_epi32(rlo, rhi);
        const __m256i r8 = _mm256_permute4x64_epi64(_mm256_packus_epi16(r16, r16), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(r8));
    }
    return x;
}
#endif

}  // namespace

uint8_t ExactSobelAngle(int32_t gx, int32_t gy) {
    if (gx == 0 && gy == 0) return 128;
    const AngleDirections& dirs = Directions();
    if (gy == 0) return gx > 0 ? dirs.right : dirs.left;
    if (gx == 0) return gy > 0 ? dirs.up : dirs.down;
    if (gx == gy || gx == -gy) return dirs.diagonal[(gx < 0) * 2 + (gy < 0)];
    return AngleLevel(gx, gy);
}

int SobelAngleRow(const uint8_t* const rows[3], int n, uint8_t* out) {
#if ORVEL_HAVE_AVX2_PATHS
    if (UseAvx2()) return SobelAngleRowAvx2(rows, n, out, Table());
#endif
#if defined(__SSE2__)
    if (UseSse2()) return SobelAngleRowSse2(rows, n, out, Table());
#endif
    (void)rows, (void)n, (void)out;
    return 0;
}

int SobelMagnitudeRow(const uint8_t* const rows[3], int n, uint8_t* out) {
#if ORVEL_HAVE_AVX2_PATHS
    if (UseAvx2()) return SobelMagnitudeRowAvx2(rows, n, out);
#endif
    (void)rows, (void)n, (void)out;
    return 0;
}

void SobelAngles(const int16_t* gx, const int16_t* gy, int n, uint8_t* out) {
    const AngleTable& t = Table();
    int x = 0;
#if ORVEL_HAVE_AVX2_PATHS
    if (UseAvx2()) x = SobelAnglesAvx2(gx, gy, n, out, t);
#endif
#if defined(__SSE2__)
    if (!UseAvx2() && UseSse2()) x = SobelAnglesSse2(gx, gy, n, out, t);
#endif
    for (; x < n; ++x) out[x] = TableAngle(gx[x], gy[x], t);
}

}  // namespace orvel::filter_kernels
