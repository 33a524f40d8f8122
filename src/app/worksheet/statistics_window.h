#pragma once
// The statistics window: count, missing, mean, standard deviation, standard error, minimum,
// maximum, sum and median of every used worksheet column, recomputed whenever the sheet
// changes (changes arriving together are folded into one recomputation).

#include <QTimer>
#include <QWidget>
#include <map>
#include <set>
#include <vector>

#include "core/worksheet/worksheet_statistics.h"

class QTableWidget;

namespace orvel {

class WorksheetModel;

class StatisticsWindow : public QWidget {
    Q_OBJECT
  public:
    explicit StatisticsWindow(WorksheetModel& model, QWidget* parent = nullptr);

    /// Recomputes now (sub-command 10, "refresh").
    void refresh();
    const std::vector<ColumnStatistics>& statistics() const { return stats_; }
    QTableWidget* table() const { return table_; }

    /// Row labels, in order.
    static QStringList statisticNames();

  signals:
    void closed();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    WorksheetModel& model_;
    QTableWidget* table_;
    QTimer pending_;
    std::vector<ColumnStatistics> stats_;
    // Only the columns that changed are computed again; a whole-sheet change redoes all.
    std::map<int, ColumnStatistics> cache_;
    std::set<int> dirty_;
    bool allDirty_ = true;
};

}  // namespace orvel
