#include "core/process/gray_filter_kernels.h"

#include <cmath>
#include <cstdlib>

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
// exactly on boundary 32), a gradient comes that close only by chance, for a few pixels in a
// thousand on ordinary images.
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

#if ORVEL_HAVE_AVX2_PATHS
// The same decision, eight gradients at a time, the boundary read from the table by lane
// permutes; the few near a boundary afterwards.
ORVEL_TARGET_AVX2 int SobelAnglesAvx2(const int16_t* gx, const int16_t* gy, int n, uint8_t* out,
                                      const AngleTable& t) {
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
    const __m256i four = _mm256_set1_epi32(4), two = _mm256_set1_epi32(2);
    const __m256i last = _mm256_set1_epi32(32), scale = _mm256_set1_epi32(kScale);
    const __m256i marginUp = _mm256_set1_epi32(kMargin + 1), centre = _mm256_set1_epi32(128);
    const __m256 roughA = _mm256_set1_ps(kRoughA), roughB = _mm256_set1_ps(kRoughB);
#define ORVEL_LOAD(p) _mm256_load_si256(reinterpret_cast<const __m256i*>(p))
    const __m256i b0 = ORVEL_LOAD(t.bound), b1 = ORVEL_LOAD(t.bound + 8),
                  b2 = ORVEL_LOAD(t.bound + 16), b3 = ORVEL_LOAD(t.bound + 24);
    const __m256i base = ORVEL_LOAD(t.base), step = ORVEL_LOAD(t.step);
#undef ORVEL_LOAD
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i X =
            _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(gx + x)));
        const __m256i Y =
            _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(gy + x)));
        const __m256i ax = _mm256_abs_epi32(X), ay = _mm256_abs_epi32(Y);
        const __m256i mn = _mm256_min_epi32(ax, ay), mx = _mm256_max_epi32(ax, ay);
        const __m256i octant =
            _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(_mm256_srai_epi32(X, 31), four),
                                            _mm256_and_si256(_mm256_srai_epi32(Y, 31), two)),
                            _mm256_and_si256(_mm256_cmpgt_epi32(ay, ax), one));
        const __m256 q =
            _mm256_div_ps(_mm256_cvtepi32_ps(mn), _mm256_cvtepi32_ps(_mm256_max_epi32(mx, one)));
        const __m256i j =
            _mm256_cvtps_epi32(_mm256_mul_ps(q, _mm256_sub_ps(roughA, _mm256_mul_ps(roughB, q))));
        // bound[j]: bits 3 and 4 of j pick the register (blendv reads each lane's top bit).
        const __m256 bit3 = _mm256_castsi256_ps(_mm256_slli_epi32(j, 28));
        const __m256 bit4 = _mm256_castsi256_ps(_mm256_slli_epi32(j, 27));
#define ORVEL_PICK(lo, hi)                                                    \
    _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(lo, j)), \
                     _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(hi, j)), bit3)
        __m256i bound =
            _mm256_castps_si256(_mm256_blendv_ps(ORVEL_PICK(b0, b1), ORVEL_PICK(b2, b3), bit4));
#undef ORVEL_PICK
        bound = _mm256_blendv_epi8(bound, scale, _mm256_cmpeq_epi32(j, last));
        const __m256i d =
            _mm256_sub_epi32(_mm256_slli_epi32(mn, kScaleBits), _mm256_mullo_epi32(bound, mx));
        // m = j − (d < 0), and the mask d < 0 is −1 where it holds.
        const __m256i m = _mm256_add_epi32(j, _mm256_cmpgt_epi32(zero, d));
        const __m256i flat = _mm256_cmpeq_epi32(mx, zero);
        const __m256i near =
            _mm256_andnot_si256(flat, _mm256_cmpgt_epi32(marginUp, _mm256_abs_epi32(d)));
        __m256i level =
            _mm256_add_epi32(_mm256_permutevar8x32_epi32(base, octant),
                             _mm256_sign_epi32(m, _mm256_permutevar8x32_epi32(step, octant)));
        level = _mm256_blendv_epi8(level, centre, flat);
        const __m256i k16 = _mm256_packs_epi32(level, level);
        const __m256i k8 = _mm256_packus_epi16(k16, k16);
        const auto lo4 = static_cast<uint32_t>(_mm256_extract_epi32(k8, 0));
        const auto hi4 = static_cast<uint32_t>(_mm256_extract_epi32(k8, 4));
        std::memcpy(out + x, &lo4, 4);
        std::memcpy(out + x + 4, &hi4, 4);
        for (int mask = _mm256_movemask_ps(_mm256_castsi256_ps(near)); mask; mask &= mask - 1) {
            const int i = x + __builtin_ctz(static_cast<unsigned>(mask));
            out[i] = ExactSobelAngle(gx[i], gy[i]);
        }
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

void SobelAngles(const int16_t* gx, const int16_t* gy, int n, uint8_t* out) {
    const AngleTable& t = Table();
    int x = 0;
#if ORVEL_HAVE_AVX2_PATHS
    if (UseAvx2()) x = SobelAnglesAvx2(gx, gy, n, out, t);
#endif
    for (; x < n; ++x) out[x] = TableAngle(gx[x], gy[x], t);
}

}  // namespace orvel::filter_kernels
