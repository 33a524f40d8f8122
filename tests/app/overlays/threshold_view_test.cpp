// The Threshold dialog on screen: the histogram's colour bar follows the live LUT, the range
// bar shows the current overlay's ranges, and dragging a handle moves a range end.
// With ORVEL_SCREENSHOT_DIR set, the dialog is also saved there as threshold.png.

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>

#include "../shell/shell_fixture.h"
#include "app/overlays/threshold_dialog.h"
#include "app/process/histogram_plot.h"
#include "app/shell/commands.h"

namespace orvel::test {
namespace {

// Shows the Threshold dialog on a sample image and checks its painted pixels, its mouse handling
// and the plane that OK builds. The test installs a handler that runs inside the Threshold
// command: it lays out the dialog, types a range, reads colours from grabs of the histogram and
// the range bar, then drags range ends with synthetic mouse events. Layout has to be settled
// before positions are computed, and the range is typed again after the drags because the final
// plane check expects 60 to 120.
class ThresholdViewTest : public ShellTest {};

// sendEvent delivers the event before it returns, so the range can be checked right after a call.
// The button is Left even for moves; the buttons mask is what tells a drag from a plain move.
void Mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST_F(ThresholdViewTest, BarsFollowTheRangesAndAHandleDrags) {
    ImageWindow* w = OpenPath(std::string(ORVEL_SOURCE_DIR) + "/samples/cells.tif");
    ASSERT_NE(w, nullptr);
    ImageRecord& r = w->record();
    dialogs.onDialog = [&](QDialog& qd) {
        auto& d = dynamic_cast<ThresholdDialog&>(qd);
        d.resize(640, 360);
        d.show();
        // Pending layout and show events are handled here, since the widget positions used below
        // depend on them.
        QApplication::processEvents();
        d.AddThreshold();
        d.TypeEdits("60", "120");
        auto* plot = d.findChild<QWidget*>("histogram");
        auto* bar = d.findChild<QWidget*>("bar");
        EXPECT_TRUE(plot && bar);
        if (!plot || !bar) return int(QDialog::Rejected);
        const HistogramView& v = d.histogram();
        // Gives the x of level 0 in the bar's own coordinates. If the plot's level 0 is at 40 in
        // the dialog and the bar starts at 10, origin is 30 and level 90 is at 120.
        const int origin =
            plot->mapTo(&d, QPoint(v.xLeft, 0)).x() - bar->mapTo(&d, QPoint(0, 0)).x();
        QApplication::processEvents();

        const QImage hist = plot->grab().toImage();
        const int barY = v.yBase + HistogramView::barGap + HistogramView::barHeight / 2;
        // One pixel stands for one level, so xLeft + 90 lies inside 60 to 120 and xLeft + 30
        // outside it.
        EXPECT_EQ(QColor(hist.pixel(v.xLeft + 90, barY)), QColor(255, 0, 0));
        EXPECT_EQ(QColor(hist.pixel(v.xLeft + 30, barY)), QColor(30, 30, 30));
        // A tall bin is drawn in black from the baseline up.
        int tallest = 0;
        for (int j = 1; j < 256; ++j)
            if (v.alLog[size_t(j)] > v.alLog[size_t(tallest)]) tallest = j;
        EXPECT_EQ(QColor(hist.pixel(v.xLeft + tallest, v.yBase - 2)), QColor(Qt::black));

        const QImage strip = bar->grab().toImage();
        const int mid = strip.height() / 2;
        EXPECT_EQ(QColor(strip.pixel(origin + 90, mid)), QColor(255, 0, 0));
        EXPECT_NE(QColor(strip.pixel(origin + 125, mid)), QColor(255, 0, 0));

        // Drag the upper end from 120 to 150 by its label, then past the top of the scale.
        const QPoint grip(origin + 118, 2);
        // The press lands on 118, two pixels short of the end at 120, yet moving to 150 gives 150
        // and not 152: the end follows the pointer without keeping the offset.
        Mouse(bar, QEvent::MouseButtonPress, grip, Qt::LeftButton);
        Mouse(bar, QEvent::MouseMove, QPoint(origin + 150, 2), Qt::LeftButton);
        EXPECT_EQ(d.ranges(0).ranges().front(), (ThresholdRange{60, 150}));
        EXPECT_EQ(d.upperEdit()->text(), "150");
        EXPECT_EQ(r.palette[140], (Rgb{255, 0, 0}));
        // Still the same drag; a position beyond the scale is held at 255.
        Mouse(bar, QEvent::MouseMove, QPoint(origin + 400, 2), Qt::LeftButton);
        EXPECT_EQ(d.ranges(0).ranges().front(), (ThresholdRange{60, 255}));
        Mouse(bar, QEvent::MouseMove, QPoint(origin + 160, 2), Qt::LeftButton);
        Mouse(bar, QEvent::MouseButtonRelease, QPoint(origin + 160, 2), Qt::NoButton);
        Mouse(bar, QEvent::MouseMove, QPoint(origin + 10, 2), Qt::NoButton);  // no drag now
        EXPECT_EQ(d.ranges(0).ranges().front(), (ThresholdRange{60, 160}));

        // The lower end cannot pass the upper one.
        const QPoint low(origin + 61, bar->height() - 2);
        // The lower end is gripped near the bottom edge of the bar, the upper one near the top.
        // Moved to 200, it stops at the upper end, 160, which leaves a range of one level.
        Mouse(bar, QEvent::MouseButtonPress, low, Qt::LeftButton);
        Mouse(bar, QEvent::MouseMove, QPoint(origin + 200, low.y()), Qt::LeftButton);
        Mouse(bar, QEvent::MouseButtonRelease, QPoint(origin + 200, low.y()), Qt::NoButton);
        EXPECT_EQ(d.ranges(0).ranges().front(), (ThresholdRange{160, 160}));
        d.TypeEdits("60", "120");

        if (const char* out = std::getenv("ORVEL_SCREENSHOT_DIR")) {
            // Lets the range typed just above be painted before the pictures are taken.
            QApplication::processEvents();
            d.grab().save(QString(out) + "/threshold.png");
            frame->grab().save(QString(out) + "/threshold_frame.png");
        }
        return d.TryOk() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    frame->settings().noviceWarnings = false;
    EXPECT_EQ(frame->Command(cmd::Threshold), 0);
    const auto pl = r.planes[0].bitmap.plane();
    int wrong = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const int v = r.image.row(y)[x];
            // Mismatches are counted and checked once, so a bad plane gives one failure with its
            // total.
            wrong += pl.get(x, y) != (v >= 60 && v <= 120);
        }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace orvel::test
