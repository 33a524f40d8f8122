#include <gtest/gtest.h>

#include "base/prompter.h"
#include "measure/fill_holes.h"
#include "measure/full_count.h"
#include "measure_fixtures.h"

namespace orvel::test {
namespace {

TEST(FastCount, CountsAndWritesIntoObjCountColumn) {
    ImageRecord image = RecordWithPlane(
        {"..........", ".#.#..##..", ".#.#......", ".###...#..", ".......#..", ".........."});
    MeasureSet set = SetWith({kIdxArea});  // Obj Count not selected
    Worksheet sheet;
    const int col = set.entries[kIdxObjCount].firstCol;
    sheet.PutWorksheetValue(0, col, 42);  // its own column has data below the others'
    sheet.PutWorksheetValue(1, col, 43);
    ScriptedPrompter p;
    NullProgress progress;
    MeasureOptions o;
    LabelResult r;
    ASSERT_TRUE(FastCount(image, set, sheet, o, p, progress, &r).ok());
    EXPECT_EQ(r.objects, 3);
    ASSERT_EQ(p.ids(), std::vector<int>{18023});
    EXPECT_EQ(p.log()[0].arg.number(), 3);
    EXPECT_EQ(sheet.GetWorksheetValue(2, col, nullptr), 3);
    EXPECT_EQ(sheet.GetWorksheetValue(1, col, nullptr), 43);  // nothing overwritten
    EXPECT_EQ(set.curRow, 3);

    MeasureOptions missing = o;
    missing.sourceOverlay = 3;
    EXPECT_EQ(FastCount(image, set, sheet, missing, p, progress).id(), 19030);
    CancelAfter cancel(1);
    EXPECT_EQ(FastCount(image, set, sheet, o, p, cancel).id(), kCancelled);
}

TEST(FillHoles, Cases) {
    struct Case {
        const char* name;
        std::vector<std::string> in, out;
    };
    const Case cases[] = {
        {"ring",
         {".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."},
         {".......", ".#####.", ".#####.", ".#####.", ".#####.", "......."}},
        {"touches the right edge",
         {"......", "..####", "..#...", "..####", "......"},
         {"......", "..####", "..#...", "..####", "......"}},
        {"touches the top row",
         {"..#.#.", "..#.#.", "..###.", "......"},
         {"..#.#.", "..#.#.", "..###.", "......"}},
        {"comb open to the top",
         {".#.#.#.#.", ".#.#.#.#.", ".#.#.#.#.", ".#######.", "........."},
         {".#.#.#.#.", ".#.#.#.#.", ".#.#.#.#.", ".#######.", "........."}},
        {"diagonal gap does not leak (background is 4-connected)",
         {".....", ".###.", ".#.#.", "..##.", "....."},
         {".....", ".###.", ".###.", "..##.", "....."}},
        {"two holes",
         {"........", ".######.", ".#.##.#.", ".######.", "........"},
         {"........", ".######.", ".######.", ".######.", "........"}},
    };
    for (const Case& c : cases) {
        Dib d = PlaneFromRows(c.in);
        NullProgress progress;
        ASSERT_TRUE(FillPlaneHoles(d.plane(), progress).ok()) << c.name;
        EXPECT_EQ(RowsOfPlane(d), c.out) << c.name;
    }
}

TEST(FillHoles, CancelAndMissingOverlay) {
    ImageRecord image = RecordWithPlane({".......", ".#####.", ".#...#.", ".#####.", "......."});
    const Dib before = image.planes[0].hdib;
    image.planes[0].fModified = 0;
    CancelAfter cancel(1);
    MeasureOptions o;
    EXPECT_EQ(FillHoles(image, o, cancel).id(), kCancelled);
    EXPECT_EQ(image.planes[0].hdib, before);
    EXPECT_EQ(image.planes[0].fModified, 0);
    NullProgress progress;
    ASSERT_TRUE(FillHoles(image, o, progress).ok());
    EXPECT_EQ(image.planes[0].fModified, 1);
    o.sourceOverlay = 2;
    EXPECT_EQ(FillHoles(image, o, progress).id(), 19030);
}

}  // namespace
}  // namespace orvel::test
