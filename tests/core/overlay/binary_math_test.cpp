/*
 * Checks RunOverlayMath, which combines one-bit planes of an image record, copies one or clears
 * one. Each test draws planes from text, runs one or more requests and reads back both the pixels
 * and the plane's modified and displayed flags. A request lists source 1, source 2, destination
 * and function, the planes numbered from 0, then an optional operation; without it the function is
 * applied. A refused or cancelled request has to leave the destination and its flags as they were.
 */
#include "core/overlay/binary_math.h"

#include <gtest/gtest.h>

#include "core/base/msg.h"
#include "core/overlay/overlay_status.h"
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
    // The first four columns of the top rows hold the four possible pairs of input bits: 1 1, 1 0,
    // 0 1 and 0 0. And turns them into "#...", Or into "###.", Xor into ".##." and Not into
    // "..##", which follows source 1 alone.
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
        EXPECT_EQ(PlaneToText(r.planes[2].bitmap), c.expected) << static_cast<int>(c.op);
        EXPECT_TRUE(r.planes[2].modified && r.planes[2].displayed);
        // Bits past the width stay clear, even after NOT.
        EXPECT_EQ(r.planes[2].bitmap.row(0)[1] & 0x3F, 0);
        // Ten pixels fill byte 0 and the top two bits of byte 1, so the mask 0x3F above picks the
        // six unused bits, and byte 2 is nothing but row padding.
        EXPECT_EQ(r.planes[2].bitmap.row(0)[2], 0);
    }
}

TEST(RunOverlayMath, DestinationMayBeASource) {
    ImageRecord r = GreyRecord(10, 3);
    InstallPlane(r, 0, kA);
    InstallPlane(r, 1, kB);
    NullProgress np;
    ASSERT_TRUE(RunOverlayMath(r, {0, 0, 0, PlaneOp::And}, np).ok());
    EXPECT_EQ(PlaneToText(r.planes[0].bitmap), kA);
    EXPECT_EQ(r.planes[0].modified, 1);
    ASSERT_TRUE(RunOverlayMath(r, {1, 1, 1, PlaneOp::Xor}, np).ok());
    EXPECT_EQ(PlaneToText(r.planes[1].bitmap), (Rows{"..........", "..........", ".........."}));
    ASSERT_TRUE(RunOverlayMath(r, {0, 3, 0, PlaneOp::Not}, np).ok());  // missing source 2 is fine
    EXPECT_EQ(PlaneToText(r.planes[0].bitmap), (Rows{"..##..##.#", ".########.", "##########"}));
    ASSERT_TRUE(RunOverlayMath(r, {0, 0, 3, PlaneOp::And, OverlayMathOperation::Copy}, np).ok());
    EXPECT_EQ(PlaneToText(r.planes[3].bitmap), PlaneToText(r.planes[0].bitmap));
    EXPECT_EQ(r.planes[3].bitmap.color(1), (Rgb{255, 255, 0}));  // the destination's colour
}

TEST(RunOverlayMath, MissingSourcesChangeNothing) {
    ImageRecord r = GreyRecord(10, 3);
    InstallPlane(r, 1, kB);
    NullProgress np;
    EXPECT_TRUE(IsWrapped(RunOverlayMath(r, {0, 1, 2, PlaneOp::Or}, np), msg::Warning,
                          msg::SourceOverlayMissing));
    // Swapping the plane numbers moves the gap from source 1 to source 2, which has its own
    // message id.
    EXPECT_TRUE(IsWrapped(RunOverlayMath(r, {1, 0, 2, PlaneOp::Or}, np), msg::Warning,
                          msg::Source2OverlayMissing));
    EXPECT_TRUE(
        IsWrapped(RunOverlayMath(r, {0, 1, 2, PlaneOp::And, OverlayMathOperation::Copy}, np),
                  msg::Warning, msg::SourceOverlayMissing));
    EXPECT_FALSE(r.planes[2].created());
    EXPECT_EQ(r.planes[2].modified, 0);
}

TEST(RunOverlayMath, CancelRestoresDestinationAndFlags) {
    // 25 rows so the loop polls more than once.
    Rows tall(25, "#.#.#.#.#.");
    ImageRecord r = GreyRecord(10, 25);
    InstallPlane(r, 0, tall);
    InstallPlane(r, 2, Rows(25, "##########"));
    // A successful run sets displayed to 1, so the flag starts at 0 here to make a missing restore
    // visible.
    r.planes[2].displayed = 0;
    const OverlayPlane before = r.planes[2];
    CancelAfter cancel(2);
    EXPECT_TRUE(RunOverlayMath(r, {0, 0, 2, PlaneOp::Not}, cancel).cancelled());
    EXPECT_EQ(r.planes[2].bitmap, before.bitmap);
    EXPECT_EQ(r.planes[2].modified, 0);
    EXPECT_EQ(r.planes[2].displayed, 0);
    // An absent destination is absent again.
    CancelAfter again(2);
    EXPECT_TRUE(RunOverlayMath(r, {0, 0, 3, PlaneOp::Not}, again).cancelled());
    EXPECT_FALSE(r.planes[3].created());
    EXPECT_EQ(r.planes[3].modified, 0);
}

TEST(RunOverlayMath, ClearAsksNothingAndMarksModified) {
    ImageRecord r = GreyRecord(10, 3);
    InstallPlane(r, 2, kA);
    NullProgress np;
    // Planes 0 and 1 do not exist, yet Clear succeeds because it needs no source. The modified
    // flag is set even though the plane itself is gone.
    ASSERT_TRUE(RunOverlayMath(r, {0, 1, 2, PlaneOp::And, OverlayMathOperation::Clear}, np).ok());
    EXPECT_FALSE(r.planes[2].created());
    EXPECT_EQ(r.planes[2].modified, 1);
}

}  // namespace
}  // namespace orvel
