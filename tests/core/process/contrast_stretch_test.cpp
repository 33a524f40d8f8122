/*
 * Pins down the contrast stretch from the bare mapping to a changed image record. A range holds
 * the old start and end, then the new start and end, and the mapping turns it into 256 output
 * levels. The state tests drive the same range through its buttons, marker drags and typed text.
 * The last test applies a range either to the palette or to the pixels.
 */
#include "core/process/contrast_stretch.h"

#include <gtest/gtest.h>

#include "core/base/msg.h"
#include "process_fixtures.h"

namespace orvel {
namespace {

// EXPECT_TRUE and not ASSERT_TRUE, because gtest's fatal assertions can only stand in functions
// that return void. After a refused range the test fails but still goes on with the array.
std::array<uint8_t, 256> Map(StretchRange r) {
    std::array<uint8_t, 256> m{};
    EXPECT_TRUE(StretchMapping(r, m));
    return m;
}

TEST(StretchMapping, TruncatedLinearMapping) {
    const auto m = Map({50, 100, 0, 255});
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[49], 0);
    EXPECT_EQ(m[50], 0);
    EXPECT_EQ(m[75], 127);   // trunc(25 · 5.1)
    EXPECT_EQ(m[99], 249);   // trunc(49 · 5.1)
    EXPECT_EQ(m[100], 254);  // 50 · 5.1 falls just short of 255 in double precision
    EXPECT_EQ(m[101], 255);
    EXPECT_EQ(m[255], 255);
    const auto inv = Map({0, 255, 255, 0});
    for (int v = 0; v < 256; ++v) EXPECT_EQ(inv[static_cast<size_t>(v)], 255 - v);
    // The slope is (100 - 200) / 10 = -10, so level 15 gives 200 - 5 · 10 = 150. Levels below 10
    // take the new start and levels above 20 the new end, even though the new start is the higher
    // of the two.
    const auto part = Map({10, 20, 200, 100});  // inverted inside the old range
    EXPECT_EQ(part[5], 200);
    EXPECT_EQ(part[15], 150);
    EXPECT_EQ(part[30], 100);
    std::array<uint8_t, 256> m2{};
    // Equal old ends leave no width to divide by, so the mapping refuses them.
    EXPECT_EQ(StretchMapping({7, 7, 0, 255}, m2).id(), msg::InternalError);
}

TEST(StretchState, DefaultMaximizeAndButtonStates) {
    Histogram h{};
    StretchState s;
    EXPECT_EQ(StretchState::FromHistogram(h, s).id(), msg::HistogramAllZero);
    h[40] = 3;
    h[200] = 1;
    ASSERT_TRUE(StretchState::FromHistogram(h, s));
    EXPECT_EQ(s.histMin, 40);
    EXPECT_EQ(s.histMax, 200);
    EXPECT_FALSE(s.DefaultEnabled());
    EXPECT_TRUE(s.MaximizeEnabled());
    s.Maximize();
    EXPECT_EQ(s.range, (StretchRange{40, 200, 0, 255}));
    EXPECT_FALSE(s.MaximizeEnabled());
    EXPECT_TRUE(s.DefaultEnabled());
    s.Default();
    EXPECT_EQ(s.range, StretchRange{});

    Histogram white{};
    white[255] = 9;
    ASSERT_TRUE(StretchState::FromHistogram(white, s));
    s.Maximize();
    // A single occupied level still needs an old range one level wide. At 255 there is no room
    // above, so the start moves down; level 17 below gets its end moved up to 18 instead.
    EXPECT_EQ(s.range, (StretchRange{254, 255, 0, 255}));
    Histogram one{};
    one[17] = 2;
    ASSERT_TRUE(StretchState::FromHistogram(one, s));
    s.Maximize();
    EXPECT_EQ(s.range, (StretchRange{17, 18, 0, 255}));
}

TEST(StretchState, PickingAndDraggingMarkers) {
    const StretchGeometry g{30, 20, 140};
    StretchState s;
    s.range = {50, 100, 0, 255};
    EXPECT_EQ(StretchBandAt(g, {30 + 10, 140}), 1);
    EXPECT_EQ(StretchBandAt(g, {30 + 10, 19}), 2);
    EXPECT_EQ(StretchBandAt(g, {30 + 10, 80}), 0);
    EXPECT_EQ(StretchBandAt(g, {30 - 5, 140}), 0);
    // Split of the old band: 26 + 50 + 25 = 101.
    EXPECT_EQ(s.BeginDrag(1, 100, g), kDragOldStart);
    // The marker jumps to the press point at once: x 100 less the left edge 30 is level 70.
    EXPECT_EQ(s.range.oldStart, 70);
    EXPECT_FALSE(s.DragTo(100, g));  // same x as the previous step
    EXPECT_TRUE(s.DragTo(400, g));   // past the old end: stops one level before it
    EXPECT_EQ(s.range.oldStart, 99);
    s.EndDrag();
    EXPECT_EQ(s.BeginDrag(1, 200, g), kDragOldEnd);
    EXPECT_EQ(s.range.oldEnd, 170);
    s.DragTo(0, g);
    EXPECT_EQ(s.range.oldEnd, 100);  // above the old start (99)
    s.EndDrag();
    // An inverted new range: the lower value is the end marker's.
    s.range.newStart = 200;
    s.range.newEnd = 10;
    EXPECT_EQ(s.BeginDrag(2, 30, g), kDragNewEnd);
    EXPECT_EQ(s.range.newEnd, 0);
    s.DragTo(-50, g);
    EXPECT_EQ(s.range.newEnd, 0);
    EXPECT_EQ(StretchEditOfMarker(kDragNewEnd), 6300);
    const auto line = StretchMarkerLine(g, s.range, false);
    EXPECT_EQ(line[0].x, 30 + 99 - 1);
    EXPECT_EQ(line[3].x, 30 + 200 - 1);
    EXPECT_EQ(line[3].y, 1);
}

TEST(StretchState, TypedValuesAndOkValidation) {
    StretchState s;
    EXPECT_TRUE(s.Typed({"0", "255", "10", "20"}));
    EXPECT_EQ(s.range, (StretchRange{10, 20, 0, 255}));
    // Refused text leaves the range as the last valid boxes set it. The boxes come as new start,
    // new end, old start, old end, which is not the order inside the range.
    EXPECT_FALSE(s.Typed({"0", "255", "20", "20"}));
    EXPECT_FALSE(s.Typed({"0", "256", "1", "20"}));
    EXPECT_EQ(s.range, (StretchRange{10, 20, 0, 255}));
    StretchRange r;
    EXPECT_EQ(ValidateStretchBoxes({"0", "x", "1", "2"}, r).id(), msg::InvalidIntensityValue);
    EXPECT_EQ(ValidateStretchBoxes({"0", "-1", "1", "2"}, r).id(), msg::InvalidIntensityValue);
    EXPECT_EQ(ValidateStretchBoxes({"0", "255", "9", "9"}, r).id(), msg::OldStartNotLessThanEnd);
    ASSERT_TRUE(ValidateStretchBoxes({"255", "0", "9", "10"}, r));
    EXPECT_EQ(r, (StretchRange{9, 10, 255, 0}));
}

TEST(StretchApply, LutKeepsPixelsAndPixelsRemap) {
    ImageRecord rec = CreateImageRecord("s");
    rec.SetImage(test::GrayImage({{40, 75}, {100, 120}}));
    StretchState st;
    NullProgress p;
    ASSERT_TRUE(OpenStretch(rec, st, p));
    EXPECT_EQ(st.histMin, 40);
    EXPECT_EQ(st.histMax, 120);

    ImageRecord lut = rec;
    ASSERT_TRUE(ApplyStretch(lut, {50, 100, 0, 255}, StretchMethod::RemapLut, p));
    EXPECT_EQ(test::PixelRows(lut.image), (test::Rows{{40, 75}, {100, 120}}));
    EXPECT_EQ(lut.image.color(75), (Rgb{127, 127, 127}));
    EXPECT_EQ(lut.image.color(40), (Rgb{0, 0, 0}));
    EXPECT_EQ(lut.modified, 1);

    ImageRecord px = rec;
    ASSERT_TRUE(ApplyStretch(px, {50, 100, 0, 255}, StretchMethod::RemapPixels, p));
    EXPECT_EQ(test::PixelRows(px.image), (test::Rows{{0, 127}, {254, 255}}));
    // The stretch is now in the pixels, so the palette has to be plain grey, or it would act a
    // second time on screen.
    EXPECT_EQ(px.image.palette(), Palette::Gray());

    ImageRecord colour = CreateImageRecord("c");
    Dib c = DibCreate(2, 2, 8);
    c.setColor(3, {255, 0, 0});
    colour.SetImage(c);
    EXPECT_EQ(OpenStretch(colour, st, p).id(), msg::Requires8BitMonoImage);
}

}  // namespace
}  // namespace orvel
