#pragma once
// "Data Plot": up to three Y curves from worksheet columns against the row number or an X
// column, with symbols, lines or both, optional regression lines with their equations, grid
// lines, titles and logarithmic axes (values ≤ 0 are left out there), and a legend when
// more than one curve is shown. Follows the sheet as it changes; exports PNG and PDF.

#include <QTimer>
#include <QWidget>

#include "core/base/settings.h"

class QChart;
class QChartView;

namespace orvel {

class WorksheetModel;

class PlotWindow : public QWidget {
    Q_OBJECT
  public:
    PlotWindow(WorksheetModel& model, const Settings& settings, QWidget* parent = nullptr);

    /// Rebuilds every curve and axis from the plot settings (`ApplyPlotSettings`).
    void applyPlotSettings();
    QChart* chart() const { return chart_; }
    QChartView* chartView() const { return view_; }
    /// Data curves shown (regression lines not counted).
    int curveCount() const { return curves_; }

    /// Writes the plot as an image (PNG by the file's extension) or, for ".pdf", as a PDF
    /// page. False when the file cannot be written.
    bool exportTo(const QString& path, QSize size = QSize(800, 600));

  signals:
    void closed();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    WorksheetModel& model_;
    const Settings& settings_;
    QChart* chart_;
    QChartView* view_;
    QTimer pending_;
    int curves_ = 0;
};

}  // namespace orvel
