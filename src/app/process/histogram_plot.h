#pragma once
// The drawing of a histogram view: bars on a logarithmic count axis, the value axis, the
// colour bar (modes 1 and 2) or the two handle bands (mode 3). Every number it draws comes
// from the view's layout; the widget only paints.

#include <QWidget>
#include <functional>

#include "core/process/histogram.h"

namespace orvel {

class HistogramPlot : public QWidget {
  public:
    /// Draws `view`, which must outlive the widget. The layout is redone on every resize.
    explicit HistogramPlot(HistogramView& view, QWidget* parent = nullptr);

    HistogramView& view() { return view_; }
    /// Redoes the layout for the current size; false (and nothing drawn) when it fails.
    bool Relayout();
    bool laidOut() const { return laidOut_; }
    /// The lookup table the colour bar shows (e.g. the image window's live one).
    void SetBarPalette(const Palette& lut) {
        view_.palette = lut;
        update();
    }
    /// x of bin 0 in this widget.
    int binOrigin() const { return view_.xLeft; }

    /// Drawn over the histogram on every paint (the stretch markers).
    std::function<void(QPainter&)> paintOver;
    /// Mouse presses, moves and releases in widget coordinates (0 press, 1 move, 2 release).
    std::function<void(int kind, QPoint pos)> onMouse;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    HistogramView& view_;
    bool laidOut_ = false;
};

}  // namespace orvel
