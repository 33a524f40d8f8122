// The Measure menu over a frame with a real worksheet: the automatic measurement dialog's
// buttons, and the calibration dialogs, driven without modal loops.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cmath>

#include "../../core/measure/measure_fixtures.h"
#include "../shell/shell_fixture.h"
#include "app/measure/calibration_dialogs.h"
#include "app/measure/calibration_pick.h"
#include "app/measure/classify_dialog.h"
#include "app/measure/measure_setup_dialog.h"
#include "app/measure/measure_state.h"
#include "app/shell/commands.h"
#include "app/shell/image_canvas.h"
#include "app/shell/image_window.h"
#include "app/shell/status_line.h"
#include "app/shell/worksheet_link.h"
#include "app/worksheet/worksheet_controller.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/settings.h"

namespace orvel::test {
namespace {

// Four objects, met from the bottom up in this order: a ring of 10 pixels, a bar of 2, a
// square of 9 and a square of 4.
const std::vector<std::string> kObjects = {
    "..............",  //
    ".###......##..",  //
    ".###......##..",  //
    ".###..........",  //
    "..........#...",  //
    "....####..#...",  //
    "....#..#......",  //
    "....####......",  //
    "..............",
};

// Base of the fixtures below. A Run helper installs a script as dialogs.onDialog and issues the
// menu command; when the command opens its dialog, the script works the widgets and the dialog's
// result goes back to the command. Messages end up in prompter, rows in the worksheet and
// remembered choices in table, which is where the tests look afterwards.
class MeasureCommandsTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Questions for novices would need queued answers in every count; the one test about them
        // switches them on again.
        frame->settings().noviceWarnings = false;
        worksheet = std::make_unique<WorksheetController>(frame->mdiArea(), table, prompter);
        // No name is given when the controller asks for a file, so no file dialog can hold up a
        // test.
        worksheet->setFileNameAsker([](bool, const std::string&) { return std::nullopt; });
        ConnectWorksheet(*frame, *worksheet, table, [] { return Status(); });
    }
    void TearDown() override {
        // Worksheets close while the frame still stands. The controller itself is released after
        // the base teardown, because SetUp connected the frame to it.
        worksheet->CloseAll();
        ShellTest::TearDown();
        worksheet.reset();
    }

    /// An image the size of `rows` whose overlay 1 holds them.
    ImageWindow* OpenWithObjects(const std::vector<std::string>& rows = kObjects) {
        // The image takes its size from the plane, so overlay and image match pixel for pixel. A
        // window that failed to open is returned as null, and the tests assert on it.
        Dib plane = PlaneFromRows(rows);
        ImageWindow* w = OpenRamp("objects.bmp", plane.width(), plane.height());
        if (w) w->record().planes[0].bitmap = plane;
        return w;
    }

    /// Runs F3 with `script` acting on the dialog, then Close.
    void RunAuto(const std::function<void(MeasureSetupDialog&)>& script) {
        // The script is copied into the handler, which stays installed after this function
        // returns, until another helper replaces it. Locals that a script captures by reference
        // must therefore outlive the last dialog it can be run for.
        dialogs.onDialog = [script](QDialog& d) {
            auto* a = qobject_cast<MeasureSetupDialog*>(&d);
            EXPECT_NE(a, nullptr);
            // Another kind of dialog fails the expectation and is turned away, so the script never
            // gets a null dialog.
            if (!a) return int(QDialog::Rejected);
            script(*a);
            return a->result();
        };
        frame->Command(cmd::AutoMeasure, true);
    }

    /// Chooses exactly `entries`, in that order of columns from 1.
    static void Choose(MeasureSetupDialog& a, std::initializer_list<int> entries) {
        // Clearing first lets the suggested columns start again at 1. Pixels, Obj ID and Obj Count
        // chosen in that order get columns 1, 2 and 3.
        a.ClearAll();
        for (int e : entries) a.check(e)->setChecked(true);
    }

    // Reads a cell by row and column counted from 0, while the dialogs' fields count from 1:
    // column "4" in a dialog is column 3 here. An empty or text cell comes back as NaN, which
    // equals nothing, so comparing it with a number fails instead of passing as 0.
    double Cell(int row, int column) {
        bool isNumber = false;
        const double v = worksheet->sheet().GetWorksheetValue(row, column, &isNumber);
        return isNumber ? v : std::nan("");
    }

    // Declared before the controller that uses it, so it is destroyed after it.
    Settings table;
    std::unique_ptr<WorksheetController> worksheet;
};

TEST_F(MeasureCommandsTest, MeasureMenuItemsAreBuilt) {
    OpenRamp("a.bmp");
    for (int id : {cmd::AutoMeasure, cmd::SpatialCalibration, cmd::IntensityCalibration}) {
        EXPECT_TRUE(frame->IsBuilt(id)) << id;
        EXPECT_TRUE(frame->action(id)->isEnabled()) << id;
    }
}

// Runs a whole count over kObjects and follows it to the rows, the stored choices, the label
// overlay and the column footers, then counts again to see where new rows go.
TEST_F(MeasureCommandsTest, FullCountWritesOneRowPerObjectAndLabelsThem) {
    ImageWindow* w = OpenWithObjects();
    ASSERT_NE(w, nullptr);
    // A value that differs from success, so a script that was not run cannot look like a count
    // that worked.
    int result = -1;
    RunAuto([&](MeasureSetupDialog& a) {
        Choose(a, {kIdxPixels, kIdxObjId, kIdxObjCount});
        EXPECT_EQ(a.column(kIdxObjId)->text(), "2");  // the suggested columns follow on
        result = a.FullCount();
        // Once rows have been written there is nothing left to cancel, so the button goes away;
        // after a refused count it stays.
        EXPECT_TRUE(a.cancelButton()->isHidden());
        a.accept();
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(prompter.ids().empty());
    // The lowest rows of the objects are 7, 5, 3 and 2 of kObjects, so going from the bottom up
    // gives the ring (4 + 2 + 4 = 10), the bar, the 3 × 3 square and the 2 × 2 square.
    const double pixels[] = {10, 2, 9, 4};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(Cell(r, 0), pixels[r]) << r;
        EXPECT_EQ(Cell(r, 1), r + 1) << r;  // Obj ID: the worksheet row
        EXPECT_EQ(Cell(r, 2), 4) << r;      // Obj Count
    }
    // The fifth row stays empty: four objects make four rows.
    EXPECT_TRUE(std::isnan(Cell(4, 0)));
    // The selection and the overlay choices are kept for the next run and the next session.
    EXPECT_EQ(table.MeasurementAssignments().substr(0, 4), "x,x,");
    EXPECT_NE(table.MeasurementAssignments().find(",1,"), std::string::npos);
    // The numbers went into the labelling overlay (3), which now exists.
    const OverlayPlane& labels = w->record().planes[2];
    ASSERT_TRUE(labels.bitmap);
    const ConstPlaneView p = labels.bitmap.plane();
    int set = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) set += p.get(x, y) ? 1 : 0;
    // Asks just that something was drawn; where the digits stand and what they look like is not
    // checked.
    EXPECT_GT(set, 0);
    ASSERT_NE(frame->worksheetWindow(), nullptr);
    // Each measure names its first column in the footer.
    EXPECT_EQ(worksheet->model().footer(0), QString::fromStdString(MessageText(msg::ColPixels)));
    EXPECT_EQ(worksheet->model().footer(1), QString::fromStdString(MessageText(msg::ColObjID)));
    // Three measures of one column each take columns 0 to 2, so the fourth has no name.
    EXPECT_TRUE(worksheet->model().footer(3).isEmpty());

    // A second count starts below the rows already there.
    RunAuto([&](MeasureSetupDialog& a) { EXPECT_EQ(a.FullCount(), 0); });
    // The script chose nothing, so the kept selection was used. The four new rows are 4 to 7 and
    // begin with the ring again.
    EXPECT_EQ(Cell(4, 0), 10);
    // The ID is the row number counted from 1, not the object's place in its own count: the fourth
    // object of the second run stands in row 7 and gets 8, not 4.
    EXPECT_EQ(Cell(7, 1), 8);
}

