#include "core/overlay/overlay_merge.h"

#include <gtest/gtest.h>

#include "core/base/msg.h"
#include "plane_fixture.h"

namespace orvel {
namespace {

using test::InstallPlane;
using Rows = std::vector<std::string>;

ImageRecord Record(int w, int h, std::initializer_list<int> values) {  // rows bottom-up
    Dib d = DibCreate(w, h, 8);
    auto it = values.begin();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d.view8().at(x, y) = static_cast<uint8_t>(*it++);
    ImageRecord r = CreateImageRecord("m");
    r.SetImage(d);
    return r;
}

TEST(ReserveOverlayValues, UnusedLowValuesThenFromTheTop) {
    Histogram h{};
    for (int v = 0; v < 256; ++v) h[static_cast<size_t>(v)] = 1;
    h[4] = 0;
    h[251] = 0;  // above 250: not taken in the first round
    EXPECT_EQ(ReserveOverlayValues(h, 3), (std::vector<int>{4, 255, 254}));
    Histogram none{};
    EXPECT_EQ(ReserveOverlayValues(none, 2), (std::vector<int>{0, 1}));
}

TEST(MergeOverlays, ReservedValuesHighestOverlayWins) {
    // Bottom row 0 1 2, top row 5 5 7; values 3 and 4 are unused and get reserved.
    ImageRecord r = Record(3, 2, {0, 1, 2, 5, 5, 7});
    InstallPlane(r, 0, {"##.", "..."});
    InstallPlane(r, 2, {".#.", "..#"});
    InstallPlane(r, 1, {"...", "#.."});
    r.planes[1].displayed = 0;  // hidden: neither merged nor cleared
    NullProgress np;
    ASSERT_TRUE(MergeOverlaysIntoImage(r, np).ok());
    // The unused values from 0 up are reserved: 3 for overlay 1, 4 for overlay 3.
    EXPECT_EQ(DibGetPixel(r.image, 0, 1), 3);
    EXPECT_EQ(DibGetPixel(r.image, 1, 1), 4);  // overlays 1 and 3 overlap: 3 wins
    EXPECT_EQ(DibGetPixel(r.image, 2, 0), 4);
    EXPECT_EQ(DibGetPixel(r.image, 0, 0), 0);  // under the hidden overlay: unchanged
    EXPECT_EQ(DibGetPixel(r.image, 2, 1), 7);
    EXPECT_EQ(r.image.color(3), (Rgb{255, 0, 0}));
    EXPECT_EQ(r.image.color(4), (Rgb{0, 0, 255}));
    EXPECT_EQ(r.palette[3], (Rgb{255, 0, 0}));
    EXPECT_EQ(r.image, r.display);
    EXPECT_TRUE(r.planes[1].created());
    ClearMergedOverlays(r);  // the save then clears what was merged, not the hidden one
    EXPECT_FALSE(r.planes[0].created());
    EXPECT_FALSE(r.planes[2].created());
    EXPECT_TRUE(r.planes[1].created());
}

TEST(MergeOverlays, FullImageMovesPixelsOffTheReservedValues) {
    // Every value is used: 255 and 254 are reserved; their pixels move to the nearest colour
    // among the values that stay (253 for both under the grey ramp).
    Dib d = DibCreate(16, 16, 8);
    for (int v = 0; v < 256; ++v) d.view8().at(v % 16, v / 16) = static_cast<uint8_t>(v);
    ImageRecord r = CreateImageRecord("full");
    r.SetImage(d);
    InstallPlane(r, 0, Rows(16, "#..............."));
    InstallPlane(r, 1, Rows(16, ".#.............."));
    NullProgress np;
    ASSERT_TRUE(MergeOverlaysIntoImage(r, np).ok());
    EXPECT_EQ(DibGetPixel(r.image, 0, 0), 255);    // overlay 1
    EXPECT_EQ(DibGetPixel(r.image, 1, 0), 254);    // overlay 2
    EXPECT_EQ(DibGetPixel(r.image, 15, 15), 253);  // was 255
    EXPECT_EQ(DibGetPixel(r.image, 14, 15), 253);  // was 254
    EXPECT_EQ(DibGetPixel(r.image, 13, 15), 253);
    EXPECT_EQ(r.palette[255], (Rgb{255, 0, 0}));
    EXPECT_EQ(r.palette[254], (Rgb{0, 255, 0}));
}

TEST(MergeOverlays, RefusalsAndCancelLeaveEverything) {
    NullProgress np;
    ImageRecord none = Record(2, 1, {1, 2});
    EXPECT_TRUE(MergeOverlaysIntoImage(none, np).ok());  // nothing to merge

    ImageRecord colour = CreateImageRecord("c");
    colour.SetImage(DibCreate(2, 2, 24));
    InstallPlane(colour, 0, {"#.", ".."});
    EXPECT_EQ(MergeOverlaysIntoImage(colour, np).id(), msg::OverlaysNotCombined);

    Dib big = DibCreate(8, 60, 8);
    ImageRecord r = CreateImageRecord("big");
    r.SetImage(big);
    InstallPlane(r, 0, Rows(60, "########"));
    const ImageRecord before = r;
    CancelAfter cancel(3);
    EXPECT_TRUE(MergeOverlaysIntoImage(r, cancel).cancelled());
    EXPECT_EQ(r.image, before.image);
    EXPECT_EQ(r.display, before.display);
    EXPECT_EQ(r.palette, before.palette);
}

}  // namespace
}  // namespace orvel
