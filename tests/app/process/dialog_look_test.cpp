// How the Gray Filters and Histogram dialogs look. With ORVEL_DIALOG_SHOT set to a PNG path
// the two dialogs are also written there side by side (run under a real display server).

#include <QPainter>
#include <cmath>
#include <cstdlib>

#include "app/process/gray_filters_dialog.h"
#include "app/process/histogram_dialog.h"
#include "app/process/histogram_plot.h"
#include "app/shell/image_window.h"
#include "process_fixture.h"

namespace orvel::test {
namespace {

using DialogLookTest = ProcessTest;

/// A smooth hill: many levels, counts over several decades.
Dib Hill(int w, int h) {
    Dib d = GreyRamp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = x - w / 2.0, dy = y - h / 2.0;
            d.row(y)[x] = static_cast<uint8_t>(20 + 200 * std::exp(-(dx * dx + dy * dy) / 900.0));
        }
    return d;
}

TEST_F(DialogLookTest, HistogramBarsReachTheirTopsAndTheDialogsCanBeGrabbed) {
    ImageWindow* w = Show(Hill(120, 90));
    HistogramDialog histogram(*frame, *w);
    ASSERT_EQ(histogram.openResult(), 0);
    histogram.show();
    QApplication::processEvents();
    HistogramPlot* plot = histogram.plot();
    ASSERT_TRUE(plot->laidOut());
    const QImage shot = plot->grab().toImage();
    const HistogramView& v = histogram.view();
    // The background level 20 holds most pixels: its bar is black from the baseline to its
    // top, and white above; an empty bin (level 5) is white above the baseline.
    const int top = HistogramBarTop(v, 20);
    ASSERT_LT(top, v.yBase);
    EXPECT_EQ(qGray(shot.pixel(v.xLeft + 20, v.yBase)), 0);
    EXPECT_EQ(qGray(shot.pixel(v.xLeft + 20, top + 1)), 0);
    EXPECT_EQ(qGray(shot.pixel(v.xLeft + 20, top - 1)), 255);
    EXPECT_EQ(qGray(shot.pixel(v.xLeft + 5, v.yBase - 2)), 255);
    // The colour bar shows the grey of each bin under the LUT.
    EXPECT_EQ(qGray(shot.pixel(v.xLeft + 200, v.yBase + v.barGap + 4)), 200);

    GrayFiltersDialog filters(*frame);
    filters.filterList()->setCurrentIndex(kFilterLaplacian8);
    filters.show();
    histogram.move(filters.width() + 20, 0);
    QApplication::processEvents();
    const QImage a = filters.grab().toImage();
    const QImage b = histogram.grab().toImage();
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    if (const char* path = std::getenv("ORVEL_DIALOG_SHOT")) {
        QImage both(a.width() + b.width() + 12, std::max(a.height(), b.height()),
                    QImage::Format_RGB32);
        both.fill(QColor(200, 200, 200));
        QPainter p(&both);
        p.drawImage(0, 0, a);
        p.drawImage(a.width() + 12, 0, b);
        p.end();
        EXPECT_TRUE(both.save(QString::fromUtf8(path)));
    }
}

}  // namespace
}  // namespace orvel::test
