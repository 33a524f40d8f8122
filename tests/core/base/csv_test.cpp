/*
 * Tests the CSV reader and writer in two dialects, plain CSV and clipboard text, along with header
 * detection and number conversion. Lines made by AppendCsvLine go back through CsvReader by way of
 * ReadAll, so writer and reader check each other. Error positions, headers and numbers are tested
 * with fixed input.
 */
#include "core/base/csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvel {
namespace {

// Gathers the field texts and drops the quoted flag. Next returns false at the end and on an error
// alike, so a caller that cares must look at error; rows read before the error are still returned.
std::vector<std::vector<std::string>> ReadAll(std::string_view text, const CsvDialect& d,
                                              std::string* error = nullptr, int* line = nullptr) {
    CsvReader reader(text, d);
    std::vector<std::vector<std::string>> rows;
    std::vector<CsvField> fields;
    while (reader.Next(fields)) {
        auto& row = rows.emplace_back();
        for (const auto& f : fields) row.push_back(f.text);
    }
    if (error) *error = reader.error();
    if (line) *line = reader.line();
    return rows;
}

using Rows = std::vector<std::vector<std::string>>;

// What one writer writes, the reader of the same dialect reads back field for field.
TEST(Csv, EveryFieldRoundTripsInBothDialects) {
    const std::vector<std::string> fields = {"plain",      "",         "a,b",        "tab\there",
                                             "say \"hi\"", "\"",       "two\nlines", "cr\r\nlf",
                                             " blank ",    "\"starts", "ends\""};
    for (const CsvDialect& d : {kCsv, kClipboardText}) {
        SCOPED_TRACE(d.clipboard ? "clipboard" : "csv");
        std::string text;
        AppendCsvLine(text, fields, d);
        // The second line proves that the reader finds the true end of the first, whose fields
        // contain line breaks of their own.
        AppendCsvLine(text, {"next"}, d);
        EXPECT_EQ(ReadAll(text, d), (Rows{fields, {"next"}}));
    }
}

TEST(Csv, ReaderReportsTheLineOfAnError) {
    const std::pair<const char*, int> cases[] = {
        {"a\n\"x\ny\",1\n\"open", 4},  // the quoted line break counts
        {"a\n\"b\" c,1\n", 2},         // text after the closing quote
        {"\"one\r\ntwo\"\r\n\"x\"y", 3},
    };
    for (const auto& [text, line] : cases) {
        std::string error;
        int at = 0;
        ReadAll(text, kCsv, &error, &at);
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(at, line) << text;
    }
    // The same text on the clipboard is never an error: stray quotes are text.
    EXPECT_EQ(ReadAll("\"open\tx\n\"a\"b\n", kClipboardText), (Rows{{"\"open", "x"}, {"\"a\"b"}}));
}

TEST(Csv, HeaderOnlyWhenTheFirstLineIsNotAllNumbers) {
    auto header = [](std::vector<CsvField> f) { return IsCsvHeader(f); };
    // Blanks around a number and empty fields do not make a line a header; one field of real text
    // does, and nan counts as text.
    EXPECT_FALSE(header({{"1"}, {" -2.5e3 "}, {"+4"}, {""}}));
    EXPECT_FALSE(header({{""}}));
    EXPECT_TRUE(header({{"1"}, {"area"}}));
    EXPECT_TRUE(header({{"1"}, {"nan"}}));
    EXPECT_TRUE(header({{"7", true}}));  // quoted: a text
}

TEST(Csv, RealsKeepEveryDigit) {
    // 0.1 + 0.2 differs from 0.3 only in its last digits, and 5e-324 is the smallest positive
    // double, so any rounding in the text would show.
    for (double v : {0.1 + 0.2, -1.0 / 3.0, 6.02214076e23, 5e-324, 1e300, -0.0}) {
        double back = 0;
        ASSERT_TRUE(ParseCsvNumber(CsvReal(v), back)) << CsvReal(v);
        EXPECT_EQ(back, v);
        // -0.0 == 0.0 holds, so the sign needs its own check.
        EXPECT_EQ(std::signbit(back), std::signbit(v));
    }
    double v;
    // The whole text must be a number; a valid start is not enough. An empty text fails here
    // although the header test accepts an empty field among numbers.
    EXPECT_FALSE(ParseCsvNumber("1.5 mm", v));
    EXPECT_FALSE(ParseCsvNumber("nan", v));
    EXPECT_FALSE(ParseCsvNumber("", v));
}

}  // namespace
}  // namespace orvel
