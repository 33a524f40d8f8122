#include "core/worksheet/column_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/worksheet/worksheet.h"

namespace orvel {
namespace {

// The batch table stands in for the data worksheet wherever rows go to a file, so the two
// must read back the same after the same writes: numbers, missing values, texts, and texts
// overwritten by numbers and the other way round.
TEST(ColumnTable, ReadsBackAsTheWorksheetDoes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Write {
        int row, column;
        bool text;
        double value;
        const char* words;
    };
    const Write writes[] = {
        {0, 0, false, 1.5, ""},         {1, 0, false, nan, ""},
        {2, 0, true, 0, "Undefined"},   {3, 0, true, 0, "a note"},
        {3, 0, false, -2.0, ""},        {0, 1, true, 0, "kept"},
        {5, 1, false, 7.0, ""},         {5, 1, true, 0, "replaced"},
        {6, 2, true, 0, ""},            {1, 3, false, -nan, ""},
        {2, 3, false, std::numeric_limits<double>::infinity(), ""},
    };
    ColumnTable table;
    Worksheet sheet;
    for (WorksheetAccess* s : {static_cast<WorksheetAccess*>(&table),
                               static_cast<WorksheetAccess*>(&sheet)})
        for (const Write& w : writes) {
            const Status st = w.text ? s->PutWorksheetText(w.row, w.column, w.words)
                                     : s->PutWorksheetValue(w.row, w.column, w.value);
            ASSERT_TRUE(st.ok());
        }
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(table.ColumnUsedRows(column), sheet.ColumnUsedRows(column)) << column;
        for (int row = 0; row < 8; ++row) {
            bool tableNumber = false, sheetNumber = false;
            const double a = table.GetWorksheetValue(row, column, &tableNumber);
            const double b = sheet.GetWorksheetValue(row, column, &sheetNumber);
            EXPECT_EQ(tableNumber, sheetNumber) << row << "," << column;
            EXPECT_EQ(a, b) << row << "," << column;
            EXPECT_EQ(table.GetWorksheetText(row, column), sheet.GetWorksheetText(row, column))
                << row << "," << column;
        }
    }
}

}  // namespace
}  // namespace orvel
