/*
 * Exercises the clipboard path of the worksheet: cells become tab-separated text, and pasting
 * parses such text back into numbers, texts and blanks. Insert mode decides whether a paste or a
 * delete shifts the cells below or leaves them where they are. Quoting lets tabs and line breaks
 * inside a cell survive the trip.
 */
#include "core/worksheet/worksheet_edit.h"

#include <gtest/gtest.h>
#include "core/base/msg.h"

namespace orvel {
namespace {

TEST(WorksheetEdit, CopyPasteRoundTripsAsTabSeparatedText) {
    Worksheet ws;
    ws.PutWorksheetValue(0, 0, 0.1 + 0.2);
    ws.PutWorksheetText(0, 1, "label");
    ws.PutWorksheetValue(1, 1, -4);
    // The range lists columns before rows: columns 0 to 2, rows 0 to 1. Column 2 is blank, hence
    // the tab at the end of each line.
    const std::string tsv = CopyCells(ws, {0, 2, 0, 1});
    EXPECT_EQ(tsv, "0.30000000000000004\tlabel\t\n\t-4\t\n");

    Worksheet other;
    CellRange got;
    ASSERT_TRUE(PasteCells(other, 5, 3, tsv, &got).ok());
    EXPECT_EQ(got.firstRow, 5);
    // Three fields from column 3 end at column 5; the blank last field counts for the range but
    // creates no cell, so CellCount is 3.
    EXPECT_EQ(got.lastColumn, 5);
    bool n;
    EXPECT_EQ(other.GetWorksheetValue(5, 3, &n), 0.1 + 0.2);
    EXPECT_EQ(other.GetWorksheetText(5, 4), "label");
    EXPECT_EQ(other.GetWorksheetValue(6, 4, &n), -4);
    EXPECT_EQ(other.CellCount(), 3u);

    // From another spreadsheet: CR LF line ends, ragged rows.
    ASSERT_TRUE(PasteCells(other, 0, 0, "1\t2\r\n3\r\n", nullptr).ok());
    EXPECT_EQ(other.GetWorksheetValue(1, 0, &n), 3);
    EXPECT_EQ(other.GetWorksheetValue(0, 1, &n), 2);

    // The first line would fit in the last row, the second has no row left, so the paste is
    // refused.
    EXPECT_EQ(PasteCells(other, kSheetRows - 1, 0, "1\n2", nullptr).id(), msg::PlainText);
}

TEST(WorksheetEdit, InsertModeMovesCellsOverwriteModeReplaces) {
    Worksheet ws;
    for (int r = 0; r < 3; ++r) ws.PutWorksheetValue(r, 0, r + 1);  // 1 2 3
    ws.setInsertMode(true);
    ASSERT_TRUE(PasteCells(ws, 1, 0, "9\n8", nullptr).ok());  // 1 9 8 2 3
    bool n;
    EXPECT_EQ(ws.GetWorksheetValue(1, 0, &n), 9);
    EXPECT_EQ(ws.GetWorksheetValue(3, 0, &n), 2);
    EXPECT_EQ(ws.ColumnUsedRows(0), 5);
    // In insert mode a delete closes the gap: rows 1 and 2 go, and 2 and 3 move up.
    ASSERT_TRUE(DeleteCells(ws, {0, 0, 1, 2}).ok());  // 1 2 3
    EXPECT_EQ(ws.GetWorksheetValue(1, 0, &n), 2);
    EXPECT_EQ(ws.ColumnUsedRows(0), 3);

    ws.setInsertMode(false);
    ASSERT_TRUE(PasteCells(ws, 1, 0, "7", nullptr).ok());  // 1 7 3
    EXPECT_EQ(ws.GetWorksheetValue(1, 0, &n), 7);
    EXPECT_EQ(ws.ColumnUsedRows(0), 3);
    ASSERT_TRUE(DeleteCells(ws, {0, 0, 0, 0}).ok());
    // In overwrite mode the cell is only emptied, so the values below stay put and the used length
    // is still 3.
    EXPECT_EQ(ws.cell(0, 0).index(), 0u);
    EXPECT_EQ(ws.ColumnUsedRows(0), 3);
}

TEST(WorksheetEdit, FieldsWithTabsAndLineBreaksTravelQuoted) {
    Worksheet ws;
    ws.PutWorksheetText(0, 0, "two\nlines");
    ws.PutWorksheetText(0, 1, "tab\there");
    ws.PutWorksheetText(1, 0, "\"quoted\"");
    ws.PutWorksheetText(1, 1, "say \"hi\"");
    const std::string tsv = CopyCells(ws, {0, 1, 0, 1});
    // A cell that starts with a quote is wrapped and its quotes doubled, or pasting would strip
    // them; quotes further inside need no wrapping.
    EXPECT_EQ(tsv, "\"two\nlines\"\t\"tab\there\"\n\"\"\"quoted\"\"\"\tsay \"hi\"\n");
    Worksheet back;
    ASSERT_TRUE(PasteCells(back, 0, 0, tsv, nullptr).ok());
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(back.GetWorksheetText(r, c), ws.GetWorksheetText(r, c));
    EXPECT_EQ(back.CellCount(), 4u);
    // A quote that does not close before a separator is just text.
    ASSERT_TRUE(PasteCells(back, 5, 0, "\"open\tx\n\"a\"b\n", nullptr).ok());
    // The next quote after the opening one is followed by a letter, so the tab and the line break
    // still separate cells.
    EXPECT_EQ(back.GetWorksheetText(5, 0), "\"open");
    EXPECT_EQ(back.GetWorksheetText(5, 1), "x");
    EXPECT_EQ(back.GetWorksheetText(6, 0), "\"a\"b");
}

TEST(WorksheetEdit, TypedTexts) {
    EXPECT_EQ(CellFromText(" 12.5 "), Cell(12.5));
    EXPECT_EQ(CellFromText("1e3"), Cell(1000.0));
    EXPECT_EQ(CellFromText(""), Cell());
    EXPECT_EQ(CellFromText("  "), Cell());
    // The whole text has to be a number; a leading 12 is not enough.
    EXPECT_EQ(CellFromText("12 mm"), Cell(std::string("12 mm")));
    EXPECT_EQ(CellFromText("nan"), Cell(std::string("nan")));
}

}  // namespace
}  // namespace orvel