// Goes through the reasons a count is refused, then a cancelled count. Each must leave the
// worksheet without rows.
TEST_F(MeasureCommandsTest, FullCountFailuresAndCancel) {
    ImageWindow* w = OpenWithObjects();
    ASSERT_NE(w, nullptr);
    // The returned code and the message shown are kept apart because they can differ: both column
    // conflicts return OperationCanceled but show a message of their own.
    struct Case {
        const char* name;
        std::function<void(MeasureSetupDialog&)> prepare;
        int result;
        std::vector<int> shown;
    };
    const std::vector<Case> cases = {
        {"no object measure",
         [](MeasureSetupDialog& a) { Choose(a, {}); },
         msg::SelectOneMeasurement,
         {msg::SelectOneMeasurement}},
        {"missing source overlay",
         [](MeasureSetupDialog& a) {
             Choose(a, {kIdxArea});
             // Index 1 is overlay 2, and the fixture filled overlay 1 only. The choice is
             // remembered, so the next two cases open with it as well and still report their
             // column conflict: the columns are checked before the source overlay.
             a.sourceList()->setCurrentIndex(1);
         },
         msg::SourceOverlayAbsent,
         {msg::SourceOverlayAbsent}},
        {"same first column",
         [](MeasureSetupDialog& a) {
             Choose(a, {kIdxArea, kIdxPerim});
             // Choose gave Area column 1 and Perim column 2; now both start at 1.
             a.column(kIdxPerim)->setText("1");
         },
         msg::OperationCanceled,
         {msg::SameDestinationColumn}},
        {"overlapping ranges",
         [](MeasureSetupDialog& a) {
             Choose(a, {kIdxCmBin, kIdxArea});
             // This measure takes two columns, so starting at 3 it covers 3 and 4, and Area at 4
             // runs into its second one.
             a.column(kIdxCmBin)->setText("3");
             a.column(kIdxArea)->setText("4");
         },
         msg::OperationCanceled,
         {msg::CoordinateNeedsTwoColumns}},
    };
    for (const Case& c : cases) {
        // Forgets the previous case's messages, so the ids compared below belong to this case
        // alone.
        prompter.Clear();
        int result = -1;
        RunAuto([&](MeasureSetupDialog& a) {
            c.prepare(a);
            result = a.FullCount();
            // Nothing was written, so the dialog can still be left by Cancel.
            EXPECT_FALSE(a.cancelButton()->isHidden()) << c.name;
        });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(prompter.ids(), c.shown) << c.name;
        EXPECT_EQ(worksheet->sheet().ColumnUsedRows(0), 0) << c.name;
    }

    // Cancel is the user's choice: no report and no rows.
    prompter.Clear();
    // From here the progress object breaks off the count. The result is the same code as for a
    // column conflict; only the empty message list tells the two apart.
    dialogs.makeProgress = [] { return std::make_unique<CancelAfter>(1); };
    int result = -1;
    RunAuto([&](MeasureSetupDialog& a) {
        EXPECT_EQ(a.sourceList()->currentIndex(), 1);  // the last choice is kept
        // Back to overlay 1, which exists. With overlay 2 the count would be refused with a
        // message before it could be cancelled.
        a.sourceList()->setCurrentIndex(0);
        Choose(a, {kIdxArea});
        result = a.FullCount();
    });
    EXPECT_EQ(result, msg::OperationCanceled);
    EXPECT_TRUE(prompter.ids().empty());
    EXPECT_EQ(worksheet->sheet().ColumnUsedRows(0), 0);
    (void)w;
}

// With novice warnings the count asks before the first object whose axes need the slow
// search. No measures nothing; the question is asked once in a session, so the next count
// measures every object without it.
TEST_F(MeasureCommandsTest, FullCountAsksBeforeTheSlowAxisSearch) {
    // A dot, then a comb whose every pixel is a boundary point (about 6,000 of them).
    std::vector<std::string> rows(100, std::string(170, '.'));
    // Row 96 lies below the comb, so the dot is the first object met, and its axes raise no
    // question.
    rows[96][5] = '#';
    // The comb has a spine of 80 rows at x = 10 and a tooth on each even row. The 40 teeth have
    // 155 pixels each and the odd rows add 40 of the spine, 6,240 in all. Teeth are one pixel high
    // with a gap between them, which puts all of those pixels on the boundary.
    for (int y = 10; y < 90; ++y) {
        rows[y][10] = '#';
        if (y % 2 == 0)
            for (int x = 10; x < 165; ++x) rows[y][x] = '#';
    }
    ASSERT_NE(OpenWithObjects(rows), nullptr);
    frame->settings().noviceWarnings = true;
    // The answer has to be queued before the command runs, since the question comes up in the
    // middle of the count.
    prompter.Push(kAnswerNo);
    int result = -1;
    RunAuto([&](MeasureSetupDialog& a) {
        Choose(a, {kIdxPixels, kIdxMajLen});
        result = a.FullCount();
    });
    EXPECT_EQ(result, msg::OperationCanceled);
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::AxisMeasurementSlow});
    // The dot had been met before the question, yet it has no row either: No throws away the whole
    // count, not just the comb.
    EXPECT_EQ(worksheet->sheet().ColumnUsedRows(0), 0);

    prompter.Clear();
    // No answer is queued and the selection is the kept one. Rows for the dot and the comb show
    // that the slow search now runs unasked.
    RunAuto([&](MeasureSetupDialog& a) { result = a.FullCount(); });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(prompter.ids().empty());
    EXPECT_EQ(worksheet->sheet().ColumnUsedRows(0), 2);
}

TEST_F(MeasureCommandsTest, FastCountWritesTheNumberIntoTheObjCountColumn) {
    ASSERT_NE(OpenWithObjects(), nullptr);
    // Puts data in the first row of column 33 (index 32), so the count must go below it and not
    // over it.
    worksheet->sheet().PutWorksheetValue(0, 32, 99.0);
    int result = -1;
    RunAuto([&](MeasureSetupDialog& a) {
        // Obj Count need not be selected: its assigned column (33) receives the count.
        Choose(a, {kIdxArea});
        result = a.FastCount();
    });
    // Success is 0, even though a message is shown: it reports the result.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::FastCountResults});
    // Row 0 holds the 99, so the four objects are reported in row 1.
    EXPECT_EQ(Cell(1, 32), 4);
}

// Fills holes twice on the same plane, first with a progress object that cancels and then with one
// that lets the work finish. The cancelled run must not leave a half-filled plane behind.
TEST_F(MeasureCommandsTest, FillHolesFillsTheRingAndCancelLeavesThePlane) {
    ImageWindow* w = OpenWithObjects();
    ASSERT_NE(w, nullptr);
    const std::vector<std::string> before = RowsOfPlane(w->record().planes[0].bitmap);

    dialogs.makeProgress = [] { return std::make_unique<CancelAfter>(1); };
    int result = -1;
    RunAuto([&](MeasureSetupDialog& a) { result = a.FillHoles(); });
    EXPECT_EQ(result, msg::OperationCanceled);
    EXPECT_EQ(RowsOfPlane(w->record().planes[0].bitmap), before);

    dialogs.makeProgress = [] { return std::make_unique<NullProgress>(); };
    RunAuto([&](MeasureSetupDialog& a) {
        result = a.FillHoles();
        // The plane has been changed by now, so Cancel is no longer offered, just as after a count
        // that wrote rows.
        EXPECT_TRUE(a.cancelButton()->isHidden());
    });
    EXPECT_EQ(result, 0);
    std::vector<std::string> filled = before;
    // The ring's inside is two pixels wide and one high, so row 6 turns from "#..#" into "####"
    // and no other row differs.
    filled[6] = "....####......";
    EXPECT_EQ(RowsOfPlane(w->record().planes[0].bitmap), filled);
    EXPECT_TRUE(w->HasChanges());
}

