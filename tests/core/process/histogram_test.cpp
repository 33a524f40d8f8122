/*
 * Checks the counting of 8-bit pixels and the steps that turn those counts into a drawn chart.
 * Small images with hand-picked pixels go through ComputeHistogram, either into a bare Histogram
 * or into a HistogramView. A view must be computed before LayoutHistogram accepts it, and bar tops
 * and tick positions are read only after layout. The expected numbers are worked out by hand, so a
 * change in rounding, margins or colour order shows up here.
 */
#include "core/process/histogram.h"

#include <gtest/gtest.h>
#include "core/base/msg.h"

namespace orvel {
namespace {

// values must hold at least w·h numbers, because the iterator advances once per pixel; the first w
// of them fill row 0.
Dib Gray8(int w, int h, std::initializer_list<int> values) {  // rows bottom-up
    Dib d = DibCreate(w, h, 8);
    auto it = values.begin();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d.view8().at(x, y) = static_cast<uint8_t>(*it++);
    return d;
}

TEST(ComputeHistogram, CountsEveryPixelOnce) {
    // 9 wide so the word loop and the tail both run; stride padding must not be counted.
    Dib d = Gray8(9, 2, {0, 1, 1, 2, 255, 255, 255, 7, 7, /**/ 7, 7, 7, 0, 0, 0, 0, 0, 9});
    Histogram h{};
    NullProgress np;
    ASSERT_TRUE(ComputeHistogram(d, h, np).ok());
    EXPECT_EQ(h[0], 6u);
    EXPECT_EQ(h[1], 2u);
    EXPECT_EQ(h[2], 1u);
    EXPECT_EQ(h[7], 5u);
    EXPECT_EQ(h[9], 1u);
    EXPECT_EQ(h[255], 3u);
    uint64_t total = 0;
    for (auto c : h) total += c;
    EXPECT_EQ(total, 18u);
}

TEST(ComputeHistogram, RefusesOtherDepthsAndCancelKeepsCounts) {
    Histogram h{};
    h[3] = 42;
    NullProgress np;
    EXPECT_EQ(ComputeHistogram(DibCreate(2, 2, 24), h, np).id(), msg::Requires8BitTypo);
    EXPECT_EQ(ComputeHistogram(DibCreate(2, 2, 1), h, np).id(), msg::Requires8BitTypo);
    CancelAfter cancel(1);
    EXPECT_TRUE(ComputeHistogram(DibCreate(4, 4, 8), h, cancel).cancelled());
    // A cancelled run leaves the caller's array as it was, so the 42 set beforehand survives.
    EXPECT_EQ(h[3], 42u);
    EXPECT_EQ(h[0], 0u);
}

TEST(HistogramNumbers, DisplayValuesAndDecades) {
    EXPECT_EQ(HistogramDisplayValue(0), 0u);
    // The value follows 1000·log10(count) + 1, so a single pixel still differs from an empty bin,
    // which gives 0.
    EXPECT_EQ(HistogramDisplayValue(1), 1u);
    EXPECT_EQ(HistogramDisplayValue(10), 1001u);
    EXPECT_EQ(HistogramDisplayValue(2), 302u);    // 1000·0.30103 + 1
    EXPECT_EQ(HistogramDisplayValue(10, 0), 2u);  // a factor of 0 counts as 1
    struct Case {
        uint64_t largest;
        int decades;
    };
    // The result is log10 of the largest count, rounded up: 100 gives exactly 2 while 101 already
    // needs 3.
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{10, 1}, Case{100, 2},
                          Case{101, 3}, Case{4294967295u, 10}})
        EXPECT_EQ(HistogramDecades(c.largest), c.decades) << c.largest;
}

TEST(HistogramView, SinglePixelLayout) {
    Dib d = Gray8(1, 1, {7});
    HistogramView v;
    NullProgress np;
    ASSERT_TRUE(ComputeHistogram(v, d, Palette::Gray(), np).ok());
    EXPECT_TRUE(v.grayOrder);
    EXPECT_EQ(v.counts[7], 1u);
    EXPECT_EQ(v.alLog[7], 1u);
    ASSERT_TRUE(LayoutHistogram(v, {0, 0, 340, 180}).ok());
    // The 256 columns are centred in what the margins leave: 40 + 42 / 2 = 61.
    EXPECT_EQ(v.xLeft, 40 + (340 - 40 - 2 - 256) / 2);
    EXPECT_EQ(v.yTop, 20);
    EXPECT_EQ(v.yBase, 140);
    EXPECT_EQ(v.decades, 0);
    EXPECT_DOUBLE_EQ(v.dScale, 120.0 / 1000.0);
    // One pixel fills the single decade band: 120 rows up from the baseline, plus the
    // excluded end point.
    EXPECT_EQ(HistogramBarTop(v, 7), 140 - 120 - 1);
    EXPECT_EQ(HistogramBarTop(v, 8), 140);
    EXPECT_EQ(CountTickY(v, 1), 20);
    // A view that has had no histogram computed is refused.
    HistogramView empty;
    EXPECT_EQ(LayoutHistogram(empty, {0, 0, 340, 180}).id(), msg::InternalError);
}

TEST(HistogramView, RecordCountAreaTakesTheCounts) {
    ImageRecord r = CreateImageRecord("h");
    r.SetImage(Gray8(2, 1, {5, 5}));
    HistogramView v;
    NullProgress np;
    ASSERT_TRUE(ComputeHistogram(v, r, np).ok());
    EXPECT_EQ(r.histogram[5], 2u);
    EXPECT_EQ(r.histState, 1);
}

TEST(HistogramView, ColourOrderMapsBinsAndEntries) {
    Dib d = DibCreate(4, 1, 8);
    Palette p = Palette::Gray();
    p[0] = {0, 0, 255};  // blue: hue 240
    p[1] = {255, 0, 0};  // red: hue 0
    p[2] = {0, 255, 0};  // green: hue 120
    p[3] = {255, 0, 0};  // a second red: after the first
    d.setPalette(p);
    for (int x = 0; x < 4; ++x) d.view8().at(x, 0) = static_cast<uint8_t>(x);
    // The pixels are now entries 0, 1, 2, 0, so entry 3 has a bin but no pixels.
    d.view8().at(3, 0) = 0;
    HistogramView v;
    NullProgress np;
    Histogram raw{};
    ASSERT_TRUE(ComputeHistogram(v, d, p, np, &raw).ok());
    EXPECT_FALSE(v.grayOrder);
    EXPECT_EQ(v.order.binToEntry[0], 1);
    EXPECT_EQ(v.order.binToEntry[1], 3);
    EXPECT_EQ(v.order.binToEntry[2], 2);
    EXPECT_EQ(v.order.binToEntry[3], 0);
    EXPECT_EQ(v.order.binToEntry[4], 4);  // then the greys by lightness, grey 4 first
    EXPECT_EQ(v.order.entryToBin[0], 3);
    EXPECT_EQ(v.counts[3], 2u);  // two pixels of entry 0 (blue)
    // The raw counts are indexed by palette entry, while v.counts is indexed by sorted bin.
    EXPECT_EQ(raw[0], 2u);
    EXPECT_EQ(v.barColour(0), (Rgb{255, 0, 0}));
    // The two tables must be exact inverses over all 256 entries, which also rules out duplicates.
    for (int j = 0; j < 256; ++j) EXPECT_EQ(v.order.entryToBin[v.order.binToEntry[j]], j);
}

}  // namespace
}  // namespace orvel
