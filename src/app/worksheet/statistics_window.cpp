/*
 * Keeps a table of figures for each used column, doing sums only for the columns that changed.
 * Model signals note which columns are stale and start a zero-length timer; refresh then updates
 * the cache, copies it to stats_ and fills the table from there. A whole-sheet change drops the
 * cache instead. The model is held by reference and must outlive the window.
 */
#include "app/worksheet/statistics_window.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "app/worksheet/worksheet_model.h"

namespace orvel {

// The order must match the cells array in refresh, which fills the rows by position and counts on
// nine of them.
QStringList StatisticsWindow::statisticNames() {
    return {"Count",   "Missing", "Mean", "Std. Dev.", "Std. Error",
            "Minimum", "Maximum", "Sum",  "Median"};
}

StatisticsWindow::StatisticsWindow(WorksheetModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setWindowTitle("Statistics");
    table_ = new QTableWidget(this);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setRowCount(statisticNames().size());
    table_->setVerticalHeaderLabels(statisticNames());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    pending_.setSingleShot(true);
    pending_.setInterval(0);
    connect(&pending_, &QTimer::timeout, this, &StatisticsWindow::refresh);
    // A negative first column means the whole sheet changed; otherwise c0 to c1 are marked, both
    // ends included. The marks pile up until the timer fires, so several edits lead to one
    // refresh.
    connect(&model_, &WorksheetModel::cellsChanged, this, [this](int c0, int c1, int, int) {
        if (c0 < 0)
            allDirty_ = true;
        else
            for (int c = c0; c <= c1; ++c) dirty_.insert(c);
        pending_.start();
    });
    // A new title changes no figures: with nothing marked as stale, refresh only rewrites headers
    // and cells from the cache.
    connect(&model_, &QAbstractItemModel::headerDataChanged, this, [this] { pending_.start(); });
    refresh();
}

void StatisticsWindow::refresh() {
    pending_.stop();
    const Worksheet& sheet = model_.sheet();
    if (allDirty_) {
        cache_.clear();
        for (int c : sheet.ColumnsInUse()) cache_[c] = ComputeColumnStatistics(sheet, c);
    } else {
        for (int c : dirty_) {
            // A marked column may have been emptied out of the sheet since; it then leaves the
            // cache and so the table.
            if (sheet.FindColumn(c))
                cache_[c] = ComputeColumnStatistics(sheet, c);
            else
                cache_.erase(c);
        }
    }
    allDirty_ = false;
    dirty_.clear();
    stats_.clear();
    // The map is sorted by column number, so the table runs from left to right as the sheet does.
    for (const auto& [c, s] : cache_) stats_.push_back(s);
    table_->setColumnCount(static_cast<int>(stats_.size()));
    QStringList headers;
    for (const ColumnStatistics& s : stats_) {
        const std::string title = sheet.ColumnTitle(s.column);
        headers << (QString::number(s.column + 1) +
                    (title.empty() ? QString() : "\n" + QString::fromStdString(title)));
    }
    table_->setHorizontalHeaderLabels(headers);
    // A figure that could not be worked out is NaN and shows as an empty cell.
    auto number = [&](double v) {
        return std::isnan(v) ? QString()
                             : QString::fromStdString(FormatCellNumber(v, sheet.format()));
    };
    for (int c = 0; c < static_cast<int>(stats_.size()); ++c) {
        const ColumnStatistics& s = stats_[static_cast<size_t>(c)];
        const QString cells[] = {QString::number(s.count),
                                 QString::number(s.missing),
                                 number(s.mean),
                                 number(s.sd),
                                 number(s.se),
                                 number(s.min),
                                 number(s.max),
                                 number(s.sum),
                                 number(s.median)};
        for (int r = 0; r < 9; ++r) {
            // Items are made once and reused, so later refreshes only change their text.
            auto* item = table_->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                table_->setItem(r, c, item);
            }
            item->setText(cells[r]);
        }
    }
}

void StatisticsWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closed();
}

}  // namespace orvel