TEST_F(MeasureCommandsTest, CancelStoresNothing) {
    ASSERT_NE(OpenWithObjects(), nullptr);
    // A copy, not a reference: the dialog edits the frame's own set, and comparing that set with
    // itself would prove nothing.
    const MeasureSet before = MeasureStateOf(*frame).set();
    RunAuto([](MeasureSetupDialog& a) {
        // Changes nearly everything the dialog can store, so that a leak through reject would show
        // in the entries or in table.
        a.SelectAll();
        a.sourceList()->setCurrentIndex(3);
        a.reject();
    });
    const MeasureSet& after = MeasureStateOf(*frame).set();
    for (int i = 0; i < kMeasureCount; ++i) {
        EXPECT_EQ(after.entries[i].selected, before.entries[i].selected) << i;
        EXPECT_EQ(after.entries[i].firstCol, before.entries[i].firstCol) << i;
    }
    // The settings belong to this test alone, so a stored index 3 or an assignment string could
    // come only from the rejected dialog.
    EXPECT_EQ(table.SourceOverlay(), 0);
    EXPECT_EQ(table.MeasurementAssignments(), "");
}

TEST_F(MeasureCommandsTest, OverlayQuestionKeepsTheDialogOpen) {
    ASSERT_NE(OpenWithObjects(), nullptr);
    // Stands for Cancel in the question that the count is about to ask.
    prompter.Push(kAnswerCancel);
    int result = -1;
    RunAuto([&](MeasureSetupDialog& a) {
        Choose(a, {kIdxArea});
        a.drawNumbers()->setChecked(true);
        // Numbers drawn here would mix with the objects being counted, so the count asks before it
        // starts.
        a.numberList()->setCurrentIndex(0);  // the same overlay as the source
        result = a.FullCount();
    });
    EXPECT_EQ(result, msg::OperationCanceled);
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::ObjectLabelsOnSource});
    // The question comes before any row is written, so cancelling it needs no clearing up.
    EXPECT_EQ(worksheet->sheet().ColumnUsedRows(0), 0);
}

// ---- Spatial calibration ----

class SpatialCalibrationTest : public MeasureCommandsTest {
  protected:
    // Works like RunAuto, for the spatial dialog. The script may also leave by the image button;
    // the result is then kPickResult, and the command goes on into calibration mode.
    void RunSpatial(const std::function<void(SpatialCalibrationDialog&)>& script) {
        dialogs.onDialog = [script](QDialog& d) {
            auto* s = qobject_cast<SpatialCalibrationDialog*>(&d);
            EXPECT_NE(s, nullptr);
            if (!s) return int(QDialog::Rejected);
            script(*s);
            return s->result();
        };
        frame->Command(cmd::SpatialCalibration, true);
    }
    // Types three points, each array holding x, y of point 1, then 2, then 3. QLineEdit::setText
    // does not emit textEdited, so typing this way does not choose the three-point mode; callers
    // set the mode themselves.
    static void TypePoints(SpatialCalibrationDialog& s, const int (&px)[6],
                           const double (&cal)[6]) {
        for (int i = 0; i < 3; ++i) {
            s.pixelX[i]->setText(QString::number(px[2 * i]));
            s.pixelY[i]->setText(QString::number(px[2 * i + 1]));
            s.calX[i]->setText(QString::number(cal[2 * i]));
            s.calY[i]->setText(QString::number(cal[2 * i + 1]));
        }
    }
};

// Calibrates through the dialog and then counts, since the calibration has to reach both the
// record and the numbers and titles in the worksheet.
TEST_F(SpatialCalibrationTest, ThreePointsCalibrateTheImageAndItsMeasurements) {
    ImageWindow* w = OpenWithObjects();
    ASSERT_NE(w, nullptr);
    RunSpatial([](SpatialCalibrationDialog& s) {
        s.SetMode(kCalThreePoints);
        TypePoints(s, {0, 0, 100, 0, 100, 100}, {0, 0, 50, 0, 50, 50});
        s.lengthUnit->setText("mm");
        s.areaUnit->setText("mm2");
        s.accept();
        EXPECT_EQ(s.result(), QDialog::Accepted);
    });
    const Calibration& cal = w->record().calibration;
    EXPECT_EQ(cal.spatialOn, 1);
    EXPECT_EQ(cal.mode, kCalThreePoints);
    // 100 pixels along X become 50 mm, hence 50 / 100 = 0.5 for each pixel; Y works out the same
    // from points 2 and 3.
    EXPECT_DOUBLE_EQ(cal.a11, 0.5);
    EXPECT_DOUBLE_EQ(cal.a22, 0.5);
    EXPECT_EQ(cal.lengthUnit, "mm");
    EXPECT_TRUE(prompter.ids().empty());

    // The count's areas and column titles follow the calibration: the 3 × 3 square is 2.25.
    RunAuto([](MeasureSetupDialog& a) {
        Choose(a, {kIdxArea});
        EXPECT_EQ(a.FullCount(), 0);
    });
    // Row 2 is the third object met, the 3 × 3 square: 9 pixels × 0.5 × 0.5 = 2.25.
    EXPECT_DOUBLE_EQ(Cell(2, 0), 2.25);
    EXPECT_EQ(worksheet->sheet().ColumnTitle(0), "(mm2)");

    // The titles follow the active image.
    ImageWindow* other = OpenRamp("other.bmp", 20, 20);
    ASSERT_NE(other, nullptr);
    frame->mdiArea()->setActiveSubWindow(other);
    // The new image has no calibration and so no unit. The title changes with activation alone,
    // without another count.
    EXPECT_EQ(worksheet->sheet().ColumnTitle(0), "");
    frame->mdiArea()->setActiveSubWindow(w);
    EXPECT_EQ(worksheet->sheet().ColumnTitle(0), "(mm2)");
}

TEST_F(SpatialCalibrationTest, BadFieldsKeepTheDialogOpenAndTheCalibration) {
    ImageWindow* w = OpenWithObjects();
    ASSERT_NE(w, nullptr);
    // A copy taken before the first case; each refusal must leave the record equal to it in every
    // field.
    const Calibration before = w->record().calibration;
    struct Case {
        const char* name;
        std::function<void(SpatialCalibrationDialog&)> type;
        int shown;
    };
    const std::vector<Case> cases = {
        {"colinear",
         [](SpatialCalibrationDialog& s) {
             s.SetMode(kCalThreePoints);
             // All three points lie on the line y = x, which fixes no scale across that line, so
             // no calibration can be worked out.
             TypePoints(s, {0, 0, 10, 10, 20, 20}, {0, 0, 1, 1, 2, 2});
         },
         msg::PointsColinear},
        {"pixel not an integer", [](SpatialCalibrationDialog& s) { s.pixelX[1]->setText("1.5"); },
         msg::InvalidHardwareCoordinate},
        {"coordinate not a number", [](SpatialCalibrationDialog& s) { s.calY[2]->setText("z"); },
         msg::InvalidUserCoordinate},
        {"two points, no new distance",
         [](SpatialCalibrationDialog& s) {
             s.SetMode(kCalTwoPoints);
             s.newDistance->setText("");
         },
         msg::InvalidDistance},
        {"two points, new distance zero",
         [](SpatialCalibrationDialog& s) {
             s.SetMode(kCalTwoPoints);
             s.oldDistance->setText("10");
             // The scale is new distance over old. 0 / 10 would map the whole image onto one
             // point, so zero is refused like an empty field.
             s.newDistance->setText("0");
         },
         msg::InvalidDistance},
    };
    for (const Case& c : cases) {
        prompter.Clear();
        RunSpatial([&](SpatialCalibrationDialog& s) {
            c.type(s);
            s.accept();
            // A refused accept leaves the result unset, so the dialog stays open for the field to
            // be put right.
            EXPECT_NE(s.result(), QDialog::Accepted) << c.name;
        });
        EXPECT_EQ(prompter.ids(), std::vector<int>{c.shown}) << c.name;
        EXPECT_EQ(w->record().calibration, before) << c.name;
    }
    // Checked after all the cases: a refused calibration must not mark the image as changed
    // either.
    EXPECT_FALSE(w->HasChanges());
}

