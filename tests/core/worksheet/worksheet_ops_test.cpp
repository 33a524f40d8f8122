/*
 * Checks the helpers that append data below a column, read the column numbers typed in dialogs,
 * recognise worksheet file names and set column titles. Each sheet test builds a Worksheet in
 * memory, calls the helper and reads the cells or titles back. Rows and columns count from zero in
 * the calls, but from one in dialog text and in messages.
 */
#include "core/worksheet/worksheet_ops.h"

#include <gtest/gtest.h>

#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/worksheet/worksheet.h"

namespace orvel {
namespace {

TEST(AppendColumnValues, AppendsBelowTheUsedRowsAfterTheHeader) {
    Worksheet ws;
    ws.PutWorksheetValue(2, 4, 7);
    const double v[] = {1.5, 2.5};
    // Row 2 is the last used row, so the header goes to row 3 and the values to rows 4 and 5. The
    // words appended further down bring no header and go on at row 6.
    ASSERT_TRUE(AppendColumnValues(ws, 4, v, "Area").ok());
    EXPECT_EQ(ws.GetWorksheetText(3, 4), "Area");
    bool n;
    EXPECT_EQ(ws.GetWorksheetValue(4, 4, &n), 1.5);
    EXPECT_EQ(ws.GetWorksheetValue(5, 4, &n), 2.5);
    const int16_t w[] = {-3, 32767};
    ASSERT_TRUE(AppendColumnWords(ws, w, 4).ok());
    EXPECT_EQ(ws.GetWorksheetValue(6, 4, &n), -3);
    EXPECT_EQ(ws.GetWorksheetValue(7, 4, &n), 32767);
}

TEST(AppendColumnValues, AFullColumnReports18077AndWritesNothing) {
    Worksheet ws;
    ws.PutWorksheetValue(kSheetRows - 1, 2, 1);  // last used row is the sheet's last row
    const double v[10] = {};
    const Status s = AppendColumnValues(ws, 2, v, "Header");
    EXPECT_EQ(s.id(), msg::Note);
    // Rows left, the 1-based column, and the rows needed counting the header row.
    EXPECT_EQ(s.arg().text(), "0 empty rows in col. 3, 11 rows needed");
    // The one cell is the number put in before the call, so neither the header nor a part of the
    // values was written.
    EXPECT_EQ(ws.CellCount(), 1u);

    Worksheet almost;
    almost.PutWorksheetValue(kSheetRows - 11, 0, 1);  // 10 rows left
    // Ten values and a header are one row too many. A null header takes no row, so the same ten
    // values then end exactly on the sheet's last row.
    EXPECT_EQ(AppendColumnValues(almost, 0, v, "H").arg().text(),
              "10 empty rows in col. 1, 11 rows needed");
    EXPECT_TRUE(AppendColumnValues(almost, 0, v, nullptr).ok());
    EXPECT_EQ(almost.ColumnUsedRows(0), kSheetRows);
}

TEST(CheckDialogColumn, AcceptsOneToTheColumnCount) {
    struct Case {
        const char* text;
        int column;
    };  // column -1 = rejected
    // Blanks around the number and a plus sign are accepted; trailing letters and a decimal point
    // are not. The last text is larger than a 64-bit integer can hold and must be rejected, not
    // wrapped into range.
    const Case cases[] = {
        {"1", 0}, {" 16300 ", 16299}, {"16301", -1}, {"0", -1}, {"-2", -1},
        {"", -1}, {"3x", -1},         {"2.0", -1},   {"+7", 6}, {"99999999999999999999", -1}};
    for (const Case& c : cases) {
        // No case expects -5, so a call that succeeds without setting the column fails the
        // comparison.
        int col = -5;
        const Status s = CheckDialogColumn(c.text, msg::InvalidColumnNumber, &col);
        if (c.column < 0) {
            EXPECT_EQ(s.id(), msg::InvalidColumnNumber) << c.text;
        } else {
            EXPECT_TRUE(s.ok()) << c.text;
            EXPECT_EQ(col, c.column);
        }
    }
}

TEST(CheckDialogColumn, RangeNeedsTheSecondNotBelowTheFirst) {
    int failing = -1, a = -1, b = -1;
    EXPECT_TRUE(
        CheckDialogColumnRange("2", "2", msg::InvalidDestinationColumn, &failing, &a, &b).ok());
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    // The failing index tells which of the two entries is at fault, 0 for the first and 1 for the
    // second. A reversed range such as 3 to 2 is blamed on the second.
    EXPECT_EQ(CheckDialogColumnRange("x", "2", msg::InvalidDestinationColumn, &failing).id(),
              msg::InvalidDestinationColumn);
    EXPECT_EQ(failing, 0);
    EXPECT_EQ(CheckDialogColumnRange("3", "2", msg::InvalidDestinationColumn, &failing).id(),
              msg::InvalidDestinationColumn);
    EXPECT_EQ(failing, 1);
    EXPECT_EQ(CheckDialogColumnRange("3", "", msg::InvalidDestinationColumn, &failing).id(),
              msg::InvalidDestinationColumn);
    EXPECT_EQ(failing, 1);
}

TEST(WorksheetOps, FileNamesAndTitles) {
    for (const char* yes : {"a.wkz", "/x/B.WKZ", "c.Wkz"})
        EXPECT_TRUE(IsWorksheetFileName(yes)) << yes;
    for (const char* no : {"a.wkz.bak", "wkz", "/dir.wkz/file", "a.wk", "a.wkzz", "a.csv"})
        EXPECT_FALSE(IsWorksheetFileName(no)) << no;

    Worksheet ws;
    ws.SetColumnTitle(0, "(old)");
    ws.SetColumnTitle(7, "(px)");
    // The list replaces the titles as a whole: columns 0 and 7 are not in it and lose theirs, and
    // the empty title leaves column 3 untitled.
    SetWorksheetTitles(ws, {{1, "(µm)"}, {2, "(µm)"}, {3, ""}});
    EXPECT_EQ(ws.TitledColumns(), (std::vector<int>{1, 2}));
    EXPECT_EQ(ws.ColumnTitle(1), "(µm)");
}

}  // namespace
}  // namespace orvel
