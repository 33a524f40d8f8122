/*
 * Tests the worksheet controller with its windows and dialogs by acting on real widgets and
 * reading back the sheet, the settings and the asked questions. Most tests build a Frame, call
 * EnsureWorksheet, fill columns through the window's model and then look at the statistics, plot
 * or transform results. Sheet calls count rows and columns from 0, while the plot settings and
 * transform statements count from 1. Windows react to edits and closing through the event loop, so
 * Flush comes before such checks. The last tests cover a restart from saved files and the radio
 * buttons of the dialogs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QXYSeries>
#include <filesystem>

#include "app/worksheet/preference_dialogs.h"
#include "app/worksheet/worksheet_controller.h"
#include "app/worksheet/worksheet_dialogs.h"
#include "core/base/msg.h"
#include "core/base/settings.h"
#include "core/io/session.h"
#include "temp_dir.h"

namespace orvel {
namespace {

// Holds a controller and what it works on. The controller takes the other members by pointer or
// reference, so it must stay declared last: it is then built after them and destroyed before them.
struct Frame {
    QMdiArea area;
    Settings settings;
    ScriptedPrompter prompter;
    WorksheetController ctl{&area, settings, prompter};
    Frame() {
        area.resize(1000, 700);
        area.show();
    }
};

void Flush() {
    QCoreApplication::processEvents();
}

// Reads a number from row r, column c. An empty or text cell gives -12345, which no test expects,
// so a missing number fails the comparison instead of passing as 0.
double At(Worksheet& ws, int r, int c) {
    bool n = false;
    const double v = ws.GetWorksheetValue(r, c, &n);
    return n ? v : -12345;
}

// Types `values` into column `column` as a user would, one cell after another.
void TypeColumn(WorksheetWindow* w, int column, std::initializer_list<const char*> values) {
    int row = 0;
    for (const char* v : values) {
        const QModelIndex i = w->model().index(row++, column);
        // Goes through the model's edit role, so text is parsed as it is for typed input. ASSERT
        // in a void helper leaves only this helper; the calling test runs on.
        ASSERT_TRUE(w->model().setData(i, QString(v), Qt::EditRole));
    }
}

// Typed as a person types: a value and Enter, again and again, fills a column downwards.
TEST(WorksheetWindow, EnterCommitsAndMovesDown) {
    Frame f;
    ASSERT_TRUE(f.ctl.EnsureWorksheet());
    WorksheetWindow* w = f.ctl.worksheetWindow();
    QTableView* view = w->view();
    view->window()->show();
    view->setFocus();
    view->setCurrentIndex(w->model().index(0, 1));
    for (const char* v : {"3", "5", "8"}) {
        QTest::keyClicks(view, v);  // a key opens the editor with it
        QLineEdit* editor = nullptr;
        // An editor from an earlier row may still be a child of the viewport, so only a visible
        // one is taken.
        for (QLineEdit* e : view->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        ASSERT_NE(editor, nullptr) << v;
        // Return goes to the editor, not the view. Events must run before the next key so that the
        // value is committed and the current cell has moved down.
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
    EXPECT_EQ(At(f.ctl.sheet(), 0, 1), 3.0);
    EXPECT_EQ(At(f.ctl.sheet(), 1, 1), 5.0);
    EXPECT_EQ(At(f.ctl.sheet(), 2, 1), 8.0);
    // Three entries from row 0 fill rows 0 to 2 and leave the current cell on row 3, in the same
    // column.
    EXPECT_EQ(view->currentIndex().row(), 3);
    EXPECT_EQ(view->currentIndex().column(), 1);
}

TEST(WorksheetWindow, EditingHeadersFootersAndTheCloseBox) {
    Frame f;
    ASSERT_TRUE(f.ctl.EnsureWorksheet());
    WorksheetWindow* w = f.ctl.worksheetWindow();
    EXPECT_EQ(w->windowTitle(), "Data Worksheet - Untitled");
    // Four kinds of input: a number, plain text, nothing, and a number with an exponent between
    // spaces. They must become 1.5, the text itself, an empty cell and 2000.
    TypeColumn(w, 0, {"1.5", "text", "", " 2e3 "});
    Worksheet& ws = f.ctl.sheet();
    EXPECT_EQ(At(ws, 0, 0), 1.5);
    EXPECT_EQ(ws.GetWorksheetText(1, 0), "text");
    // Index 0 is the state of an empty cell, so an empty entry stores neither a number nor an
    // empty text.
    EXPECT_EQ(ws.cell(2, 0).index(), 0u);
    EXPECT_EQ(At(ws, 3, 0), 2000);
    // The cell shows two decimals but is edited with its own digits, so opening and committing it
    // does not round the value.
    EXPECT_EQ(w->model().data(w->model().index(0, 0), Qt::DisplayRole).toString(), "1.50");
    EXPECT_EQ(w->model().data(w->model().index(0, 0), Qt::EditRole).toString(), "1.5");

    // The header puts the column number, counted from 1, above the title.
    ws.SetColumnTitle(0, "(µm)");
    EXPECT_EQ(w->model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "1\n(µm)");
    // A column for which the function returns nullopt gets an empty footer.
    f.ctl.setFooterFunc([](int c) -> std::optional<std::string> {
        if (c == 0) return "Feret\nDiam";
        return std::nullopt;
    });
    EXPECT_EQ(w->model().footer(0), "Feret\nDiam");
    EXPECT_EQ(w->model().footer(1), "");

    bool shown = true;
    QObject::connect(&f.ctl, &WorksheetController::worksheetShownChanged,
                     [&](bool s) { shown = s; });
    // The close box must not destroy the worksheet: the subwindow stays, minimised, and the signal
    // reports it as not shown. ToggleWorksheet then brings the same window back.
    f.ctl.worksheetSubWindow()->close();
    Flush();
    EXPECT_TRUE(f.ctl.worksheetSubWindow() != nullptr);
    EXPECT_TRUE(f.ctl.worksheetSubWindow()->isMinimized());
    EXPECT_FALSE(shown);
    f.ctl.ToggleWorksheet();
    EXPECT_FALSE(f.ctl.worksheetSubWindow()->isMinimized());
    EXPECT_TRUE(shown);
}

TEST(WorksheetWindow, CutCopyPasteAreTabSeparatedAndInsertModeMovesCells) {
    Frame f;
    ASSERT_TRUE(f.ctl.EnsureWorksheet());
    WorksheetWindow* w = f.ctl.worksheetWindow();
    TypeColumn(w, 0, {"1", "2", "3"});
    TypeColumn(w, 1, {"a", "b"});
    // A range is first column, last column, first row, last row. This one is columns 0 to 1 and
    // rows 0 to 1, and leaves out the 3 in row 2.
    w->selectRange({0, 1, 0, 1});
    f.ctl.Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "1\ta\n2\tb\n");
    // A single selected cell is only the top left corner of the paste: the 2 by 2 block lands in
    // columns 3 and 4, rows 0 and 1.
    w->selectRange({3, 3, 0, 0});
    EXPECT_TRUE(f.ctl.CanPaste());
    EXPECT_EQ(f.ctl.Paste(), 0);
    EXPECT_EQ(At(f.ctl.sheet(), 1, 3), 2);
    EXPECT_EQ(f.ctl.sheet().GetWorksheetText(1, 4), "b");

    // The toggle returns the message number of the mode it has just switched to.
    EXPECT_EQ(f.ctl.ToggleInsertMode(), msg::InsertMode);
    QApplication::clipboard()->setText("9");
    w->selectRange({0, 0, 0, 0});
    // In insert mode the column 1, 2, 3 becomes 9, 1, 2, 3, so the 3 is now in row 3. The cut
    // below takes the 9 out and closes the gap.
    f.ctl.Paste();
    EXPECT_EQ(At(f.ctl.sheet(), 0, 0), 9);
    EXPECT_EQ(At(f.ctl.sheet(), 3, 0), 3);  // moved down
    w->selectRange({0, 0, 0, 0});
    f.ctl.Cut();
    EXPECT_EQ(QApplication::clipboard()->text(), "9\n");
    EXPECT_EQ(At(f.ctl.sheet(), 0, 0), 1);  // moved back up
    EXPECT_EQ(f.ctl.ToggleInsertMode(), msg::OverwriteMode);
    w->selectRange({0, 0, 0, 0});
    f.ctl.Delete();
    EXPECT_EQ(f.ctl.sheet().cell(0, 0).index(), 0u);
    EXPECT_EQ(At(f.ctl.sheet(), 1, 0), 2);  // overwrite mode empties in place

    // The keys work on the selection, not only the current cell.
    w->selectRange({0, 1, 1, 2});
    QTest::keyClick(w->view(), Qt::Key_C, Qt::ControlModifier);
    // Row 2 has no text in column 1, yet its tab is written, so the columns still line up when the
    // text is pasted.
    EXPECT_EQ(QApplication::clipboard()->text(), "2\tb\n3\t\n");
    QTest::keyClick(w->view(), Qt::Key_Delete);
    EXPECT_EQ(f.ctl.sheet().cell(1, 0).index(), 0u);
    EXPECT_EQ(f.ctl.sheet().cell(1, 1).index(), 0u);
}

TEST(WorksheetWindow, PlacedBesideTheImageUnlessThatLeavesUnder200Pixels) {
    Frame f;
    auto* image = f.area.addSubWindow(new QWidget);
    image->setGeometry(0, 0, 400, 300);
    image->show();
    ASSERT_TRUE(f.ctl.EnsureWorksheet(image));
    // The worksheet starts at the image's right edge and takes nine tenths of the rest: in a
    // viewport 1000 wide that is (1000 - 400) * 9 / 10 = 540.
    EXPECT_EQ(f.ctl.worksheetSubWindow()->geometry().x(), 400);
    EXPECT_EQ(f.ctl.worksheetSubWindow()->geometry().width(),
              (f.area.viewport()->width() - 400) * 9 / 10);
    f.ctl.CloseAll();

    // Only 100 pixels are left, and the same rule would give a width of 90, so the placement has
    // to fall back to one of at least 200 by 200.
    image->setGeometry(0, 0, f.area.viewport()->width() - 100, 300);  // no room to the right
    ASSERT_TRUE(f.ctl.EnsureWorksheet(image));
    EXPECT_GE(f.ctl.worksheetSubWindow()->width(), 200);
    EXPECT_GE(f.ctl.worksheetSubWindow()->height(), 200);
}

TEST(StatisticsWindow, FollowsEditsLive) {
    Frame f;
    ASSERT_TRUE(f.ctl.EnsureWorksheet());
    TypeColumn(f.ctl.worksheetWindow(), 1, {"2", "4", "9"});
    f.ctl.ToggleStatistics();
    StatisticsWindow* s = f.ctl.statisticsWindow();
    ASSERT_TRUE(s);
    // Column 0 is empty and gets no entry, so entry 0 belongs to sheet column 1, with mean (2 + 4
    // + 9) / 3 = 5.
    ASSERT_EQ(s->statistics().size(), 1u);
    EXPECT_EQ(s->statistics()[0].mean, 5);
    EXPECT_EQ(s->table()->item(2, 0)->text(), "5.00");
    // Writes to the sheet directly, past the window's model, and the statistics must still follow.
    // The mean stays at 20 / 4 = 5, so the count and the median (4 + 5) / 2 are what show the
    // update.
    f.ctl.sheet().PutWorksheetValue(3, 1, 5);
    Flush();
    EXPECT_EQ(s->statistics()[0].count, 4);
    EXPECT_EQ(s->table()->item(8, 0)->text(), "4.50");  // median of 2, 4, 5, 9
    bool checked = true;
    QObject::connect(&f.ctl, &WorksheetController::statisticsShownChanged,
                     [&](bool c) { checked = c; });
    // Switching off removes the window, so the pointer s is not to be used from here on; later
    // steps ask the controller again.
    f.ctl.ToggleStatistics();
    EXPECT_FALSE(f.ctl.statisticsWindow());
    EXPECT_FALSE(checked);
    f.ctl.ToggleStatistics();
    EXPECT_TRUE(checked);
    f.ctl.statisticsWindow()->parentWidget()->close();  // goes away by itself
    Flush();
    EXPECT_FALSE(f.ctl.statisticsWindow());
    EXPECT_FALSE(checked);
}

TEST(PlotWindow, CurvesRegressionLogAxesLegendAndExport) {
    test::TempDir dir;
    Frame f;
    ASSERT_TRUE(f.ctl.EnsureWorksheet());
    WorksheetWindow* w = f.ctl.worksheetWindow();
    TypeColumn(w, 1, {"1", "2", "3", "-1"});  // X
    // All four points lie exactly on the line, also the last one: 1 + 2 * -1 = -1. The fitted
    // equation therefore has whole coefficients that can be compared as text.
    TypeColumn(w, 2, {"3", "5", "7", "-1"});  // Y1 = 1 + 2 X
    TypeColumn(w, 3, {"1", "0", "2", "4"});   // Y2
    f.settings.SetPlotRegression(1);
    // With lines off, the fitted line is an extra series: it counts as no curve but does bring up
    // the legend.
    f.settings.SetPlotLines(0);
    f.ctl.ShowPlot(true);
    PlotWindow* p = f.ctl.plotWindow();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->windowTitle(), "Data Plot");
    EXPECT_EQ(p->curveCount(), 1);
    bool equation = false;
    for (QAbstractSeries* s : p->chart()->series())
        equation = equation || s->name() == "y = 1 + 2x";  // fitted over all four rows
    EXPECT_TRUE(equation);
    EXPECT_TRUE(p->chart()->legend()->isVisible());

    f.settings.SetPlot1PlotUsed(1);
    // Regression is switched off so that the chart holds only the two data curves and the point
    // counts can be compared series by series.
    f.settings.SetPlotRegression(0);
    f.settings.SetPlotXLogarithmic(1);
    f.settings.SetPlotYLogarithmic(1);
    f.ctl.ApplyPlotSettings();
    EXPECT_EQ(p->curveCount(), 2);
    EXPECT_TRUE(p->chart()->legend()->isVisible());
    std::vector<int> points;
    for (QAbstractSeries* s : p->chart()->series())
        points.push_back(static_cast<int>(static_cast<QXYSeries*>(s)->count()));
    // A logarithmic axis has no place for zero or negative values. The first curve loses its row
    // with x = -1 and keeps 3 points; the second loses that row and the one with y = 0, and keeps
    // 2.
    EXPECT_EQ(points, (std::vector<int>{3, 2}));  // x = -1 and y = 0 are left out

    f.settings.SetPlot1PlotUsed(0);
    f.ctl.ApplyPlotSettings();
    // One curve without a regression line needs no legend.
    EXPECT_FALSE(p->chart()->legend()->isVisible());

    // The plot follows edits.
    f.ctl.sheet().PutWorksheetValue(4, 1, 5);
    f.ctl.sheet().PutWorksheetValue(4, 2, 11);
    Flush();
    // The new row adds the point (5, 11), and the row with x = -1 is still left out: 3 + 1 = 4.
    EXPECT_EQ(static_cast<QXYSeries*>(p->chart()->series()[0])->count(), 4);

    ASSERT_TRUE(p->exportTo(QString::fromStdString(dir / "plot.png")));
    ASSERT_TRUE(p->exportTo(QString::fromStdString(dir / "plot.pdf")));
    // The sizes are rough lower bounds that catch an empty or nearly empty export, not a check of
    // the picture.
    EXPECT_GT(QFileInfo(QString::fromStdString(dir / "plot.png")).size(), 1000);
    EXPECT_GT(QFileInfo(QString::fromStdString(dir / "plot.pdf")).size(), 500);
    // Its close box closes the plot through the controller (and unchecks the menu item).
    bool shown = true;
    QObject::connect(&f.ctl, &WorksheetController::plotShownChanged, [&](bool on) { shown = on; });
    f.ctl.plotWindow()->parentWidget()->close();
    Flush();
    EXPECT_FALSE(f.ctl.plotWindow());
    EXPECT_FALSE(shown);
    f.ctl.TogglePlot();
    EXPECT_TRUE(f.ctl.plotWindow());
    EXPECT_TRUE(shown);
    f.ctl.TogglePlot();
    EXPECT_FALSE(f.ctl.plotWindow());
}

TEST(PlotSetupDialog, ChecksColumnsInOrderAndStoresEverySetting) {
    Settings s;
    ScriptedPrompter p;
    PlotSetupDialog d(s, p);
    // Two columns are wrong at once, Y1 and Y3. Each accept() must stop at the first wrong one
    // with a single message, so Y3 is reported only after Y1 is corrected.
    d.y1Column->setText("0");
    d.useY3->setChecked(true);
    d.y3Column->setText("99999");
    d.accept();
    EXPECT_EQ(p.ids(), std::vector<int>{msg::InvalidColumnNumber});
    EXPECT_EQ(d.result(), 0);  // still open
    d.y1Column->setText("7");
    // The prompter collects message numbers until cleared; without this the next check would see
    // both messages.
    p.Clear();
    d.accept();
    EXPECT_EQ(p.ids(), std::vector<int>{msg::InvalidColumnNumber});  // now Y3
    EXPECT_EQ(s.Plot0YColumn(), 3);                                  // nothing stored yet
    d.y3Column->setText("12");
    d.yVsRow->setChecked(true);
    d.xColumn->setText("bad");  // not checked with Y versus row
    d.linesOnly->setChecked(true);
    d.logY->setChecked(true);
    d.graphTitle->setText("Cells");
    p.Clear();
    d.accept();
    EXPECT_TRUE(p.ids().empty());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(s.Plot0YColumn(), 7);
    EXPECT_EQ(s.Plot2YColumn(), 12);
    EXPECT_EQ(s.Plot2PlotUsed(), 1);
    EXPECT_EQ(s.PlotYVsRow(), 1);
    // The unusable X text is neither reported nor stored, so the earlier column stays.
    EXPECT_EQ(s.PlotXColumn(), 2);
    EXPECT_EQ(s.PlotSymbols(), 0);
    EXPECT_EQ(s.PlotLines(), 1);
    EXPECT_EQ(s.PlotYLogarithmic(), 1);
    EXPECT_EQ(s.GraphLabel(), "Cells");
    EXPECT_EQ(d.helpContext(), 59396);
}

TEST(TransformDialog, RunsStatementsAndReportsFailures) {
    Frame f;
    ASSERT_TRUE(f.ctl.EnsureWorksheet());
    TypeColumn(f.ctl.worksheetWindow(), 0, {"1", "4", "9"});
    TransformDialog* d = f.ctl.RunTransforms();
    // Statements count from 1 and cell takes the column first: cell(3, 1) is row 0, column 2 of
    // the sheet. The roots are 1, 2 and 3, and their sum is 6.
    d->editor()->setPlainText("col(2) = sqrt(col(1))\ncell(3, 1) = sum(col(2))");
    EXPECT_EQ(d->run(), 0);
    EXPECT_EQ(At(f.ctl.sheet(), 2, 1), 3);
    EXPECT_EQ(At(f.ctl.sheet(), 0, 2), 6);
    // The first statement is good and the second is incomplete. Column 4 must stay empty, so a
    // script with an error leaves nothing behind from its earlier statements.
    d->editor()->setPlainText("col(4) = 1\ncol(5) = col(1) +");
    EXPECT_EQ(d->run(), msg::Warning);
    EXPECT_EQ(f.prompter.ids(), std::vector<int>{msg::Warning});
    EXPECT_EQ(f.ctl.sheet().ColumnUsedRows(3), 0);
    // The first line has 11 characters with its line break and the second has 17, so the cursor
    // stands at the point of the error, at the end of the text.
    EXPECT_EQ(d->editor()->textCursor().position(), 11 + 17);  // after the "+"
}

TEST(PreferenceDialogs, StoreOnOkOnly) {
    Settings s;
    ScriptedPrompter p;
    {
        // Each block makes a new dialog, so its first state comes from the settings and not from
        // an earlier dialog's widgets.
        MeasurementPreferencesDialog d(s, p);
        EXPECT_FALSE(d.countLimitOff->isChecked());  // the 16-bit limit is the default
        d.radians->setChecked(true);
        d.axisSampleFreq->setText("0");
        d.countLimitOff->setChecked(true);
        d.accept();
        EXPECT_EQ(s.AxisSampleFreq(), 1);  // 0 is stored as 1
        EXPECT_EQ(s.AnglesInDegrees(), 0);
        EXPECT_EQ(s.CountLimitOff(), 1);
        EXPECT_EQ(d.helpContext(), 53261);
    }
    {
        MeasurementPreferencesDialog d(s, p);
        EXPECT_TRUE(d.countLimitOff->isChecked());
        d.countLimitOff->setChecked(false);
        d.reject();
        // Still 1 from the accepted dialog above: the change made before reject() is dropped.
        EXPECT_EQ(s.CountLimitOff(), 1);
    }
    {
        MeasurementPreferencesDialog d(s, p);
        d.axisSampleFreq->setText("5");
        d.reject();
        EXPECT_EQ(s.AxisSampleFreq(), 1);
    }
    {
        SystemPreferencesDialog d(s);
        d.white->setChecked(true);
        d.techSuppMode->setChecked(true);
        d.windowAutoTile->setChecked(true);
        d.accept();
        EXPECT_EQ(s.ImageWindowBackground(), 255);
        EXPECT_EQ(s.TechSuppMode(), 1);
        EXPECT_TRUE(d.autoTileTurnedOn());
        EXPECT_EQ(d.helpContext(), 53259);
    }
}

// As a new user would: type numbers, open statistics and the plot, run a transform, save,
// quit, start again and find everything as it was.
TEST(WorksheetSession, EverythingComesBackAfterARestart) {
    test::TempDir dir;
    const std::string ini = dir / "ORVEL.INI";
    const std::string sheetFile = dir / "cells.wkz";
    {
        Frame f;
        SettingsFile file(ini);
        // The test has not written the settings file yet, and loading must succeed all the same,
        // as on a first start.
        ASSERT_TRUE(file.Load(f.settings).ok());
        ASSERT_TRUE(f.ctl.EnsureWorksheet());
        TypeColumn(f.ctl.worksheetWindow(), 0, {"12.5", "14", "9.75", "11", "13.25"});
        f.ctl.ToggleStatistics();
        // Plots sheet column 1 against the row number, so no X column is needed. The column is
        // still empty here; the transform below fills it while the plot is open.
        f.settings.SetPlotYVsRow(1);
        f.settings.SetPlot0YColumn(2);
        f.ctl.ShowPlot(true);
        TransformDialog* d = f.ctl.RunTransforms();
        d->editor()->setPlainText("col(2) = col(1) * 2");
        ASSERT_EQ(d->run(), 0);
        // Runs only when the environment variable names a picture file. It changes titles, plot
        // settings and window places, none of which the checks after the restart depend on.
        if (const char* shot = std::getenv("ORVEL_WORKSHEET_SCREENSHOT")) {
            f.ctl.statisticsWindow()->parentWidget()->setGeometry(470, 10, 520, 350);
            f.ctl.plotWindow()->parentWidget()->setGeometry(470, 365, 520, 325);
            f.ctl.worksheetSubWindow()->setGeometry(10, 10, 450, 680);
            f.ctl.sheet().SetColumnTitle(0, "(µm)");
            f.ctl.sheet().SetColumnTitle(1, "(µm)");
            f.settings.SetGraphLabel("Cell length");
            f.settings.SetPlotRegression(1);
            f.ctl.ApplyPlotSettings();
            f.ctl.setFooterFunc([](int c) -> std::optional<std::string> {
                if (c == 0) return "Length";
                if (c == 1) return "Doubled";
                return std::nullopt;
            });
            // Gives the windows about 400 ms to lay out and paint before the picture is taken.
            for (int i = 0; i < 20; ++i) {
                Flush();
                QTest::qWait(20);
            }
            f.area.grab().save(shot);
        }
        // Set after the optional picture block, which moves this window, so the restart check
        // finds the same rectangle either way.
        f.ctl.worksheetSubWindow()->setGeometry(10, 20, 450, 320);

        // Exit: settings and session first, then the question about the changed sheet.
        f.ctl.StoreWindowPlacements();
        ASSERT_TRUE(SaveSettingsAndSession(file, f.settings, {}).ok());
        f.prompter.Push(kAnswerYes);
        f.ctl.setFileNameAsker([&](bool, const std::string&) { return std::optional(sheetFile); });
        // The sheet is untitled, so answering Yes leads to the file name asker. The name is not
        // known at the first save above, so the callback writes the settings again; the restart
        // below relies on finding it there.
        EXPECT_EQ(
            f.ctl.QuerySaveAtExit([&] { return SaveSettingsAndSession(file, f.settings, {}); }), 0);
    }
    // A new set of objects with default settings: whatever it knows of the first run has to come
    // from the files.
    Frame g;
    SettingsFile file(ini);
    ASSERT_TRUE(file.Load(g.settings).ok());
    EXPECT_EQ(g.settings.DataWorksheetFile(), sheetFile);
    // Start-up order: the worksheet window is made (step 7) before the settings are applied.
    ASSERT_TRUE(g.ctl.EnsureWorksheet());
    g.ctl.RestoreWindows();
    Flush();
    ASSERT_TRUE(g.ctl.worksheetSubWindow());
    EXPECT_EQ(g.ctl.worksheetWindow()->windowTitle(), "Data Worksheet - cells.wkz");
    EXPECT_EQ(g.ctl.worksheetSubWindow()->geometry(), QRect(10, 20, 450, 320));
    // Row 2 holds 9.75, doubled by the transform to 19.5, so calculated cells are saved as well as
    // typed ones.
    EXPECT_EQ(At(g.ctl.sheet(), 2, 1), 19.5);
    EXPECT_EQ(At(g.ctl.sheet(), 4, 0), 13.25);
    ASSERT_TRUE(g.ctl.statisticsWindow());
    // The five typed numbers add up to 60.5, so the doubled column has the mean 2 * 60.5 / 5 =
    // 24.2.
    EXPECT_DOUBLE_EQ(g.ctl.statisticsWindow()->statistics()[1].mean, 2 * 60.5 / 5);
    ASSERT_TRUE(g.ctl.plotWindow());
    EXPECT_EQ(g.ctl.plotWindow()->curveCount(), 1);
    // Loading fills the cells but must not count as a change, or the next exit would ask about a
    // sheet nobody touched.
    EXPECT_FALSE(g.ctl.sheet().modified());
}

}  // namespace
}  // namespace orvel

namespace orvel {
namespace {

// Clicks the real OK button instead of calling accept(), so the connection from button to dialog
// is tested too. The dialog should be shown first. A button box without an OK button is passed
// over.
void ClickOk(QDialog& d) {
    for (QDialogButtonBox* box : d.findChildren<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
            QTest::mouseClick(ok, Qt::LeftButton);
}

// Each radio pair keeps its own choice: the first state shows every stored setting, and OK
// without a change stores them back unchanged.
TEST(RadioGroups, PreferencesShowAndKeepEachChoice) {
    for (int degrees : {0, 1})
        for (int streamed : {0, 1})
            for (int background : {0, 255}) {
                Settings s;
                ScriptedPrompter p;
                s.SetAnglesInDegrees(degrees);
                s.SetXYContinuous(streamed);
                s.SetImageWindowBackground(background);
                // Names the combination in a failure message: "10255" means degrees 1, streamed 0,
                // background 255.
                const std::string what =
                    std::to_string(degrees) + std::to_string(streamed) + std::to_string(background);
                MeasurementPreferencesDialog m(s, p);
                m.show();
                EXPECT_EQ(m.degrees->isChecked(), degrees == 1) << what;
                EXPECT_EQ(m.radians->isChecked(), degrees == 0) << what;
                EXPECT_EQ(m.streamed->isChecked(), streamed == 1) << what;
                EXPECT_EQ(m.individual->isChecked(), streamed == 0) << what;
                ClickOk(m);
                EXPECT_EQ(m.result(), QDialog::Accepted) << what;
                // Both dialogs work on the same settings, so the checks at the end cover what
                // either OK has stored.
                SystemPreferencesDialog sys(s);
                sys.show();
                EXPECT_EQ(sys.white->isChecked(), background == 255) << what;
                EXPECT_EQ(sys.black->isChecked(), background == 0) << what;
                ClickOk(sys);
                EXPECT_EQ(s.AnglesInDegrees(), degrees) << what;
                EXPECT_EQ(s.XYContinuous(), streamed) << what;
                EXPECT_EQ(s.ImageWindowBackground(), background) << what;
            }
}

TEST(RadioGroups, PlotSetupShowsAndKeepsThePlotKindAndStyle) {
    struct Style {
        int symbols, lines;
    };
    // Neither symbols nor lines is left out because no radio button stands for it. Two plot kinds
    // with three styles make six cases.
    for (int vsRow : {0, 1})
        for (const Style st : {Style{1, 1}, Style{1, 0}, Style{0, 1}}) {
            Settings s;
            ScriptedPrompter p;
            s.SetPlotYVsRow(vsRow);
            s.SetPlotSymbols(st.symbols);
            s.SetPlotLines(st.lines);
            const std::string what =
                std::to_string(vsRow) + std::to_string(st.symbols) + std::to_string(st.lines);
            PlotSetupDialog d(s, p, 4);
            d.show();
            EXPECT_EQ(d.yVsRow->isChecked(), vsRow == 1) << what;
            EXPECT_EQ(d.yVsX->isChecked(), vsRow == 0) << what;
            EXPECT_EQ(d.symbolsAndLines->isChecked(), st.symbols && st.lines) << what;
            EXPECT_EQ(d.symbolsOnly->isChecked(), st.symbols && !st.lines) << what;
            EXPECT_EQ(d.linesOnly->isChecked(), !st.symbols) << what;
            ClickOk(d);
            EXPECT_EQ(d.result(), QDialog::Accepted) << what;
            EXPECT_EQ(s.PlotYVsRow(), vsRow) << what;
            EXPECT_EQ(s.PlotSymbols(), st.symbols) << what;
            EXPECT_EQ(s.PlotLines(), st.lines) << what;
        }
}

}  // namespace
}  // namespace orvel
