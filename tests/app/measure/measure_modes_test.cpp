// Manual and flood measurement modes driven by real clicks on an image window over a frame
// with a real worksheet.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cmath>

#include "../shell/shell_fixture.h"
#include "app/measure/manual_mode.h"
#include "app/measure/measure_state.h"
#include "app/shell/status_line.h"
#include "app/shell/worksheet_link.h"
#include "app/worksheet/worksheet_controller.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/measure/manual_measure.h"

namespace orvel::test {
namespace {

// Drives the flood and manual measuring modes with synthetic mouse clicks and checks the cells
// written to a real worksheet, the bits set in overlay plane 0 and the message ids the prompter
// records. SetUp connects the worksheet to the frame; each test then opens an image, selects
// measures and enters a mode, in that order, because manual mode picks its point, line or object
// task from the selection. The measure set belongs to the frame's state, so selections are made
// there and not on the mode. Image y counts upwards while client y counts downwards, which the
// click helpers convert.
class MeasureModesTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        // With novice warnings off, a click meets no extra question;
        // FloodAsksBeforeAFillThatWritesNothing turns them on again.
        frame->settings().noviceWarnings = false;
        worksheet = std::make_unique<WorksheetController>(frame->mdiArea(), table, prompter);
        // Answers any request for a file name with none, so no test has to supply one.
        worksheet->setFileNameAsker([](bool, const std::string&) { return std::nullopt; });
        ConnectWorksheet(*frame, *worksheet, table, [] { return Status(); });
        QApplication::processEvents();  // the measuring state binds to the worksheet
    }
    void TearDown() override {
        // The sheets are closed while the frame still exists, and the controller is released only
        // after the base teardown, because the frame was connected to it.
        worksheet->CloseAll();
        ShellTest::TearDown();
        worksheet.reset();
    }

    /// Selects exactly `entries`, each at its own first column from 0 (one column apart
    /// per column of the entry).
    void Select(std::initializer_list<int> entries) {
        MeasureSet& set = MeasureStateOf(*frame).set();
        // The set keeps its state between calls, so earlier selections are cleared before the new
        // ones are made.
        for (MeasureEntry& e : set.entries) e.selected = false;
        int col = 0;
        for (int i : entries) {
            set.entries[i].selected = true;
            set.entries[i].firstCol = col;
            // An entry may fill several columns: tally, XY and intensity start at columns 0, 1 and
            // 3, because XY takes two.
            col += set.entries[i].columns;
        }
    }

    ImageWindow* OpenDib(const std::string& name, const Dib& dib) {
        const std::string path = dir / name;
        WriteTestImage(path, dib);
        return OpenPath(path);
    }

    /// Clicks image pixel (x, y) of `w` (zoom 1, not scrolled: row y is client row h − 1 − y).
    static void Click(ImageWindow* w, int x, int y, Qt::MouseButton b = Qt::LeftButton) {
        const int h = w->record().image.height();
        // In a 16-row image the pixel (6, 6) is clicked at client point (6, 9), since 16 − 1 − 6 =
        // 9.
        QTest::mouseClick(w->view()->viewport(), b, {}, QPoint(x, h - 1 - y));
    }
    static void Move(ImageWindow* w, int x, int y) {
        const int h = w->record().image.height();
        QTest::mouseMove(w->view()->viewport(), QPoint(x, h - 1 - y));
        // Lets the view handle the move and repaint before a test grabs its picture.
        QApplication::processEvents();
    }

    double Cell(int row, int col) {
        bool isNumber = false;
        const double v = worksheet->sheet().GetWorksheetValue(row, col, &isNumber);
        // NaN equals nothing, so a comparison with an empty or text cell fails, even where the
        // expected value is 0.
        return isNumber ? v : std::nan("");
    }
    int UsedRows(int col) { return worksheet->sheet().ColumnUsedRows(col); }

    // Tests change these settings after SetUp and expect the modes to follow. Declared before the
    // controller, it is also destroyed after it.
    Settings table;
    std::unique_ptr<WorksheetController> worksheet;
};

/// A 20 × 16 image of level 200 with a dark 5 × 4 block (level 40) at x 4 … 8, y 5 … 8 and
/// a single dark pixel touching it at a corner, (9, 9).
Dib DarkBlock() {
    Dib d = DibCreate(20, 16, 8);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) {
            // The block has 5 · 4 = 20 pixels. The single pixel (9, 9) meets it only diagonally at
            // (8, 8), so a count of 21 proves that the fill also goes through corners.
            const bool in = (x >= 4 && x <= 8 && y >= 5 && y <= 8) || (x == 9 && y == 9);
            d.row(y)[x] = in ? 40 : 200;
        }
    return d;
}

