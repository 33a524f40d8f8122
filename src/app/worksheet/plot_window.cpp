/*
 * Draws worksheet columns as a chart from the plot settings and writes that chart to an image or
 * PDF. Every rebuild goes through applyPlotSettings, which throws away all series and axes and
 * makes new ones. Sheet changes reach it through a zero-length timer, while a caller that has
 * altered the settings calls it directly. Model and settings are held by reference and read afresh
 * on each rebuild, so both must outlive the window. Export renders the same view at a temporary
 * size, and closing only sends a signal that lets the owner drop the window.
 */
#include "app/worksheet/plot_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

#include "app/worksheet/worksheet_model.h"
#include "core/worksheet/worksheet_plot.h"

namespace orvel {

PlotWindow::PlotWindow(WorksheetModel& model, const Settings& settings, QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings) {
    setWindowTitle("Data Plot");
    chart_ = new QChart;
    view_ = new QChartView(chart_, this);
    view_->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    resize(340, 300);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* png = new QAction("Export as &PNG...", this);
    auto* pdf = new QAction("Export as P&DF...", this);
    addAction(png);
    addAction(pdf);
    // The extension decides the format in exportTo, so a name typed without one gets the chosen
    // menu item's: "plot" becomes "plot.png" or "plot.pdf". An extension the user typed is kept
    // and wins over the menu item. An empty name means the file dialog was cancelled.
    auto exportAs = [this](const char* filter, const char* ext) {
        QString name = QFileDialog::getSaveFileName(this, "Export Plot", QString(), filter);
        if (name.isEmpty()) return;
        if (QFileInfo(name).suffix().isEmpty()) name += ext;
        if (!exportTo(name, view_->size()))
            QMessageBox::warning(this, "Orvel", "The plot could not be written to " + name + ".");
    };
    connect(png, &QAction::triggered, this, [exportAs] { exportAs("PNG images (*.png)", ".png"); });
    connect(pdf, &QAction::triggered, this, [exportAs] { exportAs("PDF files (*.pdf)", ".pdf"); });
    // A zero interval fires once control is back in the event loop, and start() on a running timer
    // only restarts it. A paste that sends fifty change signals in one go therefore costs one
    // rebuild.
    pending_.setSingleShot(true);
    pending_.setInterval(0);
    connect(&pending_, &QTimer::timeout, this, &PlotWindow::applyPlotSettings);
    connect(&model_, &WorksheetModel::cellsChanged, this, [this] { pending_.start(); });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { pending_.start(); });
    applyPlotSettings();
}

