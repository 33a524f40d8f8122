/*
 * Checks the binary overlay filters at three levels: the neighbourhood code and cell rules, the
 * plan and plane filter, and the run on an image record. Pictures with literal results pin what a
 * filter should do, while random planes compare FilterPlane with a slow pixel-by-pixel reference.
 * That reference takes its plan and tables from the library, so it checks how rules are applied,
 * and the pictures and literal values are what check the rules themselves. Pictures are drawn top
 * row first, but y counts from the bottom.
 */
#include "core/overlay/binary_filters.h"

#include <gtest/gtest.h>

#include <random>

#include "core/base/msg.h"
#include "core/overlay/overlay_status.h"
#include "plane_fixture.h"

namespace orvel {
namespace {

using test::GreyRecord;
using test::InstallPlane;
using test::PlaneFromText;
using test::PlaneToText;
using Rows = std::vector<std::string>;
using Kind = BinaryFilterKind;

// The filters as the tables and appliers describe them, pixel by pixel: the reference the
// word-at-a-time code must match.
Dib ReferenceFilter(const Dib& src, const BinaryFilterSettings& s) {
    const BinaryFilterPlan plan = PlanBinaryFilter(s);
    // One table per distinct rule; passRule holds an index into them for each pass, so passes may
    // share a table.
    std::vector<CellTable> tables;
    for (const CellRule& r : plan.rules) tables.push_back(BuildCellTable(r));
    // Entry f is the x % 4 that subfield f handles on even or odd rows. Members of a subfield lie
    // four columns apart in a row and two apart between adjacent rows, so none are neighbours and
    // their order cannot matter. Splitting the pass this way is what keeps one pixel of a
    // two-pixel object: judged together, each would see one neighbour and both would go.
    static constexpr int even[4] = {2, 1, 3, 0}, odd[4] = {0, 3, 1, 2};
    Dib cur = src;
    const int w = src.width(), h = src.height();
    for (int pass = 0; pass < plan.passes(); ++pass) {
        const CellTable& t = tables[static_cast<size_t>(plan.passRule[static_cast<size_t>(pass)])];
        for (int f = 0; f < (plan.sequential ? 4 : 1); ++f) {
            // Decisions read cur and write next, so no pixel sees a change made in the same sweep.
            // Starting from a copy also carries the unprocessed edge pixels through.
            Dib next = cur;
            // Two rows at the top and bottom are skipped. The column range depends on the mode:
            // for w = 9 a sequential plan covers x = 1 to 5, the other x = 2 to 6.
            for (int y = 2; y <= h - 3; ++y)
                for (int x = plan.sequential ? 1 : 2; x <= (plan.sequential ? w - 4 : w - 3); ++x) {
                    if (plan.sequential && x % 4 != ((y % 2 == 0) ? even[f] : odd[f])) continue;
                    next.plane().set(
                        x, y, t[static_cast<size_t>(NeighbourhoodCode(cur.plane(), x, y))] == 255);
                }
            // The next subfield, or the next pass, must see the pixels already changed.
            cur = next;
        }
    }
    return cur;
}

// A value-returning function cannot use ASSERT, so a failed filter is recorded here and the caller
// still goes on to compare whatever out holds.
Dib Filtered(const Rows& rows, BinaryFilterSettings s) {
    Dib src = PlaneFromText(rows), out;
    NullProgress np;
    EXPECT_TRUE(FilterPlane(src, out, s, np).ok());
    return out;
}

TEST(NeighbourhoodCode, CyclicBitsBottomUp) {
    // P at (1, 1); the bottom row is y = 0.
    const Dib d = PlaneFromText({"#..", ".##", "..."});
    // Bit 8 is P itself. The ring runs anticlockwise from the lower left, so the right neighbour
    // is bit 3 and the upper left is bit 6, giving 256 + 64 + 8 = 328.
    EXPECT_EQ(NeighbourhoodCode(d.plane(), 1, 1), 256 | (1 << 6) | (1 << 3));
    EXPECT_EQ(SetNeighbours(0x0F), 4);
    EXPECT_EQ(Transitions(0x00), 0);
    EXPECT_EQ(Transitions(0xFF), 0);
    // Each run of set neighbours contributes two changes, one at either end, so 0x55 with its four
    // lone bits gives 8.
    EXPECT_EQ(Transitions(0x01), 2);
    EXPECT_EQ(Transitions(0x81), 2);  // bits 7 and 0 are neighbours on the ring
    EXPECT_EQ(Transitions(0x55), 8);
}

TEST(CellRule, BitSlicedFormMatchesTheTables) {
    std::vector<CellRule> rules;
    for (int t = 0; t <= 9; ++t)
        for (int u : {0, 2, 3, 4, 8}) {
            rules.push_back({true, t, u, false});
            rules.push_back({true, t, u, true});
            rules.push_back({false, t, u, false});
        }
    for (const CellRule& rule : rules) {
        const CellTable table = BuildCellTable(rule);
        for (int base = 0; base < 512; base += 64) {
            // The codes are turned on their side: bit i of nb[k] is bit k of code base + i, so one
            // call evaluates 64 codes. With base = 64 and i = 3 the code is 67, which sets bit 3
            // in nb[0], nb[1] and nb[6]. Eight batches cover all 512 codes.
            uint64_t nb[9] = {};
            for (int i = 0; i < 64; ++i)
                for (int k = 0; k < 9; ++k)
                    if (((base + i) >> k) & 1) nb[k] |= uint64_t{1} << i;
            const uint64_t out = ApplyCellRule(rule, nb);
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ((out >> i) & 1, table[static_cast<size_t>(base + i)] == 255 ? 1u : 0u)
                    << "t=" << rule.t << " u=" << rule.u << " code=" << base + i;
        }
    }
    const CellTable e = BuildCellTable({true, 6, 3, true});
    EXPECT_EQ(e[256], 255);  // keep residues: a lone set pixel stays
    EXPECT_EQ(BuildCellTable({true, 6, 3, false})[256], 0);
}

// In the first picture the centre's set neighbours are ring bits 4 to 7 and 0, a single run only
// because the ring wraps. In the second they are bits 0 to 2 and 4 to 5, so removing the centre
// would cut the two groups apart.
TEST(BinaryFilters, NormalErosionKeepsJoiningPixels) {
    // Five set neighbours in one run: removed. Five in two runs (r = 4): kept.
    const Dib one =
        Filtered({".......", ".......", "..###..", "..##...", "..#....", ".......", "......."}, {});
    EXPECT_FALSE(one.plane().get(3, 3));
    const Dib two =
        Filtered({".......", ".......", "...##..", "...#...", "..###..", ".......", "......."}, {});
    EXPECT_TRUE(two.plane().get(3, 3));
}

TEST(BinaryFilters, DrawnCases) {
    struct Case {
        const char* name;
        Kind kind;
        int iterations;
        Rows in, out;
    };
    // Several results depend on the edge bands as well as the rule. The dilated dot reaches 5 by 5
    // after two passes, exactly filling x and y = 2 to 6. The two bars in the merge case widen
    // sideways but cannot lengthen, because a plane 7 high is processed only for y = 2 to 4.
    // Splitting removes the bridge and also wears each 3 by 3 block down to its centre.
    const Case cases[] = {
        {"boundary keeps the 16 edge pixels",
         Kind::Boundary,
         1,
         {".........", ".........", "..#####..", "..#####..", "..#####..", "..#####..", "..#####..",
          ".........", "........."},
         {".........", ".........", "..#####..", "..#...#..", "..#...#..", "..#...#..", "..#####..",
          ".........", "........."}},
        {"delete residues once, whatever the iterations",
         Kind::DeleteResidues,
         7,
         {".......", ".......", "..#....", "....##.", ".......", ".......", "......."},
         {".......", ".......", ".......", "....##.", ".......", ".......", "......."}},
        {"dilate residues grows by one each way per pass",
         Kind::DilateResidues,
         2,
         {".........", ".........", ".........", ".........", "....#....", ".........", ".........",
          ".........", "........."},
         {".........", ".........", "..#####..", "..#####..", "..#####..", "..#####..", "..#####..",
          ".........", "........."}},
        {"split objects cuts a one-pixel bridge",
         Kind::SplitObjects,
         1,
         {"...........", "...........", "..###.###..", "..#######..", "..###.###..", "...........",
          "..........."},
         {"...........", "...........", "...........", "...#...#...", "...........", "...........",
          "..........."}},
        {"don't merge grows the objects but keeps the one-pixel gap",
         Kind::DontMerge,
         1,
         {"...........", "...........", "...#.#.....", "...#.#.....", "...#.#.....", "...........",
          "..........."},
         {"...........", "...........", "..##.##....", "..##.##....", "..##.##....", "...........",
          "..........."}},
        // Subfield order by bottom-up row parity: on an even row (y = 4) the pixel of
        // subfield 3 (x = 3) goes first and x = 4 stays; on an odd row (y = 3) subfield 1
        // (x = 4) goes first and x = 3 stays.
        {"keep residues, even row",
         Kind::KeepResidues,
         1,
         {".........", ".........", ".........", ".........", "...##....", ".........", ".........",
          ".........", "........."},
         {".........", ".........", ".........", ".........", "....#....", ".........", ".........",
          ".........", "........."}},
        {"keep residues, odd row",
         Kind::KeepResidues,
         1,
         {".........", ".........", ".........", ".........", ".........", "...##....", ".........",
          ".........", "........."},
         {".........", ".........", ".........", ".........", ".........", "...#.....", ".........",
          ".........", "........."}},
    };
    for (const Case& c : cases) {
        BinaryFilterSettings s;
        s.kind = c.kind;
        s.iterations = c.iterations;
        EXPECT_EQ(PlaneToText(Filtered(c.in, s)), c.out) << c.name;
    }
}

TEST(BinaryFilters, PreserveShapeCyclesItsTables) {
    BinaryFilterSettings s;
    s.kind = Kind::ErodePreserveShape;
    // Seven passes are needed to see the sequence return to 5 after 5, 6, 6, 7, 6, 6.
    s.iterations = 7;
    const BinaryFilterPlan p = PlanBinaryFilter(s);
    std::vector<int> ts;
    for (int r : p.passRule) ts.push_back(p.rules[static_cast<size_t>(r)].t);
    EXPECT_EQ(ts, (std::vector<int>{5, 6, 6, 7, 6, 6, 5}));
    s.kind = Kind::Boundary;
    // The iteration count is still 7 here, yet this kind plans a single pass.
    EXPECT_EQ(PlanBinaryFilter(s).passes(), 1);
}

// Every kind, on random planes of awkward widths, against the pixel-by-pixel reference; the
// reference also fixes which pixels may change (the edge bands never do).
TEST(BinaryFilters, WordCodeMatchesReferenceOnRandomPlanes) {
    // The fixed seed makes a failure repeatable. Widths 63, 64 and 65 straddle a 64-bit word
    // boundary, 130 spills into a third word, and a 5 by 5 plane has just one processed pixel.
    std::mt19937 rng(11);
    for (int w : {5, 9, 63, 64, 65, 130}) {
        for (int h : {5, 6, 11}) {
            Dib src = DibCreate(w, h, 1);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) src.plane().set(x, y, rng() % 100 < 55);
            // The kinds are reached by casting 0 to 9, so a kind added beyond 9 is not covered
            // until this bound is raised.
            for (int kind = 0; kind <= 9; ++kind) {
                BinaryFilterSettings s;
                s.kind = static_cast<Kind>(kind);
                s.iterations = 3;
                // Stays within 1 to 5, since validation rejects 0 and 6 for kinds that use the
                // edge speed. Each kind is tried at one speed only.
                s.edgeSpeed = 1 + kind % 5;
                Dib out;
                NullProgress np;
                ASSERT_TRUE(FilterPlane(src, out, s, np).ok());
                const Dib ref = ReferenceFilter(src, s);
                ASSERT_EQ(PlaneToText(out), PlaneToText(ref))
                    << "kind " << kind << " " << w << "x" << h;
                // The text shows pixels only. The reference changes a copy of the source through
                // set(), so its unused row-end bits remain the source's, and word-wide writes must
                // leave them alike.
                ASSERT_EQ(out, ref) << "padding bits, kind " << kind;
            }
        }
    }
}

TEST(BinaryFilters, EdgeBandsNeverChange) {
    const Rows full(8, "########");
    BinaryFilterSettings s;
    s.kind = Kind::Boundary;
    // Every processed pixel of a full plane has only set neighbours: all go, the two-pixel
    // bands stay.
    EXPECT_EQ(PlaneToText(Filtered(full, s)),
              (Rows{"########", "########", "##....##", "##....##", "##....##", "##....##",
                    "########", "########"}));
    s.kind = Kind::DilateResidues;
    // Rows 0 and 7 are two away from the nearest processed rows, 2 and 5, so these pixels are
    // nobody's neighbour and nothing grows from them.
    EXPECT_EQ(PlaneToText(Filtered({"#.......", "........", "........", "........", "........",
                                    "........", "........", "......##"},
                                   s)),
              (Rows{"#.......", "........", "........", "........", "........", "........",
                    "........", "......##"}));
}

TEST(BinaryFilters, Validation) {
    struct Case {
        Kind kind;
        int iterations, edgeSpeed, id;
    };
    // An id of 0 means accepted. The case with 100 iterations and edge speed 0 also shows that 100
    // is allowed, because the complaint is about the speed.
    const Case cases[] = {
        {Kind::Erode, 0, 3, msg::BadBinaryIterations},
        {Kind::Erode, 101, 3, msg::BadBinaryIterations},
        {Kind::Dilate, 1, 6, msg::BadEdgeSpeed},
        {Kind::Erode, 100, 0, msg::BadEdgeSpeed},
        {Kind::KeepResidues, 1, 9, 0},  // edge speed is disabled for this kind
        {Kind::Boundary, 0, 0, 0},      // both fields disabled
        {Kind::DeleteResidues, 500, 9, 0},
        {Kind::SplitObjects, 0, 3, msg::BadBinaryIterations},
    };
    for (const Case& c : cases) {
        BinaryFilterSettings s;
        s.kind = c.kind;
        s.iterations = c.iterations;
        s.edgeSpeed = c.edgeSpeed;
        EXPECT_EQ(ValidateBinaryFilter(s).id(), c.id) << static_cast<int>(c.kind);
    }
}

TEST(RunBinaryFilter, OtherDestinationGetsEveryRowFromTheSource) {
    ImageRecord r = GreyRecord(7, 7);
    const Rows src = {"#......", ".......", "..###..", "..###..", "..###..", ".......", "......#"};
    InstallPlane(r, 0, src);
    // With the destination full beforehand, any row the filter failed to write would show up as
    // set pixels, including the edge rows it copies without processing.
    InstallPlane(r, 2, Rows(7, "#######"));  // stale content in the destination
    BinaryFilterSettings s;
    s.kind = Kind::Boundary;
    NullProgress np;
    ASSERT_TRUE(RunBinaryFilter(r, s, np).ok());
    EXPECT_EQ(PlaneToText(r.planes[2].bitmap),
              (Rows{"#......", ".......", "..###..", "..#.#..", "..###..", ".......", "......#"}));
    EXPECT_EQ(r.planes[2].bitmap.color(1), (Rgb{0, 0, 255}));
    EXPECT_TRUE(r.planes[2].modified && r.planes[2].displayed);
    EXPECT_EQ(PlaneToText(r.planes[0].bitmap), src);
}

TEST(RunBinaryFilter, CancelRestoresThePlaneAndFlags) {
    ImageRecord r = GreyRecord(20, 40);
    InstallPlane(r, 1, Rows(40, "..################.."));
    // A completed run leaves displayed set, so starting from 0 reveals a cancel that fails to put
    // the flag back.
    r.planes[1].displayed = 0;
    const OverlayPlane before = r.planes[1];
    BinaryFilterSettings s;
    // Source and destination are the same plane, so a cancel partway has to bring back the
    // original pixels, not merely drop a result.
    s.source = 1;
    s.destination = 1;
    s.iterations = 5;
    CancelAfter cancel(6);
    EXPECT_TRUE(RunBinaryFilter(r, s, cancel).cancelled());
    EXPECT_EQ(r.planes[1].bitmap, before.bitmap);
    EXPECT_EQ(r.planes[1].modified, 0);
    EXPECT_EQ(r.planes[1].displayed, 0);

    s.destination = 3;  // absent destination: absent again
    CancelAfter again(3);
    EXPECT_TRUE(RunBinaryFilter(r, s, again).cancelled());
    EXPECT_FALSE(r.planes[3].created());

    // Plane 2 was never installed. The destination is still the absent plane 3, so the last check
    // shows that neither refusal leaves a newly created plane behind.
    s.source = 2;
    NullProgress np;
    EXPECT_TRUE(IsWrapped(RunBinaryFilter(r, s, np), msg::Warning, msg::SourceOverlayMissing));
    s.source = 1;
    s.iterations = 0;
    EXPECT_EQ(RunBinaryFilter(r, s, np).id(), msg::BadBinaryIterations);
    EXPECT_FALSE(r.planes[3].created());
}

}  // namespace
}  // namespace orvel