TEST_F(MeasureModesTest, FloodClickFillsTheObjectAndWritesOneRow) {
    ImageWindow* w = OpenDib("block.bmp", DarkBlock());
    ASSERT_NE(w, nullptr);
    // XY is a point measure, selected here only to see flood mode drop it on entry.
    Select({kIdxPixels, kIdxXY});
    ASSERT_EQ(frame->Command(cmd::FloodMode), 0);
    EXPECT_EQ(frame->mode(), kFloodMode);
    EXPECT_EQ(w->view()->viewport()->cursor().shape(), Qt::PointingHandCursor);
    // Entering flood mode drops the point measures.
    EXPECT_FALSE(MeasureStateOf(*frame).set().entries[kIdxXY].selected);

    Click(w, 6, 6);
    EXPECT_EQ(Cell(0, 0), 21.0);  // the block and its corner neighbour
    EXPECT_EQ(UsedRows(0), 1);
    const PlaneView src = w->record().planes[0].bitmap.plane();
    EXPECT_TRUE(src.get(4, 5));
    EXPECT_TRUE(src.get(9, 9));
    // These two pixels lie just outside the object, one left of the block and one diagonally
    // beyond the single pixel, so a fill that leaks is caught.
    EXPECT_FALSE(src.get(3, 5));
    EXPECT_FALSE(src.get(10, 10));
    EXPECT_EQ(MeasureStateOf(*frame).set().tally, 1);
    // Automatic threshold over the clicked row: (200 − 40) · 50 / 100 + 40.
    EXPECT_EQ(frame->statusLine()->text().toStdString(), "Threshold (6,6): 120");

    // A point on the image's edge is refused and writes nothing; so is a click off the image.
    prompter.Clear();
    Click(w, 0, 6);
    // Stops the test if nothing was reported, because back() on an empty vector is undefined.
    ASSERT_FALSE(prompter.ids().empty());
    EXPECT_EQ(prompter.ids().back(), msg::PointOnImageEdge);
    QTest::mouseClick(w->view()->viewport(), Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_EQ(UsedRows(0), 1);

    // A second object goes on the next row.
    Click(w, 9, 9);
    // The fill now starts at the single pixel and reaches the block through the corner. The count
    // is 21 again, so the marks left by the first fill do not reduce it.
    EXPECT_EQ(Cell(1, 0), 21.0);
}

TEST_F(MeasureModesTest, FloodReportsAClickOnTheWrongSideOfTheManualLevel) {
    ImageWindow* w = OpenDib("block.bmp", DarkBlock());
    ASSERT_NE(w, nullptr);
    Select({kIdxPixels});
    MeasureSet& set = MeasureStateOf(*frame).set();
    // Replaces the automatic threshold by the fixed level 100, which the clicked background of 200
    // exceeds.
    set.floodManual = 1;
    set.floodLevel = 100;
    ASSERT_EQ(frame->Command(cmd::FloodMode), 0);
    Click(w, 12, 12);  // background, 200 > 100
    ASSERT_FALSE(prompter.ids().empty());
    EXPECT_EQ(prompter.ids().back(), msg::PointAboveThreshold);
    EXPECT_EQ(UsedRows(0), 0);
    // An untouched overlay may have no bitmap at all or one with the bit clear. The null test
    // comes first so that no bit is read from a missing bitmap.
    EXPECT_TRUE(w->record().planes[0].bitmap.null() ||
                !w->record().planes[0].bitmap.plane().get(12, 12));
}

TEST_F(MeasureModesTest, PointTaskWritesTallyAndPositionPerClick) {
    ImageWindow* w = OpenRamp("ramp.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    // The columns become 0 for the tally, 1 and 2 for x and y, and 3 for the intensity.
    Select({kIdxTally, kIdxXY, kIdxInten});
    ASSERT_EQ(frame->Command(cmd::ManualMode), 0);
    EXPECT_EQ(w->view()->viewport()->cursor().shape(), Qt::CrossCursor);
    const int pts[3][2] = {{5, 7}, {10, 2}, {30, 40}};
    for (const auto& p : pts) Click(w, p[0], p[1]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Cell(i, 0), i + 1.0);
        EXPECT_EQ(Cell(i, 1), pts[i][0]);
        EXPECT_EQ(Cell(i, 2), pts[i][1]);
        // At (5, 7) the level is 5 + 21 = 26 and at (30, 40) it is 150. The largest level in a 64
        // × 48 ramp is 63 + 141 = 204, so the remainder never wraps here.
        EXPECT_EQ(Cell(i, 3), (pts[i][0] + 3 * pts[i][1]) % 256);  // the ramp's grey level
        EXPECT_TRUE(w->record().planes[0].bitmap.plane().get(pts[i][0], pts[i][1]));
    }
    // Off the image: nothing.
    QTest::mouseClick(w->view()->viewport(), Qt::LeftButton, {}, QPoint(600, 600));
    EXPECT_EQ(UsedRows(0), 3);
}

TEST_F(MeasureModesTest, LineTaskWritesDistanceAndMarksThePolyline) {
    ImageWindow* w = OpenRamp("ramp.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    Select({kIdxDist});
    ASSERT_EQ(frame->Command(cmd::ManualMode), 0);
    Click(w, 2, 2);
    Click(w, 5, 5);
    Click(w, 5, 7);
    EXPECT_EQ(UsedRows(0), 0);  // the distance waits for the end of the line
    // The right click falls on the last vertex, so it ends the line without affecting the length.
    Click(w, 5, 7, Qt::RightButton);
    // The diagonal from (2, 2) to (5, 5) gives 3√2 and the upright segment 2, about 6.243
    // together.
    EXPECT_NEAR(Cell(0, 0), 2 + 3 * std::sqrt(2.0), 1e-9);
    const PlaneView src = w->record().planes[0].bitmap.plane();
    for (auto [x, y] : {std::pair{2, 2}, {3, 3}, {4, 4}, {5, 6}, {5, 7}})
        EXPECT_TRUE(src.get(x, y));
    EXPECT_FALSE(src.get(6, 6));
    // A right click with no line in progress does nothing.
    Click(w, 20, 20, Qt::RightButton);
    EXPECT_EQ(UsedRows(0), 1);
}

TEST_F(MeasureModesTest, ALineLeftForAnotherModeTakesItsMarksAlong) {
    ImageWindow* w = OpenRamp("ramp.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    Select({kIdxDist});
    ASSERT_EQ(frame->Command(cmd::ManualMode), 0);
    Click(w, 2, 2);
    Click(w, 12, 2);
    ASSERT_TRUE(w->record().planes[0].bitmap.plane().get(7, 2));  // the segment is drawn
    ASSERT_EQ(frame->Command(cmd::FloodMode), 0);                 // F5 before the line ends
    // The line's first mark had created the plane, so undoing the unfinished line has to remove
    // the plane itself and not just clear its bits.
    EXPECT_FALSE(w->record().planes[0].created());  // the overlay as it was: not there
    EXPECT_EQ(UsedRows(0), 0);

    // Back in manual mode a new line starts afresh.
    Select({kIdxDist});
    ASSERT_EQ(frame->Command(cmd::ManualMode), 0);
    Click(w, 2, 2);
    // A right click ends the line where the last vertex is and adds none of its own; otherwise the
    // length would be 2.
    Click(w, 4, 2, Qt::RightButton);
    EXPECT_EQ(Cell(0, 0), 0);  // one vertex: length 0
}

TEST_F(MeasureModesTest, DraggingPastTheImageEdgeDrawsAlongTheEdge) {
    ImageWindow* w = OpenRamp("ramp.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    Select({kIdxDist});
    ASSERT_EQ(frame->Command(cmd::ManualMode), 0);
    QWidget* vp = w->view()->viewport();
    // The pointer goes to client x 84, which must still lie inside the viewport for the drag to
    // mean past the image but not past the window.
    ASSERT_GT(vp->width(), 64 + 20);
    const int h = 48;
    // The press sets the first vertex at x 50. The move to x 84 is held at the last column, 63,
    // which gives 63 − 50 = 13.
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(50, h - 1 - 10));
    QTest::mouseMove(vp, QPoint(64 + 20, h - 1 - 10));  // 20 pixels right of the image
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(64 + 20, h - 1 - 10));
    Click(w, 63, 10, Qt::RightButton);
    // The freehand vertex landed on the last column: 13 steps to the right.
    EXPECT_EQ(Cell(0, 0), 13);
    EXPECT_TRUE(w->record().planes[0].bitmap.plane().get(63, 10));
}

TEST_F(MeasureModesTest, SlopeTaskEndsAfterTwoClicks) {
    ImageWindow* w = OpenRamp("ramp.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    Select({kIdxSlope});
    table.SetAnglesInDegrees(1);
    ASSERT_EQ(frame->Command(cmd::ManualMode), 0);
    Click(w, 20, 10);
    // The direction runs from the first click to the second, so going left gives 180 degrees and
    // not 0. No right click is needed: the second click writes the row.
    Click(w, 10, 10);  // right to left
    EXPECT_NEAR(Cell(0, 0), 180.0, 1e-9);
    Click(w, 10, 20);
    Click(w, 10, 5);  // straight down
    // Image y falls from 20 to 5, so the angle is negative; taking client coordinates instead
    // would flip the sign.
    EXPECT_NEAR(Cell(1, 0), -90.0, 1e-9);
}

TEST_F(MeasureModesTest, AngleTaskMeasuresTheInteriorAngleOfThreeClicks) {
    ImageWindow* w = OpenRamp("ramp.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    Select({kIdxAngle});
    table.SetAnglesInDegrees(1);
    ASSERT_EQ(frame->Command(cmd::ManualMode), 0);
    // The angle is taken at the second point, between the directions to the first and the third.
    // In the last case these point left and up, which makes 90 degrees.
    const struct {
        int pts[3][2];
        double angle;
    } cases[] = {
        {{{5, 5}, {15, 5}, {25, 5}}, 180.0},  // straight on
        {{{5, 5}, {15, 5}, {8, 5}}, 0.0},     // doubling back
        {{{10, 10}, {20, 10}, {20, 20}}, 90.0},
    };
    int row = 0;
    for (const auto& c : cases) {
        for (const auto& p : c.pts) Click(w, p[0], p[1]);
        // The third click completes the angle, so each case writes one row and the next starts
        // without a right click.
        EXPECT_NEAR(Cell(row++, 0), c.angle, 1e-9);
    }
}

TEST_F(MeasureModesTest, StreamedPositionsWhileDraggingInThePointTask) {
    ImageWindow* w = OpenRamp("ramp.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    Select({kIdxXY});
    table.SetXYContinuous(1);
    ASSERT_EQ(frame->Command(cmd::ManualMode), 0);
    QWidget* vp = w->view()->viewport();
    const int h = 48;
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(5, h - 1 - 5));
    QTest::mouseMove(vp, QPoint(6, h - 1 - 5));
    QTest::mouseMove(vp, QPoint(7, h - 1 - 6));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(7, h - 1 - 6));
    QTest::mouseMove(vp, QPoint(9, h - 1 - 9));  // released: no more points
    // One row comes from the press and one from each of the two moves with the button down. The
    // release at the last position adds none.
    ASSERT_EQ(UsedRows(0), 3);
    EXPECT_EQ(Cell(1, 0), 6.0);
    EXPECT_EQ(Cell(2, 0), 7.0);
    EXPECT_EQ(Cell(2, 1), 6.0);
}

TEST_F(MeasureModesTest, ClosingTheManualSetupInItsModeChoosesTheTaskAgain) {
    ImageWindow* w = OpenRamp("ramp.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    Select({kIdxTally});
    ASSERT_EQ(frame->Command(cmd::ManualMode), 0);
    auto* before = dynamic_cast<ManualModeTask*>(frame->mouseTask());
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->task()->measureClass(), MEAS_POINT);
    // Changing the selection does not go through the mode, so the task is chosen again only when
    // the setup command below finishes.
    Select({kIdxDist});
    frame->Command(cmd::ManualSetup, true);
    // The task is fetched from the frame again, because the pointer taken before the setup may no
    // longer be the current one.
    auto* after = dynamic_cast<ManualModeTask*>(frame->mouseTask());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->task()->measureClass(), MEAS_LINE);
    EXPECT_EQ(frame->mode(), kManualMode);
}

TEST_F(MeasureModesTest, CancelledFloodLeavesTheOverlayAndTheSheetAsTheyWere) {
    Dib d = DibCreate(20, 40, 8);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            d.row(y)[x] = (x >= 4 && x <= 8 && y >= 2 && y <= 37) ? 40 : 200;
    ImageWindow* w = OpenDib("tall.bmp", d);
    ASSERT_NE(w, nullptr);
    Select({kIdxPixels});
    ASSERT_EQ(frame->Command(cmd::FloodMode), 0);
    // The flood gets its progress object from this factory, so it has to be replaced before the
    // click.
    dialogs.makeProgress = [] { return std::make_unique<CancelAfter>(1); };
    prompter.Clear();
    Click(w, 6, 20);
    EXPECT_EQ(UsedRows(0), 0);
    const Dib& plane = w->record().planes[0].bitmap;
    EXPECT_TRUE(plane.null() || !plane.plane().get(6, 20));
    EXPECT_TRUE(prompter.ids().empty());  // the user's own cancel needs no report

    // The cancelling factory would stop the second fill too, so one that never cancels takes its
    // place.
    dialogs.makeProgress = [] { return std::make_unique<NullProgress>(); };
    Click(w, 6, 20);
    // Columns 4 to 8 and rows 2 to 37 make 5 · 36 = 180. The full count in row 0 shows that the
    // cancelled attempt left neither marks nor a row behind.
    EXPECT_EQ(Cell(0, 0), 5.0 * 36);
}

TEST_F(MeasureModesTest, RubberLineFollowsThePointerAtZoomTwo) {
    ImageWindow* w = OpenDib("black.bmp", DibCreate(40, 30, 8));
    ASSERT_NE(w, nullptr);
    w->view()->SetZoom(2.0, {20, 15});
    QApplication::processEvents();
    Select({kIdxDist});
    ASSERT_EQ(frame->Command(cmd::ManualMode), 0);
    // This is a copy of the view's mapping, so it must be taken after the zoom is set and must not
    // be used across another zoom or scroll.
    const ZoomView v = w->view()->zoomView();
    auto client = [&](int x, int y) {
        IntPoint c;
        ImageToClient(v, {x, y}, &c);
        // At zoom 2 an image pixel covers 2 × 2 client pixels. Clicks and probed pixels use the
        // same shift, so they stay comparable.
        return QPoint(c.x + 1, c.y + 1);
    };
    QTest::mouseClick(w->view()->viewport(), Qt::LeftButton, {}, client(10, 15));
    QTest::mouseMove(w->view()->viewport(), client(30, 15));
    QApplication::processEvents();
    const QImage shown = Grab(w);
    const QPoint mid = client(20, 15);
    // The image is black, so any other colour midway between vertex and pointer must be the rubber
    // line. The mask drops the alpha byte, which is set even for black.
    EXPECT_NE(shown.pixel(mid) & 0xFFFFFF, 0u);
    EXPECT_EQ(shown.pixel(client(20, 18)) & 0xFFFFFF, 0u);
}

TEST_F(MeasureModesTest, FloodAsksBeforeAFillThatWritesNothing) {
    ImageWindow* w = OpenDib("block.bmp", DarkBlock());
    ASSERT_NE(w, nullptr);
    frame->settings().noviceWarnings = true;
    Select({kIdxTally});  // no object measure
    ASSERT_EQ(frame->Command(cmd::FloodMode), 0);
    prompter.Clear();
    // The answer is queued before the click, because the question is asked while the click is
    // being handled.
    prompter.Push(kAnswerNo);
    Click(w, 6, 6);
    // Comparing the whole list also proves that exactly one question was asked.
    ASSERT_EQ(prompter.ids(), std::vector<int>{msg::NoMeasurementsNoData});
    EXPECT_TRUE(w->record().planes[0].bitmap.null() ||
                !w->record().planes[0].bitmap.plane().get(6, 6));
    prompter.Push(kAnswerYes);
    Click(w, 6, 6);
    // Answering yes lets the fill go ahead, although no measure is selected that would write a
    // value.
    EXPECT_TRUE(w->record().planes[0].bitmap.plane().get(6, 6));
}

TEST_F(MeasureModesTest, APolylineStaysInTheWindowWhereItStarted) {
    ImageWindow* a = OpenRamp("a.bmp", 64, 48);
    ImageWindow* b = OpenRamp("b.bmp", 64, 48);
    ASSERT_TRUE(a && b);
    Select({kIdxDist});
    ASSERT_EQ(frame->Command(cmd::ManualMode), 0);
    Click(a, 2, 2);
    Click(b, 10, 10);  // ignored while the line in a is open
    Click(a, 6, 2);
    Click(a, 6, 2, Qt::RightButton);
    // The length is 6 − 2 = 4, so the click in the other window added no vertex.
    EXPECT_NEAR(Cell(0, 0), 4.0, 1e-9);
    EXPECT_TRUE(b->record().planes[0].bitmap.null() ||
                !b->record().planes[0].bitmap.plane().get(10, 10));

    // A window closed with its line open: the next click starts a new line elsewhere.
    Click(a, 2, 5);
    a->CloseWithoutAsking();
    // Lets the close take effect before the next click; the pointer to the closed window must not
    // be used from here on.
    QApplication::processEvents();
    Click(b, 2, 2);
    Click(b, 2, 5);
    Click(b, 2, 5, Qt::RightButton);
    // The new line has the length 5 − 2 = 3 and goes to row 1, so the line lost with its window
    // wrote no row.
    EXPECT_NEAR(Cell(1, 0), 3.0, 1e-9);
}

TEST_F(MeasureModesTest, FloodOnAColourImageIsRefused) {
    ImageWindow* w = OpenDib("colour.bmp", DibCreate(20, 16, 24));
    ASSERT_NE(w, nullptr);
    Select({kIdxPixels});
    // Entering the mode succeeds whatever the image is; the bit depth is checked at the click.
    ASSERT_EQ(frame->Command(cmd::FloodMode), 0);
    Click(w, 6, 6);
    ASSERT_FALSE(prompter.ids().empty());
    EXPECT_EQ(prompter.ids().back(), msg::Requires8BitMonoImage);
    EXPECT_EQ(UsedRows(0), 0);
}

TEST_F(MeasureModesTest, LineIntensitySamplesEveryPixelOfEachSegment) {
    ImageWindow* w = OpenRamp("ramp.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    Select({kIdxLineInten});
    table.SetLineIntenWidth(1);
    ASSERT_EQ(frame->Command(cmd::ManualMode), 0);
    Click(w, 2, 2);
    Click(w, 5, 2);
    // The first pixel of the segment is the previous vertex: levels 8, 9, 10, 11.
    ASSERT_EQ(UsedRows(0), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Cell(i, 0), 8.0 + i);
}

TEST_F(MeasureModesTest, RubberLineFollowsThePointerFromTheLastVertex) {
    ImageWindow* w = OpenDib("block.bmp", DibCreate(40, 30, 8));  // all black
    ASSERT_NE(w, nullptr);
    Select({kIdxDist});
    ASSERT_EQ(frame->Command(cmd::ManualMode), 0);
    Click(w, 5, 15);
    Move(w, 25, 15);
    const QImage shown = Grab(w);
    // Image row 15 of 30 is client row 14.
    const int row = 29 - 15;
    EXPECT_NE(shown.pixel(15, row) & 0xFFFFFF, 0u);  // the rubber line between the two
    EXPECT_EQ(shown.pixel(15, row + 5) & 0xFFFFFF, 0u);
    Click(w, 25, 15, Qt::RightButton);
    // The line was ended: no rubber line any more, only the overlay's one-pixel mark.
    Move(w, 25, 25);
    const QImage after = Grab(w);
    // A rubber line still tied to (25, 15) would cross (25, 20) on its way to the pointer at (25,
    // 25), so black here proves it is gone.
    EXPECT_EQ(after.pixel(25, 29 - 20) & 0xFFFFFF, 0u);
}

TEST_F(MeasureModesTest, OutlineTaskMeasuresTheClosedPolygon) {
    ImageWindow* w = OpenRamp("ramp.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    Select({kIdxPixels});
    ASSERT_EQ(frame->Command(cmd::ManualMode), 0);
    auto* mode = dynamic_cast<ManualModeTask*>(frame->mouseTask());
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->task()->measureClass(), MEAS_OBJECT);
    Click(w, 10, 10);
    Click(w, 14, 10);
    Click(w, 14, 14);
    Click(w, 10, 14);
    // The side from (10, 14) back to (10, 10) is never clicked; ending the outline closes it.
    Click(w, 10, 14, Qt::RightButton);
    EXPECT_EQ(Cell(0, 0), 25.0);  // the 5 × 5 square with its outline
    // No side passes through (12, 12), so this bit is set only if the inside is filled.
    EXPECT_TRUE(w->record().planes[0].bitmap.plane().get(12, 12));
}

}  // namespace
}  // namespace orvel::test
