/*
 * Runs short transform programs on a small sheet and checks the computed cells, the error
 * positions and that a failed or cancelled run leaves no results. Program text counts rows and
 * columns from one and gives cell() the column first, while the C++ calls count from zero and give
 * the row first. RunTransform takes all statements of a program together, so one bad statement
 * also undoes those before it.
 */
#include "core/worksheet/worksheet_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include "core/base/msg.h"

namespace orvel {
namespace {

// The modified flag is cleared after filling, so a test can tell whether the run itself changed
// the sheet.
Worksheet Sheet() {
    Worksheet ws;
    const double a[] = {1, 2, 3, 4};
    const double b[] = {2, 4, 0, 8};
    for (int r = 0; r < 4; ++r) {
        ws.PutWorksheetValue(r, 0, a[r]);
        ws.PutWorksheetValue(r, 1, b[r]);
    }
    ws.setModified(false);
    return ws;
}

// A cell without a number yields -12345, which no test expects. The 0 that GetWorksheetValue gives
// for a text could otherwise pass for a computed zero.
double At(const Worksheet& ws, int row, int col) {
    bool n = false;
    const double v = ws.GetWorksheetValue(row, col, &n);
    return n ? v : -12345;
}

TEST(Transform, GoodStatements) {
    Worksheet ws = Sheet();
    ASSERT_TRUE(RunTransform(ws, "col(3) = col(2) / col(1)").ok());
    EXPECT_EQ(At(ws, 0, 2), 2);
    EXPECT_EQ(At(ws, 2, 2), 0);
    EXPECT_EQ(ws.ColumnUsedRows(2), 4);
    EXPECT_TRUE(ws.modified());

    // Several statements, later ones seeing the earlier results; row numbers and functions;
    // statistics of a whole column; comments.
    const char* program =
        "col(4) = row * 10; col(5) = col(4) + sqrt(col(1))  # roots\n"
        "cell(6, 2) = mean(col(1)) + sd(col(2))\n"
        "col(7) = col(1) - median(col(1)); col(8) = max(col(1), 2)\n"
        "col(9) = count(col(2)) + sum(col(1)) + min(col(1)) + max(col(1))";
    ASSERT_TRUE(RunTransform(ws, program).ok());
    // Row numbers start at one, so the fourth row gives 4 * 10 = 40, and the next statement adds
    // sqrt(4) to make 42.
    EXPECT_EQ(At(ws, 3, 3), 40);
    EXPECT_DOUBLE_EQ(At(ws, 3, 4), 42);
    // The mean of column 1 is 2.5. Column 2 has mean 3.5, and its squared deviations are divided
    // by n - 1 = 3.
    EXPECT_DOUBLE_EQ(At(ws, 1, 5),
                     2.5 + std::sqrt((1.5 * 1.5 + 0.5 * 0.5 + 3.5 * 3.5 + 4.5 * 4.5) / 3));
    EXPECT_EQ(ws.ColumnUsedRows(5), 2);
    EXPECT_EQ(At(ws, 0, 6), -1.5);
    // With two arguments max works row by row, so 1 becomes 2 and 4 stays. With a column alone, as
    // in the ninth column, it gives the largest value of that column.
    EXPECT_EQ(At(ws, 0, 7), 2);
    EXPECT_EQ(At(ws, 3, 7), 4);
    EXPECT_EQ(At(ws, 0, 8), 4 + 10 + 1 + 4);
}

TEST(Transform, MissingInputsEmptyCellsAndNanIsUndefined) {
    Worksheet ws = Sheet();
    ws.PutWorksheetText(1, 0, "bad");
    ws.PutWorksheetValue(9, 9, 1);  // an unrelated long column
    ASSERT_TRUE(
        RunTransform(ws, "col(3) = col(1) * 2; col(4) = sqrt(col(1) - 3); cell(5,1) = cell(1, 2)")
            .ok());
    EXPECT_EQ(At(ws, 0, 2), 2);
    EXPECT_EQ(ws.cell(1, 2).index(), 0u);  // text input: empty result
    // The column that reaches row 9 is not an input, so the result still ends with the fourth row.
    EXPECT_EQ(ws.ColumnUsedRows(2), 4);
    // sqrt(1 - 3) is NaN and is stored as "Undefined", unlike a result with a text input, which
    // stays empty.
    EXPECT_EQ(ws.GetWorksheetText(0, 3), "Undefined");
    EXPECT_EQ(At(ws, 3, 3), 1);
    EXPECT_EQ(ws.cell(0, 4).index(), 0u);

    // A column target is replaced whole, not only its first rows.
    for (int r = 0; r < 20; ++r) ws.PutWorksheetValue(r, 10, 5);
    ASSERT_TRUE(RunTransform(ws, "col(11) = col(1)").ok());
    // The column held twenty rows; the sixteen below the new result must be gone.
    EXPECT_EQ(ws.ColumnUsedRows(10), 4);
}

TEST(Transform, BadStatementsNameStatementAndPositionAndWriteNothing) {
    struct Case {
        const char* program;
        int statement;
        int position;
    };
    // Positions count from one within the statement, not the program: the stray * is character 19
    // of its own line. A missing operand at the end is reported one past the last character, 18
    // for a text of 17.
    const Case cases[] = {
        {"col(3) = col(1) +", 1, 18},    {"col(3) = col(1)\ncol(4) = col(1) + * 2", 2, 19},
        {"col(3) = foo(col(1))", 1, 10}, {"col(3) = col(1) + col(99999)", 1, 19},
        {"col(3) col(1)", 1, 1},         {"col(0) = 1", 1, 1},
        {"cell(1, 70000) = 1", 1, 1},    {"row = 3", 1, 1},
        {"col(3) = mean(2)", 1, 10},     {"col(3) = col(1) = 2", 1, 17},
        {"col(3) = cell(0, 1)", 1, 10},  {"col(3) =", 1, 8},
    };
    for (const Case& c : cases) {
        Worksheet ws = Sheet();
        TransformError e;
        // The valid statement put in front raises each statement number by one and gives the run
        // something to undo.
        const Status s = RunTransform(ws, std::string("col(12) = 1;") + c.program, &e);
        EXPECT_EQ(s.id(), msg::Warning) << c.program;
        EXPECT_EQ(e.statement, c.statement + 1) << c.program;
        EXPECT_EQ(e.position, c.position) << c.program << ": " << e.message;
        EXPECT_NE(s.arg().text().find("Statement " + std::to_string(c.statement + 1) +
                                      ", position " + std::to_string(c.position) + ": "),
                  std::string::npos)
            << s.arg().text();
        EXPECT_EQ(ws.ColumnUsedRows(11), 0) << c.program;  // the first statement was undone
        EXPECT_FALSE(ws.modified());
    }
    Worksheet ws = Sheet();
    EXPECT_EQ(RunTransform(ws, " ; # nothing\n").id(), msg::Warning);
}

TEST(Transform, CancelLeavesTheSheet) {
    Worksheet ws;
    for (int r = 0; r < 10000; ++r) ws.PutWorksheetValue(r, 0, r);
    CancelAfter cancel(2);
    // The source has 10000 rows, yet after a cancel the target must hold none, not a part of them.
    EXPECT_TRUE(RunTransform(ws, "col(2) = col(1)", nullptr, cancel).cancelled());
    EXPECT_EQ(ws.ColumnUsedRows(1), 0);
}

}  // namespace
}  // namespace orvel