// Three runs on one image, each starting from the calibration the run before it left.
TEST_F(SpatialCalibrationTest, OnePointTranslatesAndTwoPointsRescale) {
    ImageWindow* w = OpenWithObjects();
    ASSERT_NE(w, nullptr);
    RunSpatial([](SpatialCalibrationDialog& s) {
        s.SetMode(kCalOnePoint);
        s.oldX->setText("10");
        s.oldY->setText("10");
        s.newX->setText("0");
        s.newY->setText("0");
        s.accept();
    });
    // A reference into the record, so the checks after each later run see the new values.
    const Calibration& cal = w->record().calibration;
    // Moving (10,10) to (0,0) gives an offset of 0 − 10 on each axis and leaves the scale at 1.
    EXPECT_DOUBLE_EQ(cal.c1, -10);
    EXPECT_DOUBLE_EQ(cal.c2, -10);
    EXPECT_DOUBLE_EQ(cal.a11, 1);

    RunSpatial([](SpatialCalibrationDialog& s) {
        s.SetMode(kCalTwoPoints);
        s.oldDistance->setText("50");
        s.newDistance->setText("100");
        s.accept();
    });
    // 50 becoming 100 is a factor of 2, applied to the calibration in force instead of replacing
    // it: the scale goes from 1 to 2 and the offset from −10 to −20.
    EXPECT_DOUBLE_EQ(cal.a11, 2);
    EXPECT_DOUBLE_EQ(cal.c1, -20);

    // Raw pixels turn it off again.
    RunSpatial([](SpatialCalibrationDialog& s) {
        s.SetMode(kCalRaw);
        s.accept();
    });
    EXPECT_EQ(cal.spatialOn, 0);
    EXPECT_TRUE(prompter.ids().empty());
}

TEST_F(SpatialCalibrationTest, AspectRatioFollowsTheTypedPoints) {
    ASSERT_NE(OpenWithObjects(), nullptr);
    RunSpatial([](SpatialCalibrationDialog& s) {
        s.calX[1]->setText("200");
        s.calX[2]->setText("200");
        // setText alone does not emit textEdited, so the signal is sent by hand to stand for the
        // keyboard.
        emit s.calX[1]->textEdited("200");  // as typed: three-point mode is chosen
        EXPECT_EQ(s.mode(), kCalThreePoints);
        EXPECT_EQ(s.aspectText(), "Aspect Ratio: 2.000");
        s.pixelX[1]->setText("0");
        emit s.pixelX[1]->textEdited("0");
        // With point 2 moved to X = 0 there is no ratio to give, and the text shows question marks
        // instead of a number.
        EXPECT_EQ(s.aspectText(), "Aspect Ratio: ???");
        s.reject();
    });
}

// ---- Intensity calibration ----

// Calibration mode over a 64 × 48 image at zoom 1: viewport (x, v) is pixel (x, 47 − v).
class CalibrationPickTest : public SpatialCalibrationTest {
  protected:
    void Click(ImageWindow* w, QPoint p) {
        QTest::mouseClick(w->view()->viewport(), Qt::LeftButton, {}, p);
    }
    // Null when the frame's mouse task is of another kind or there is none, so it also answers
    // whether calibration mode is on. The pointer is borrowed: once the mode ends it must not be
    // used again.
    CalibrationPickTask* Picking() {
        return dynamic_cast<CalibrationPickTask*>(frame->mouseTask());
    }
    /// Scripts the dialog's next (re)opening.
    void OnReopen(const std::function<void(SpatialCalibrationDialog&)>& script) {
        // Unlike RunSpatial this issues no command. The dialog comes back by itself after the mode
        // ends, so the script has to be in place before the click or button that ends it.
        dialogs.onDialog = [script](QDialog& d) {
            auto* s = qobject_cast<SpatialCalibrationDialog*>(&d);
            EXPECT_NE(s, nullptr);
            if (!s) return int(QDialog::Rejected);
            script(*s);
            return s->result();
        };
    }
    /// Presses OK or Cancel of the "Calibration Mode" box.
    static void PressBox(CalibrationPickTask* t, QDialogButtonBox::StandardButton which) {
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->box(), nullptr);
        auto* buttons = t->box()->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        buttons->button(which)->click();
    }
};

