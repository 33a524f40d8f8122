/*
 * Checks how overlay planes are created, cleared and drawn into, and how a plane's extent is kept.
 * Each test builds a small grey ImageRecord, changes its planes through the calls under test, then
 * reads back flags and pixels. PlaneToText gives the top row first, while plane coordinates count
 * rows from the bottom. ScriptedPrompter supplies the answers and records which questions were
 * asked, so a test can also show that none was. OverlayDrawing holds its plane index until it goes
 * out of scope, so its block has to close before that index is used again.
 */
#include "core/overlay/plane_operations.h"

#include <gtest/gtest.h>

#include "core/base/msg.h"
#include "core/overlay/overlay_status.h"
#include "plane_fixture.h"

namespace orvel {
namespace {

using test::GreyRecord;
using test::InstallPlane;
using test::PlaneToText;

TEST(CreateOverlayPlane, EmptyDisplayedModifiedInItsColour) {
    ImageRecord r = GreyRecord(5, 3);
    EXPECT_EQ(CreateOverlayPlane(r, 3), kPlaneCreated);
    const OverlayPlane& p = r.planes[3];
    ASSERT_TRUE(p.created());
    EXPECT_EQ(p.bitmap.width(), 5);
    EXPECT_EQ(p.bitmap.height(), 3);
    EXPECT_EQ(p.bitmap.color(0), (Rgb{0, 0, 0}));
    EXPECT_EQ(p.bitmap.color(1), (Rgb{255, 255, 0}));
    EXPECT_TRUE(p.displayed && p.modified);
    EXPECT_EQ(PlaneToText(p.bitmap), (std::vector<std::string>{".....", ".....", "....."}));
    EXPECT_EQ(CreateOverlayPlane(r, 5), kPlaneBadIndex);
    EXPECT_EQ(CreateOverlayPlane(r, -1), kPlaneBadIndex);
    ImageRecord none;
    EXPECT_EQ(CreateOverlayPlane(none, 0), kPlaneNoHeader);
}

TEST(ClearOverlays, QuestionRules) {
    ImageRecord r = GreyRecord(4, 4);
    InstallPlane(r, 0, {"#...", "....", "....", "...."});
    // Set so that the check after the clear can tell a reset fromThreshold from one that was 0 all
    // along.
    r.planes[0].fromThreshold = 1;
    ScriptedPrompter p;
    // An unmodified overlay is cleared without a question, even with confirmation on.
    ASSERT_TRUE(ClearOverlays(&r, 0, false, {}, p).ok());
    EXPECT_TRUE(p.ids().empty());
    EXPECT_FALSE(r.planes[0].created());
    EXPECT_FALSE(PlaneModified(r.planes[0]));  // the information box shows it neither …
    EXPECT_EQ(r.planes[0].modified, 1);        // … but closing still asks (flag set)
    EXPECT_EQ(r.planes[0].fromThreshold, 0);

    InstallPlane(r, 1, {"#...", "....", "....", "...."});
    r.planes[1].modified = 1;
    // Answering No must leave the plane in place; with confirmModifications off, the same modified
    // plane then goes without a question.
    ScriptedPrompter no({kAnswerNo});
    EXPECT_TRUE(ClearOverlays(&r, 1, false, {}, no).cancelled());
    EXPECT_EQ(no.ids(), std::vector<int>{msg::DiscardOverlayChanges});
    EXPECT_TRUE(r.planes[1].created());
    ScriptedPrompter quiet;
    EXPECT_TRUE(ClearOverlays(&r, 1, false, {.confirmModifications = false}, quiet).ok());
    EXPECT_TRUE(quiet.ids().empty());
    EXPECT_FALSE(r.planes[1].created());

    ScriptedPrompter none;
    EXPECT_EQ(ClearOverlays(nullptr, 0, false, {}, none).id(), msg::NeedsImageWindow);
    EXPECT_TRUE(none.ids().empty());
}

TEST(ClearOverlays, AllAsksOnceAndSparesTheScratchPlane) {
    ImageRecord r = GreyRecord(4, 4);
    // One modified plane is enough to raise the single question for the whole run. Index 0 is
    // passed along with the all flag, yet plane 2 is cleared too.
    for (int i : {0, 2, 4}) InstallPlane(r, i, {"#...", "....", "....", "...."});
    r.planes[2].modified = 1;
    ScriptedPrompter no({kAnswerNo});
    EXPECT_TRUE(ClearOverlays(&r, 0, true, {}, no).cancelled());
    EXPECT_TRUE(r.planes[0].created() && r.planes[2].created());
    ScriptedPrompter yes({kAnswerYes});
    ASSERT_TRUE(ClearOverlays(&r, 0, true, {}, yes).ok());
    EXPECT_EQ(yes.ids(), std::vector<int>{msg::ClearAllOverlaysQuestion});
    EXPECT_FALSE(r.planes[0].created());
    EXPECT_FALSE(r.planes[2].created());
    EXPECT_EQ(r.planes[1].modified, 0);  // absent planes are not touched
    EXPECT_TRUE(r.planes[4].created());
}

TEST(OverlayDrawing, StrictPairingPerIndex) {
    ImageRecord r = GreyRecord(4, 4);
    {
        OverlayDrawing a(r, 1);
        ASSERT_TRUE(a.ok());
        EXPECT_TRUE(r.planes[1].created() && r.planes[1].displayed && r.planes[1].modified);
        // The slot for index 1 is still held by a, so a second request fails, even for another
        // record, and must not create a plane there. Index 2 has a slot of its own.
        OverlayDrawing twice(r, 1);
        EXPECT_TRUE(IsWrapped(twice.status(), msg::InternalError, msg::UnpairedGetOverlayDC));
        ImageRecord other = GreyRecord(4, 4);
        OverlayDrawing otherWindow(other, 1);  // the slot is program-wide
        EXPECT_FALSE(otherWindow.ok());
        EXPECT_FALSE(other.planes[1].created());
        OverlayDrawing b(r, 2);
        EXPECT_TRUE(b.ok());
    }
    EXPECT_FALSE(OverlayDrawing::Outstanding(1));
    OverlayDrawing again(r, 1);
    EXPECT_TRUE(again.ok());
    for (int bad : {-1, 5})
        EXPECT_EQ(OverlayDrawing(r, bad).status().id(), msg::OverlayPlaneMissing);
}

TEST(OverlayDrawLine, BothEndsAndBottomUpRows) {
    ImageRecord r = GreyRecord(5, 4);
    ASSERT_TRUE(OverlayDrawPoint(r, 0, 1, 0).ok());
    EXPECT_EQ(PlaneToText(r.planes[0].bitmap),
              (std::vector<std::string>{".....", ".....", ".....", ".#..."}));
    // Both end points are set even when the line runs from right to left: x 4 to 0 on row 3 fills
    // the top text row.
    ASSERT_TRUE(OverlayDrawLine(r, 2, 4, 3, 0, 3).ok());
    ASSERT_TRUE(OverlayDrawLine(r, 2, 0, 0, 2, 2).ok());
    EXPECT_EQ(PlaneToText(r.planes[2].bitmap),
              (std::vector<std::string>{"#####", "..#..", ".#...", "#...."}));
    EXPECT_EQ(r.planes[2].modified, 1);
    {
        OverlayDrawing d(r, 3);
        d.SetTopDown(0, 0);  // top-down row 0 is the top image row
        EXPECT_TRUE(r.planes[3].bitmap.plane().get(0, 3));
        // A 3 × 2 mask as a text renderer gives it, rows from the top: "#.#" over ".#.",
        // placed at x 3, top-down row 1; it runs off the right edge.
        const uint8_t mask[2] = {0xA0, 0x40};
        // Mask bits are read from the left: 0xA0 sets mask columns 0 and 2, which land on x 3 and
        // x 5, and 5 is past the last column. 0x40 sets column 1, so the next row down gets x 4.
        d.DrawTopDownMask(mask, 1, 3, 2, 3, 1);
    }
    EXPECT_EQ(PlaneToText(r.planes[3].bitmap),
              (std::vector<std::string>{"#....", "...#.", "....#", "....."}));
}

TEST(OverlayExtent, EmptyMeansWholeImage) {
    ImageRecord r = GreyRecord(6, 4);
    EXPECT_EQ(GetOverlayExtent(r, 0), (OverlayExtent{0, 5, 0, 3}));
    // Growing an extent that has no points must keep it empty, or the next lookup would stop
    // meaning the whole image.
    GrowOverlayExtent(r, 0, 2);
    EXPECT_TRUE(r.planes[0].rcExtent.none());
    AddOverlayExtentPoint(r, 0, 3, 1);
    EXPECT_EQ(GetOverlayExtent(r, 0), (OverlayExtent{3, 3, 1, 1}));
    AddOverlayExtentPoint(r, 0, 1, 2);
    // The two points span x 1 to 3 and y 1 to 2; one more on each side gives 0 to 4 and 0 to 3.
    GrowOverlayExtent(r, 0, 1);
    EXPECT_EQ(GetOverlayExtent(r, 0), (OverlayExtent{0, 4, 0, 3}));
}

}  // namespace
}  // namespace orvel
