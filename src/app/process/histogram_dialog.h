#pragma once
// The Histogram dialog: the histogram of the current 8-bit grey image, computed once when it
// opens, and its Store button, which appends the 256 counts to a worksheet column.

#include <QDialog>
#include <functional>

#include "core/base/msg.h"
#include "core/process/histogram.h"
#include "core/worksheet/worksheet_access.h"

class QLineEdit;

namespace orvel {

class FrameWindow;
class HistogramPlot;
class ImageWindow;

class HistogramDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 56322;

    /// Checks the image (msg::Requires8BitMono unless 8-bit grey) and computes its histogram; on
    /// failure the report is shown and the dialog is not run. Returns 0 or the report's id.
    static int Run(FrameWindow& frame, ImageWindow& window);

    HistogramDialog(FrameWindow& frame, ImageWindow& window);
    /// The outcome of opening: 0 when the histogram was computed.
    int openResult() const { return openResult_; }
    HistogramView& view() { return view_; }
    HistogramPlot* plot() const { return plot_; }
    QLineEdit* columnBox() const { return column_; }
    /// Store: the column box must name a worksheet column (msg::InvalidWorksheetColumn); appends
    /// "Histogram" and the raw counts below its last used row. Returns 0 or the report's id.
    int Store();

  private:
    FrameWindow& frame_;
    HistogramView view_;
    HistogramPlot* plot_ = nullptr;
    QLineEdit* column_ = nullptr;
    int openResult_ = 0;
};

}  // namespace orvel