void PlotWindow::applyPlotSettings() {
    // A direct call also covers a rebuild that is still waiting, so the same work is not done
    // twice.
    pending_.stop();
    // removeAllSeries deletes the series, but removeAxis hands the axis back to the caller, so
    // each one must be deleted here or it would leak on every rebuild.
    chart_->removeAllSeries();
    for (QAbstractAxis* a : chart_->axes()) {
        chart_->removeAxis(a);
        delete a;
    }
    const Settings& s = settings_;
    const bool logX = s.PlotXLogarithmic() != 0;
    const bool logY = s.PlotYLogarithmic();
    const bool symbols = s.PlotSymbols(), lines = s.PlotLines();

    QAbstractAxis* ax;
    QAbstractAxis* ay;
    if (logX) {
        auto* a = new QLogValueAxis;
        a->setLabelFormat("%g");
        // -1 lets Qt work out the number of minor ticks itself.
        a->setMinorTickCount(-1);
        ax = a;
    } else {
        ax = new QValueAxis;
    }
    if (logY) {
        auto* a = new QLogValueAxis;
        a->setLabelFormat("%g");
        ay = a;
    } else {
        ay = new QValueAxis;
    }
    // Against the row number the untouched default X title would mislead.
    const bool defaultTitle = s.XAxisLabel() == TextSettingAt(2)->defaultValue;
    ax->setTitleText(s.PlotYVsRow() && defaultTitle ? QString("Row")
                                                    : QString::fromStdString(s.XAxisLabel()));
    ay->setTitleText(QString::fromStdString(s.YAxisLabel()));
    ax->setGridLineVisible(s.PlotGridLines());
    ay->setGridLineVisible(s.PlotGridLines());
    // The axes must be in the chart before the curves are built, because attachAxis works only
    // with an axis the chart already holds.
    chart_->addAxis(ax, Qt::AlignBottom);
    chart_->addAxis(ay, Qt::AlignLeft);
    chart_->setTitle(QString::fromStdString(s.GraphLabel()));

    // `column` counts from 1, as in the settings. The first curve is always wanted; the other two
    // have their own switch.
    struct Curve {
        int column;
        bool used;
    };
    const Curve wanted[] = {{s.Plot0YColumn(), true},
                            {s.Plot1YColumn(), s.Plot1PlotUsed() != 0},
                            {s.Plot2YColumn(), s.Plot2PlotUsed() != 0}};
    // The limits start inside out, so the first point sets all four. If no curve yields a point
    // they stay infinite, which the isfinite test further down uses to leave the axis ranges
    // alone.
    double xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY;
    curves_ = 0;
    // The series joins the chart first, which then owns it; only after that can it be tied to the
    // axes.
    auto attach = [&](QXYSeries* series) {
        chart_->addSeries(series);
        series->attachAxis(ax);
        series->attachAxis(ay);
    };
    for (const Curve& c : wanted) {
        if (!c.used) continue;
        PlotCurveOptions o;
        // Settings count columns from 1 and the sheet from 0: a setting of 3 reads sheet column 2,
        // while the legend name still says "Column 3".
        o.yColumn = c.column - 1;
        if (!s.PlotYVsRow()) o.xColumn = s.PlotXColumn() - 1;
        o.logX = logX;
        o.logY = logY;
        const std::vector<PlotPoint> points = BuildPlotCurve(model_.sheet(), o);
        // Counted even when the column gave no points, so curveCount tells how many curves were
        // asked for, not how many have data.
        ++curves_;
        const std::string title = model_.sheet().ColumnTitle(o.yColumn);
        const QString name = "Column " + QString::number(c.column) +
                             (title.empty() ? QString() : " " + QString::fromStdString(title));
        QList<QPointF> list;
        list.reserve(static_cast<qsizetype>(points.size()));
        for (const PlotPoint& p : points) {
            list.append(QPointF(p.x, p.y));
            xmin = std::min(xmin, p.x);
            xmax = std::max(xmax, p.x);
            ymin = std::min(ymin, p.y);
            ymax = std::max(ymax, p.y);
        }
        QColor colour;
        // With both lines and symbols switched off a line is still drawn, so that the curve does
        // not vanish.
        if (lines || !symbols) {
            auto* line = new QLineSeries;
            line->setName(name);
            line->replace(list);
            attach(line);
            // The chart's theme picks the colour as the series is added, so it can be read only
            // after attach.
            colour = line->color();
        }
        if (symbols) {
            auto* dots = new QScatterSeries;
            dots->setName(name);
            dots->setMarkerSize(7);
            dots->replace(list);
            attach(dots);
            // No line was drawn if the colour is still invalid; the symbols then keep their theme
            // colour, and a regression line falls back to dark grey.
            if (colour.isValid()) {
                dots->setColor(colour);
                dots->setBorderColor(colour);
            }
            // Line and symbols are two series with the same name, so one of the two legend entries
            // is hidden.
            if (lines) chart_->legend()->markers(dots).value(0)->setVisible(false);
        }
        if (s.PlotRegression()) {
            // No fit, no line: FitLine may return nothing, and the curve is then shown without a
            // regression.
            if (auto fit = FitLine(points)) {
                auto* reg = new QLineSeries;
                reg->setName(QString::fromStdString(FitEquation(*fit)));
                QPen pen(colour.isValid() ? colour : QColor(Qt::darkGray));
                pen.setStyle(Qt::DashLine);
                pen.setWidth(2);
                reg->setPen(pen);
                // Sampled across the range, so it is also right on logarithmic axes.
                const double lo = xmin, hi = xmax;
                // The fit is straight in plain coordinates and bends on a logarithmic axis, so two
                // end points would not do. The 51 steps are even on the axis in use: from 1 to
                // 100, step 25 gives x = 10 on a logarithmic axis and 50.5 on a linear one.
                for (int k = 0; k <= 50; ++k) {
                    const double x =
                        logX ? lo * std::pow(hi / lo, k / 50.0) : lo + (hi - lo) * k / 50.0;
                    const double y = fit->intercept + fit->slope * x;
                    // A logarithmic axis has no place for zero or negative values, so that part of
                    // the line is left out.
                    if (!logY || y > 0) reg->append(x, y);
                }
                attach(reg);
            }
        }
    }
    // Linear axes get 5% of the spread on each side, so 0 to 10 shows as -0.5 to 10.5; a single
    // value such as 4 has no spread and gets 1 instead, 3 to 5. Logarithmic axes are widened by a
    // factor, since taking 5% of 1 to 100 off the lower end would fall below zero. Only data
    // points count here, not the regression lines.
    if (std::isfinite(xmin)) {
        const double padX = (xmax - xmin) * 0.05 + (xmax == xmin ? 1 : 0);
        const double padY = (ymax - ymin) * 0.05 + (ymax == ymin ? 1 : 0);
        ax->setRange(logX ? xmin / 1.2 : xmin - padX, logX ? xmax * 1.2 : xmax + padX);
        ay->setRange(logY ? ymin / 1.2 : ymin - padY, logY ? ymax * 1.2 : ymax + padY);
    }
    // A regression line's equation is its legend name, so the legend is needed even for one curve.
    chart_->legend()->setVisible(curves_ > 1 || s.PlotRegression());
}

bool PlotWindow::exportTo(const QString& path, QSize size) {
    if (QFileInfo(path).suffix().compare("pdf", Qt::CaseInsensitive) == 0) {
        QPdfWriter pdf(path);
        pdf.setTitle("Data Plot");
        pdf.setResolution(96);
        // At 96 dots per inch one view pixel is one page unit, so the page fits the view exactly:
        // 800 pixels make 800 * 25.4 / 96 = 211.7 mm.
        pdf.setPageSize(QPageSize(QSizeF(size.width() * 25.4 / 96, size.height() * 25.4 / 96),
                                  QPageSize::Millimeter));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p;
        // Fails when the file cannot be opened; the view has not been resized yet, so there is
        // nothing to put back.
        if (!p.begin(&pdf)) return false;
        const QSize old = view_->size();
        view_->resize(size);
        view_->render(&p);
        view_->resize(old);
        return p.end();
    }
    // The view on screen is borrowed for the picture and must get its old size back before
    // returning. save() then picks the image format from the file extension.
    const QSize old = view_->size();
    view_->resize(size);
    const QPixmap pixmap = view_->grab();
    view_->resize(old);
    return pixmap.save(path);
}

void PlotWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // The controller answers by clearing its pointers and deleting the sub-window later, not at
    // once, as this handler is still running.
    emit closed();
}

}  // namespace orvel
