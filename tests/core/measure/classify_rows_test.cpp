#include <gtest/gtest.h>

#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/measure/classify_rows.h"
#include "core/worksheet/worksheet.h"

namespace orvel::test {
namespace {

/// Column 1 (1-based) holds the values, rows 1 … n.
Worksheet Sheet(std::initializer_list<double> values) {
    Worksheet ws;
    int r = 0;
    for (double v : values) ws.PutWorksheetValue(r++, 0, v);
    return ws;
}

ClassifyParams Params() {
    ClassifyParams p;
    p.trainStart = {1, 4, 0, 0};
    p.trainEnd = {3, 4, 0, 0};
    p.feature = {1, 0, 0};
    p.dataStart = 5;
    p.dataEnd = 6;
    p.resultsColumn = 3;
    return p;
}

TEST(ClassifyRows, NearestNormalisedMean) {
    // Class 1: 10, 12, 14 (m 12, s 2); class 2: 30 (m 30, s 1). 16 → 1 (4 vs 196),
    // 27 → 2 (56.25 vs 9).
    Worksheet ws = Sheet({10, 12, 14, 30, 16, 27});
    ASSERT_TRUE(ClassifyRows(ws, Params()).ok());
    EXPECT_EQ(ws.GetWorksheetValue(4, 2, nullptr), 1);
    EXPECT_EQ(ws.GetWorksheetValue(5, 2, nullptr), 2);
    EXPECT_EQ(ws.ColumnUsedRows(2), 6);  // only the data rows are written
}

TEST(ClassifyRows, RepeatedValuesAndSkippedClass) {
    // Class 1: 5, 5, 5 (spread 1, not 0); class 2: 9; class 3 unused; class 4: 20.
    Worksheet ws = Sheet({5, 5, 5, 9, 20, 6, 8.5, 19, 7});
    ClassifyParams p = Params();
    p.trainStart = {1, 4, 0, 5};
    p.trainEnd = {3, 4, 0, 0};  // an end of 0 is the start row
    p.dataStart = 6;
    p.dataEnd = 9;
    ASSERT_TRUE(ClassifyRows(ws, p).ok());
    EXPECT_EQ(ws.GetWorksheetValue(5, 2, nullptr), 1);
    EXPECT_EQ(ws.GetWorksheetValue(6, 2, nullptr), 2);
    EXPECT_EQ(ws.GetWorksheetValue(7, 2, nullptr), 4);
    EXPECT_EQ(ws.GetWorksheetValue(8, 2, nullptr), 1);  // 7: equal distances, lower wins
}

TEST(ClassifyRows, Refusals) {
    Worksheet ws = Sheet({10, 12, 14, 30, 16, 27});
    ClassifyParams one = Params();
    one.trainStart[1] = 0;
    EXPECT_EQ(ClassifyRows(ws, one).id(), msg::NeedTwoClasses);
    ClassifyParams noFeature = Params();
    noFeature.feature = {0, 0, 0};
    EXPECT_EQ(ClassifyRows(ws, noFeature).id(), msg::NeedOneFeature);
    ws.PutWorksheetText(5, 0, "n/a");
    const Status s = ClassifyRows(ws, Params());
    EXPECT_EQ(s.id(), msg::InvalidFeatureValue);
    EXPECT_EQ(StatusText(s),
              "The feature value in row 6, column 1 of the data worksheet is invalid.");
    EXPECT_EQ(ws.ColumnUsedRows(2), 0);  // nothing written
    int focus = -1;
    ClassifyParams bad = Params();
    bad.dataEnd = 4;
    EXPECT_EQ(CheckClassifyFields(bad, 100, 100, &focus).id(), msg::InvalidColumnOrRange);
    EXPECT_EQ(focus, 4);
    bad = Params();
    bad.resultsColumn = 101;
    EXPECT_EQ(CheckClassifyFields(bad, 100, 100, &focus).id(), msg::InvalidColumnNumber);
    EXPECT_TRUE(CheckClassifyFields(Params(), 100, 100).ok());
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

TEST(ClassifyRows, SpreadOfLargeValuesIsExact) {
    // 1e9 + 1, 2, 3: a spread of exactly 1 (the one-pass formula loses it to rounding).
    Worksheet ws = Sheet({1e9 + 1, 1e9 + 2, 1e9 + 3, 1e9 + 10, 1e9 + 4.5, 1e9 + 8});
    ClassifyParams p = Params();
    ASSERT_TRUE(ClassifyRows(ws, p).ok());
    // 1e9 + 4.5: D1 = 2.5² = 6.25 against D2 = 5.5² = 30.25; 1e9 + 8: 36 against 4.
    EXPECT_EQ(ws.GetWorksheetValue(4, 2, nullptr), 1);
    EXPECT_EQ(ws.GetWorksheetValue(5, 2, nullptr), 2);
}

}  // namespace
}  // namespace orvel::test
