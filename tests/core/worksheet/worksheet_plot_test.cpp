/*
 * Checks how worksheet columns become plot points, which rows are dropped on the way, and how a
 * straight line is fitted to points and written as an equation.
 */
#include "core/worksheet/worksheet_plot.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

TEST(WorksheetPlot, CurvesSkipNonNumbersAndNonPositiveValuesOnLogAxes) {
    Worksheet ws;
    const double x[] = {1, 2, -3, 4, 0};
    const double y[] = {3, 5, 7, 0, 11};
    for (int r = 0; r < 5; ++r) {
        ws.PutWorksheetValue(r, 0, x[r]);
        ws.PutWorksheetValue(r, 1, y[r]);
    }
    ws.PutWorksheetText(5, 1, "note");
    ws.PutWorksheetValue(6, 1, 13);  // no x in this row

    // With no x column, x is the row number counted from one. The text in row 5 is skipped without
    // closing the gap, so the sixth point, from row 6, has x = 7.
    auto vsRow = BuildPlotCurve(ws, {1, std::nullopt, false, false});
    ASSERT_EQ(vsRow.size(), 6u);
    EXPECT_EQ(vsRow[5].x, 7);
    EXPECT_EQ(BuildPlotCurve(ws, {1, 0, false, false}).size(), 5u);
    // A log x axis drops x = -3 and x = 0, leaving three points; a log y axis also drops the one
    // with y = 0.
    EXPECT_EQ(BuildPlotCurve(ws, {1, 0, true, false}).size(), 3u);
    EXPECT_EQ(BuildPlotCurve(ws, {1, 0, true, true}).size(), 2u);
    EXPECT_TRUE(BuildPlotCurve(ws, {9, 0, false, false}).empty());
}

TEST(WorksheetPlot, RegressionLine) {
    const auto f = FitLine({{1, 3}, {2, 5}, {3, 7}});
    ASSERT_TRUE(f);
    EXPECT_DOUBLE_EQ(f->slope, 2);
    EXPECT_DOUBLE_EQ(f->intercept, 1);
    EXPECT_DOUBLE_EQ(f->r2, 1);
    EXPECT_EQ(FitEquation(*f), "y = 1 + 2x");
    EXPECT_EQ(FitEquation({2, -0.5, 1}), "y = 2 - 0.5x");
    EXPECT_FALSE(FitLine({{1, 1}}));
    // Two points with the same x have no spread in x, so no slope exists.
    EXPECT_FALSE(FitLine({{1, 1}, {1, 2}}));
}

}  // namespace
}  // namespace orvel
