/*
 * Looks texts up by id through a ScriptedPrompter, which records whatever is reported to the user.
 * A known id must leave that log empty, while an unknown one gives a fallback text and a report.
 */
#include "core/base/res_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/msg.h"
#include "core/base/prompter.h"

namespace orvel {
namespace {

TEST(ResString, PresentIdGivesItsTextSilently) {
    ScriptedPrompter p;
    EXPECT_STREQ(ResString(p, msg::CantLockMemory), "Can't lock memory");
    EXPECT_TRUE(p.log().empty());
}

TEST(ResString, MissingIdReportsInvalidString) {
    ScriptedPrompter p;
    EXPECT_STREQ(ResString(p, 4242), "Invalid string");
    // Comparing the whole list also fixes the number of reports at one.
    ASSERT_EQ(p.ids(), std::vector<int>{msg::InternalError});
    EXPECT_EQ(p.log()[0].text, "Internal Error: Invalid string");
}

// Loaded texts never go stale: six loads in a row leave the first one intact.
TEST(ResString, EarlierTextsStayValidAfterLaterLoads) {
    ScriptedPrompter p;
    const int ids[] = {msg::CantLockMemory, msg::CantUnlockMemory, msg::CantFreeMemory,
                       msg::InvalidString,  msg::HandleNull,       msg::Note};
    // Raw pointers are kept, so a buffer shared between loads would spoil texts[0].
    std::vector<const char*> texts;
    for (int id : ids) texts.push_back(ResString(p, id));
    EXPECT_STREQ(texts[0], "Can't lock memory");
    EXPECT_STREQ(texts[5], "Note: %s");
    EXPECT_TRUE(p.log().empty());
}

}  // namespace
}  // namespace orvel
