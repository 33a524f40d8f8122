// The documentation picture of annotation mode: with ORVEL_ANNOTATION_SCREENSHOT=FILE set,
// the cell sample is annotated with the mouse (a grid and a filled outline in overlay 2, an
// arrow and its label in overlay 4) and the frame with the Annotation Tools pane is grabbed
// into FILE. Without the variable there is nothing to do.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <cstdlib>

#include "../shell/shell_fixture.h"
#include "app/overlays/annotation_mode.h"
#include "app/shell/tool_panes.h"

namespace orvel::test {
namespace {

class AnnotationScreenshot : public ShellTest {};

TEST_F(AnnotationScreenshot, AnnotatedCellSample) {
    const char* file = std::getenv("ORVEL_ANNOTATION_SCREENSHOT");
    if (!file) GTEST_SKIP() << "ORVEL_ANNOTATION_SCREENSHOT not set";
    frame->settings().noviceWarnings = false;
    frame->resize(1000, 760);
    frame->toolPanes()->ShowToolBar(true);
    ImageWindow* w = OpenPath(std::string(ORVEL_SOURCE_DIR) + "/samples/cells.tif");
    ASSERT_NE(w, nullptr);
    w->OptimizeWindowSize();
    w->move(0, 0);
    ASSERT_EQ(frame->Command(cmd::AnnotationMode), 0);
    AnnotationMode* mode = AnnotationMode::Of(*frame);
    ASSERT_NE(mode, nullptr);
    QWidget* vp = w->view()->viewport();
    auto at = [&](int x, int y) {
        IntPoint c;
        ImageToClient(w->view()->zoomView(), {x, y}, &c);
        return QPoint(c.x, c.y);
    };
    auto button = [&](int id) { QTest::mouseClick(mode->button(id), Qt::LeftButton); };
    auto drag = [&](QPoint a, QPoint b) {
        QTest::mousePress(vp, Qt::LeftButton, {}, a);
        QTest::mouseMove(vp, b);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, b);
    };

    // Overlay 2 (green): a grid every 128 pixels and a filled outline round one cell.
    button(kAnnGrid);
    drag(at(0, 0), at(128, 128));
    button(kAnnEllipse);
    drag(at(258, 194), at(314, 234));
    button(kAnnFill);
    QTest::mouseClick(vp, Qt::LeftButton, {}, at(286, 214));

    // Overlay 4 (yellow): an arrow at it with a 5-pixel pen, and its label.
    button(kAnnTargetButton);
    button(kAnnTargetButton);
    button(kAnnPenButton);
    button(kAnnArrow);
    drag(at(430, 152), at(318, 196));
    button(kAnnText);
    dialogs.onDialog = [](QDialog& d) {
        if (auto* e = d.findChild<QLineEdit*>()) e->setText("cell 21");
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(vp, Qt::LeftButton, {}, at(400, 146));
    button(kAnnFreehand);
    QTest::mouseMove(vp, at(200, 400));
    for (int i = 0; i < 5; ++i) QApplication::processEvents();

    // The pane is a window of its own: paint it where it lies over the frame.
    QImage shot = frame->grab().toImage();
    QWidget* pane = mode->pane();
    ASSERT_NE(pane, nullptr);
    {
        QPainter p(&shot);
        p.drawPixmap(pane->mapToGlobal(QPoint(0, 0)) - frame->mapToGlobal(QPoint(0, 0)),
                     pane->grab());
    }
    EXPECT_TRUE(shot.save(file));
}

}  // namespace
}  // namespace orvel::test
