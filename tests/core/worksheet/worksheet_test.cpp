/*
 * Drives a Worksheet through single writes, bulk writes, row shifts and number display. Single
 * writes reach the cells at once; between BeginBulkWrite and EndBulkWrite values are buffered by
 * block, and the first value of a column's run sets the row where it starts. Failures come back as
 * a Status whose text names the cell, counted from one. The tests read cells, used row counts and
 * change notices to tell what has been written.
 */
#include "core/worksheet/worksheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/base/messages.h"
#include "core/base/msg.h"

namespace orvel {
namespace {

TEST(Worksheet, NanAndTheMissingValueBecomeUndefined) {
    Worksheet ws;
    ASSERT_TRUE(ws.PutWorksheetValue(0, 0, std::numeric_limits<double>::quiet_NaN()).ok());
    EXPECT_EQ(ws.GetWorksheetText(0, 0), "Undefined");
    // The flag starts as true, so the false below must come from the call.
    bool number = true;
    EXPECT_EQ(ws.GetWorksheetValue(0, 0, &number), 0.0);
    EXPECT_FALSE(number);

    ASSERT_TRUE(ws.PutWorksheetValue(3, 0, 2.5).ok());
    EXPECT_EQ(ws.GetWorksheetValue(3, 0, &number), 2.5);
    EXPECT_TRUE(number);
    EXPECT_EQ(ws.ColumnUsedRows(0), 4);
    ASSERT_TRUE(ws.PutWorksheetValue(3, 0, MissingValue()).ok());
    EXPECT_EQ(ws.GetWorksheetText(3, 0), "Undefined");
    // The missing value replaces the 2.5 by a text and does not clear the cell, so the column
    // keeps its four used rows.
    EXPECT_EQ(ws.ColumnUsedRows(0), 4);
    EXPECT_TRUE(ws.modified());
}

TEST(Worksheet, WritesOutsideTheSheetNameTheCellAndTheSheetSize) {
    Worksheet ws;
    // The four positions lie one step beyond each edge of the sheet.
    for (auto [row, col] : {std::pair{-1, 0}, {0, -1}, {kSheetRows, 0}, {0, kSheetColumns}}) {
        const Status s = ws.PutWorksheetValue(row, col, 1.0);
        EXPECT_EQ(s.id(), msg::PlainText);
        EXPECT_EQ(ws.PutWorksheetText(row, col, "x").id(), msg::PlainText);
    }
    // The message counts from one: row index 65500 is shown as row 65501 and column index 2 as
    // column 3.
    EXPECT_EQ(StatusText(ws.PutWorksheetValue(kSheetRows, 2, 1.0)),
              "Row 65501, column 3 lies outside the data worksheet, which holds 65500 rows and "
              "16300 columns.  The value was not written.");
    // Any other storage code is shown by number.
    EXPECT_EQ(StatusText(WorksheetWriteError(0x0B07)),
              "Error number b07 occurred while accessing the data worksheet.");
    EXPECT_TRUE(ws.PutWorksheetValue(kSheetRows - 1, kSheetColumns - 1, 1.0).ok());
    EXPECT_EQ(ws.CellCount(), 1u);
}

TEST(Worksheet, BulkWritesFillEachColumnInConsecutiveRows) {
    Worksheet ws;
    ws.BeginBulkWrite();
    // Only the row of the first value counts; rows 9 and 20 are ignored and the three values land
    // in rows 5, 6 and 7.
    ASSERT_TRUE(ws.PutWorksheetValue(5, 3, 1).ok());
    ASSERT_TRUE(ws.PutWorksheetValue(9, 3, 2).ok());
    ASSERT_TRUE(ws.PutWorksheetValue(20, 3, 3).ok());
    EXPECT_EQ(ws.ColumnUsedRows(3), 0);  // still buffered
    ASSERT_TRUE(ws.EndBulkWrite().ok());
    EXPECT_FALSE(ws.bulkMode());
    bool n;
    EXPECT_EQ(ws.GetWorksheetValue(5, 3, &n), 1);
    EXPECT_EQ(ws.GetWorksheetValue(6, 3, &n), 2);
    EXPECT_EQ(ws.GetWorksheetValue(7, 3, &n), 3);
    EXPECT_EQ(ws.CellCount(), 3u);
}

TEST(Worksheet, TheBlockAfter1024CellsGoesDirectlyBelow) {
    Worksheet ws;
    int writes = 0;
    // The notice comes once for each block written, not for each cell, first with 1024 rows and
    // then with the single row left over.
    ws.onChanged = [&](int, int, int r0, int r1) {
        ++writes;
        EXPECT_EQ(r1 - r0 + 1, writes == 1 ? kBulkBlockCells : 1);
    };
    ws.BeginBulkWrite();
    for (int i = 0; i < kBulkBlockCells; ++i) ASSERT_TRUE(ws.PutWorksheetValue(10, 0, i).ok());
    EXPECT_EQ(ws.ColumnUsedRows(0), 10 + kBulkBlockCells);  // the full block went in at once
    // The full block ended at row 1033, so this value goes to row 1034 although the call says row
    // 0. It stays in the buffer until EndBulkWrite.
    ASSERT_TRUE(ws.PutWorksheetValue(0, 0, 1024.0).ok());   // the 1025th value
    EXPECT_EQ(ws.ColumnUsedRows(0), 10 + kBulkBlockCells);
    ASSERT_TRUE(ws.EndBulkWrite().ok());
    bool n;
    EXPECT_EQ(ws.GetWorksheetValue(10 + 1023, 0, &n), 1023);
    EXPECT_EQ(ws.GetWorksheetValue(10 + 1024, 0, &n), 1024);
    EXPECT_EQ(writes, 2);
}

TEST(Worksheet, AFailedBlockIsReportedLikeASingleWrite) {
    Worksheet ws;
    ws.BeginBulkWrite();
    // The block starts on the last row but one, so it has room for two values; the third would be
    // row index 65500, reported as row 65501.
    ASSERT_TRUE(ws.PutWorksheetValue(kSheetRows - 2, 1, 1).ok());
    ASSERT_TRUE(ws.PutWorksheetValue(0, 1, 2).ok());
    // The third value would land past the sheet: refused at once, so a writer stops there.
    const Status s = ws.PutWorksheetValue(0, 1, 3);
    EXPECT_EQ(s.id(), msg::PlainText);
    EXPECT_NE(StatusText(s).find("Row 65501, column 2 "), std::string::npos) << StatusText(s);
    EXPECT_TRUE(ws.EndBulkWrite().ok());
    EXPECT_EQ(ws.ColumnUsedRows(1), kSheetRows);  // the two values that fit are written

    // A block is written only when all of it fits.
    ws.BeginBulkWrite();
    Status last;
    // Ten rows remain from the starting row, so the eleventh value is refused and ends the loop.
    // The ten before it are still written by EndBulkWrite.
    for (int i = 0; i < kBulkBlockCells && last.ok(); ++i)
        last = ws.PutWorksheetValue(kSheetRows - 10, 2, i);
    EXPECT_EQ(last.id(), msg::PlainText);
    EXPECT_TRUE(ws.EndBulkWrite().ok());
    EXPECT_EQ(ws.ColumnUsedRows(2), kSheetRows);
}

TEST(Worksheet, ShiftRowsInsertsAndRemoves) {
    Worksheet ws;
    for (int r = 0; r < 4; ++r) ws.PutWorksheetValue(r, 0, r);
    ws.PutWorksheetValue(0, 1, 100);
    // Two rows go in at row 1: the value 0 stays, and 1, 2 and 3 move to rows 3, 4 and 5.
    ASSERT_TRUE(ws.ShiftRows(0, 0, 1, 2).ok());
    bool n;
    EXPECT_EQ(ws.GetWorksheetValue(0, 0, &n), 0);
    EXPECT_EQ(ws.cell(1, 0).index(), 0u);
    EXPECT_EQ(ws.GetWorksheetValue(3, 0, &n), 1);
    EXPECT_EQ(ws.ColumnUsedRows(0), 6);
    EXPECT_EQ(ws.GetWorksheetValue(0, 1, &n), 100);  // other columns stay
    // The two rows removed are the empty ones just inserted, so the column returns to its first
    // state.
    ASSERT_TRUE(ws.ShiftRows(0, 0, 1, -2).ok());
    for (int r = 0; r < 4; ++r) EXPECT_EQ(ws.GetWorksheetValue(r, 0, &n), r);
    EXPECT_EQ(ws.ColumnUsedRows(0), 4);

    ws.PutWorksheetValue(kSheetRows - 1, 5, 1);
    EXPECT_EQ(ws.ShiftRows(5, 5, 0, 1).id(), msg::PlainText);
    EXPECT_EQ(ws.GetWorksheetValue(kSheetRows - 1, 5, &n), 1);
}

TEST(Worksheet, NumberDisplayFollowsTheFormat) {
    struct Case {
        WorksheetFormat f;
        double v;
        const char* shown;
    };
    // 2.5 and 12345 lie exactly halfway at the digits asked for and go to the even digit, giving 2
    // and 1.234e+04. A small negative number that rounds to zero loses its sign. 1e300 would need
    // 301 digits before the point, so it is shown with an exponent even in the fixed format.
    const Case cases[] = {
        {{9, 2, kFormatFixed, 0}, 3.14159, "3.14"},
        {{9, 0, kFormatFixed, 0}, 2.5, "2"},
        {{9, 2, kFormatFixed, 0}, -0.001, "0.00"},
        {{4, 2, kFormatGeneral, 0}, 3.14159, "3.142"},
        {{9, 3, kFormatScientific, 0}, 12345.0, "1.234e+04"},
        {{9, 2, kFormatFixed, 0}, 1e300, "1.00e+300"},
        {{9, 2, kFormatFixed, 0}, std::numeric_limits<double>::quiet_NaN(), "Undefined"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatCellNumber(c.v, c.f), c.shown) << c.v;
}

}  // namespace
}  // namespace orvel
