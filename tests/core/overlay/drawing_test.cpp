/*
 * Checks the drawing primitives on one-bit planes: points, lines, rectangles, ellipses, arrows,
 * grids, fills and masks. Small results are compared as text pictures whose first string is the
 * top row, while plane coordinates count y from the bottom. Larger shapes are checked by
 * properties such as pixel count, extent and mirror symmetry. Several tests chain calls on one
 * plane, for instance a fill that proves an outline closed, or a clearing pen that undoes a
 * setting one.
 */
#include "core/overlay/drawing.h"

#include <gtest/gtest.h>

#include "plane_fixture.h"

namespace orvel {
namespace {

using test::PlaneFromText;
using test::PlaneToText;
using Rows = std::vector<std::string>;

Dib Blank(int w, int h) {
    return DibCreate(w, h, 1);
}

int CountSet(const Dib& d) {
    int n = 0;
    for (int y = 0; y < d.height(); ++y)
        for (int x = 0; x < d.width(); ++x) n += d.plane().get(x, y);
    return n;
}

// In a plane 4 high, y = 1 is the third string (4 - 1 - 1 = 2, counting from 0). In the clipped
// case the line aims at x = 9, but only columns 3 and 4 exist, so two pixels remain.
TEST(PlaneDrawing, OnePixelLinesIncludeBothEnds) {
    struct Case {
        const char* name;
        PlanePoint a, b;
        Rows rows;  // top row first; y counts from the bottom
    };
    const Case cases[] = {
        {"horizontal", {1, 1}, {4, 1}, {".....", ".....", ".####", "....."}},
        {"vertical", {2, 0}, {2, 2}, {".....", "..#..", "..#..", "..#.."}},
        {"45 degrees", {0, 0}, {3, 3}, {"...#.", "..#..", ".#...", "#...."}},
        {"one point", {4, 3}, {4, 3}, {"....#", ".....", ".....", "....."}},
        {"clipped at the edge", {3, 2}, {9, 2}, {".....", "...##", ".....", "....."}},
    };
    for (const Case& c : cases) {
        Dib d = Blank(5, 4);
        DrawPlaneLine(d.plane(), c.a, c.b);
        EXPECT_EQ(PlaneToText(d), c.rows) << c.name;
    }
}

TEST(PlaneDrawing, WidePensAreRoundDiscsAlongTheLine) {
    Dib five = Blank(7, 7);
    DrawPlanePoint(five.plane(), {3, 3}, {5});
    EXPECT_EQ(PlaneToText(five),
              (Rows{".......", "..###..", ".#####.", ".#####.", ".#####.", "..###..", "......."}));
    Dib nine = Blank(11, 11);
    DrawPlanePoint(nine.plane(), {5, 5}, {9});
    EXPECT_EQ(PlaneToText(nine), (Rows{"...........", "...#####...", "..#######..", ".#########.",
                                       ".#########.", ".#########.", ".#########.", ".#########.",
                                       "..#######..", "...#####...", "..........."}));

    // A wide horizontal line is the pen swept along it: round ends, straight sides.
    Dib line = Blank(12, 7);
    // The pen of width 5 reaches 2 pixels to each side, so the middle rows run from 3 - 2 = 1 to 8
    // + 2 = 10. The disc's top row is 3 wide, which gives columns 2 to 9 there.
    DrawPlaneLine(line.plane(), {3, 3}, {8, 3}, {5});
    EXPECT_EQ(PlaneToText(line),
              (Rows{"............", "..########..", ".##########.", ".##########.", ".##########.",
                    "..########..", "............"}));

    // A clearing pen takes exactly what a setting pen of the same width put there.
    Dib diag = Blank(20, 20);
    // Width 9 reaches 4 pixels around the path, so the stroke spans 0 to 19 and just fits the
    // plane.
    DrawPlaneLine(diag.plane(), {4, 4}, {15, 15}, {9});
    EXPECT_GT(CountSet(diag), 100);
    DrawPlaneLine(diag.plane(), {4, 4}, {15, 15}, {9, false});
    EXPECT_EQ(CountSet(diag), 0);
}

TEST(PlaneDrawing, RectangleOutlineAndDegenerateRectangles) {
    Dib d = Blank(6, 5);
    DrawPlaneRectangle(d.plane(), {4, 0}, {1, 3});  // corners in any order
    EXPECT_EQ(PlaneToText(d), (Rows{"......", ".####.", ".#..#.", ".#..#.", ".####."}));
    // One point, then a box with no height: neither has an area, so both shapes draw nothing. They
    // share a plane, and a single count covers the two.
    for (const auto& [a, b] : {std::pair{PlanePoint{2, 2}, PlanePoint{2, 2}},
                               std::pair{PlanePoint{1, 2}, PlanePoint{5, 2}}}) {
        Dib e = Blank(6, 5);
        DrawPlaneRectangle(e.plane(), a, b);
        DrawPlaneEllipse(e.plane(), a, b);
        EXPECT_EQ(CountSet(e), 0);
    }
}

TEST(PlaneDrawing, EllipseIsInscribedSymmetricAndClosed) {
    for (const auto& [w, h] :
         {std::pair{9, 5}, std::pair{8, 6}, std::pair{20, 3}, std::pair{3, 12}}) {
        Dib d = Blank(w + 4, h + 4);
        // The box covers x from 2 to w + 1 and y from 2 to h + 1. The margin of 2 on each side
        // gives the fill below a path all the way round the outline.
        DrawPlaneEllipse(d.plane(), {2 + w - 1, 2}, {2, 2 + h - 1});
        const ConstPlaneView p = d.plane();
        // These start values lie outside the plane, so an ellipse that drew nothing fails the
        // extent checks instead of skipping them.
        int minX = 99, maxX = -1, minY = 99, maxY = -1;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                if (!p.get(x, y)) continue;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
                // Mirroring maps column 2 to column w + 1, so the two add up to w + 3. For w = 9,
                // x = 2 pairs with 10 and the centre column 6 with itself.
                EXPECT_TRUE(p.get(2 + 2 + w - 1 - x, y)) << w << "x" << h << " mirror in x";
                EXPECT_TRUE(p.get(x, 2 + 2 + h - 1 - y)) << w << "x" << h << " mirror in y";
            }
        EXPECT_EQ(minX, 2) << w << "x" << h;
        EXPECT_EQ(maxX, 2 + w - 1);
        EXPECT_EQ(minY, 2);
        EXPECT_EQ(maxY, 2 + h - 1);
        // Closed: filling from outside leaves the centre clear.
        NullProgress np;
        ASSERT_TRUE(FillPlane(d.plane(), {0, 0}, np).ok());
        EXPECT_FALSE(p.get(2 + (w - 1) / 2, 2 + (h - 1) / 2)) << w << "x" << h;
    }
}

TEST(PlaneDrawing, ArrowBarbsAndZeroLength) {
    struct Case {
        PlanePoint tail, head, left, right;
    };
    // cos 0.3291 = 0.946, sin 0.3291 = 0.323: offsets 9 and 3 after truncation toward zero.
    const Case cases[] = {
        {{0, 10}, {20, 10}, {11, 7}, {11, 13}},
        {{20, 10}, {0, 10}, {9, 13}, {9, 7}},
        {{10, 0}, {10, 20}, {13, 11}, {7, 11}},
        // 45°: 10·cos(45° ± 18.86°) = 4.40 and 8.98, so 4 and 8.
        {{0, 0}, {20, 20}, {16, 12}, {12, 16}},
    };
    for (const Case& c : cases) {
        PlanePoint l, r;
        // The output order is part of the contract: for an arrow pointing towards larger x, the
        // first end has the lower y (7 against 13), and reversing the arrow swaps them.
        ArrowBarbEnds(c.tail, c.head, &l, &r);
        EXPECT_EQ(l, c.left) << c.head.x << "," << c.head.y;
        EXPECT_EQ(r, c.right);
        Dib d = Blank(30, 30);
        ASSERT_TRUE(DrawPlaneArrow(d.plane(), c.tail, c.head));
        EXPECT_TRUE(d.plane().get(c.left.x, c.left.y));
        EXPECT_TRUE(d.plane().get(c.right.x, c.right.y));
    }
    Dib d = Blank(30, 30);
    // Equal ends give no direction to hang the barbs on, so the call returns false and leaves the
    // plane untouched.
    EXPECT_FALSE(DrawPlaneArrow(d.plane(), {5, 5}, {5, 5}));
    EXPECT_EQ(CountSet(d), 0);
}

TEST(PlaneDrawing, GridRunsThroughTheOriginOverTheWholePlane) {
    Dib d = Blank(9, 7);
    // The origin fixes the phase, not the start: stepping by 3 both ways from (4, 5) puts lines at
    // x = 1, 4, 7 and y = 2, 5.
    ASSERT_TRUE(DrawPlaneGrid(d.plane(), {4, 5}, 3, 3));
    EXPECT_EQ(PlaneToText(d), (Rows{".#..#..#.", "#########", ".#..#..#.", ".#..#..#.", "#########",
                                    ".#..#..#.", ".#..#..#."}));
    // A spacing of 2 in either direction is refused, while 3 is accepted above; the check has to
    // come before any drawing, since the plane must stay empty.
    for (const auto& [dx, dy] : {std::pair{2, 5}, std::pair{5, 2}, std::pair{0, 0}}) {
        Dib e = Blank(9, 7);
        EXPECT_FALSE(DrawPlaneGrid(e.plane(), {4, 5}, dx, dy));
        EXPECT_EQ(CountSet(e), 0);
    }
}

TEST(PlaneDrawing, FillStaysInsideADiamondAndOutsideFillsTheRest) {
    const Rows diamond = {"...........", ".....#.....", "....#.#....", "...#...#...",
                          "....#.#....", ".....#.....", "..........."};
    NullProgress np;
    int64_t changed = 0;
    Dib inside = PlaneFromText(diamond);
    // The diamond's edge pixels touch only at corners, so the fill may step sideways and up or
    // down but not diagonally, or it would leak. The interior is 1 + 3 + 1 = 5 pixels.
    ASSERT_TRUE(FillPlane(inside.plane(), {5, 3}, np, &changed).ok());
    EXPECT_EQ(PlaneToText(inside), (Rows{"...........", ".....#.....", "....###....", "...#####...",
                                         "....###....", ".....#.....", "..........."}));
    EXPECT_EQ(changed, 5);
    Dib outside = PlaneFromText(diamond);
    ASSERT_TRUE(FillPlane(outside.plane(), {0, 0}, np).ok());
    EXPECT_EQ(PlaneToText(outside),
              (Rows{"###########", "###########", "#####.#####", "####...####", "#####.#####",
                    "###########", "###########"}));
    // A seed on a set pixel fills nothing.
    Dib on = PlaneFromText(diamond);
    // The count still holds 5 from the first fill, so reading 0 afterwards shows that it is
    // written even when nothing is filled.
    ASSERT_TRUE(FillPlane(on.plane(), {5, 5}, np, &changed).ok());
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(PlaneToText(on), diamond);
}

TEST(PlaneDrawing, EraseFillTakesAWholeDiagonalStroke) {
    Dib d = PlaneFromText({"....#", "...#.", "..#..", ".#...", "#...#"});
    NullProgress np;
    int64_t changed = 0;
    // Unlike FillPlane, erasing does follow diagonal neighbours; otherwise only the seed pixel
    // would go. The pixel at (4, 0) touches no part of the stroke and survives.
    ASSERT_TRUE(EraseFillPlane(d.plane(), {2, 2}, np, &changed).ok());
    EXPECT_EQ(changed, 5);
    EXPECT_EQ(PlaneToText(d), (Rows{".....", ".....", ".....", ".....", "....#"}));
}

TEST(PlaneDrawing, CancelledFillLeavesThePlane) {
    Dib d = Blank(400, 400);
    DrawPlaneRectangle(d.plane(), {10, 10}, {300, 300});
    // The snapshot is taken after the rectangle is drawn, so the comparison concerns the fill
    // alone.
    const Dib before = d;
    CancelAfter cancel(1);
    EXPECT_TRUE(FillPlane(d.plane(), {0, 0}, cancel).cancelled());
    EXPECT_EQ(d, before);
}

TEST(PlaneDrawing, MaskLandsWithItsTopLeftAtThePoint) {
    // Two rows: "#.#" over ".#." (leftmost pixel in the top bit).
    const uint8_t bits[] = {0xA0, 0x40};
    Dib d = Blank(6, 4);
    // The last two arguments are x = 2 and y = 1, with y counted from the top here, unlike in the
    // other calls. The first mask row therefore lands on plane row 4 - 1 - 1 = 2.
    DrawPlaneMask(d.plane(), bits, 1, 3, 2, 2, 1);
    EXPECT_EQ(PlaneToText(d), (Rows{"......", "..#.#.", "...#..", "......"}));
    // Position (4, 3) is the bottom row. Of "#.#" only the pixel at x = 4 fits, the one at x = 6
    // is past the edge, and the second mask row falls below the plane.
    DrawPlaneMask(d.plane(), bits, 1, 3, 2, 4, 3);  // partly off the plane: clipped
    EXPECT_TRUE(d.plane().get(4, 0));
}

}  // namespace
}  // namespace orvel
