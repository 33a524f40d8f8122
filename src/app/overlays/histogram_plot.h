#pragma once
// Paints a histogram view: bars on a logarithmic count axis, the value axis and the colour
// bar under it (mode 3: no count axis, the two grey handle bands). Every number comes from
// the histogram engine; this widget only draws.

#include <QWidget>

#include "image/palette.h"
#include "process/histogram.h"

namespace orvel {

class HistogramPlot : public QWidget {
  public:
    /// `view` must outlive the widget; it is laid out again whenever the widget is resized.
    explicit HistogramPlot(HistogramView& view, QWidget* parent = nullptr);

    /// The lookup table the colour bar shows (the image window's current one).
    void SetBarPalette(const Palette& lut);
    /// x of bin 0 in this widget.
    int binOrigin() const { return view_.xLeft; }
    QSize sizeHint() const override { return {320, 200}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Layout();

    HistogramView& view_;
    Palette bar_;
    bool laidOut_ = false;
};

}  // namespace orvel
