/*
 * Checks the grey filters against worked numbers and against a slow reference. Most tests copy a
 * table entry, change its fields, run ApplyGrayFilter on a small or noise image and compare the
 * pixels. Reference recomputes each pass pixel by pixel, so the fast paths can be held to it at
 * several sizes, thread counts and iteration counts. Further tests cover cancelling, progress,
 * refusals, the record overload and the dialog fields. The thread count and SIMD level outlive a
 * single call, so a test that sets one sets it again at its end.
 */
#include "core/process/gray_filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/parallel.h"
#include "core/base/simd.h"
#include "core/process/gray_filter_kernels.h"
#include "process_fixtures.h"

namespace orvel {
namespace {

using test::GrayImage;
using test::PixelRows;
using test::Rows;

// 3 × 3, brighter towards the bottom: any mix-up of the row order changes the results.
const Rows kRamp = {{10, 20, 30}, {40, 45, 60}, {70, 80, 90}};

// Returns a copy, so a test can change the rank, kernel or divisor without touching what the next
// test gets.
GrayFilter Entry(int index) {
    return InitialGrayFilterTable()[static_cast<size_t>(index)];
}

// In a 3 × 3 image this is the only pixel with a full neighbourhood, so it is the only one a 3 × 3
// filter writes.
int Centre(const Dib& d) {
    return d.row(1)[1];
}

TEST(GrayFilterTable, InitialEntries) {
    struct Row {
        const char* name;
        int divisor, offset, rank;
        FilterPass pass;
        bool kernel, useRank, useDivisor, useOffset;
    };
    using P = FilterPass;
    // The rows are matched to the table by position. The kFilter constants index the same table,
    // so a reordered entry would make every test that uses them run another filter.
    const Row rows[] = {
        {"Median", 1, 0, 5, P::Rank, false, true, false, false},
        {"Averaging (smoothing)", 9, 0, 1, P::Convolve, true, false, true, true},
        {"Laplacian 4", 8, 128, 1, P::Convolve, true, false, true, true},
        {"Laplacian 8", 16, 128, 1, P::Convolve, true, false, true, true},
        {"Prewitt E", 6, 128, 1, P::Convolve, true, false, true, true},
        {"Prewitt N", 6, 128, 1, P::Convolve, true, false, true, true},
        {"Ranking", 1, 0, 1, P::Rank, false, true, false, false},
        {"Gradient", 10, 128, 1, P::Convolve, true, false, true, true},
        {"Sobel Mag", 1, 0, 1, P::SobelMagnitude, false, false, false, false},
        {"Sobel Angle", 1, 0, 1, P::SobelAngle, false, false, false, false},
        {"Roberts NE", 2, 128, 1, P::Roberts, false, false, true, true},
        {"Roberts NW", 2, 128, 1, P::Roberts, false, false, true, true},
        {"Custom (3 x 3)", 1, 0, 1, P::Convolve, true, false, true, true},
    };
    const GrayFilterTable t = InitialGrayFilterTable();
    for (size_t i = 0; i < t.size(); ++i) {
        const GrayFilter& f = t[i];
        EXPECT_STREQ(f.name, rows[i].name);
        EXPECT_EQ(f.divisor, rows[i].divisor) << f.name;
        EXPECT_EQ(f.offset, rows[i].offset) << f.name;
        EXPECT_EQ(f.rank, rows[i].rank) << f.name;
        EXPECT_EQ(f.pass, rows[i].pass) << f.name;
        EXPECT_EQ(f.showKernel, rows[i].kernel) << f.name;
        EXPECT_EQ(f.useRank, rows[i].useRank) << f.name;
        EXPECT_EQ(f.useDivisor, rows[i].useDivisor) << f.name;
        EXPECT_EQ(f.useOffset, rows[i].useOffset) << f.name;
        EXPECT_EQ(f.iterations, 1);
        // Roberts works on a pair of diagonal neighbours rather than a 3 × 3 kernel, hence the
        // size 0.
        EXPECT_EQ(f.kernelSize, f.pass == P::Roberts ? 0 : 3) << f.name;
    }
    // Kernels are listed top row first. The weights of each of these two add up to 0, so a flat
    // area gives just the offset.
    EXPECT_EQ(t[kFilterGradient].kernel, (std::array<int32_t, 9>{-1, 1, 1, -1, -2, 1, -1, 1, 1}));
    EXPECT_EQ(t[kFilterPrewittN].kernel, (std::array<int32_t, 9>{1, 1, 1, 0, 0, 0, -1, -1, -1}));
}

TEST(GrayFilters, InteriorPixelByHand) {
    // Worked from the kRamp neighbourhood (top row 10 20 30, centre 45, bottom row 70 80 90).
    struct Case {
        int filter;
        int rank;
        int expected;
        const char* why;
    };
    // Rank 0 here means that the entry keeps its own rank, which matters for the median with its
    // rank of 5. Gradient traced in full: the rows give -10 + 20 + 30 = 40, -40 - 90 + 60 = -70
    // and -70 + 80 + 90 = 100, so 70 / 10 + 128 = 135.
    const Case cases[] = {
        {kFilterAveraging, 0, 49, "445 / 9 truncates"},
        {kFilterLaplacian4, 0, 126, "(180 - 200) / 8 = -2 (toward zero) + 128"},
        {kFilterLaplacian8, 0, 126, "(360 - 400) / 16 = -2 + 128"},
        {kFilterPrewittE, 0, 138, "(180 - 120) / 6 + 128"},
        {kFilterPrewittN, 0, 98, "top minus bottom: (60 - 240) / 6 + 128"},
        {kFilterGradient, 0, 135, "(40 - 70 + 100) / 10 + 128"},
        {kFilterMedian, 0, 45, "fifth largest"},
        {kFilterRanking, 1, 90, "largest"},
        {kFilterRanking, 3, 70, "third largest"},
        {kFilterRanking, 9, 10, "smallest"},
        {kFilterSobelMagnitude, 0, 252, "Gx 80, Gy 240: sqrt(64000) = 252.98"},
        {kFilterSobelAngle, 0, 178, "128 + 128 atan2(240, 80) / pi"},
    };
    for (const auto& c : cases) {
        GrayFilter f = Entry(c.filter);
        if (c.rank) f.rank = static_cast<int16_t>(c.rank);
        Dib d = GrayImage(kRamp);
        NullProgress p;
        ASSERT_TRUE(ApplyGrayFilter(d, f, p)) << f.name;
        EXPECT_EQ(Centre(d), c.expected) << f.name << ": " << c.why;
        // The frame is never written.
        Rows rows = PixelRows(d);
        // Putting the old centre back must restore the input exactly; a write to one of the eight
        // frame pixels would show up as a difference.
        rows[1][1] = 45;
        EXPECT_EQ(rows, kRamp) << f.name;
    }
}

TEST(GrayFilters, KernelTopRowWeighsTheRowAbove) {
    GrayFilter f = Entry(kFilterCustom);
    NullProgress p;
    // Only the weight above the centre is set. Rows are stored bottom first, so a kernel applied
    // in storage order would pick 80 from below instead of 20.
    f.kernel = {0, 1, 0, 0, 0, 0, 0, 0, 0};
    Dib d = GrayImage(kRamp);
    ASSERT_TRUE(ApplyGrayFilter(d, f, p));
    EXPECT_EQ(Centre(d), 20);
    // Only the weight to the left is set; a kernel mirrored in x would give 60 instead of 40.
    f.kernel = {0, 0, 0, 1, 0, 0, 0, 0, 0};
    d = GrayImage(kRamp);
    ASSERT_TRUE(ApplyGrayFilter(d, f, p));
    EXPECT_EQ(Centre(d), 40);
}

TEST(GrayFilters, ConvolutionWrapsLowEightBits) {
    GrayFilter f = Entry(kFilterCustom);
    NullProgress p;
    // The sum is -1, whose low byte is 255. The result is not clamped to 0, nor is the 256 of the
    // next case clamped to 255: it wraps to 0.
    f.kernel = {0, 0, 0, 0, -1, 0, 0, 0, 0};
    Dib d = GrayImage({{0, 0, 0}, {0, 1, 0}, {0, 0, 0}});
    ASSERT_TRUE(ApplyGrayFilter(d, f, p));
    EXPECT_EQ(Centre(d), 255);
    f.kernel = {0, 0, 0, 0, 2, 0, 0, 0, 0};
    d = GrayImage({{0, 0, 0}, {0, 128, 0}, {0, 0, 0}});
    ASSERT_TRUE(ApplyGrayFilter(d, f, p));
    EXPECT_EQ(Centre(d), 0);
    // Large weights take the 32-bit path: 999 · 255 + 200 = 254945 → / 7 = 36420 + 9 → 36429
    // → low byte 77.
    f.kernel = {0, 0, 0, 0, 999, 0, 0, 0, 0};
    f.kernel[0] = 200;
    f.divisor = 7;
    f.offset = 9;
    d = GrayImage({{1, 0, 0}, {0, 255, 0}, {0, 0, 0}});
    ASSERT_TRUE(ApplyGrayFilter(d, f, p));
    EXPECT_EQ(Centre(d), ((999 * 255 + 200) / 7 + 9) & 255);
}

TEST(GrayFilters, RobertsByHandWithDivisorAndOffset) {
    // Rows from the bottom: row 0 = 70 80 90, row 1 = 40 45 60, row 2 = 10 20 30.
    NullProgress p;
    // In a 3 × 3 image Roberts writes column 0 of rows 1 and 2 only. Unlike the 3 × 3 filters it
    // does reach the left and top edges, but it leaves the bottom row and the last two columns
    // alone.
    Dib ne = GrayImage(kRamp);
    ASSERT_TRUE(ApplyGrayFilter(ne, Entry(kFilterRobertsNE), p));
    // r = 1: (80 - 40) / 2 + 128; r = 2: (45 - 10) / 2 + 128, read from the input rows.
    EXPECT_EQ(PixelRows(ne), (Rows{{145, 20, 30}, {148, 45, 60}, {70, 80, 90}}));
    Dib nw = GrayImage(kRamp);
    ASSERT_TRUE(ApplyGrayFilter(nw, Entry(kFilterRobertsNW), p));
    // r = 1: (70 - 45) / 2 + 128; r = 2: (40 - 20) / 2 + 128.
    EXPECT_EQ(PixelRows(nw), (Rows{{138, 20, 30}, {140, 45, 60}, {70, 80, 90}}));
    // Negative differences truncate toward zero: (10 - 45) / 2 = -17.
    GrayFilter f = Entry(kFilterRobertsNW);
    // -35 / 2 is -17 when truncated and -18 when rounded down, as an arithmetic shift would do, so
    // this pixel tells the two apart.
    Dib neg = GrayImage({{0, 45, 0}, {10, 0, 0}, {0, 0, 0}});
    ASSERT_TRUE(ApplyGrayFilter(neg, f, p));
    EXPECT_EQ(PixelRows(neg)[0][0], 128 - 17);
}

TEST(GrayFilters, SobelAngleAtVerticalEdges) {
    NullProgress p;
    Dib dark = GrayImage({{0, 0, 10}, {0, 0, 10}, {0, 0, 10}});
    ASSERT_TRUE(ApplyGrayFilter(dark, Entry(kFilterSobelAngle), p));
    // Brighter to the right gives Gx = 40 and Gy = 0. That is angle 0, the middle level 128, the
    // same level a pixel without any gradient gets.
    EXPECT_EQ(Centre(dark), 128);
    Dib bright = GrayImage({{10, 0, 0}, {10, 0, 0}, {10, 0, 0}});
    ASSERT_TRUE(ApplyGrayFilter(bright, Entry(kFilterSobelAngle), p));
    // Gx = -40 and Gy = 0 make the angle pi. The level comes out just below 256 and truncates to
    // 255; a full 256 would wrap to 0, the level at the other end of the scale.
    EXPECT_EQ(Centre(bright), 255);
}

TEST(GrayFilters, UniformImages) {
    struct Case {
        int filter;
        int expected;  // -1: unchanged
    };
    // Averaging and the rank filters return the common value itself. The kernels with weights that
    // add up to 0, and Roberts with its difference of two equal pixels, leave only the offset 128.
    // The Sobel angle has no direction to report and falls back to 128.
    const Case cases[] = {
        {kFilterAveraging, -1},   {kFilterMedian, -1},      {kFilterRanking, -1},
        {kFilterLaplacian4, 128}, {kFilterLaplacian8, 128}, {kFilterPrewittE, 128},
        {kFilterPrewittN, 128},   {kFilterGradient, 128},   {kFilterSobelMagnitude, 0},
        {kFilterSobelAngle, 128}, {kFilterRobertsNE, 128}};
    for (const auto& c : cases) {
        Dib d = test::UniformImage(6, 5, 77);
        NullProgress p;
        ASSERT_TRUE(ApplyGrayFilter(d, Entry(c.filter), p));
        const GrayFilter f = Entry(c.filter);
        const bool roberts = f.pass == FilterPass::Roberts;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                // In this 6 × 5 image Roberts covers rows 1 to 4 and columns 0 to 3, and the 3 × 3
                // filters cover rows 1 to 3 and columns 1 to 4. The pixels outside must still be
                // 77.
                const bool written =
                    roberts ? (y >= 1 && x <= 3) : (y >= 1 && y <= 3 && x >= 1 && x <= 4);
                const int want = written && c.expected >= 0 ? c.expected : 77;
                EXPECT_EQ(d.row(y)[x], want) << f.name << " at " << x << "," << y;
            }
    }
}

TEST(GrayFilters, SingleBrightPixel) {
    const Rows spot = {
        {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 200, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
    NullProgress p;
    Dib median = GrayImage(spot);
    ASSERT_TRUE(ApplyGrayFilter(median, Entry(kFilterMedian), p));
    // One bright value among nine can only be the largest, so the fifth largest is 0 wherever the
    // spot is in reach.
    EXPECT_EQ(PixelRows(median), Rows(5, std::vector<int>(5, 0)));
    GrayFilter r1 = Entry(kFilterRanking);
    Dib spread = GrayImage(spot);
    ASSERT_TRUE(ApplyGrayFilter(spread, r1, p));
    // Rank 1 takes the largest of the nine, so the spot grows to every pixel that has it as a
    // neighbour. Rank 9, below, takes the smallest and wipes it out.
    EXPECT_EQ(PixelRows(spread), (Rows{{0, 0, 0, 0, 0},
                                       {0, 200, 200, 200, 0},
                                       {0, 200, 200, 200, 0},
                                       {0, 200, 200, 200, 0},
                                       {0, 0, 0, 0, 0}}));
    r1.rank = 9;
    Dib gone = GrayImage(spot);
    ASSERT_TRUE(ApplyGrayFilter(gone, r1, p));
    EXPECT_EQ(PixelRows(gone), Rows(5, std::vector<int>(5, 0)));
}

// ---- A plain reference, straight from the arithmetic, for the fast paths ----

uint8_t P(const Dib& d, int x, int y) {
    return d.row(y)[x];
}

// Computes what ApplyGrayFilter must produce, with one step per pixel and no shortcuts. Each pass
// reads only src and writes only out, so no pixel sees a neighbour already changed in the same
// pass. Because out starts as a copy of the input, the pixels that a pass skips keep their input
// values through all iterations.
Dib Reference(const Dib& in, const GrayFilter& f) {
    Dib src = in, out = in;
    for (int it = 0; it < f.iterations; ++it) {
        const int w = src.width(), h = src.height();
        if (f.pass == FilterPass::Roberts) {
            // Both Roberts entries share one pass value, so the name has to tell the two diagonals
            // apart.
            const bool ne = std::string(f.name) == "Roberts NE";
            for (int r = 1; r < h; ++r)
                for (int x = 0; x <= w - 3; ++x) {
                    const int dd = ne ? P(src, x + 1, r - 1) - P(src, x, r)
                                      : P(src, x, r - 1) - P(src, x + 1, r);
                    // Integer division truncates toward zero, and the cast then keeps the low
                    // eight bits, so results outside 0 to 255 wrap.
                    out.row(r)[x] = static_cast<uint8_t>(dd / f.divisor + f.offset);
                }
        } else {
            // Only pixels with all eight neighbours are visited. With a width or height below 3
            // these loops do not run at all.
            for (int r = 1; r <= h - 2; ++r)
                for (int x = 1; x <= w - 2; ++x) {
                    int v = 0;
                    if (f.pass == FilterPass::Convolve) {
                        int64_t s = 0;
                        // i counts kernel rows from the top and r counts image rows from the
                        // bottom, hence r + 1 - i: kernel row 0 weighs the row above.
                        for (int i = 0; i < 3; ++i)
                            for (int j = 0; j < 3; ++j)
                                s += int64_t{f.kernel[3 * i + j]} * P(src, x - 1 + j, r + 1 - i);
                        // The sum must be signed when it is divided, so that a negative one
                        // truncates toward zero. The weights used here stay far inside 32 bits, so
                        // the narrowing loses nothing.
                        v = static_cast<int>(static_cast<int32_t>(s) / f.divisor + f.offset);
                    } else if (f.pass == FilterPass::Rank) {
                        // Each column sorted, then the three columns merged: the rank filter's own
                        // method, so the reference takes the same ties the same way.
                        int slot[3][4];
                        for (int c = 0; c < 3; ++c) {
                            int col[3] = {P(src, x - 1 + c, r - 1), P(src, x - 1 + c, r),
                                          P(src, x - 1 + c, r + 1)};
                            std::sort(col, col + 3, std::greater<int>());
                            for (int k = 0; k < 3; ++k) slot[c][k] = col[k];
                            // A fourth entry of 0 stands behind each sorted column. A used-up
                            // column then offers 0, which cannot beat a pixel that is still
                            // waiting, and the merge needs no separate end test.
                            slot[c][3] = 0;
                        }
                        int head[3] = {0, 0, 0};
                        // Each round takes the largest column head, and after as many rounds as
                        // the rank the last one taken is the answer. In kRamp the columns are 70
                        // 40 10, 80 45 20 and 90 60 30, so rank 3 takes 90, 80 and then 70. The
                        // strict comparison gives ties to the leftmost column.
                        for (int k = 0; k < f.rank; ++k) {
                            int best = 0;
                            for (int c = 1; c < 3; ++c)
                                if (slot[c][head[c]] > slot[best][head[best]]) best = c;
                            v = slot[best][head[best]];
                            if (head[best] < 3) ++head[best];
                        }
                    } else {
                        const double gx =
                            (P(src, x + 1, r - 1) + 2.0 * P(src, x + 1, r) + P(src, x + 1, r + 1)) -
                            (P(src, x - 1, r - 1) + 2.0 * P(src, x - 1, r) + P(src, x - 1, r + 1));
                        // Gy is the row below minus the row above, so it is positive when the
                        // image gets brighter towards the bottom. Swapping the two would mirror
                        // every angle around 128.
                        const double gy =
                            (P(src, x - 1, r - 1) + 2.0 * P(src, x, r - 1) + P(src, x + 1, r - 1)) -
                            (P(src, x - 1, r + 1) + 2.0 * P(src, x, r + 1) + P(src, x + 1, r + 1));
                        if (f.pass == FilterPass::SobelMagnitude) {
                            double m = std::sqrt(gx * gx + gy * gy);
                            // The clamp has to come before the cast to a byte: a strong edge of
                            // magnitude 300 would otherwise end up as 44.
                            if (m > 255) m = 255;
                            v = static_cast<int>(m);
                        } else {
                            // The constant lies slightly above pi, so an angle of exactly pi gives
                            // just under 256 and truncates to 255. The shortened constant is thus
                            // part of the expected result, and a more exact one could change
                            // pixels.
                            v = gx == 0 && gy == 0
                                    ? 128
                                    : static_cast<int>(128 +
                                                       128 * std::atan2(gy, gx) / 3.141592654);
                        }
                    }
                    out.row(r)[x] = static_cast<uint8_t>(v);
                }
        }
        // The next pass reads the complete result of this one, frame included.
        src = out;
    }
    return out;
}

TEST(GrayFilters, FastPathsMatchThePlainArithmetic) {
    std::vector<GrayFilter> filters;
    for (const GrayFilter& f : InitialGrayFilterTable()) filters.push_back(f);
    for (int rank = 1; rank <= 9; ++rank) {
        GrayFilter f = Entry(kFilterRanking);
        f.rank = static_cast<int16_t>(rank);
        filters.push_back(f);
    }
    // The divisors mix powers of two with values that leave remainders, and the kernels give
    // negative as well as positive sums. A division replaced by a multiplication or a shift would
    // show its rounding errors here.
    for (int32_t div : {1, 3, 7, 10, 128, 255}) {
        for (int idx : {kFilterLaplacian8, kFilterGradient, kFilterAveraging, kFilterRobertsNE}) {
            GrayFilter f = Entry(idx);
            f.divisor = div;
            f.offset = 37;
            filters.push_back(f);
        }
    }
    GrayFilter wide = Entry(kFilterCustom);
    // 999 · 255 = 254745 does not fit in 16 bits, so this entry needs wider sums than the others.
    wide.kernel = {999, -99, 5, 0, 120, -7, 13, 1, -1};
    wide.divisor = 13;
    filters.push_back(wide);
    GrayFilter twice = Entry(kFilterMedian);
    twice.iterations = 3;
    filters.push_back(twice);

    // No width is a multiple of 16, so a row handled in blocks of 16 leaves a remainder. 3 × 3 has
    // a single inner pixel, 70 × 4 has two inner rows, and 4 × 40 has two inner columns.
    for (const auto& [w, h] : {std::pair{37, 23}, std::pair{301, 6}, std::pair{3, 3},
                               std::pair{70, 4}, std::pair{4, 40}}) {
        const Dib in = test::NoiseImage(w, h, static_cast<uint32_t>(w * 131 + h));
        for (const GrayFilter& f : filters) {
            Dib got = in;
            NullProgress p;
            ASSERT_TRUE(ApplyGrayFilter(got, f, p));
            EXPECT_TRUE(got == Reference(in, f)) << f.name << " rank " << f.rank << " div "
                                                 << f.divisor << " size " << w << "x" << h;
        }
    }
}

TEST(GrayFilters, SobelAngleIsExactOnManyGradients) {
    // Random gradients, and linear ramps whose directions include the multiples of 45
    // degrees, where the level boundaries lie.
    const GrayFilter f = Entry(kFilterSobelAngle);
    NullProgress p;
    const Dib noise = test::NoiseImage(701, 300, 77);
    Dib got = noise;
    ASSERT_TRUE(ApplyGrayFilter(got, f, p));
    EXPECT_TRUE(got == Reference(noise, f));
    for (int a = -3; a <= 3; ++a)
        for (int b = -3; b <= 3; ++b) {
            Dib ramp = DibCreate(40, 9, 8);
            // The ramp climbs by a / 2 per column and b per row, so a = 2 with b = 1 gives a 45
            // degree gradient, and a = b = 0 gives none. The offset from 128 is at most 30 + 24 =
            // 54, so the cast never wraps and no false edge appears.
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 40; ++x)
                    ramp.row(y)[x] = static_cast<uint8_t>(128 + a * (x - 20) / 2 + b * y);
            Dib r = ramp;
            ASSERT_TRUE(ApplyGrayFilter(r, f, p));
            EXPECT_TRUE(r == Reference(ramp, f)) << a << " " << b;
        }
}

// Every gradient a 3 × 3 Sobel can produce, through the table on each path the processor
// has, against the exact function and the formula itself.
TEST(GrayFilters, SobelAngleTableIsExactForEveryGradient) {
    // Each side of a Sobel gradient weighs three pixels by 1, 2 and 1, so its largest value is 4 ·
    // 255 = 1020. With both signs and zero that makes 2041 values per axis, which fit in int16_t.
    constexpr int kMax = 1020, kSide = 2 * kMax + 1;
    std::vector<int16_t> gx(kSide), gy(kSide);
    std::vector<uint8_t> got(kSide);
    for (int i = 0; i < kSide; ++i) gx[static_cast<size_t>(i)] = static_cast<int16_t>(i - kMax);
    std::vector<uint8_t> exact(static_cast<size_t>(kSide) * kSide);
    for (int y = -kMax; y <= kMax; ++y)
        for (int x = -kMax; x <= kMax; ++x) {
            const uint8_t e = filter_kernels::ExactSobelAngle(x, y);
            exact[static_cast<size_t>((y + kMax) * kSide + x + kMax)] = e;
            // The formula takes y before x, as atan2 does, while the exact function takes x first.
            // Both are compared for every pair before the exact values serve as the yardstick for
            // the table.
            const int formula = x == 0 && y == 0
                                    ? 128
                                    : static_cast<int>(128 + 128 * std::atan2(y, x) / 3.141592654);
            if (e != formula) ADD_FAILURE() << "exact function at " << x << ", " << y;
        }
    // The level is kept so that the tests after this one run on the path they would have had.
    // Failures print ActiveSimd() rather than the level asked for, and so name the level in
    // effect.
    const SimdLevel before = ActiveSimd();
    for (SimdLevel level : {SimdLevel::Off, SimdLevel::Sse2, SimdLevel::Avx2}) {
        SetSimdLevel(level);
        int wrong = 0;
        for (int y = -kMax; y <= kMax; ++y) {
            // Each call gets one fixed gy against all 2041 values of gx, so the outer loop covers
            // every pair. The odd length also leaves a remainder after any block of even size.
            std::fill(gy.begin(), gy.end(), static_cast<int16_t>(y));
            filter_kernels::SobelAngles(gx.data(), gy.data(), kSide, got.data());
            // The count goes up at every mismatch because the increment is part of the condition,
            // but only the first five at each level are reported. The check after the loops then
            // gives the full number.
            for (int i = 0; i < kSide; ++i)
                if (got[static_cast<size_t>(i)] !=
                        exact[static_cast<size_t>((y + kMax) * kSide + i)] &&
                    ++wrong <= 5)
                    ADD_FAILURE() << "table at " << i - kMax << ", " << y << " ("
                                  << SimdLevelName(ActiveSimd()) << ")";
        }
        EXPECT_EQ(wrong, 0) << SimdLevelName(ActiveSimd());
    }
    SetSimdLevel(before);
}

// Later iterations overwrite the working image as they go: images tall enough for several
// chunks, bands and scratch blocks, on one thread and on eight, against the plain arithmetic.
TEST(GrayFilters, IterationsInPlaceMatchThePlainArithmetic) {
    std::vector<GrayFilter> filters;
    for (int idx : {kFilterMedian, kFilterLaplacian8, kFilterSobelMagnitude, kFilterSobelAngle,
                    kFilterRobertsNW}) {
        GrayFilter f = Entry(idx);
        f.iterations = 4;
        filters.push_back(f);
    }
    GrayFilter rank3 = Entry(kFilterRanking);
    rank3.rank = 3;
    rank3.iterations = 3;
    filters.push_back(rank3);
    for (const auto& [w, h] : {std::pair{1100, 97}, std::pair{40, 2000}}) {
        const Dib in = test::NoiseImage(w, h, static_cast<uint32_t>(w + h));
        for (const GrayFilter& f : filters) {
            // Worked out once per filter, because the expected image must not depend on the number
            // of threads.
            const Dib want = Reference(in, f);
            for (int threads : {1, 8}) {
                SetThreadCount(threads);
                Dib got = in;
                NullProgress p;
                ASSERT_TRUE(ApplyGrayFilter(got, f, p));
                EXPECT_TRUE(got == want)
                    << f.name << " " << w << "x" << h << ", " << threads << " threads";
            }
        }
    }
    // Replaces the eight threads set last, so that later tests do not inherit them.
    SetThreadCount(0);
}

TEST(GrayFilters, IterationsAndCancelledSecondIteration) {
    const Dib in = test::NoiseImage(20, 40, 5);
    GrayFilter once = Entry(kFilterAveraging);
    GrayFilter twice = once;
    twice.iterations = 2;
    Dib a = in, b = in;
    NullProgress p;
    ASSERT_TRUE(ApplyGrayFilter(a, twice, p));
    ASSERT_TRUE(ApplyGrayFilter(b, once, p));
    ASSERT_TRUE(ApplyGrayFilter(b, once, p));
    // One run with two iterations must equal two runs with one, so the second pass has to start
    // from the finished first pass.
    EXPECT_TRUE(a == b);

    // 40 rows poll at rows 15 and 30 of each pass: the third poll is in the second pass.
    Dib c = in;
    CancelAfter cancel(3);
    const Status s = ApplyGrayFilter(c, twice, cancel);
    EXPECT_EQ(s.id(), msg::OperationCanceled);
    // The run stops at the poll that asked for it and does not poll again. Although the first pass
    // was complete by then, the image below is the untouched input and not a half-filtered one.
    EXPECT_EQ(cancel.calls(), 3);
    EXPECT_TRUE(
        std::equal(c.bytes().begin(), c.bytes().end(), in.bytes().begin(), in.bytes().end()));
}

// A run of several iterations is one bar from 0 to 100 %, never starting again at 0, with
// the iteration number on its line.
TEST(GrayFilters, IterationsShareOneBar) {
    // Maps each step into the range last set, as a progress bar would. In the range 25 to 50, for
    // example, a step of 32 out of 64 counts as 25 + 25 · 32 / 64 = 37.
    struct Recorder : Progress {
        int from = 0, to = 100;
        std::vector<int> percents;
        std::vector<std::string> lines;
        bool Step(int64_t done, int64_t total) override {
            percents.push_back(static_cast<int>(from + (to - from) * done / total));
            // Returning false lets the run go on.
            return false;
        }
        void SetRange(int a, int b) override { from = a, to = b; }
        void SetText(const std::string&, const std::string& line) override {
            // Repeated texts are stored once, so the list shows the order of the iterations
            // however often the line is set.
            if (lines.empty() || lines.back() != line) lines.push_back(line);
        }
    } rec;
    Dib image = test::NoiseImage(20, 64, 5);
    GrayFilter f = Entry(kFilterAveraging);
    f.iterations = 4;
    ASSERT_TRUE(ApplyGrayFilter(image, f, rec));
    ASSERT_FALSE(rec.percents.empty());
    EXPECT_TRUE(std::is_sorted(rec.percents.begin(), rec.percents.end()));
    // The last of four iterations owns the range from 75 to 100, so the final step cannot lie
    // below 75.
    EXPECT_GE(rec.percents.back(), 75);
    EXPECT_EQ(rec.lines, (std::vector<std::string>{"Iteration Number 1", "Iteration Number 2",
                                                   "Iteration Number 3", "Iteration Number 4"}));
}

TEST(GrayFilters, RefusalsAndSmallImages) {
    NullProgress p;
    Dib colour = DibCreate(5, 5, 24);
    EXPECT_EQ(ApplyGrayFilter(colour, Entry(kFilterMedian), p).id(), msg::Requires8BitTypo);
    Dib none;
    EXPECT_EQ(ApplyGrayFilter(none, Entry(kFilterMedian), p).id(), msg::OperationRequiresImage);
    // A null record gets the same refusal as an empty image instead of being dereferenced.
    EXPECT_EQ(ApplyGrayFilter(static_cast<ImageRecord*>(nullptr), Entry(kFilterMedian), p).id(),
              msg::OperationRequiresImage);
    // Images under three pixels in either direction are accepted and left alone. This holds for
    // Roberts as well: at 9 × 2 its two-row difference could be formed, yet nothing may be
    // written. Reference has no such limit, so it cannot be used at this size.
    for (const auto& [w, h] : {std::pair{2, 9}, std::pair{9, 2}, std::pair{1, 1}}) {
        Dib small = test::NoiseImage(w, h, 3);
        const Dib before = small;
        for (const GrayFilter& f : InitialGrayFilterTable()) {
            EXPECT_TRUE(ApplyGrayFilter(small, f, p)) << f.name;
            EXPECT_TRUE(small == before) << f.name;
        }
    }
    GrayFilter zeroDiv = Entry(kFilterAveraging);
    zeroDiv.divisor = 0;
    Dib d = test::NoiseImage(5, 5, 1);
    // The divisor is checked before any pixel is divided, as integer division by zero is
    // undefined.
    EXPECT_EQ(ApplyGrayFilter(d, zeroDiv, p).id(), msg::Warning);
}

TEST(GrayFilters, RecordRunMarksModifiedOnlyOnSuccess) {
    ImageRecord rec = CreateImageRecord("a");
    rec.SetImage(test::NoiseImage(8, 40, 9));
    const Dib before = rec.image;
    // Stops the run at its first poll. The record must then look as if no filter had been started:
    // same pixels, and no modified mark.
    CancelAfter cancel(1);
    EXPECT_TRUE(ApplyGrayFilter(&rec, Entry(kFilterMedian), cancel).cancelled());
    EXPECT_EQ(rec.modified, 0);
    EXPECT_TRUE(rec.image == before);
    NullProgress p;
    ASSERT_TRUE(ApplyGrayFilter(&rec, Entry(kFilterMedian), p));
    EXPECT_EQ(rec.modified, 1);
    EXPECT_FALSE(rec.image == before);
    // The display copy has to follow the filtered pixels, or the screen would go on showing the
    // old image.
    EXPECT_TRUE(std::equal(rec.display.bytes().begin(), rec.display.bytes().end(),
                           rec.image.bytes().begin()));

    // A record held without a display copy, as the batch tool holds it, is not given one.
    ImageRecord batch = CreateImageRecord("b");
    batch.SetImageUndisplayed(test::NoiseImage(8, 40, 9));
    ASSERT_TRUE(ApplyGrayFilter(&batch, Entry(kFilterMedian), p));
    EXPECT_TRUE(batch.display.null());
    // Both records began with the same noise image, so leaving out the display copy must not
    // change the result.
    EXPECT_TRUE(batch.image == rec.image);
}

TEST(GrayFilterFields, ValidationOrderAndMessages) {
    struct Case {
        int filter;
        GrayFilterFields fields;
        int text;  // 0: accepted
    };
    auto fields = [](std::string rank, std::string it, std::string off, std::string div) {
        GrayFilterFields f;
        f.rank = std::move(rank);
        f.iterations = std::move(it);
        f.offset = std::move(off);
        f.divisor = std::move(div);
        return f;
    };
    // The checks run in the order rank, iterations, offset, divisor, and the first bad field
    // decides the message. With iterations "x", offset "256" and divisor "0" all wrong, the
    // iteration count is reported. Fields that a filter does not use are not read, so junk in them
    // is accepted: offset and divisor for the median, rank for Roberts.
    const Case cases[] = {
        {kFilterAveraging, fields("", "1", "0", "0"), msg::InvalidDivisor},
        {kFilterAveraging, fields("", "100", "0", "9"), msg::InvalidIterationCount},
        {kFilterAveraging, fields("", "x", "256", "0"), msg::InvalidIterationCount},
        {kFilterAveraging, fields("", "3", "256", "0"), msg::InvalidOffset},
        {kFilterAveraging, fields("", "3", "-1", "9"), msg::InvalidOffset},
        {kFilterMedian, fields("10", "100", "", ""), msg::InvalidRank},
        {kFilterMedian, fields("0", "1", "", ""), msg::InvalidRank},
        {kFilterMedian, fields("9", "99", "junk", "junk"), 0},
        {kFilterRobertsNE, fields("junk", "2", "0", "255"), 0},
        {kFilterAveraging, fields("", " 12 ", "0", "1"), 0},
    };
    for (const auto& c : cases) {
        GrayFilter f = Entry(c.filter);
        const GrayFilter before = f;
        const Status s = StoreGrayFilterFields(f, c.fields);
        if (c.text == 0) {
            EXPECT_TRUE(s) << f.name << " " << c.fields.iterations;
        } else {
            EXPECT_EQ(s.id(), msg::Warning);
            EXPECT_EQ(s.arg().text(), MessageText(c.text));
            // A refusal stores nothing, not even the fields that passed. In the case with
            // iterations "3" and offset "256" the iteration count must still be 1.
            EXPECT_EQ(f.iterations, before.iterations);
            EXPECT_EQ(f.divisor, before.divisor);
        }
    }
    GrayFilter f = Entry(kFilterMedian);
    ASSERT_TRUE(StoreGrayFilterFields(f, fields("9", "99", "", "")));
    EXPECT_EQ(f.rank, 9);
    EXPECT_EQ(f.iterations, 99);
}

TEST(GrayFilterFields, CustomKernelAndSpinButtons) {
    GrayFilter f = Entry(kFilterCustom);
    GrayFilterFields in = FieldsOfGrayFilter(f);
    EXPECT_EQ(in.kernel[4], " 1");
    // Kernel boxes are never a reason to refuse: "x" and the empty box are stored as 0. The
    // numeric fields above behave differently and turn such text away.
    in.kernel = {"-1", "2", "x", "", "999", "3", "4", "5", "-99"};
    ASSERT_TRUE(StoreGrayFilterFields(f, in));
    EXPECT_EQ(f.kernel, (std::array<int32_t, 9>{-1, 2, 0, 0, 999, 3, 4, 5, -99}));
    // Other filters keep their kernels whatever the boxes hold.
    GrayFilter lap = Entry(kFilterLaplacian4);
    ASSERT_TRUE(StoreGrayFilterFields(lap, in));
    EXPECT_EQ(lap.kernel, Entry(kFilterLaplacian4).kernel);

    const GrayFilter median = Entry(kFilterMedian);
    // A spin step is held inside the field's limits, so 9 up stays 9 and 1 down stays 1.
    EXPECT_EQ(SpinGrayFilterValue(median, GrayFilterControl::Rank, "9", true), 9);
    EXPECT_EQ(SpinGrayFilterValue(median, GrayFilterControl::Rank, "1", false), 1);
    EXPECT_EQ(SpinGrayFilterValue(median, GrayFilterControl::Rank, "4", true), 5);
    EXPECT_EQ(SpinGrayFilterValue(median, GrayFilterControl::Iterations, "99", true), 99);
    // The spin button goes no lower than 1 for the offset, although a typed 0 is accepted by
    // StoreGrayFilterFields.
    EXPECT_EQ(SpinGrayFilterValue(median, GrayFilterControl::Offset, "0", false), 1);
    // The typed 300 is already too large; one step down is still above the limit, so the value is
    // brought to 255.
    EXPECT_EQ(SpinGrayFilterValue(median, GrayFilterControl::Divisor, "300", false), 255);
}

}  // namespace
}  // namespace orvel
