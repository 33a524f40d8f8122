/*
 * Checks two operations on a binary overlay plane: counting its objects into the worksheet, and
 * filling the holes inside them. Planes are drawn as rows of text, with '#' for a set pixel, so
 * expected shapes can be read directly. Hole filling is tested first on a bare plane and then
 * through the image record, where the source overlay, cancelling and the modified flag also
 * matter. Both commands must report a missing overlay and a cancelled run by message id.
 */
#include <gtest/gtest.h>

#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/measure/fill_holes.h"
#include "core/measure/full_count_command.h"
#include "measure_fixtures.h"

namespace orvel::test {
namespace {

TEST(FastCount, CountsAndWritesIntoObjCountColumn) {
    // The U counts once although its arms meet at one end, and an empty row separates the two
    // shapes on the right, giving 3.
    ImageRecord image = RecordWithPlane(
        {"..........", ".#.#..##..", ".#.#......", ".###...#..", ".......#..", ".........."});
    MeasureSet set = SetWith({kIdxArea});  // Obj Count not selected
    Worksheet sheet;
    const int col = set.entries[kIdxObjCount].firstCol;
    // Rows 0 and 1 of the column are taken, so the count must land in row 2 and curRow must move
    // on to 3.
    sheet.PutWorksheetValue(0, col, 42);  // its own column has data below the others'
    sheet.PutWorksheetValue(1, col, 43);
    ScriptedPrompter p;
    NullProgress progress;
    MeasureOptions o;
    LabelResult r;
    ASSERT_TRUE(FastCount(image, set, sheet, o, p, progress, &r).ok());
    EXPECT_EQ(r.objects, 3);
    ASSERT_EQ(p.ids(), std::vector<int>{msg::FastCountResults});
    EXPECT_EQ(p.log()[0].arg.number(), 3);
    EXPECT_EQ(sheet.GetWorksheetValue(2, col, nullptr), 3);
    EXPECT_EQ(sheet.GetWorksheetValue(1, col, nullptr), 43);  // nothing overwritten
    EXPECT_EQ(set.curRow, 3);

    MeasureOptions missing = o;
    missing.sourceOverlay = 3;
    EXPECT_EQ(FastCount(image, set, sheet, missing, p, progress).id(), msg::SourceOverlayAbsent);
    CancelAfter cancel(1);
    EXPECT_EQ(FastCount(image, set, sheet, o, p, cancel).id(), msg::OperationCanceled);
}

TEST(FillHoles, Cases) {
    struct Case {
        const char* name;
        std::vector<std::string> in, out;
    };
    // Background that reaches the image border is not a hole, so the three open shapes must come
    // back unchanged.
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
    const Dib before = image.planes[0].bitmap;
    // Cleared first, so that the 1 expected later can come only from the fill that succeeds.
    image.planes[0].modified = 0;
    CancelAfter cancel(1);
    MeasureOptions o;
    EXPECT_EQ(FillHoles(image, o, cancel).id(), msg::OperationCanceled);
    // A cancelled fill must leave both the pixels and the flag as they were, which is why the same
    // image can be filled again below.
    EXPECT_EQ(image.planes[0].bitmap, before);
    EXPECT_EQ(image.planes[0].modified, 0);
    NullProgress progress;
    ASSERT_TRUE(FillHoles(image, o, progress).ok());
    EXPECT_EQ(image.planes[0].modified, 1);
    o.sourceOverlay = 2;
    EXPECT_EQ(FillHoles(image, o, progress).id(), msg::SourceOverlayAbsent);
}

}  // namespace
}  // namespace orvel::test
