#pragma once
// The table model of the data worksheet: one model row per sheet row, one model column per
// sheet column, over the program's WorksheetDocument. Every change of the sheet, whoever
// makes it (editing, measurements, loads, transforms), arrives here and is passed on as
// Qt model signals, so the views, the statistics and the plot follow it.

#include <QAbstractTableModel>
#include <QFont>
#include <functional>
#include <optional>
#include <string>

#include "core/worksheet/worksheet_file.h"

namespace orvel {

class WorksheetModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit WorksheetModel(WorksheetDocument& document, QObject* parent = nullptr);
    ~WorksheetModel() override;

    WorksheetDocument& document() { return doc_; }
    Worksheet& sheet() { return doc_.sheet; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Horizontal: the 1-based column number and, on a second line, the column's title;
    /// vertical: the 1-based row number.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// The footer text of a column: `DATAWSFOOTERFUNC` when it answers, else the default
    /// footer (empty).
    QString footer(int column) const;
    /// The footer callback (the measurement catalogue installs its measurement names):
    /// nullopt means "use the default footer".
    using FooterFunc = std::function<std::optional<std::string>(int column)>;
    void setFooterFunc(FooterFunc f);

    void setFont(const QFont& font);

  signals:
    /// Cells changed in the rectangle (inclusive, 0-based); all -1 for a whole-sheet change.
    void cellsChanged(int firstColumn, int lastColumn, int firstRow, int lastRow);
    void footersChanged();

  private:
    WorksheetDocument& doc_;
    FooterFunc footer_;
    QFont font_;
    bool fontSet_ = false;
};

}  // namespace orvel
