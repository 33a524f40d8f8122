#pragma once
// A table of numeric columns that grows without a row limit, for batch jobs whose rows go
// straight to a file: eight bytes a cell, where the data worksheet's cells cost many times
// that and stop at kSheetRows.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/worksheet/worksheet_access.h"

namespace orvel {

class ColumnTable final : public WorksheetAccess {
  public:
    int rowCount() const override;
    Status PutWorksheetValue(int row, int column, double value) override;
    Status PutWorksheetText(int row, int column, std::string_view text) override;
    double GetWorksheetValue(int row, int column, bool* isNumber) const override;
    std::string GetWorksheetText(int row, int column) const override;
    int ColumnUsedRows(int column) const override;
    void SetColumnTitle(int column, std::string_view title) override;
    std::string ColumnTitle(int column) const override;
    std::vector<int> TitledColumns() const override;

  private:
    std::vector<double>* Column(int column, int row);
    // Cells as cell words (core/worksheet/cell_word.h); texts of their own in texts_.
    std::vector<std::vector<double>> columns_;
    std::map<std::pair<int, int>, std::string> texts_;
    std::map<int, std::string> titles_;
};

}  // namespace orvel
