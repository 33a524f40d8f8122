#include "overlay/binary_math.h"

#include <gtest/gtest.h>

#include "overlay/overlay_status.h"
#include "plane_fixture.h"

namespace orvel {
namespace {

using test::GreyRecord;
using test::InstallPlane;
using test::PlaneToText;
using Rows = std::vector<std::string>;

// 10 wide so a row spans a byte boundary; not symmetric top to bottom.
const Rows kA = {"##..##..#.", "#........#", ".........."};
const Rows kB = {"#.#.#.#.#.", "#.........", "#########."};

TEST(RunOverlayMath, FunctionsOnDrawnPlanes) {
    struct Case {
        PlaneOp op;
        Rows expected;
    };
    const Case cases[] = {
        {PlaneOp::And, {"#...#...#.", "#.........", ".........."}},
        {PlaneOp::Or, {"###.###.#.", "#........#", "#########."}},
        {PlaneOp::Xor, {".##..##...", ".........#", "#########."}},
        {PlaneOp::Not, {"..##..##.#", ".########.", "##########"}},
    };
    for (const Case& c : cases) {
        ImageRecord r = GreyRecord(10, 3);
        InstallPlane(r, 0, kA);
        InstallPlane(r, 1, kB);
        NullProgress np;
        ASSERT_TRUE(RunOverlayMath(r, {0, 1, 2, c.op}, np).ok());
        EXPECT_EQ(PlaneToText(r.planes[2].hdib), c.expected) << static_cast<int>(c.op);
        EXPECT_TRUE(r.planes[2].fModified && r.planes[2].fDisplayed);
        // Bits past the width stay clear, even after NOT.
        EXPECT_EQ(r.planes[2].hdib.row(0)[1] & 0x3F, 0);
        EXPECT_EQ(r.planes[2].hdib.row(0)[2], 0);
    }
}

TEST(RunOverlayMath, DestinationMayBeASource) {
    ImageRecord r = GreyRecord(10, 3);
    InstallPlane(r, 0, kA);
    InstallPlane(r, 1, kB);
    NullProgress np;
    ASSERT_TRUE(RunOverlayMath(r, {0, 0, 0, PlaneOp::And}, np).ok());
    EXPECT_EQ(PlaneToText(r.planes[0].hdib), kA);
    EXPECT_EQ(r.planes[0].fModified, 1);
    ASSERT_TRUE(RunOverlayMath(r, {1, 1, 1, PlaneOp::Xor}, np).ok());
    EXPECT_EQ(PlaneToText(r.planes[1].hdib), (Rows{"..........", "..........", ".........."}));
    ASSERT_TRUE(RunOverlayMath(r, {0, 3, 0, PlaneOp::Not}, np).ok());  // missing source 2 is fine
    EXPECT_EQ(PlaneToText(r.planes[0].hdib), (Rows{"..##..##.#", ".########.", "##########"}));
    ASSERT_TRUE(RunOverlayMath(r, {0, 0, 3, PlaneOp::And, OverlayMathOperation::Copy}, np).ok());
    EXPECT_EQ(PlaneToText(r.planes[3].hdib), PlaneToText(r.planes[0].hdib));
    EXPECT_EQ(r.planes[3].hdib.color(1), (Rgb{255, 255, 0}));  // the destination's colour
}

TEST(RunOverlayMath, MissingSourcesChangeNothing) {
    ImageRecord r = GreyRecord(10, 3);
    InstallPlane(r, 1, kB);
    NullProgress np;
    EXPECT_TRUE(IsWrapped(RunOverlayMath(r, {0, 1, 2, PlaneOp::Or}, np), 16090, 18060));
    EXPECT_TRUE(IsWrapped(RunOverlayMath(r, {1, 0, 2, PlaneOp::Or}, np), 16090, 18061));
    EXPECT_TRUE(IsWrapped(
        RunOverlayMath(r, {0, 1, 2, PlaneOp::And, OverlayMathOperation::Copy}, np), 16090, 18060));
    EXPECT_FALSE(r.planes[2].created());
    EXPECT_EQ(r.planes[2].fModified, 0);
}

TEST(RunOverlayMath, CancelRestoresDestinationAndFlags) {
    // 25 rows so the loop polls more than once.
    Rows tall(25, "#.#.#.#.#.");
    ImageRecord r = GreyRecord(10, 25);
    InstallPlane(r, 0, tall);
    InstallPlane(r, 2, Rows(25, "##########"));
    r.planes[2].fDisplayed = 0;
    const OverlayPlane before = r.planes[2];
    CancelAfter cancel(2);
    EXPECT_TRUE(RunOverlayMath(r, {0, 0, 2, PlaneOp::Not}, cancel).cancelled());
    EXPECT_EQ(r.planes[2].hdib, before.hdib);
    EXPECT_EQ(r.planes[2].fModified, 0);
    EXPECT_EQ(r.planes[2].fDisplayed, 0);
    // An absent destination is absent again.
    CancelAfter again(2);
    EXPECT_TRUE(RunOverlayMath(r, {0, 0, 3, PlaneOp::Not}, again).cancelled());
    EXPECT_FALSE(r.planes[3].created());
    EXPECT_EQ(r.planes[3].fModified, 0);
}

TEST(RunOverlayMath, ClearAsksNothingAndMarksModified) {
    ImageRecord r = GreyRecord(10, 3);
    InstallPlane(r, 2, kA);
    NullProgress np;
    ASSERT_TRUE(RunOverlayMath(r, {0, 1, 2, PlaneOp::And, OverlayMathOperation::Clear}, np).ok());
    EXPECT_FALSE(r.planes[2].created());
    EXPECT_EQ(r.planes[2].fModified, 1);
}

}  // namespace
}  // namespace orvel
