#pragma once
// The worksheet's cells, stored sparsely: numbers (64-bit reals) or texts.

#include <map>
#include <string>
#include <unordered_map>
#include <variant>

#include "worksheet/worksheet_access.h"

namespace orvel {

using Cell = std::variant<std::monostate, double, std::string>;

class Worksheet : public WorksheetAccess {
public:
    Status PutWorksheetValue(int row, int column, double value) override;
    Status PutWorksheetText(int row, int column, std::string_view text) override;
    double GetWorksheetValue(int row, int column, bool* isNumber) const override;
    std::string GetWorksheetText(int row, int column) const override;
    int ColumnUsedRows(int column) const override;
    void SetColumnTitle(int column, std::string_view title) override;
    std::string ColumnTitle(int column) const override;

    const Cell& cell(int row, int column) const;
    /// Columns that hold at least one cell, ascending.
    std::map<int, std::map<int, Cell>> const& columns() const { return cols_; }
    void Clear();
    bool modified() const { return modified_; }
    void setModified(bool m) { modified_ = m; }

private:
    Status CheckAddress(int row, int column) const;
    std::map<int, std::map<int, Cell>> cols_;  // column → row → cell
    std::unordered_map<int, std::string> titles_;
    bool modified_ = false;
};

}  // namespace orvel
