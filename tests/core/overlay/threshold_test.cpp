/*
 * Checks the path from a set of grey levels to a drawn overlay. Sets convert to ranges and back,
 * ThresholdRanges edits those ranges, and the fill sets a plane bit where the pixel's level is in
 * the set. FillThresholdPlane does the fill alone, BuildThresholdOverlay adds the flags and the
 * question about a modified plane, and ApplyThresholds handles several overlays in one run.
 * NullProgress lets a run finish, while CancelAfter interrupts it to show what has to stay as it
 * was.
 */
#include "core/overlay/threshold.h"

#include <gtest/gtest.h>

#include <random>

#include "core/base/msg.h"
#include "core/overlay/overlay_status.h"
#include "plane_fixture.h"

namespace orvel {
namespace {

using test::GreyRecord;
using test::PlaneToText;

// Both ends of a run are included, so {5, 6} sets two levels; a run whose first value is above its
// second sets none.
LevelSet Levels(std::initializer_list<std::pair<int, int>> runs) {
    LevelSet s{};
    for (auto [a, b] : runs)
        for (int v = a; v <= b; ++v) SetLevel(s, v, true);
    return s;
}

TEST(LevelSets, RangesRoundTrip) {
    struct Case {
        const char* name;
        LevelSet set;
        RangeList ranges;
    };
    // Each case is checked in both directions. The run 30 to 33 crosses from level 31 to 32, a
    // multiple of 32.
    const Case cases[] = {
        {"empty", LevelSet{}, {}},
        {"two runs", Levels({{10, 20}, {40, 50}}), {{10, 20}, {40, 50}}},
        {"ends", Levels({{0, 0}, {255, 255}}), {{0, 0}, {255, 255}}},
        {"word boundary", Levels({{30, 33}}), {{30, 33}}},
        {"all", Levels({{0, 255}}), {{0, 255}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RangesFromLevelSet(c.set), c.ranges) << c.name;
        EXPECT_EQ(LevelSetFromRanges(c.ranges), c.set) << c.name;
    }
    // Overlapping ranges merge into one set.
    EXPECT_EQ(LevelSetFromRanges({{5, 9}, {7, 12}}), Levels({{5, 12}}));
}

TEST(ThresholdRanges, EditingRules) {
    ThresholdRanges t;
    t.Load(RangesFromLevelSet(Levels({{10, 20}, {40, 50}})));
    EXPECT_EQ(t.current(), 1);  // the last range is current after a load
    t.Add();
    EXPECT_EQ(t.ranges().back(), (ThresholdRange{0, 19}));
    EXPECT_EQ(t.current(), 2);
    // Three ranges are held here. Deleting slot 0 moves {0, 19} from slot 2 into it, so the order
    // is not kept, and the current index becomes 1, the new last slot.
    t.Select(0);
    t.DeleteCurrent();  // the last range moves into the hole
    EXPECT_EQ(t.ranges(), (RangeList{{0, 19}, {40, 50}}));
    EXPECT_EQ(t.current(), 1);
    t.DragEnd(1, false, 60);  // lower end stops at the upper end
    EXPECT_EQ(t.ranges()[1], (ThresholdRange{50, 50}));
    t.DragEnd(0, false, -5);
    EXPECT_EQ(t.ranges()[0], (ThresholdRange{0, 19}));
    // Dragged values are clamped to 0 and 255, and dragging an end also makes its range the
    // current one, here 0 after 1.
    t.DragEnd(0, true, 300);
    EXPECT_EQ(t.ranges()[0], (ThresholdRange{0, 255}));
    EXPECT_EQ(t.current(), 0);

    ThresholdRanges small(9);  // a histogram of 10 bins
    small.Add();
    EXPECT_EQ(small.ranges()[0], (ThresholdRange{0, 9}));
    small.DeleteCurrent();
    EXPECT_EQ(small.current(), -1);
    small.DeleteCurrent();  // nothing to delete
    // TypedEdit returns false for text that is not a number and for a lower end above the upper
    // one, and must add no range then. Two empty fields are accepted and remove the current range.
    EXPECT_FALSE(small.TypedEdit("3", "x"));
    EXPECT_FALSE(small.TypedEdit("7", "3"));
    EXPECT_TRUE(small.TypedEdit("3", "200"));  // no range: one is added, clipped to the bins
    EXPECT_EQ(small.ranges(), (RangeList{{3, 9}}));
    EXPECT_TRUE(small.TypedEdit(" 4", "5 "));
    EXPECT_EQ(small.ranges(), (RangeList{{4, 5}}));
    EXPECT_TRUE(small.TypedEdit("", ""));
    EXPECT_TRUE(small.ranges().empty());
}

TEST(ThresholdRanges, OkValidation) {
    EXPECT_TRUE(ValidateThresholdEdits("", "").status.ok());
    EXPECT_TRUE(ValidateThresholdEdits("0", "255").status.ok());
    const ThresholdEditCheck bad = ValidateThresholdEdits("12", "256");
    EXPECT_EQ(bad.status.id(), msg::InvalidIntensityValue);
    EXPECT_TRUE(bad.upperField);
    EXPECT_EQ(ValidateThresholdEdits("1.5", "3").status.id(), msg::InvalidIntensityValue);
    EXPECT_EQ(ValidateThresholdEdits("", "3").status.id(), msg::InvalidIntensityValue);
    EXPECT_EQ(ValidateThresholdEdits("9", "3").status.id(), msg::LowerAboveUpperThreshold);
}

TEST(ColourImageMaps, RangesAreBinsLevelsAreEntries) {
    HistogramView v;
    v.grayOrder = false;
    for (int i = 0; i < 256; ++i) {  // bin j shows entry 255 − j
        v.order.binToEntry[static_cast<size_t>(i)] = static_cast<uint16_t>(255 - i);
        v.order.entryToBin[static_cast<size_t>(255 - i)] = static_cast<uint16_t>(i);
    }
    // Bins 0 to 5 show entries 255 down to 250, so the run of high levels comes out as a run of
    // low bins. With a default view, levels and bins coincide.
    EXPECT_EQ(RangesForPlane(Levels({{250, 255}}), v), (RangeList{{0, 5}}));
    EXPECT_EQ(LevelsForRanges({{0, 5}}, v), Levels({{250, 255}}));
    HistogramView grey;
    EXPECT_EQ(RangesForPlane(Levels({{3, 4}}), grey), (RangeList{{3, 4}}));
}

TEST(ThresholdLut, ColoursOnlyTheLevelsInRange) {
    Palette base = Palette::Gray();
    base[7] = {1, 2, 3};
    const Palette p = ThresholdLut(base, Levels({{5, 6}}), {255, 0, 0});
    EXPECT_EQ(p[5], (Rgb{255, 0, 0}));
    EXPECT_EQ(p[6], (Rgb{255, 0, 0}));
    EXPECT_EQ(p[7], (Rgb{1, 2, 3}));
    EXPECT_EQ(p[4], (Rgb{4, 4, 4}));
    OverlayPlane black;
    black.rgbColor = 0;
    // A stored colour of 0 would give a black bar; index 2 gets blue instead.
    EXPECT_EQ(ThresholdBarColour(black, 2), (Rgb{0, 0, 255}));
}

TEST(FillThresholdPlane, BottomUpRows) {
    ImageRecord r = GreyRecord(4, 3);  // rows bottom-up: 0 1 2 3 / 10 11 12 13 / 20 21 22 23
    Dib plane = DibCreate(4, 3, 1);
    NullProgress np;
    // Level 20 sits at x 0 of row 2, level 13 at x 3 of row 1, and levels 1 and 2 at x 1 and 2 of
    // row 0; the text shows row 2 first.
    ASSERT_TRUE(FillThresholdPlane(r.image, Levels({{1, 2}, {20, 20}, {13, 13}}), plane, np).ok());
    EXPECT_EQ(PlaneToText(plane), (std::vector<std::string>{"#...", "...#", ".##."}));
}

// The word and table paths must match a per-pixel reading of the set on every width.
TEST(FillThresholdPlane, MatchesPerPixelRuleForManyShapes) {
    // The fixed seed gives the same pixels on each run. The widths lie on and around multiples of
    // 8 and 16, so rows end both at and inside a byte, and the sets go from no levels through one
    // to six runs up to the full range.
    std::mt19937 rng(7);
    const LevelSet sets[] = {Levels({{100, 180}}),
                             Levels({{0, 0}, {255, 255}}),
                             Levels({{3, 9}, {20, 30}, {50, 51}, {90, 200}}),
                             Levels({{1, 1}, {3, 3}, {5, 5}, {7, 7}, {9, 9}, {200, 255}}),
                             LevelSet{},
                             Levels({{0, 255}})};
    for (int w : {1, 7, 8, 15, 16, 17, 33, 100}) {
        Dib img = DibCreate(w, 3, 8);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < w; ++x) img.view8().at(x, y) = static_cast<uint8_t>(rng());
        for (const LevelSet& s : sets) {
            Dib plane = DibCreate(w, 3, 1);
            // With the plane full of ones, a bit that the fill leaves unwritten shows up as a
            // failure, also in the padding after the last column.
            std::fill(plane.bits(), plane.bits() + plane.sizeImage(), uint8_t{0xFF});  // stale
            NullProgress np;
            ASSERT_TRUE(FillThresholdPlane(img, s, plane, np).ok());
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(plane.plane().get(x, y), LevelInSet(s, img.view8().at(x, y))) << w;
                // Bits past the width stay clear (side files carry them).
                for (int x = w; x < static_cast<int>(plane.stride()) * 8; ++x)
                    ASSERT_FALSE(plane.plane().get(x, y)) << w;
            }
        }
    }
}

TEST(BuildThresholdOverlay, NewPlaneFlagsAndColour) {
    ImageRecord r = GreyRecord(4, 3);
    r.planes[1].thresholdLevels = Levels({{10, 11}});
    ScriptedPrompter p;
    NullProgress np;
    ASSERT_TRUE(BuildThresholdOverlay(r, 1, p, np).ok());
    const OverlayPlane& o = r.planes[1];
    EXPECT_EQ(PlaneToText(o.bitmap), (std::vector<std::string>{"....", "##..", "...."}));
    EXPECT_TRUE(o.fromThreshold && o.modified && o.displayed);
    EXPECT_EQ(o.bitmap.color(1), (Rgb{0, 255, 0}));
    EXPECT_TRUE(p.ids().empty());
    EXPECT_TRUE(IsWrapped(BuildThresholdOverlay(r, 5, p, np), msg::InternalError,
                          msg::OverlaysInternalFailure));
    ImageRecord colour = CreateImageRecord("c");
    colour.SetImage(DibCreate(2, 2, 24));
    EXPECT_EQ(BuildThresholdOverlay(colour, 0, p, np).id(), msg::Requires8BitTypo);
}

TEST(BuildThresholdOverlay, ModifiedPlaneKeptUntilReplacementIsComplete) {
    ImageRecord r = GreyRecord(4, 3);
    test::InstallPlane(r, 0, {"####", "....", "...."});
    r.planes[0].modified = 1;
    r.planes[0].thresholdLevels = Levels({{0, 0}});
    const Dib old = r.planes[0].bitmap;
    NullProgress np;
    ScriptedPrompter no({kAnswerNo});
    EXPECT_EQ(BuildThresholdOverlay(r, 0, no, np).id(), msg::ThresholdOverlayInUse);
    ASSERT_EQ(no.log().size(), 1u);
    EXPECT_EQ(no.log()[0].arg.number(), 1);  // overlay number, not index
    EXPECT_EQ(r.planes[0].bitmap, old);
    // Yes, then Cancel: the old plane is still there, as it was.
    ScriptedPrompter yes({kAnswerYes});
    // The cancel arrives after the user has agreed to the replacement, so neither the bitmap nor
    // fromThreshold may change until the fill is complete.
    CancelAfter cancel(1);
    EXPECT_TRUE(BuildThresholdOverlay(r, 0, yes, cancel).cancelled());
    EXPECT_EQ(r.planes[0].bitmap, old);
    EXPECT_EQ(r.planes[0].fromThreshold, 0);
}

TEST(ApplyThresholds, NoKeepsThatOverlayAndGoesOn) {
    ImageRecord r = GreyRecord(4, 3);
    test::InstallPlane(r, 0, {"####", "....", "...."});
    r.planes[0].modified = 1;
    r.planes[0].thresholdLevels = Levels({{1, 1}});
    // An element without a value leaves its overlay alone; an element holding an empty set is a
    // change and yields a plane with no pixels set.
    std::array<std::optional<LevelSet>, kUserOverlayCount> changes;
    changes[0] = Levels({{2, 2}});
    changes[2] = LevelSet{};  // all ranges deleted: an existing, empty plane
    ScriptedPrompter no({kAnswerNo});
    NullProgress np;
    ASSERT_TRUE(ApplyThresholds(r, changes, no, np).ok());
    EXPECT_EQ(r.planes[0].thresholdLevels, Levels({{1, 1}}));  // old set back
    ASSERT_TRUE(r.planes[2].created());
    EXPECT_EQ(PlaneToText(r.planes[2].bitmap), (std::vector<std::string>{"....", "....", "...."}));
    EXPECT_TRUE(r.planes[2].displayed && r.planes[2].modified);
    EXPECT_FALSE(r.planes[1].created());  // untouched overlays stay absent

    // A Cancel stops the run: later overlays are not built.
    changes = {};
    // The earlier requests had to be emptied first: planes 0 and 2 are both modified by now and
    // would raise the question again. Planes 1 and 3 do not exist yet, so the prompter, whose one
    // answer is used up, is not needed.
    changes[1] = Levels({{0, 3}});
    changes[3] = Levels({{0, 3}});
    CancelAfter cancel(1);
    EXPECT_TRUE(ApplyThresholds(r, changes, no, cancel).cancelled());
    EXPECT_FALSE(r.planes[1].created());
    EXPECT_FALSE(r.planes[3].created());
    // The level set goes back to empty too, so the record does not hold levels for a plane that
    // was not built.
    EXPECT_EQ(r.planes[1].thresholdLevels, LevelSet{});
}

}  // namespace
}  // namespace orvel
