#include "base/string_table.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace orvel {
namespace {

TEST(StringTable, SortedWithoutDuplicateIds) {
    const auto table = StringTable();
    ASSERT_FALSE(table.empty());
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].id, table[i].id) << "entry " << i << " (id " << table[i].id << ")";
}

TEST(StringTable, EveryEntryIsFoundAndGapsAreNot) {
    const auto table = StringTable();
    for (const auto& e : table) {
        EXPECT_EQ(LookupString(e.id), e.text) << e.id;
        ASSERT_NE(e.text, nullptr) << e.id;
        EXPECT_STRNE(e.text, "") << e.id;
    }
    for (size_t i = 1; i < table.size(); ++i) {
        if (table[i].id - table[i - 1].id > 1) {
            EXPECT_EQ(LookupString(table[i - 1].id + 1), nullptr) << table[i - 1].id + 1;
        }
    }
    EXPECT_EQ(LookupString(0), nullptr);
    EXPECT_EQ(LookupString(-1), nullptr);
    EXPECT_EQ(LookupString(table.front().id - 1), nullptr);
    EXPECT_EQ(LookupString(table.back().id + 1), nullptr);
}

// Every text is used as a printf-style format, so a stray "%" would garble or crash a report.
TEST(StringTable, EveryConversionIsWellFormed) {
    const std::regex conversion(R"(%(%|[-+ #0]*[0-9]*(\.[0-9]+)?(l|ll|h)?[diuxXcsfeEgG]))");
    for (const auto& e : StringTable()) {
        const std::string text = e.text;
        std::string rest = std::regex_replace(text, conversion, "");
        EXPECT_EQ(rest.find('%'), std::string::npos) << e.id << ": " << text;
    }
}

TEST(StringTable, TextsKeepTheirExactForm) {
    struct Case {
        int id;
        const char* text;
    };
    const Case cases[] = {
        {16735, "Operation canceled at your request."},
        {16070, "Missing Error Text Error:\nID %u"},
        {18149, "Invalid string"},
        // double spaces after a full stop are part of the text
        {16710,
         "An instance of Orvel is already running.  Only one instance is permitted at a time."},
        // two-line column footers break with a real newline
        {22572, "Tally/\nObject #"},
        {22588, "Maj Ax\nLen"},
        {22595, "Obj\nCount"},
        // tab-aligned overlay rows of the image information box
        {22756, "Overlays   \tRed  \tGreen  \tBlue  \tYellow"},
        {22759, "Modified   \t%c  \t%c  \t%c  \t%c"},
        // menu help keyed by command id
        {15011, "Clear all of the overlays"},
        {6013, "Create an overlay from an image via intensity thresholding."},
        // the same text as its twin, kept under its own id
        {18157,
         "Click on calibration point %d at (%5.2lf,%5.2lf) Current Uncalibrated Location: %d,%d"},
        {20380, "*.TIF;*.DIB;*.OV?;*.BMP;*.RLE"},
        {25075, "VIDCAPC.DLL"},
    };
    for (const auto& c : cases) {
        const char* text = LookupString(c.id);
        ASSERT_NE(text, nullptr) << c.id;
        EXPECT_STREQ(text, c.text) << c.id;
    }
}

}  // namespace
}  // namespace orvel
