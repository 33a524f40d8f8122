// The documentation picture of an automatic count: with ORVEL_MEASURE_SCREENSHOT=FILE set,
// the cell sample is thresholded, counted with its numbers drawn, and the frame with the
// worksheet is grabbed into FILE. Without the variable there is nothing to do.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <cstdlib>

#include "../shell/shell_fixture.h"
#include "app/measure/measure_setup_dialog.h"
#include "app/shell/commands.h"
#include "app/shell/image_canvas.h"
#include "app/shell/worksheet_link.h"
#include "app/worksheet/worksheet_controller.h"
#include "core/base/settings.h"
#include "core/overlay/threshold.h"

namespace orvel::test {
namespace {

// Runs the automatic count on the sample image from threshold to finished picture, with the setup
// dialog answered by a callback. The overlay must be built before the count, and the callback must
// be in place before the command opens the dialog. The windows are arranged last, because the
// worksheet gets the width that the image window leaves.
class MeasureScreenshot : public ShellTest {};

TEST_F(MeasureScreenshot, AutomaticCountOfTheCellSample) {
    const char* file = std::getenv("ORVEL_MEASURE_SCREENSHOT");
    if (!file) GTEST_SKIP() << "ORVEL_MEASURE_SCREENSHOT not set";
    Settings table;
    WorksheetController worksheet(frame->mdiArea(), table, prompter);
    ConnectWorksheet(*frame, worksheet, table, [] { return Status(); });
    frame->resize(1280, 800);

    ImageWindow* w = OpenPath(std::string(ORVEL_SOURCE_DIR) + "/samples/cells.tif");
    ASSERT_NE(w, nullptr);
    OverlayPlane& cells = w->record().planes[0];
    // Marks the 121 grey levels from 0 to 120 as belonging to the overlay; the build below turns
    // them into plane bits.
    for (int v = 0; v <= 120; ++v) SetLevel(cells.thresholdLevels, v, true);
    NullProgress none;
    ASSERT_TRUE(BuildThresholdOverlay(w->record(), 0, prompter, none).ok());
    // The plane was changed behind the view's back, so the view has to be told.
    w->view()->OverlaysChanged();

    StartWorksheet(*frame, worksheet, false);
    dialogs.onDialog = [](QDialog& d) {
        auto* a = qobject_cast<MeasureSetupDialog*>(&d);
        // Any dialog other than the measure setup is turned down.
        if (!a) return int(QDialog::Rejected);
        a->ClearAll();
        for (int e : {kIdxObjId, kIdxArea, kIdxPerim, kIdxFeret, kIdxShapeFactor, kIdxCmBin})
            a->check(e)->setChecked(true);
        a->drawNumbers()->setChecked(true);
        EXPECT_EQ(a->FillHoles(), 0);
        EXPECT_EQ(a->FullCount(), 0);
        a->accept();
        return a->result();
    };
    // The count works on the active window, and starting the worksheet may have made another one
    // active.
    frame->mdiArea()->setActiveSubWindow(w);
    frame->Command(cmd::AutoMeasure, true);

    const QSize area = frame->mdiArea()->viewport()->size();
    w->view()->SetZoom(1.0, w->view()->CentrePixel());
    w->OptimizeWindowSize();
    w->move(0, 0);
    if (QMdiSubWindow* ws = frame->worksheetWindow()) {
        ws->showNormal();
        // With an area 1200 wide and an image window of 500, the sheet starts at 508 and is 692
        // wide.
        ws->setGeometry(QRect(w->width() + 8, 0, area.width() - w->width() - 8, area.height()));
    }
    frame->mdiArea()->setActiveSubWindow(w);
    // Handling one event can queue others, such as repaints after a resize, so several rounds run
    // before the grab.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_TRUE(frame->grab().save(file));
    worksheet.CloseAll();
}

}  // namespace
}  // namespace orvel::test