// Follows the whole round: type points, leave for the image, click three pixels, return to the
// dialog with the pixels filled in, and accept.
TEST_F(CalibrationPickTest, ThreeClickedPointsFillThePixelFieldsAndCalibrate) {
    ImageWindow* w = OpenRamp("pick.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    // Remembered because calibration mode replaces the frame's mouse task and has to put this one
    // back.
    MouseTask* before = frame->mouseTask();
    RunSpatial([](SpatialCalibrationDialog& s) {
        s.SetMode(kCalRaw);
        // Raw pixels need no points, so there is nothing to pick in that mode.
        EXPECT_FALSE(s.imageButton->isEnabled());
        s.SetMode(kCalThreePoints);
        EXPECT_TRUE(s.imageButton->isEnabled());
        TypePoints(s, {0, 0, 100, 0, 100, 100}, {0, 0, 50, 0, 50, 50});
        s.lengthUnit->setText("mm");
        s.imageButton->click();
        // A result apart from Accepted and Rejected: the dialog closes, but nothing is calibrated
        // yet.
        EXPECT_EQ(s.result(), SpatialCalibrationDialog::kPickResult);
    });
    CalibrationPickTask* task = Picking();
    ASSERT_NE(task, nullptr);
    ASSERT_NE(task->box(), nullptr);
    EXPECT_TRUE(task->box()->isVisible());
    EXPECT_FALSE(frame->menuBar()->isEnabled());  // no commands while points are collected
    EXPECT_EQ(frame->statusLine()->text().toStdString(),
              "Click on calibration point 1 at ( 0.00, 0.00) Current Uncalibrated Location: 0,0");

    Click(w, {10, 10});
    // The click at viewport (10,10) is pixel (10, 47 − 10) = (10,37). The prompt moves on to point
    // 2 and shows its typed coordinates.
    EXPECT_EQ(frame->statusLine()->text().toStdString(),
              "Click on calibration point 2 at (50.00, 0.00) Current Uncalibrated Location: 10,37");
    // Viewport row 60 would be pixel row 47 − 60 = −13.
    Click(w, {50, 60});  // below the image: not a point
    Click(w, {50, 10});
    EXPECT_EQ(task->points().size(), 2u);

    bool reopened = false;
    OnReopen([&](SpatialCalibrationDialog& s) {
        reopened = true;
        EXPECT_EQ(s.mode(), kCalThreePoints);
        EXPECT_EQ(s.pixelX[0]->text(), "10");
        EXPECT_EQ(s.pixelY[0]->text(), "37");
        EXPECT_EQ(s.pixelX[1]->text(), "50");
        EXPECT_EQ(s.pixelX[2]->text(), "50");
        EXPECT_EQ(s.pixelY[2]->text(), "7");
        EXPECT_EQ(s.calX[1]->text(), "50");  // the typed coordinates stay
        EXPECT_EQ(s.lengthUnit->text(), "mm");
        s.accept();
        EXPECT_EQ(s.result(), QDialog::Accepted);
    });
    // The third point completes the set and ends the mode without OK in the box.
    Click(w, {50, 40});
    EXPECT_EQ(frame->mouseTask(), before);  // the previous task is back at once
    EXPECT_TRUE(frame->menuBar()->isEnabled());
    // The mouse task is back already, but the dialog reopens from the event loop; without this
    // call the script would not have run yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(reopened);

    const Calibration& cal = w->record().calibration;
    EXPECT_EQ(cal.spatialOn, 1);
    // The first index is the point and the second the kind of calibration: slot 0 for one point, 1
    // for two, 2 for three.
    EXPECT_EQ(cal.pixel[0][2], (CalPoint{10, 37}));
    EXPECT_EQ(cal.pixel[2][2], (CalPoint{50, 7}));
    // Points 1 and 2 are 50 − 10 = 40 pixels apart and stand for 50 units, so the scale is 50 / 40
    // = 1.25.
    EXPECT_DOUBLE_EQ(cal.a11, 1.25);
    // From point 2 to point 3 the pixel row falls from 37 to 7 while the typed Y rises by 50, so
    // the scale is 50 / −30 = −5/3. A negative scale is allowed and simply turns the axis round.
    EXPECT_NEAR(cal.a22, -5.0 / 3.0, 1e-12);
    EXPECT_EQ(cal.lengthUnit, "mm");
    EXPECT_FALSE(CalibrationPickTask::Active());
    EXPECT_TRUE(prompter.ids().empty());
}

TEST_F(CalibrationPickTest, OnePointAndTwoPointsTakeTheirOldValuesFromTheClicks) {
    ImageWindow* w = OpenRamp("pick.bmp", 64, 48);
    ASSERT_NE(w, nullptr);

    // One point of the uncalibrated image: Old Point is the pixel itself.
    RunSpatial([](SpatialCalibrationDialog& s) {
        s.SetMode(kCalOnePoint);
        s.PickFromImage();
    });
    ASSERT_NE(Picking(), nullptr);
    // A single click completes this mode, so the script must be installed before it.
    OnReopen([](SpatialCalibrationDialog& s) {
        EXPECT_EQ(s.mode(), kCalOnePoint);
        EXPECT_EQ(s.oldX->text(), "10.000");
        EXPECT_EQ(s.oldY->text(), "37.000");
        s.newX->setText("0");
        s.newY->setText("0");
        s.accept();
    });
    Click(w, {10, 10});
    QCoreApplication::processEvents();
    {
        const Calibration& cal = w->record().calibration;
        EXPECT_EQ(cal.pixel[0][0], (CalPoint{10, 37}));
        EXPECT_DOUBLE_EQ(cal.c1, -10);
        // Pixel row 37 now reads 0, so the offset is −37.
        EXPECT_DOUBLE_EQ(cal.c2, -37);
    }

    // Two points under that translation: the distance is unchanged by it; doubling it
    // doubles every coefficient.
    RunSpatial([](SpatialCalibrationDialog& s) {
        s.SetMode(kCalTwoPoints);
        s.PickFromImage();
    });
    Click(w, {10, 10});
    OnReopen([](SpatialCalibrationDialog& s) {
        // The clicks are pixels (10,37) and (40,37), 30 apart. The calibration in force only
        // shifts, so the distance in its units is 30 too.
        EXPECT_EQ(s.oldDistance->text(), "30.000");
        s.newDistance->setText("60");
        s.accept();
    });
    Click(w, {40, 10});
    QCoreApplication::processEvents();
    const Calibration& cal = w->record().calibration;
    EXPECT_EQ(cal.pixel[1][1], (CalPoint{40, 37}));
    EXPECT_DOUBLE_EQ(cal.a11, 2);
    // 60 / 30 = 2 multiplies the offset of −10 left by the first part, along with the scale.
    EXPECT_DOUBLE_EQ(cal.c1, -20);
    EXPECT_TRUE(prompter.ids().empty());
}

TEST_F(CalibrationPickTest, TheBoxEndsCalibrationModeEarly) {
    ImageWindow* w = OpenRamp("pick.bmp", 64, 48);
    ImageWindow* other = OpenRamp("other.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(other, nullptr);
    // The window opened last is not the one to calibrate, so the right one is made active before
    // the command.
    frame->mdiArea()->setActiveSubWindow(w);
    MouseTask* before = frame->mouseTask();
    const Calibration original = w->record().calibration;

    // Cancel: nothing picked is kept, the dialog reopens as it was left.
    RunSpatial([](SpatialCalibrationDialog& s) {
        s.SetMode(kCalThreePoints);
        // A typed value that no click replaces; finding it again after Cancel shows that the
        // dialog's fields survived the trip.
        s.pixelX[2]->setText("77");
        s.PickFromImage();
    });
    CalibrationPickTask* task = Picking();
    ASSERT_NE(task, nullptr);
    // A second calibration mode is refused while one runs.
    auto second = std::make_shared<CalibrationPickTask>(
        *frame, *w, 1, [](int, IntPoint) { return QString(); }, nullptr);
    EXPECT_FALSE(CalibrationPickTask::Start(*frame, second));
    EXPECT_EQ(prompter.ids(), (std::vector<int>{msg::InternalError}));
    // The refused start must leave the running task in charge, not replace or end it.
    EXPECT_EQ(Picking(), task);

    Click(other, {10, 10});  // another window's clicks are not points
    EXPECT_TRUE(task->points().empty());
    Click(w, {10, 10});
    bool reopened = false;
    OnReopen([&](SpatialCalibrationDialog& s) {
        reopened = true;
        // The click at (10,10) had been taken, yet the field still reads 0 and not 10: Cancel
        // drops the points collected.
        EXPECT_EQ(s.pixelX[0]->text(), "0");
        EXPECT_EQ(s.pixelX[2]->text(), "77");
        s.reject();
    });
    PressBox(task, QDialogButtonBox::Cancel);
    QCoreApplication::processEvents();
    EXPECT_TRUE(reopened);
    EXPECT_EQ(frame->mouseTask(), before);
    EXPECT_EQ(w->record().calibration.pixel, original.pixel);

    // OK keeps the points clicked so far.
    RunSpatial([](SpatialCalibrationDialog& s) {
        s.SetMode(kCalThreePoints);
        s.PickFromImage();
    });
    task = Picking();
    ASSERT_NE(task, nullptr);
    Click(w, {5, 20});
    OnReopen([](SpatialCalibrationDialog& s) {
        // One click at (5,20) is pixel (5, 47 − 20) = (5,27). It fills point 1, and point 2 keeps
        // the 100 it had.
        EXPECT_EQ(s.pixelX[0]->text(), "5");
        EXPECT_EQ(s.pixelY[0]->text(), "27");
        EXPECT_EQ(s.pixelX[1]->text(), "100");
        s.reject();
    });
    PressBox(task, QDialogButtonBox::Ok);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->mouseTask(), before);
    EXPECT_FALSE(CalibrationPickTask::Active());
}

// Holds the helpers for the intensity dialog, whose kinds are 128 for no calibration, 129 for two
// points and 130 for many points read from worksheet columns.
class IntensityCalibrationTest : public MeasureCommandsTest {
  protected:
    // The script is installed first, because the command opens the dialog before it returns.
    void RunIntensity(const std::function<void(IntensityCalibrationDialog&)>& script) {
        RunIntensityScriptOnly(script);
        frame->Command(cmd::IntensityCalibration, true);
    }
    /// Scripts the dialog's next opening (a reopening after calibration mode).
    void RunIntensityScriptOnly(const std::function<void(IntensityCalibrationDialog&)>& script) {
        dialogs.onDialog = [script](QDialog& d) {
            auto* s = qobject_cast<IntensityCalibrationDialog*>(&d);
            EXPECT_NE(s, nullptr);
            if (!s) return int(QDialog::Rejected);
            script(*s);
            return s->result();
        };
    }
};

// Takes one image through all three kinds, each run replacing the table that the run before it
// made.
TEST_F(IntensityCalibrationTest, TwoPointsAndManyPoints) {
    ImageWindow* w = OpenRamp("grey.bmp", 16, 16);
    ASSERT_NE(w, nullptr);
    RunIntensity([](IntensityCalibrationDialog& d) {
        EXPECT_EQ(d.kind(), 128);  // no calibration yet
        d.SetKind(129);
        d.level1->setText("10");
        d.value1->setText("0");
        d.level2->setText("200");
        d.value2->setText("1.9");
        d.unit->setText("OD");
        d.accept();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    const Calibration& cal = w->record().calibration;
    EXPECT_EQ(cal.intensityOn, 1);
    // The line through (10, 0) and (200, 1.9) rises 1.9 / 190 = 0.01 for each level. The table
    // runs past both points to the ends of the range: 0 − 10 × 0.01 = −0.1 at level 0 and 1.9 + 55
    // × 0.01 = 2.45 at 255.
    EXPECT_NEAR(cal.intensity[0], -0.1, 1e-12);
    EXPECT_NEAR(cal.intensity[255], 2.45, 1e-12);
    EXPECT_EQ(cal.intensityUnit, "OD");
    EXPECT_TRUE(w->HasChanges());

    // The fields are remembered; many points read two worksheet columns.
    worksheet->sheet().PutWorksheetValue(0, 3, 50);
    // Indexes 3 and 4 are the columns "4" and "5" typed below. Together the rows give the points
    // 50 → 1 and 100 → 3.
    worksheet->sheet().PutWorksheetValue(0, 4, 1);
    worksheet->sheet().PutWorksheetValue(1, 3, 100);
    worksheet->sheet().PutWorksheetValue(1, 4, 3);
    RunIntensity([](IntensityCalibrationDialog& d) {
        EXPECT_EQ(d.kind(), 129);
        EXPECT_EQ(d.level2->text(), "200");
        d.SetKind(130);
        d.pixelColumn->setText("4");
        d.userColumn->setText("5");
        d.accept();
    });
    // The slope is (3 − 1) / (100 − 50) = 0.04, so level 75 reads 1 + 25 × 0.04 = 2 and level 0
    // reads 1 − 50 × 0.04 = −1.
    EXPECT_DOUBLE_EQ(cal.intensity[75], 2);
    EXPECT_DOUBLE_EQ(cal.intensity[0], -1);
    EXPECT_TRUE(prompter.ids().empty());

    RunIntensity([](IntensityCalibrationDialog& d) {
        d.SetKind(128);
        d.accept();
    });
    EXPECT_EQ(cal.intensityOn, 0);
}

// Each case starts from a newly opened dialog and changes as few fields as it needs; the other
// fields keep what the dialog opened with.
TEST_F(IntensityCalibrationTest, BadFieldsAreRefusedWithNothingChanged) {
    ImageWindow* w = OpenRamp("grey.bmp", 16, 16);
    ASSERT_NE(w, nullptr);
    const Calibration before = w->record().calibration;
    struct Case {
        const char* name;
        std::function<void(IntensityCalibrationDialog&)> type;
        int shown;
    };
    const std::vector<Case> cases = {
        {"level not an integer",
         [](IntensityCalibrationDialog& d) {
             d.SetKind(129);
             d.level1->setText("1.5");
         },
         msg::InvalidPixelIntensity},
        {"same levels",
         [](IntensityCalibrationDialog& d) {
             d.SetKind(129);
             // Both levels are left as they opened, and they are equal. This also shows that the
             // 1.5 refused in the case before was not remembered.
             d.value2->setText("3");
         },
         msg::SamePixelIntensities},
        {"level out of range",
         [](IntensityCalibrationDialog& d) {
             d.SetKind(129);
             // An 8-bit image has levels 0 to 255, so 300 can match no pixel.
             d.level2->setText("300");
             d.value2->setText("3");
         },
         msg::InvalidPixelIntensity},
        {"bad pixel column",
         [](IntensityCalibrationDialog& d) {
             d.SetKind(130);
             // Columns are numbered from 1 in this field.
             d.pixelColumn->setText("0");
         },
         msg::InvalidPixelIntensityColumn},
        {"same columns",
         [](IntensityCalibrationDialog& d) {
             d.SetKind(130);
             d.userColumn->setText("1");
         },
         msg::SameIntensityColumns},
        {"too few rows", [](IntensityCalibrationDialog& d) { d.SetKind(130); },
         msg::TwoCalibrationPointsNeeded},
    };
    for (const Case& c : cases) {
        prompter.Clear();
        RunIntensity([&](IntensityCalibrationDialog& d) {
            c.type(d);
            d.accept();
            EXPECT_NE(d.result(), QDialog::Accepted) << c.name;
        });
        EXPECT_EQ(prompter.ids(), std::vector<int>{c.shown}) << c.name;
        EXPECT_EQ(w->record().calibration, before) << c.name;
    }
}

TEST_F(IntensityCalibrationTest, ColourImagesAreRefused) {
    const std::string path = dir / "colour.bmp";
    WriteTestImage(path, DibCreate(8, 8, 24));
    ASSERT_NE(OpenPath(path), nullptr);
    bool ran = false;
    dialogs.onDialog = [&](QDialog&) {
        ran = true;
        return int(QDialog::Rejected);
    };
    // The refusal comes from the command itself, before any dialog is made, and the same code is
    // both returned and shown.
    EXPECT_EQ(frame->Command(cmd::IntensityCalibration, true), msg::Requires8BitMono);
    EXPECT_FALSE(ran);
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::Requires8BitMono});
}

}  // namespace
}  // namespace orvel::test

