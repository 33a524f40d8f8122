#include "core/overlay/overlay_merge.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

TEST(NearestPixelValue, SquaredDistanceLowestOnTie) {
    Palette p;  // all black
    p[3] = {100, 0, 0};
    p[5] = {0, 100, 0};
    p[9] = {100, 0, 0};
    EXPECT_EQ(NearestPixelValue(p, 256, {90, 0, 0}), 3);   // 3 and 9 tie: the lower
    EXPECT_EQ(NearestPixelValue(p, 256, {0, 0, 0}), 0);    // black everywhere: 0
    EXPECT_EQ(NearestPixelValue(p, 256, {60, 50, 0}), 3);  // 40²+50² to 3, 60²+50² to 0 and 5
    EXPECT_EQ(NearestPixelValue(p, 256, {50, 60, 0}), 5);
    EXPECT_EQ(NearestPixelValue(p, 4, {0, 100, 0}), 0);  // only values below count
    EXPECT_EQ(NearestPixelValue(p, 0, {0, 0, 0}), -1);
    LevelSet ex{};
    SetLevel(ex, 3, true);
    EXPECT_EQ(NearestPixelValue(p, 256, {90, 0, 0}, ex), 9);
    LevelSet all;
    all.fill(~0u);
    EXPECT_EQ(NearestPixelValue(p, 256, {90, 0, 0}, all), -1);
}

}  // namespace
}  // namespace orvel
