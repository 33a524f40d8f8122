/*
 * Paints a histogram from positions worked out beforehand by LayoutHistogram and passes mouse
 * events on to a callback. A resize or a direct Relayout rewrites the layout held in the shared
 * view and notes in laidOut_ whether it succeeded; painting reads both. Relayout does not schedule
 * a repaint, so a caller that changes the view without a resize has to call update() as well.
 */
#include "app/process/histogram_plot.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvel {

HistogramPlot::HistogramPlot(HistogramView& view, QWidget* parent) : QWidget(parent), view_(view) {
    // Room for the 256 columns with the count-axis margin, the labels and the colour bar.
    setMinimumSize(340, 200);
    // Qt skips erasing the background, which obliges paintEvent to cover the whole rectangle
    // itself on every path.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool HistogramPlot::Relayout() {
    laidOut_ = LayoutHistogram(view_, PlotRect{0, 0, width(), height()}).ok();
    return laidOut_;
}

void HistogramPlot::resizeEvent(QResizeEvent* event) {
    Relayout();
    QWidget::resizeEvent(event);
}

void HistogramPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // Without a layout the positions in the view cannot be used, so the paint ends with the empty
    // frame and paintOver is not called either.
    if (!laidOut_) return;
    const HistogramView& v = view_;

    // Bars: from the baseline up to, not including, their top row.
    for (int i = 0; i < v.binsDrawn; ++i) {
        const int top = HistogramBarTop(v, i);
        // With yBase 180 and top 170 the line covers rows 180 to 171. A bar whose top is the
        // baseline itself draws nothing.
        if (top < v.yBase) p.drawLine(v.xLeft + i, v.yBase, v.xLeft + i, top + 1);
    }

    // The axes invert what lies under them, as the markers do.
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    const QFontMetrics fm(font());
    if (v.mode != 3) {
        // One tick for zero plus one for each power from 0 to decades: 3 decades give 5 ticks,
        // labelled 0, 10e0, 10e1, 10e2 and 10e3.
        const int ticks = v.decades + 2;
        const int step = CountLabelStep(v.yBase - v.yTop, ticks, fm.height());
        for (int k = 0; k < ticks; ++k) {
            const int y = CountTickY(v, k);
            p.drawLine(v.xLeft - v.yTickGap, y, v.xLeft - v.yTickGap - v.yTickLength, y);
            // Every tick gets its line, but only each step-th a label, so that labels do not run
            // together on a low plot.
            if (k % step != 0) continue;
            const QString label = k == 0 ? QString("0") : QString("10e%1").arg(k - 1);
            // Text is drawn in the normal mode, then inversion is restored for the next tick.
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            const int right = v.xLeft - v.yTickGap - v.yTickLength;
            p.drawText(right - fm.horizontalAdvance(label), y + v.yLabelDrop, label);
            p.setCompositionMode(QPainter::RasterOp_NotDestination);
        }
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (v.mode != 3) {
        const int barTop = v.yBase + v.barGap;
        for (int j = 0; j < 256; ++j) {
            const Rgb c = v.barColour(j);
            p.fillRect(v.xLeft + j, barTop, 1, v.barHeight, QColor(c.r, c.g, c.b));
        }
    }
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    const int tickTop = v.yBase + v.barGap + v.barHeight;
    for (int i = 0; i < v.xTicks; ++i) {
        // The last tick is pinned to the highest grey level: 5 ticks with a step of 64 fall on 0,
        // 64, 128, 192 and 255, not 256.
        const int value = i == v.xTicks - 1 ? 255 : v.xTickStep * i;
        const int x = v.xLeft + value;
        p.drawLine(x, tickTop, x, tickTop + v.xTickLength - 1);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const QString label = QString::number(value);
        p.drawText(x - fm.horizontalAdvance(label) / 2, tickTop + v.xTickLength + fm.ascent(),
                   label);
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (v.mode == 3) {
        const QColor grey(127, 127, 127);
        // The bands reach 4 pixels past the axis on both sides: xLeft 40 and xRight 295 give left
        // 36 and w 263. The outline is one less in each direction because drawRect covers an extra
        // pixel.
        const int left = v.xLeft - 4, w = v.xRight + 4 - left;
        for (const int top : {v.yBase, v.yTop - 19}) {
            p.fillRect(left, top, w, 19, grey);
            p.drawRect(left, top, w - 1, 18);
        }
    }
    if (paintOver) paintOver(p);
}

void HistogramPlot::mousePressEvent(QMouseEvent* event) {
    if (onMouse && event->button() == Qt::LeftButton) onMouse(0, event->position().toPoint());
}

void HistogramPlot::mouseMoveEvent(QMouseEvent* event) {
    // No button test here: Qt reports NoButton as the button of a move event.
    if (onMouse) onMouse(1, event->position().toPoint());
}

void HistogramPlot::mouseReleaseEvent(QMouseEvent* event) {
    if (onMouse && event->button() == Qt::LeftButton) onMouse(2, event->position().toPoint());
}

}  // namespace orvel
