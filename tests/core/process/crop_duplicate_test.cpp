/*
 * Tests what happens to a record when part of it is selected, cropped or cut, or when the whole of
 * it is duplicated. Crop and cut change the record in place; a crop may first put questions to a
 * scripted prompter, and a no must leave the image as it was. A duplicate is a new record with a
 * name from a shared counter. Selections and plane bits count rows from the bottom, while the row
 * tables are written top row first.
 */
#include <gtest/gtest.h>

#include "core/base/msg.h"
#include "core/process/clearfield.h"
#include "core/process/crop.h"
#include "core/process/duplicate.h"
#include "core/process/image_names.h"
#include "process_fixtures.h"

namespace orvel {
namespace {

using test::GrayImage;
using test::PixelRows;
using test::Rows;

// hasFile is set so that the tests can tell a crop, which keeps it, from a duplicate, which clears
// it.
ImageRecord Record(const Rows& rows) {
    ImageRecord r = CreateImageRecord("/d/cells.bmp", 2.0);
    r.SetImage(GrayImage(rows));
    r.hasFile = 1;
    return r;
}

const Rows kImage = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};  // top row first

TEST(Selection, CornersAreClampedAndEitherDragWorks) {
    EditSelection a;
    // The size given to Start bounds both corners, so 9 becomes column 3 and -3 becomes row 0.
    // MoveCorner below still holds to that size and turns -5 into 0.
    a.Start(9, -3, 4, 3);
    EXPECT_EQ(a.x0, 3);
    EXPECT_EQ(a.y0, 0);
    a.MoveCorner(-5, 1);
    EXPECT_EQ(a.x1, 0);
    EditSelection b;
    b.Start(0, 1, 4, 3);
    b.MoveCorner(3, 0);
    const SelectionRect ra = a.normalized(), rb = b.normalized();
    EXPECT_EQ(std::tie(ra.x0, ra.y0, ra.x1, ra.y1), std::tie(rb.x0, rb.y0, rb.x1, rb.y1));
}

TEST(Crop, PixelsPlanesCalibrationAndQuestions) {
    ImageRecord rec = Record(kImage);
    rec.palette[6] = {0, 0, 255};  // a LUT entry the crop bakes into its colour table
    Dib plane = DibCreate(4, 3, 1);
    plane.plane().set(1, 1, true);
    // Both bits lie inside the selection (1, 1) to (3, 2), so with the origin subtracted they must
    // turn up at (0, 0) and (2, 1).
    plane.plane().set(3, 2, true);
    rec.planes[2].bitmap = plane;
    rec.planes[2].displayed = 1;
    rec.planes[2].rcExtent = {0, 3, 0, 2};
    rec.planes[2].modified = 1;
    rec.calibration.a11 = 2.0;
    rec.calibration.a22 = 3.0;
    rec.calibration.c1 = 10.0;
    rec.calibration.pixel[0][1] = {3, 2};

    EditSelection sel;
    sel.Start(3, 2, 4, 3);  // dragged from the top right …
    sel.MoveCorner(1, 1);   // … to the lower left
    ScriptedPrompter no{kAnswerNo};
    EXPECT_TRUE(CropImage(rec, sel, {}, no).cancelled());  // an overlay is modified
    EXPECT_EQ(no.ids(), std::vector<int>{msg::IrreversibleUnsaved});
    EXPECT_EQ(rec.image.width(), 4);

    ScriptedPrompter yes{kAnswerYes, kAnswerYes};
    const Status cropped = CropImage(rec, sel, {}, yes);
    ASSERT_TRUE(cropped) << cropped.id() << " " << cropped.line();
    EXPECT_EQ(PixelRows(rec.image), (Rows{{2, 3, 4}, {6, 7, 8}}));
    EXPECT_EQ(rec.image.color(6), (Rgb{0, 0, 255}));
    EXPECT_EQ(rec.fileName, "/d/cells.bmp");
    EXPECT_EQ(rec.hasFile, 1);
    EXPECT_EQ(rec.modified, 1);
    const Dib& p = rec.planes[2].bitmap;
    ASSERT_EQ(p.width(), 3);
    EXPECT_TRUE(p.plane().get(0, 0));
    EXPECT_TRUE(p.plane().get(2, 1));
    EXPECT_FALSE(p.plane().get(1, 0));
    EXPECT_EQ(rec.planes[2].displayed, 1);
    // The old extent was in uncropped coordinates, so the crop resets it.
    EXPECT_TRUE(rec.planes[2].rcExtent.none());
    // Pixel (0, 0) of the crop was (1, 1): calibrated X = 2 · 1 + 10, Y = 3 · 1.
    EXPECT_DOUBLE_EQ(rec.calibration.a11 * 0 + rec.calibration.c1, 12.0);
    EXPECT_DOUBLE_EQ(rec.calibration.c2, 3.0);
    // The calibration point moves with the pixels: (3, 2) less the origin (1, 1).
    EXPECT_EQ(rec.calibration.pixel[0][1].x, 2);
    EXPECT_EQ(rec.calibration.pixel[0][1].y, 1);
}

TEST(Crop, SelectionRefusalsAndNarrow) {
    ImageRecord rec = Record(kImage);
    ScriptedPrompter pr;
    EditSelection none;
    EXPECT_EQ(CropImage(rec, none, {}, pr).id(), msg::SelectAreaFirst);
    EditSelection one;
    one.Start(1, 1, 4, 3);
    EXPECT_EQ(CropImage(rec, one, {}, pr).id(), msg::SelectionSinglePixel);
    EditSelection column;
    column.Start(0, 0, 4, 3);
    column.MoveCorner(0, 2);
    ScriptedPrompter no{kAnswerNo};
    // A selection one column wide needs a yes. The no leaves the record whole, so the second run
    // starts from the same image.
    EXPECT_TRUE(CropImage(rec, column, {}, no).cancelled());
    EXPECT_EQ(no.ids(), std::vector<int>{msg::SelectionNarrow});
    ScriptedPrompter yes{kAnswerYes, kAnswerYes};
    ASSERT_TRUE(CropImage(rec, column, {}, yes));
    EXPECT_EQ(PixelRows(rec.image), (Rows{{1}, {5}, {9}}));
    ImageRecord colour = CreateImageRecord("c");
    colour.SetImage(DibCreate(4, 4, 24));
    EditSelection s;
    s.Start(0, 0, 4, 4);
    s.MoveCorner(2, 2);
    EXPECT_EQ(CropImage(colour, s, {}, pr).id(), msg::CropNeeds8Bit);
    EXPECT_EQ(ClearSelection(colour, s, true, {}, pr).id(), msg::CutCopyNeeds8Bit);
}

TEST(Cut, FillsWithThePixelValueThatLooksLikeTheCutGrey) {
    ImageRecord rec = Record(kImage);
    for (int v = 0; v < 256; ++v) {
        const auto g = static_cast<uint8_t>(255 - v);
        rec.palette[v] = {g, g, g};  // an inverting LUT: value 255 looks black
    }
    EditSelection sel;
    sel.Start(0, 0, 4, 3);
    sel.MoveCorner(1, 1);
    ScriptedPrompter pr;
    // The grey asked for is 0. Under this LUT value 0 shows as 255 and value 255 shows as 0, so
    // the cut has to write 255 to look black.
    ASSERT_TRUE(ClearSelection(rec, sel, true, {true, 0}, pr));
    // Rows from the bottom 0 and 1, columns 0 and 1.
    EXPECT_EQ(PixelRows(rec.image), (Rows{{1, 2, 3, 4}, {255, 255, 7, 8}, {255, 255, 11, 12}}));
    EXPECT_EQ(rec.modified, 1);
    EXPECT_TRUE(pr.ids().empty());
}

TEST(Duplicate, BakesTheLutAndCopiesPlanesAndCalibration) {
    // Fixes the counter so that the names are predictable. Each name takes the next number: the
    // duplicate gets 7, the direct MakeImageName call 8 and the clearfield record 9, so these
    // calls must stay in this order.
    SetLastImageNumber(6);
    ImageRecord rec = Record(kImage);
    rec.palette[5] = {200, 10, 10};
    rec.planes[0].bitmap = DibCreate(4, 3, 1);
    rec.planes[0].displayed = 1;
    rec.planes[0].fromThreshold = 1;
    rec.planes[1].rgbColor = MakeColorRef(1, 2, 3);  // plane absent: colour still copied
    rec.calibration.lengthUnit = "mm";
    ImageRecord dup;
    ASSERT_TRUE(DuplicateImage(rec, dup));
    EXPECT_EQ(dup.fileName, "Image7");
    EXPECT_EQ(dup.hasFile, 0);
    EXPECT_EQ(dup.modified, 1);
    EXPECT_EQ(PixelRows(dup.image), kImage);
    EXPECT_EQ(dup.image.color(5), (Rgb{200, 10, 10}));
    EXPECT_EQ(dup.palette[5], (Rgb{200, 10, 10}));
    EXPECT_TRUE(dup.planes[0].created());
    EXPECT_EQ(dup.planes[0].displayed, 1);
    // This flag is not carried over, although the plane and its displayed state are.
    EXPECT_EQ(dup.planes[0].fromThreshold, 0);
    EXPECT_EQ(dup.planes[1].rgbColor, MakeColorRef(1, 2, 3));
    EXPECT_EQ(dup.calibration.lengthUnit, "mm");
    EXPECT_EQ(MakeImageName(), "Image8");

    // The pseudo clearfield path makes its clearfield as such a duplicate.
    ImageRecord field;
    NullProgress p;
    ASSERT_TRUE(
        MakePseudoClearfieldRecord(Record(test::Rows(8, std::vector<int>(8, 40))), 2, 2, p, field));
    EXPECT_EQ(field.fileName, "Image9");
    // Every cell maximum is 40, so the interpolation between them gives 40 here too.
    EXPECT_EQ(field.image.row(3)[3], 40);
}

}  // namespace
}  // namespace orvel
