/*
 * Checks the statistics of a single column against values worked out by hand, then the edge cases
 * of one value, large values and no numbers, and last the pass over a whole sheet. Cells are
 * written first and the results read from the returned structures.
 */
#include "core/worksheet/worksheet_statistics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvel {
namespace {

TEST(WorksheetStatistics, MatchesHandComputedValues) {
    Worksheet ws;
    // 2, 4, 4, 4, 5, 5, 7, 9 with a text and a gap among them: mean 5, sum of squared
    // deviations 32, sample variance 32/7, median (4 + 5) / 2.
    const double v[] = {2, 4, 4, 4, 5, 5, 7, 9};
    int row = 0;
    for (double x : v) {
        // The text takes row 3 and pushes the third 4 to row 4; later row 6 is skipped, so the
        // data end at row 9. The gap counts as missing along with the text.
        if (row == 3) ws.PutWorksheetText(row++, 1, "n/a");
        if (row == 6) ++row;  // an empty cell
        ws.PutWorksheetValue(row++, 1, x);
    }
    const ColumnStatistics s = ComputeColumnStatistics(ws, 1);
    EXPECT_EQ(s.count, 8);
    EXPECT_EQ(s.missing, 2);
    EXPECT_DOUBLE_EQ(s.mean, 5.0);
    EXPECT_DOUBLE_EQ(s.sd, std::sqrt(32.0 / 7.0));
    EXPECT_DOUBLE_EQ(s.se, std::sqrt(32.0 / 7.0) / std::sqrt(8.0));
    EXPECT_EQ(s.min, 2);
    EXPECT_EQ(s.max, 9);
    EXPECT_EQ(s.sum, 40);
    EXPECT_EQ(s.median, 4.5);
}

TEST(WorksheetStatistics, SmallAndOddColumns) {
    Worksheet ws;
    ws.PutWorksheetValue(0, 0, 3);
    ws.PutWorksheetValue(0, 1, 1e9 + 1);
    ws.PutWorksheetValue(1, 1, 1e9 + 2);
    ws.PutWorksheetValue(2, 1, 1e9 + 3);
    ws.PutWorksheetText(0, 2, "only text");

    const ColumnStatistics one = ComputeColumnStatistics(ws, 0);
    EXPECT_EQ(one.count, 1);
    EXPECT_EQ(one.mean, 3);
    EXPECT_EQ(one.median, 3);
    // With one value the divisor n - 1 is zero, so the deviation and the standard error are
    // undefined, while mean and median still exist.
    EXPECT_TRUE(std::isnan(one.sd));
    EXPECT_TRUE(std::isnan(one.se));

    const ColumnStatistics far = ComputeColumnStatistics(ws, 1);  // far from zero
    // The squares are near 1e18, beyond the integers a double holds exactly, so a formula that
    // subtracts sums of squares would lose the result. The deviations from the mean are -1, 0 and
    // 1, giving sqrt(2 / 2) = 1.
    EXPECT_DOUBLE_EQ(far.sd, 1.0);
    EXPECT_EQ(far.median, 1e9 + 2);

    const ColumnStatistics none = ComputeColumnStatistics(ws, 2);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.missing, 1);
    EXPECT_TRUE(std::isnan(none.mean));
    EXPECT_TRUE(std::isnan(none.min));

    const auto all = ComputeWorksheetStatistics(ws);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].column, 2);
}

}  // namespace
}  // namespace orvel
