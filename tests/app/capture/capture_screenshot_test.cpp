// The documentation picture of live capture: with ORVEL_CAPTURE_SCREENSHOT=FILE set, live
// video from the test-pattern driver runs into a window at 2x, and the frame with the Image
// Capture dialog beside the window is grabbed into FILE. Without the variable there is
// nothing to do.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "../shell/shell_fixture.h"
#include "app/capture/capture_commands.h"
#include "app/capture/capture_dialog.h"
#include "app/shell/image_canvas.h"
#include "core/base/settings.h"

namespace orvel::test {
namespace {

class CaptureScreenshot : public ShellTest {};

TEST_F(CaptureScreenshot, LiveVideoFromTheTestPattern) {
    const char* file = std::getenv("ORVEL_CAPTURE_SCREENSHOT");
    if (!file) GTEST_SKIP() << "ORVEL_CAPTURE_SCREENSHOT not set";
    Settings table;
    table.SetFrameGrabber("libfg_testpattern.so");
    table.SetFrameGrabberBuffer("size=320x240 name=Test_pattern_(live)");
    SetDriverFolder(std::string(ORVEL_TEST_DRIVER_ROOT) + "/drivers");
    CaptureSettings() = [&table] { return &table; };
    frame->resize(1100, 700);
    bool saved = false;
    dialogs.onDialog = [&](QDialog& d) {
        auto& c = dynamic_cast<CaptureDialog&>(d);
        c.show();
        c.liveButton()->click();
        EXPECT_TRUE(c.liveRunning());
        ImageWindow* w = frame->imageWindows().value(0);
        EXPECT_NE(w, nullptr);
        if (!w) return int(QDialog::Rejected);
        w->view()->SetZoom(2.0, w->view()->CentrePixel());
        w->SetImageWindowTitle();
        w->OptimizeWindowSize();
        w->move(0, 0);
        QTest::qWait(600);  // the pattern has moved on a few frames
        QImage shot = frame->grab().toImage();
        // The dialog is a window of its own: draw it where it stands beside the image.
        const QPoint at = frame->mapFromGlobal(w->mapToGlobal(QPoint(w->width() + 16, 0)));
        QPainter p(&shot);
        p.drawPixmap(at.x() < 0 ? w->width() + 16 : at.x(), 40, c.grab());
        p.end();
        saved = shot.save(file);
        c.captureButton()->click();
        return int(QDialog::Rejected);
    };
    frame->Command(cmd::CaptureControl);
    EXPECT_TRUE(saved);
    CaptureSettings() = nullptr;
    SetDriverFolder("");
}

}  // namespace
}  // namespace orvel::test
