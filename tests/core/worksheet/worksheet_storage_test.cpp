// The sheet keeps a column densely or as a sorted list, whichever suits how its cells are
// spread, and changes kind as cells come and go; these tests drive it across those changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/worksheet/worksheet.h"

namespace orvel {
namespace {

using Model = std::map<std::pair<int, int>, Cell>;  // (column, row) → cell

// Rebuilds from the model what the sheet should report, then compares totals, used extents, column
// list and cells. The map is ordered by column and then row, so each column's list comes out in
// ascending rows, the order in which ForEachCell must deliver its cells.
void ExpectMatches(const Worksheet& ws, const Model& model, int step) {
    ASSERT_EQ(ws.CellCount(), model.size()) << "step " << step;
    int usedColumns = 0, usedRows = 0;
    std::map<int, std::vector<std::pair<int, Cell>>> byColumn;
    for (const auto& [at, cell] : model) {
        usedColumns = std::max(usedColumns, at.first + 1);
        usedRows = std::max(usedRows, at.second + 1);
        byColumn[at.first].emplace_back(at.second, cell);
    }
    EXPECT_EQ(ws.UsedColumns(), usedColumns) << "step " << step;
    EXPECT_EQ(ws.UsedRows(), usedRows) << "step " << step;
    std::vector<int> used;
    for (const auto& [c, cells] : byColumn) used.push_back(c);
    // This must be fatal: the loop below dereferences FindColumn for each of these columns without
    // testing the result.
    ASSERT_EQ(ws.ColumnsInUse(), used) << "step " << step;
    for (const auto& [c, cells] : byColumn) {
        std::vector<std::pair<int, Cell>> seen;
        ws.FindColumn(c)->ForEachCell([&](int r, const Cell& cell) { seen.emplace_back(r, cell); });
        ASSERT_EQ(seen, cells) << "column " << c << " step " << step;
        EXPECT_EQ(ws.ColumnUsedRows(c), cells.back().first + 1);
        // The first, middle and last cells are also read one at a time, since a lookup by row can
        // go wrong where a walk through the column does not.
        for (size_t i : {size_t{0}, cells.size() / 2, cells.size() - 1})
            ASSERT_EQ(ws.cell(cells[i].first, c), cells[i].second);
    }
}

// Random edits over a few columns, rows drawn both from a crowded band (dense columns) and
// from the whole sheet (sparse ones), checked after each against a plain map of cells.
TEST(WorksheetStorage, RandomEditsMatchAPlainMapOfCells) {
    // The fixed seed gives the same edits on each run with the same library, so the step number in
    // a failure leads back to the edit behind it.
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // One row in four is drawn from the whole sheet, the others from the first 1501 rows.
    auto anyRow = [&] { return pick(0, 3) == 0 ? pick(0, kSheetRows - 1) : pick(0, 1500); };
    Worksheet ws;
    Model model;
    for (int step = 0; step < 300; ++step) {
        const int op = pick(0, 9);
        if (op <= 4) {  // one cell
            const int r = anyRow(), c = pick(0, 4);
            Cell cell;
            switch (pick(0, 4)) {
                case 0:
                    cell = pick(-50, 50) / 4.0;
                    break;
                case 1:
                    cell = std::numeric_limits<double>::quiet_NaN();
                    break;
                case 2:
                    cell = std::to_string(step) + " t";
                    break;
                case 3:
                    cell = std::string("Undefined");
                    break;
                // The cell stays empty here, and putting an empty cell erases what was there.
                default:
                    break;
            }
            ASSERT_TRUE(ws.PutCell(r, c, cell).ok());
            // The model has to follow the sheet's own rules: an empty cell is no entry at all, and
            // NaN is kept as the text "Undefined". NaN could not stay in the model as a number,
            // because it never compares equal to itself.
            if (std::holds_alternative<std::monostate>(cell))
                model.erase({c, r});
            else if (const double* d = std::get_if<double>(&cell); d && std::isnan(*d))
                model[{c, r}] = std::string("Undefined");
            else
                model[{c, r}] = cell;
        } else if (op <= 6) {  // a run of numbers in bulk
            // Now and then a long run, which fills a sparse column up to dense.
            const int c = pick(0, 4), n = pick(0, 15) ? pick(1, 1500) : pick(5000, 30000);
            // The start is pulled up so that the run ends inside the sheet: with 65500 rows, a run
            // of 30000 starts at row 35500 at the latest.
            const int r0 = std::min(anyRow(), kSheetRows - n);
            ws.BeginBulkWrite();
            for (int i = 0; i < n; ++i) ASSERT_TRUE(ws.PutWorksheetValue(r0 + i, c, i * 0.5).ok());
            ASSERT_TRUE(ws.EndBulkWrite().ok());
            // The model takes the values only after EndBulkWrite, when the sheet has written out
            // what was still buffered.
            for (int i = 0; i < n; ++i) model[{c, r0 + i}] = i * 0.5;
        } else if (op == 7) {
            const int c0 = pick(0, 4), c1 = pick(c0, 5), r0 = anyRow();
            // The end may lie far below the last row, and c1 may be column 5, which no edit fills,
            // so clearing has to cope with ranges that reach past the data and the sheet.
            const int r1 = r0 + (pick(0, 5) ? pick(0, 2000) : pick(10000, 60000));
            ws.ClearRange(c0, c1, r0, r1);
            for (auto it = model.begin(); it != model.end();)
                it = it->first.first >= c0 && it->first.first <= c1 && it->first.second >= r0 &&
                             it->first.second <= r1
                         ? model.erase(it)
                         : std::next(it);
        } else {
            const int c0 = pick(0, 4), c1 = pick(c0, 5), row = anyRow();
            // A positive count inserts rows and a negative one removes them. One removal in six or
            // so may span up to 40000 rows, which can empty most of a column.
            const int count = pick(0, 1) ? pick(1, 900) : -pick(1, pick(0, 5) ? 900 : 40000);
            bool fits = true;
            // An insertion fits only if no cell at or below the row, in the chosen columns, is
            // pushed out: row 65000 moved by 500 would be row 65500, one past the last. A single
            // such cell refuses the whole shift, and the model then stays as it was.
            for (const auto& [at, cell] : model)
                if (count > 0 && at.first >= c0 && at.first <= c1 && at.second >= row &&
                    at.second + count >= kSheetRows)
                    fits = false;
            EXPECT_EQ(ws.ShiftRows(c0, c1, row, count).ok(), fits) << "step " << step;
            if (fits) {
                Model moved;
                for (auto& [at, cell] : model) {
                    const auto [c, r] = at;
                    // Cells outside the columns or above the row stay. With count -3 at row 10,
                    // rows 10 to 12 vanish and row 13 moves to row 10.
                    if (c < c0 || c > c1 || r < row)
                        moved[at] = cell;
                    else if (count > 0 || r >= row - count)
                        moved[{c, r + count}] = cell;
                }
                model = std::move(moved);
            }
        }
        ExpectMatches(ws, model, step);
        // A fatal failure inside ExpectMatches returns only from that function, so the test has to
        // stop itself before later steps pile up on a wrong sheet.
        if (HasFatalFailure()) return;
        for (int probe = 0; probe < 20; ++probe) {  // reads between and beyond the cells
            const int r = anyRow(), c = pick(0, 5);
            const auto it = model.find({c, r});
            ASSERT_EQ(ws.cell(r, c), it == model.end() ? Cell() : it->second);
        }
    }
    const Worksheet copy = ws;
    EXPECT_TRUE(copy.SameCells(ws));
    ExpectMatches(copy, model, -1);
}

TEST(WorksheetStorage, AColumnFilledToTheLastRowButOneShiftsOnceThenRefuses) {
    Worksheet ws;
    ws.BeginBulkWrite();
    // Rows 0 to kSheetRows - 2 are filled, each with its own row number, so a cell's value later
    // tells where it came from.
    for (int r = 0; r < kSheetRows - 1; ++r) ASSERT_TRUE(ws.PutWorksheetValue(r, 2, r).ok());
    ASSERT_TRUE(ws.EndBulkWrite().ok());
    ASSERT_EQ(ws.ColumnUsedRows(2), kSheetRows - 1);

    ASSERT_TRUE(ws.ShiftRows(0, 3, 10, 1).ok());
    EXPECT_EQ(ws.ColumnUsedRows(2), kSheetRows);
    // Index 0 is the empty alternative of Cell, so the inserted row holds nothing, not a zero.
    EXPECT_EQ(ws.cell(10, 2).index(), 0u);
    EXPECT_EQ(ws.cell(kSheetRows - 1, 2), Cell(double(kSheetRows - 2)));
    EXPECT_EQ(ws.CellCount(), static_cast<size_t>(kSheetRows - 1));

    EXPECT_FALSE(ws.ShiftRows(2, 2, 0, 1).ok());  // the last cell would leave the sheet
    // The refused shift must move nothing, neither the first cell nor the last.
    EXPECT_EQ(ws.cell(0, 2), Cell(0.0));
    EXPECT_EQ(ws.cell(kSheetRows - 1, 2), Cell(double(kSheetRows - 2)));

    // This takes out the empty row inserted before, and each number is back in the row it names.
    ASSERT_TRUE(ws.ShiftRows(2, 2, 10, -1).ok());
    EXPECT_EQ(ws.ColumnUsedRows(2), kSheetRows - 1);
    EXPECT_EQ(ws.cell(10, 2), Cell(10.0));
    ASSERT_TRUE(ws.ShiftRows(2, 2, 0, -kSheetRows).ok());  // every row removed
    EXPECT_EQ(ws.CellCount(), 0u);
    EXPECT_EQ(ws.UsedColumns(), 0);
}

TEST(WorksheetStorage, ATextOverwrittenByANumberAndBack) {
    Worksheet ws;
    ASSERT_TRUE(ws.PutWorksheetText(5, 0, "label").ok());
    ASSERT_TRUE(ws.PutWorksheetValue(5, 0, 1.5).ok());
    EXPECT_EQ(ws.GetWorksheetText(5, 0), "");
    EXPECT_EQ(ws.cell(5, 0), Cell(1.5));
    ASSERT_TRUE(ws.PutWorksheetText(5, 0, "again").ok());
    bool number = true;
    EXPECT_EQ(ws.GetWorksheetValue(5, 0, &number), 0.0);
    EXPECT_FALSE(number);
    EXPECT_EQ(ws.cell(5, 0), Cell(std::string("again")));
    // A bulk block over the text replaces it too, and a later delete above moves no stale text.
    ws.BeginBulkWrite();
    // Both writes name row 4, but in bulk mode the second value goes to the row below the first,
    // which is where the text stands.
    ASSERT_TRUE(ws.PutWorksheetValue(4, 0, 7).ok());
    ASSERT_TRUE(ws.PutWorksheetValue(4, 0, 8).ok());
    ASSERT_TRUE(ws.EndBulkWrite().ok());
    EXPECT_EQ(ws.cell(5, 0), Cell(8.0));
    // Removing row 0 brings the numbers up from rows 4 and 5 to rows 3 and 4. The 8 now in row 4
    // must not bring back the text it replaced.
    ASSERT_TRUE(ws.ShiftRows(0, 0, 0, -1).ok());
    EXPECT_EQ(ws.cell(4, 0), Cell(8.0));
    EXPECT_EQ(ws.GetWorksheetText(4, 0), "");
    EXPECT_EQ(ws.CellCount(), 2u);
}

}  // namespace
}  // namespace orvel
