#include "overlays/histogram_plot.h"

#include <QPainter>

namespace orvel {

HistogramPlot::HistogramPlot(HistogramView& view, QWidget* parent)
    : QWidget(parent), view_(view), bar_(view.palette) {
    setMinimumSize(300, 160);
    Layout();
}

void HistogramPlot::SetBarPalette(const Palette& lut) {
    bar_ = lut;
    // Only the bar strip changes.
    if (laidOut_) update(view_.xLeft, view_.yBase + 3, 256, HistogramView::nBarHeight);
}

void HistogramPlot::resizeEvent(QResizeEvent*) {
    Layout();
}

void HistogramPlot::Layout() {
    laidOut_ = LayoutHistogram(view_, {0, 0, width(), height()}).ok();
    update();
}

void HistogramPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(Qt::black);
    p.fillRect(rect(), Qt::white);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!laidOut_) return;
    const HistogramView& v = view_;

    // Bars: one column per bin, from the baseline up to (excluding) its top row.
    for (int i = 0; i < v.nBinsDrawn; ++i) {
        const int top = HistogramBarTop(v, i);
        if (top < v.yBase) p.drawLine(v.xLeft + i, v.yBase, v.xLeft + i, top + 1);
    }

    const QFontMetrics fm(font());
    // Count axis: ticks per decade, labels "0", "10e0", "10e1", … thinned to fit.
    const int ticks = v.nMode == 3 ? 0 : v.nDecades + 2;
    const int step = CountLabelStep(v.yBase - v.yTop, ticks, fm.height());
    for (int k = 0; k < ticks; ++k) {
        const int y = CountTickY(v, k);
        p.drawLine(v.xLeft - HistogramView::nYTickGap, y,
                   v.xLeft - HistogramView::nYTickGap - HistogramView::nYTickLen, y);
        if (k % step) continue;
        const QString label = k == 0 ? QStringLiteral("0") : QStringLiteral("10e%1").arg(k - 1);
        const int right = v.xLeft - HistogramView::nYTickGap - HistogramView::nYTickLen;
        p.drawText(right - fm.horizontalAdvance(label), y + HistogramView::nYLabelDrop, label);
    }

    // Colour bar: each bin in the colour the current lookup table gives its entry.
    if (v.nMode != 3) {
        const int y0 = v.yBase + HistogramView::nBarGap;
        for (int j = 0; j < 256; ++j) {
            const Rgb c = bar_[v.entryOfBin(j)];
            p.fillRect(v.xLeft + j, y0, 1, HistogramView::nBarHeight, QColor(c.r, c.g, c.b));
        }
    }

    // Value axis: 0, 64, 128, 192 and 255.
    const int yTick = v.yBase + HistogramView::nBarGap + HistogramView::nBarHeight;
    for (int i = 0; i < HistogramView::nXTicks; ++i) {
        const int value = i < 4 ? i * HistogramView::nXTickStep : 255;
        const int x = v.xLeft + value;
        p.drawLine(x, yTick, x, yTick + HistogramView::nXTickLen);
        const QString label = QString::number(value);
        p.drawText(x - fm.horizontalAdvance(label) / 2,
                   yTick + HistogramView::nXTickLen + fm.ascent(), label);
    }

    // Contrast enhancement drags its limits on two grey bands above and below the plot.
    if (v.nMode == 3) {
        p.setPen(Qt::black);
        p.setBrush(QColor(127, 127, 127));
        const int x0 = v.xLeft - 4, x1 = v.xRight + 4;
        p.drawRect(QRect(QPoint(x0, v.yBase), QPoint(x1, v.yBase + 19)));
        p.drawRect(QRect(QPoint(x0, v.yTop - 19), QPoint(x1, v.yTop)));
    }
}

}  // namespace orvel