// ---- Classification ----

namespace orvel::test {
namespace {

class ClassifyTest : public MeasureCommandsTest {
  protected:
    // Works like the other Run helpers, for the classification dialog.
    void RunClassify(const std::function<void(ClassifyDialog&)>& script) {
        dialogs.onDialog = [script](QDialog& d) {
            auto* c = qobject_cast<ClassifyDialog*>(&d);
            EXPECT_NE(c, nullptr);
            if (!c) return int(QDialog::Rejected);
            script(*c);
            return c->result();
        };
        frame->Command(cmd::ObjectClassify, true);
    }
    // Fills a column from the first row down, one value to a row; the column counts from 0, so
    // Column(2, …) is column 3 in the dialog.
    void Column(int column, std::initializer_list<double> values) {
        int r = 0;
        for (double v : values) worksheet->sheet().PutWorksheetValue(r++, column, v);
    }
};

TEST_F(ClassifyTest, ClassifiesTheDataRowsAndKeepsTheFields) {
    ASSERT_NE(OpenRamp("a.bmp"), nullptr);
    StartWorksheet(*frame, *worksheet, false);
    // Lets the events posted by opening the worksheet run before the menu item's state is read.
    QApplication::processEvents();
    EXPECT_TRUE(frame->action(cmd::ObjectClassify)->isEnabled());
    // Class 1: rows 1-3 (10, 12, 14: mean 12, spread 2); class 2: row 4 (30).
    Column(2, {10, 12, 14, 30, 16, 27});
    RunClassify([](ClassifyDialog& c) {
        c.trainStart[0]->setText("1");
        c.trainEnd[0]->setText("3");
        c.trainStart[1]->setText("4");
        c.trainEnd[1]->setText("4");
        c.dataStart->setText("5");
        c.dataEnd->setText("6");
        c.results->setText("4");
        c.accept();
        EXPECT_EQ(c.result(), QDialog::Accepted);
    });
    EXPECT_TRUE(prompter.ids().empty());
    // Row 5 holds 16, which is 4 from class 1's mean of 12 and 14 from class 2's 30, so it joins
    // class 1.
    EXPECT_EQ(Cell(4, 3), 1);
    // Row 6 holds 27, which is 3 from 30 and 15 from 12, so it joins class 2.
    EXPECT_EQ(Cell(5, 3), 2);
    EXPECT_TRUE(std::isnan(Cell(3, 3)));  // only the data rows are written
    // Accepted fields go to the settings as typed, counted from 1.
    EXPECT_EQ(table.ClassTrainAEnd(), 3);
    EXPECT_EQ(table.ClassResultsCol(), 4);
}

TEST_F(ClassifyTest, BadFieldsAndCells) {
    ASSERT_NE(OpenRamp("a.bmp"), nullptr);
    // Feature values stand in column 3 only, so pointing the feature at column 5 finds an empty
    // cell.
    Column(2, {10, 12});
    struct Case {
        const char* name;
        std::function<void(ClassifyDialog&)> type;
        int shown;
        bool closes;
    };
    const std::vector<Case> cases = {
        {"range reversed", [](ClassifyDialog& c) { c.dataEnd->setText("0"); },
         msg::InvalidColumnOrRange, false},
        {"row not a number", [](ClassifyDialog& c) { c.trainStart[1]->setText("b"); },
         msg::InvalidColumnOrRange, false},
        {"results column", [](ClassifyDialog& c) { c.results->setText("0"); },
         msg::InvalidColumnNumber, false},
        {"empty feature cell", [](ClassifyDialog& c) { c.feature[0]->setText("5"); },
         msg::InvalidFeatureValue, false},
    };
    for (const Case& c : cases) {
        prompter.Clear();
        bool closed = false;
        RunClassify([&](ClassifyDialog& d) {
            c.type(d);
            d.accept();
            closed = d.result() == QDialog::Accepted;
        });
        if (c.shown) {
            EXPECT_EQ(prompter.ids(), std::vector<int>{c.shown}) << c.name;
        }
        EXPECT_EQ(closed, c.closes) << c.name;
        EXPECT_EQ(worksheet->sheet().ColumnUsedRows(25), 0) << c.name;
    }
}

// Two rounds over the same data with one bad cell each, first in class 2's training row and then
// in a data row. The message names the row, and the focus goes to the field where that range
// starts.
TEST_F(ClassifyTest, AnEmptyCellIsNamedAndItsRowsGetTheFocus) {
    ASSERT_NE(OpenRamp("a.bmp"), nullptr);
    Column(2, {10, 12, 14, 30, 16, 27});
    worksheet->sheet().PutWorksheetText(3, 2, "n/a");  // class 2's training row
    // Rows count from 1 as in the message; a class of −1 stands for the data range.
    for (auto [emptyRow, focusClass] : {std::pair{4, 1}, {6, -1}}) {
        if (emptyRow == 6) {
            // Repairs the cell of the first round, so that the second message can come only from
            // row 6.
            worksheet->sheet().PutWorksheetValue(3, 2, 30);
            worksheet->sheet().PutWorksheetText(5, 2, "");
        }
        prompter.Clear();
        // The structured binding is copied into a capture of its own, as C++17 does not let a
        // lambda capture the binding itself.
        RunClassify([&, focusClass = focusClass](ClassifyDialog& c) {
            c.trainStart[0]->setText("1");
            c.trainEnd[0]->setText("3");
            c.trainStart[1]->setText("4");
            c.trainEnd[1]->setText("4");
            c.dataStart->setText("5");
            c.dataEnd->setText("6");
            c.accept();
            EXPECT_EQ(c.result(), QDialog::Rejected);
            EXPECT_EQ(c.focusWidget(), focusClass < 0 ? c.dataStart : c.trainStart[focusClass]);
        });
        // One message for one bad cell, although the dialog reads several ranges.
        ASSERT_EQ(prompter.log().size(), 1u);
        EXPECT_EQ(prompter.log()[0].text, FormatMessage("The feature value in row %d", emptyRow) +
                                              ", column 3 of the data worksheet is invalid.");
    }
}

}  // namespace
}  // namespace orvel::test

