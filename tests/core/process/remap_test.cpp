#include "process/remap.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

ImageRecord RampRecord() {
    Dib d = DibCreate(5, 3, 8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) d.view8().at(x, y) = static_cast<uint8_t>(x * 50 + y);
    ImageRecord r = CreateImageRecord("ramp");
    r.SetImage(d);
    return r;
}

Palette Inverting() {
    Palette p;
    for (int v = 0; v < 256; ++v) {
        const auto k = static_cast<uint8_t>(255 - v);
        p[v] = {k, k, k};
    }
    return p;
}

TEST(RemapPixelsThroughLut, InvertingTableRewritesPixelsAndResetsTable) {
    ImageRecord r = RampRecord();
    r.hpal = Inverting();
    NullProgress np;
    ASSERT_TRUE(RemapPixelsThroughLut(r, np).ok());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(DibGetPixel(r.hdib, x, y), 255 - (x * 50 + y));
            EXPECT_EQ(DibGetPixel(r.hbi, x, y), 255 - (x * 50 + y));
        }
    EXPECT_EQ(r.hpal, Palette::Gray());
    EXPECT_EQ(r.hbi.palette(), Palette::Gray());
    EXPECT_EQ(r.hbi, r.hdib);
}

TEST(RemapPixelsThroughLut, CancelAndBadDepthChangeNothing) {
    ImageRecord r = RampRecord();
    r.hpal = Inverting();
    const ImageRecord before = r;
    CancelAfter cancel(2);
    EXPECT_TRUE(RemapPixelsThroughLut(r, cancel).cancelled());
    EXPECT_EQ(r.hdib, before.hdib);
    EXPECT_EQ(r.hbi, before.hbi);
    EXPECT_EQ(r.hpal, before.hpal);

    ImageRecord c = CreateImageRecord("colour");
    c.SetImage(DibCreate(2, 2, 24));
    NullProgress np;
    EXPECT_EQ(RemapPixelsThroughLut(c, np).id(), 22741);
}

TEST(CommitDisplayBitmap, ImageTakesTheLutColours) {
    ImageRecord r = RampRecord();
    r.hpal = Inverting();
    r.hdib.view8().at(0, 0) = 9;  // a change made on the display copy
    ASSERT_TRUE(CommitDisplayBitmap(r).ok());
    EXPECT_EQ(DibGetPixel(r.hbi, 0, 0), 9);
    EXPECT_EQ(r.hbi.palette(), Inverting());
    EXPECT_EQ(r.hbi, r.hdib);
    ImageRecord none;
    EXPECT_EQ(CommitDisplayBitmap(none).id(), 22741);
}

}  // namespace
}  // namespace orvel
