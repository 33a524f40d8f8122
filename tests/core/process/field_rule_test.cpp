// Every field that takes a typed integer reads it by the same rule: a text one field takes,
// every field takes (within its own range), so no copy of the parser can drift.

#include <gtest/gtest.h>

#include <string>

#include "core/base/field_checks.h"
#include "core/base/msg.h"
#include "core/base/profile.h"
#include "core/base/settings.h"
#include "core/overlay/threshold.h"
#include "core/process/clearfield.h"
#include "core/process/gray_filters.h"
#include "core/worksheet/worksheet_ops.h"

namespace orvel {
namespace {

// What each field makes of `text`, for a value that lies inside every field's range.
struct Reading {
    bool rule, threshold, divisions, iterations, setting, column;
};

Reading ReadEverywhere(const std::string& text) {
    Reading r{};
    r.rule = ParseFieldInteger(text).has_value();
    r.threshold = ValidateThresholdEdits(text, "200").status.ok();
    int divisions = 0;
    r.divisions = ReadDivisions(text, "X", divisions).ok();
    GrayFilter f = InitialGrayFilterTable()[kFilterMedian];
    GrayFilterFields fields = FieldsOfGrayFilter(f);
    fields.iterations = text;
    r.iterations = StoreGrayFilterFields(f, fields).ok();
    Settings s;
    s.ReadFrom(
        Profile::Parse(std::string("[") + kNumericSection + "]\nAxisSampleFreq=" + text + "\n"));
    r.setting = s.AxisSampleFreq() == 5;
    r.column = CheckDialogColumn(text, msg::InvalidWorksheetColumn, nullptr, 10).ok();
    return r;
}

TEST(FieldRule, EveryFieldReadsTheSameTexts) {
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"5", true},    {" 5 ", true},  {"\t5\t", true}, {"+5", true},
        {"05", true},   {"", false},    {"   ", false},  {"5.0", false},
        {"5,0", false}, {"5 5", false}, {"+ 5", false},  {"0x5", false},
        {"5e0", false}, {"++5", false}, {"5x", false},   {"\xef\xbc\x95", false},
    };
    for (const auto& c : cases) {
        const Reading r = ReadEverywhere(c.text);
        EXPECT_EQ(r.rule, c.accepted) << '"' << c.text << '"';
        EXPECT_EQ(r.threshold, c.accepted) << "threshold level \"" << c.text << '"';
        EXPECT_EQ(r.divisions, c.accepted) << "clearfield divisions \"" << c.text << '"';
        EXPECT_EQ(r.iterations, c.accepted) << "filter iterations \"" << c.text << '"';
        EXPECT_EQ(r.setting, c.accepted) << "setting \"" << c.text << '"';
        EXPECT_EQ(r.column, c.accepted) << "worksheet column \"" << c.text << '"';
    }
}

TEST(FieldRule, RangesStayEachFieldsOwn) {
    // A value the rule reads is still refused outside the field's range, and a value beyond
    // 32 bits is no number at all rather than a clamped one.
    int divisions = 0;
    EXPECT_EQ(ReadDivisions("9", "X", divisions).id(), msg::InvalidDivisions);
    EXPECT_FALSE(ValidateThresholdEdits("256", "256").status.ok());
    EXPECT_FALSE(ValidateThresholdEdits("-1", "5").status.ok());
    Settings s;
    s.ReadFrom(Profile::Parse(std::string("[") + kNumericSection +
                              "]\nAxisSampleFreq=4294967301\n"));  // 2^32 + 5
    EXPECT_EQ(s.AxisSampleFreq(), 1);
}

}  // namespace
}  // namespace orvel
