#pragma once
// One column of the data worksheet. A column kept densely holds a cell word
// (core/worksheet/cell_word.h) for every row from 0 to its last cell: eight bytes a row, no
// allocation per cell. A column whose cells are few and far apart (a handful typed near the
// bottom of the sheet) would waste most of those words, so it keeps its cells as a sorted list
// of rows with their words instead, and changes back when it fills up; either way a column
// costs at most a few dozen bytes per cell, however its cells are spread. Texts live beside
// the words, keyed by row.

#include <cstddef>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "core/worksheet/cell_word.h"

namespace orvel {

using Cell = std::variant<std::monostate, double, std::string>;

class SheetColumn {
  public:
    /// One past the last non-empty cell (0 for an empty column).
    int usedRows() const {
        if (dense_) return static_cast<int>(words_.size());
        return rows_.empty() ? 0 : rows_.back() + 1;
    }
    size_t cellCount() const { return count_; }
    bool empty() const { return count_ == 0; }
    /// The cell word of a row (the empty word outside the column).
    double Word(int row) const;
    Cell At(int row) const;
    /// The text of a text cell ("Undefined" for a missing value), empty otherwise.
    std::string Text(int row) const;

    /// Calls fn(row, const Cell&) for every non-empty cell, in row order.
    template <class Fn>
    void ForEachCell(Fn&& fn) const {
        ForEachWord([&](int row, double word) { fn(row, CellOf(row, word)); });
    }
    /// Calls fn(row, value) for every numeric cell, in row order.
    template <class Fn>
    void ForEachNumber(Fn&& fn) const {
        ForEachWord([&](int row, double word) {
            if (cell_word::IsNumber(word)) fn(row, word);
        });
    }
    /// Calls fn(row, word) for every non-empty cell, in row order.
    template <class Fn>
    void ForEachWord(Fn&& fn) const {
        if (dense_) {
            for (size_t r = 0; r < words_.size(); ++r)
                if (!cell_word::Holds(words_[r], cell_word::kEmptyBits))
                    fn(static_cast<int>(r), words_[r]);
        } else {
            for (size_t i = 0; i < rows_.size(); ++i) fn(rows_[i], words_[i]);
        }
    }

    /// Writers take rows the caller has checked (0 … the sheet's last row).
    void Put(int row, const Cell& cell);
    void PutNumber(int row, double value);
    void PutText(int row, std::string_view text);
    /// Numbers for rows first … first + count − 1.
    void PutNumbers(int first, const double* values, int count);
    /// Empties rows first … last.
    void Erase(int first, int last);
    /// Moves the cells from `row` down by `count` rows (count > 0; the caller has checked
    /// that they stay in the sheet) or removes `-count` rows there and moves the rest up.
    void ShiftRows(int row, long long count);

    /// Same cells, bit for bit.
    bool SameCells(const SheetColumn& other) const;

  private:
    Cell CellOf(int row, double word) const;
    /// The word of `row` to write into, created empty when the row holds none.
    double& Slot(int row);
    /// Stores a non-empty word, keeping the cell count and the texts in step.
    void Store(int row, double word);
    /// Drops trailing empty words and picks the kind that suits how full the column is.
    void Settle();
    void MakeDense();
    void MakeSparse();

    bool dense_ = true;
    size_t count_ = 0;
    std::vector<double> words_;  // dense: one per row from 0; sparse: one per entry of rows_
    std::vector<int> rows_;      // sparse only, ascending
    std::map<int, std::string> texts_;
};

}  // namespace orvel
