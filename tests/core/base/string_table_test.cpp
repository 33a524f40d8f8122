#include "core/base/string_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include "core/base/msg.h"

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
// A conversion here is "%%" or "%", flags, width, precision, an optional "l", "ll" or "h" and
// one of the conversion letters the reports use.
bool ConversionsWellFormed(const std::string& text) {
    const auto in = [](char c, const char* set) { return c != '\0' && std::strchr(set, c); };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        ++i;
        if (i < text.size() && text[i] == '%') continue;
        while (i < text.size() && in(text[i], "-+ #0")) ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        if (i < text.size() && text[i] == '.') {
            ++i;
            if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
                return false;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        }
        if (i < text.size() && text[i] == 'h') ++i;
        if (i < text.size() && text[i] == 'l') ++i;
        if (i < text.size() && text[i] == 'l') ++i;
        if (i >= text.size() || !in(text[i], "diuxXcsfeEgG")) return false;
    }
    return true;
}

TEST(StringTable, EveryConversionIsWellFormed) {
    EXPECT_TRUE(ConversionsWellFormed("%s (.%-2.2dx)%s 100%% %5.2lf %lu"));
    EXPECT_FALSE(ConversionsWellFormed("50%!"));
    EXPECT_FALSE(ConversionsWellFormed("ends in %"));
    for (const auto& e : StringTable())
        EXPECT_TRUE(ConversionsWellFormed(e.text)) << e.id << ": " << e.text;
}

TEST(StringTable, TextsKeepTheirExactForm) {
    struct Case {
        int id;
        const char* text;
    };
    const Case cases[] = {
        {msg::OperationCanceled, "Operation canceled at your request."},
        {msg::MissingErrorText, "Missing Error Text Error:\nID %u"},
        {msg::InvalidString, "Invalid string"},
        // double spaces after a full stop are part of the text
        {msg::AlreadyRunning,
         "An instance of Orvel is already running.  Only one instance is permitted at a time."},
        // two-line column footers break with a real newline
        {msg::ColTally, "Tally/\nObject #"},
        {msg::ColMajAxLen, "Maj Ax\nLen"},
        {msg::ColObjCount, "Obj\nCount"},
        // tab-aligned overlay rows of the image information box
        {msg::OverlayTableHeader, "Overlays   \tRed  \tGreen  \tBlue  \tYellow"},
        {msg::OverlayTableModified, "Modified   \t%c  \t%c  \t%c  \t%c"},
        // menu help keyed by command id
        {msg::HelpClearAllOverlays, "Clear all of the overlays"},
        {msg::HelpThreshold, "Create an overlay from an image via intensity thresholding."},
        // the same text as its twin, kept under its own id
        {msg::ClickCalibrationPointAtUser,
         "Click on calibration point %d at (%5.2lf,%5.2lf) Current Uncalibrated Location: %d,%d"},
        {msg::ImageFileFilter, "*.TIF;*.DIB;*.OV?;*.BMP;*.RLE"},
        {msg::DriverC, "VIDCAPC.DLL"},
    };
    for (const auto& c : cases) {
        const char* text = LookupString(c.id);
        ASSERT_NE(text, nullptr) << c.id;
        EXPECT_STREQ(text, c.text) << c.id;
    }
}

}  // namespace
}  // namespace orvel
