#include "base/res_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/prompter.h"

namespace orvel {
namespace {

TEST(ResString, PresentIdGivesItsTextSilently) {
    ScriptedPrompter p;
    EXPECT_STREQ(ResString(p, 16270), "Can't lock memory");
    EXPECT_TRUE(p.log().empty());
}

TEST(ResString, MissingIdReportsInvalidString) {
    ScriptedPrompter p;
    EXPECT_STREQ(ResString(p, 4242), "Invalid string");
    ASSERT_EQ(p.ids(), std::vector<int>{16100});
    EXPECT_EQ(p.log()[0].text, "Internal Error: Invalid string");
}

// Loaded texts never go stale: six loads in a row leave the first one intact.
TEST(ResString, EarlierTextsStayValidAfterLaterLoads) {
    ScriptedPrompter p;
    const int ids[] = {16270, 16280, 16300, 18149, 19001, 16050};
    std::vector<const char*> texts;
    for (int id : ids) texts.push_back(ResString(p, id));
    EXPECT_STREQ(texts[0], "Can't lock memory");
    EXPECT_STREQ(texts[5], "Note: %s");
    EXPECT_TRUE(p.log().empty());
}

}  // namespace
}  // namespace orvel