// ---- Manual and flood setup ----

namespace orvel::test {
namespace {

// One dialog class serves the automatic, manual and flood commands, so the helper takes the
// command id. All three edit the set that Set returns, which is why a choice made in one can show
// up or be displaced in another.
class SetupDialogsTest : public MeasureCommandsTest {
  protected:
    void RunSetup(int id, const std::function<void(MeasureSetupDialog&)>& script) {
        dialogs.onDialog = [script](QDialog& d) {
            auto* a = qobject_cast<MeasureSetupDialog*>(&d);
            EXPECT_NE(a, nullptr);
            if (!a) return int(QDialog::Rejected);
            script(*a);
            return a->result();
        };
        frame->Command(id, true);
    }
    MeasureSet& Set() { return MeasureStateOf(*frame).set(); }
};

TEST_F(SetupDialogsTest, ManualSetupColumnsLineWidthAndTally) {
    ASSERT_NE(OpenRamp("a.bmp"), nullptr);
    Set().tally = 7;
    RunSetup(cmd::ManualSetup, [](MeasureSetupDialog& d) {
        EXPECT_EQ(d.objectName(), "MeasListMan");
        // A measure that a dialog does not offer has a null check box, so test for null before
        // using one.
        EXPECT_EQ(d.check(kIdxObjId), nullptr);  // only in the automatic dialog
        d.ClearAll();
        d.SelectAll();  // the catalogue's own columns
        EXPECT_EQ(d.column(kIdxXY)->text(), "2");
        EXPECT_EQ(d.column(kIdxSlope)->text(), "4");
        EXPECT_EQ(d.column(kIdxCmGray)->text(), "18");
        EXPECT_EQ(d.column(kIdxMinEnds)->text(), "28");
        d.ResetTally();
        d.lineWidth()->setText("4");
        d.accept();
        // Width 4 is refused and the dialog stays open, so the accept after the correction works
        // on the same dialog.
        EXPECT_NE(d.result(), QDialog::Accepted);
        d.lineWidth()->setText("3");
        d.accept();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::InvalidLineWidth});
    // The 7 set above is gone, so the reset asked for in the dialog took effect on accept.
    EXPECT_EQ(Set().tally, 0);
    EXPECT_EQ(table.LineIntenWidth(), 3);
    EXPECT_TRUE(Set().entries[kIdxLineInten].selected);
    // The automatic dialog shows the same record.
    RunSetup(cmd::AutoMeasure, [](MeasureSetupDialog& d) {
        EXPECT_TRUE(d.check(kIdxArea)->isChecked());
        // Area was selected in the manual dialog, and its column came along with it.
        EXPECT_EQ(d.column(kIdxArea)->text(), "10");
        d.reject();
    });
}

TEST_F(SetupDialogsTest, FloodSetupThresholdAndColumnTakeover) {
    ASSERT_NE(OpenRamp("a.bmp"), nullptr);
    // Angle (a manual measure) in column 5, then Area is given column 5 in the flood dialog.
    RunSetup(cmd::ManualSetup, [](MeasureSetupDialog& d) {
        d.ClearAll();
        d.check(kIdxAngle)->setChecked(true);
        d.column(kIdxAngle)->setText("5");
        d.accept();
    });
    ASSERT_TRUE(Set().entries[kIdxAngle].selected);
    RunSetup(cmd::FloodSetup, [](MeasureSetupDialog& d) {
        // The flood dialog does not offer Angle, so it cannot show that Angle already holds column
        // 5; the clash has to be settled when the dialog is accepted.
        EXPECT_EQ(d.check(kIdxAngle), nullptr);
        d.column(kIdxArea)->setText("5");
        // Typing a column ticks the measure as well.
        EXPECT_TRUE(d.check(kIdxArea)->isChecked());
        d.manualThreshold()->setChecked(true);
        d.level()->setText("300");
        d.accept();
        EXPECT_NE(d.result(), QDialog::Accepted);
        d.range()->setText("30");
        emit d.range()->textEdited("30");  // typing a range chooses Auto Threshold
        // With the automatic threshold chosen, the 300 still standing in the level field no longer
        // blocks accept.
        EXPECT_TRUE(d.autoThreshold()->isChecked());
        d.lighter()->setChecked(true);
        d.accept();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::InvalidThresholdValue});
    // The latest choice wins the column: Angle is deselected without a question, and the threshold
    // message stays the only one.
    EXPECT_FALSE(Set().entries[kIdxAngle].selected);
    EXPECT_TRUE(Set().entries[kIdxArea].selected);
    // Columns are stored from 0, so column 5 is kept as 4.
    EXPECT_EQ(Set().entries[kIdxArea].firstCol, 4);
    EXPECT_EQ(Set().floodManual, 0);
    EXPECT_EQ(Set().floodRange, 30);
    EXPECT_EQ(Set().floodDarker, 0);
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

// Grey levels picked on a 64 × 48 ramp at zoom 1: viewport (x, v) is pixel (x, 47 − v).
class IntensityPickTest : public IntensityCalibrationTest {
  protected:
    void Click(ImageWindow* w, QPoint p) {
        QTest::mouseClick(w->view()->viewport(), Qt::LeftButton, {}, p);
    }
    CalibrationPickTask* Picking() {
        return dynamic_cast<CalibrationPickTask*>(frame->mouseTask());
    }
    // Reads the stored pixel, with y counted from the bottom: a click at viewport row 10 is
    // compared with Level at y = 47 − 10 = 37.
    static int Level(ImageWindow* w, int x, int y) { return DibGetPixel(w->record().image, x, y); }
};

TEST_F(IntensityPickTest, TwoClicksFillBothLevelsAndReopenTheDialog) {
    ImageWindow* w = OpenRamp("grey.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    MouseTask* before = frame->mouseTask();
    RunIntensity([](IntensityCalibrationDialog& d) {
        EXPECT_FALSE(d.imageButton->isEnabled());  // no calibration: kind 128
        d.SetKind(129);
        EXPECT_TRUE(d.imageButton->isEnabled());
        d.value2->setText("1.5");
        d.imageButton->click();
        EXPECT_EQ(d.result(), IntensityCalibrationDialog::kPickResult);
    });
    ASSERT_NE(Picking(), nullptr);
    EXPECT_EQ(frame->statusLine()->text().toStdString(), "Click on calibration point 1.");
    Click(w, {3, 10});
    EXPECT_EQ(frame->statusLine()->text().toStdString(), "Click on calibration point 2.");
    const std::string l1 = std::to_string(Level(w, 3, 37));
    const std::string l2 = std::to_string(Level(w, 60, 37));
    // Equal levels would be refused when the dialog is accepted, so the two clicked pixels must
    // differ for the rest to mean anything.
    ASSERT_NE(l1, l2);
    bool reopened = false;
    RunIntensityScriptOnly([&](IntensityCalibrationDialog& d) {
        reopened = true;
        EXPECT_EQ(d.kind(), 129);  // kept, although the image has no calibration yet
        EXPECT_EQ(d.level1->text().toStdString(), l1);
        EXPECT_EQ(d.level2->text().toStdString(), l2);
        // The typed 1.5 survived the trip to the image and is written back with three decimals.
        EXPECT_EQ(d.value2->text(), "1.500");
        d.accept();
    });
    Click(w, {60, 10});
    EXPECT_EQ(frame->mouseTask(), before);
    QCoreApplication::processEvents();
    EXPECT_TRUE(reopened);
    EXPECT_EQ(w->record().calibration.intensityOn, 1);
    // The line passes through both points, so at the second level it gives exactly the value typed
    // for it, whatever the first value was.
    EXPECT_DOUBLE_EQ(w->record().calibration.intensity[std::stoi(l2)], 1.5);
    EXPECT_TRUE(prompter.ids().empty());
}

TEST_F(IntensityPickTest, ManyPointsAppendThePickedLevelsToThePixelColumn) {
    ImageWindow* w = OpenRamp("grey.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    worksheet->sheet().PutWorksheetValue(0, 3, 7);

    // A column holding data is confirmed first; Cancel keeps the dialog open.
    prompter.Push(kAnswerCancel);
    prompter.Push(kAnswerOk);
    RunIntensity([](IntensityCalibrationDialog& d) {
        d.SetKind(130);
        d.pixelColumn->setText("4");
        d.PickFromImage();
        // Read before the second try: 0 means that the cancelled question left the dialog open.
        EXPECT_EQ(d.result(), 0);
        d.PickFromImage();
        EXPECT_EQ(d.result(), IntensityCalibrationDialog::kPickResult);
    });
    EXPECT_EQ(prompter.ids(), (std::vector<int>{msg::PixelIntensityColumnHasData,
                                                msg::PixelIntensityColumnHasData}));
    CalibrationPickTask* task = Picking();
    ASSERT_NE(task, nullptr);
    Click(w, {3, 10});
    Click(w, {40, 10});
    RunIntensityScriptOnly([](IntensityCalibrationDialog& d) {
        EXPECT_EQ(d.kind(), 130);
        d.reject();
    });
    // Many points have no fixed number, so two clicks do not end the mode; OK in the box does.
    auto* buttons = task->box()->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    buttons->button(QDialogButtonBox::Ok)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.ids().back(), msg::IntensityPointsTransferred);
    // The value that was there stays in the first row, and the picked levels follow in the order
    // of the clicks.
    EXPECT_EQ(Cell(0, 3), 7);
    EXPECT_EQ(Cell(1, 3), Level(w, 3, 37));
    EXPECT_EQ(Cell(2, 3), Level(w, 40, 37));
    EXPECT_FALSE(CalibrationPickTask::Active());

    // A bad pixel column refuses to start.
    RunIntensity([](IntensityCalibrationDialog& d) {
        d.SetKind(130);
        d.pixelColumn->setText("x");
        d.PickFromImage();
        // Checked before reject, which would give 0 as well.
        EXPECT_EQ(d.result(), 0);
        d.reject();
    });
    EXPECT_EQ(prompter.ids().back(), msg::InvalidPixelIntensityColumn);
    EXPECT_EQ(Picking(), nullptr);
}

TEST_F(CalibrationPickTest, ClosingTheImageEndsCalibrationMode) {
    ImageWindow* w = OpenRamp("pick.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    MouseTask* before = frame->mouseTask();
    RunSpatial([](SpatialCalibrationDialog& s) {
        s.SetMode(kCalTwoPoints);
        s.PickFromImage();
    });
    ASSERT_NE(Picking(), nullptr);
    // One of the two points is taken, so the mode is in the middle of its work when the window
    // goes.
    Click(w, {10, 10});
    bool reopened = false;
    OnReopen([&](SpatialCalibrationDialog& s) {
        reopened = true;
        s.reject();
    });
    w->close();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    // processEvents does not carry out deferred deletions here, so they are sent explicitly; the
    // window may be gone afterwards, and w is not used again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->mouseTask(), before);
    EXPECT_FALSE(CalibrationPickTask::Active());
    EXPECT_TRUE(frame->menuBar()->isEnabled());
    // There is no image left to calibrate, so the dialog must stay away, unlike after Cancel in
    // the box.
    EXPECT_FALSE(reopened);
}

TEST_F(IntensityPickTest, TheLastPossibleLevelAsksAndReopeningDropsTheCollection) {
    ImageWindow* w = OpenRamp("grey.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    RunIntensity([](IntensityCalibrationDialog& d) {
        d.SetKind(130);
        d.pixelColumn->setText("2");
        d.PickFromImage();
    });
    ASSERT_NE(Picking(), nullptr);
    prompter.Push(kAnswerOk);
    RunIntensityScriptOnly([](IntensityCalibrationDialog& d) { d.reject(); });
    // 256 clicks use up the points a collection can hold. The x positions run from 1 to 60 and
    // repeat, staying inside the 64-pixel image, and a level picked again counts as another point.
    for (int i = 0; i < 256; ++i) Click(w, {1 + i % 60, 5});
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.ids(), (std::vector<int>{msg::IntensityPointsMaximum}));
    // Column "2" is index 1. It was empty, so no question came first, and the collection wrote
    // itself out and ended the mode without OK.
    EXPECT_EQ(worksheet->sheet().ColumnUsedRows(1), 256);
    EXPECT_EQ(Picking(), nullptr);

    // Opening the dialog anew while levels are collected drops them with a warning.
    RunIntensity([](IntensityCalibrationDialog& d) {
        d.SetKind(129);
        d.PickFromImage();
    });
    ASSERT_NE(Picking(), nullptr);
    Click(w, {3, 10});
    // The command is issued while the mode is still on, and it ends that mode before the dialog
    // opens.
    RunIntensity([](IntensityCalibrationDialog& d) {
        EXPECT_EQ(d.level1->text(), "0");  // the picked level was not kept
        d.reject();
    });
    EXPECT_EQ(prompter.ids().back(), msg::Warning);
    EXPECT_EQ(Picking(), nullptr);
    EXPECT_FALSE(CalibrationPickTask::Active());
    EXPECT_TRUE(frame->menuBar()->isEnabled());
}

}  // namespace
}  // namespace orvel::test
