#include "core/base/wait_stack.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

TEST(WaitStack, PairsRestoreTheCursorBeforeTheFirstStart) {
    WaitStack w;
    EXPECT_TRUE(w.Start(7));  // 7 = the cursor the hourglass replaced
    EXPECT_TRUE(w.Start(1));  // nested: the hourglass itself
    EXPECT_EQ(w.End(), CursorToken{1});
    EXPECT_EQ(w.End(), CursorToken{7});
    EXPECT_EQ(w.depth(), 0);
}

TEST(WaitStack, FortyNineLevelsNestAndTheFiftiethIsLost) {
    WaitStack w;
    for (CursorToken t = 1; t <= 49; ++t) EXPECT_TRUE(w.Start(t)) << t;
    EXPECT_EQ(w.depth(), 49);
    EXPECT_FALSE(w.Start(50));  // overwrites slot 49, which is never given back
    EXPECT_FALSE(w.Start(51));
    EXPECT_EQ(w.depth(), 49);
    for (CursorToken t = 49; t >= 1; --t) EXPECT_EQ(w.End(), t) << t;
    EXPECT_EQ(w.depth(), 0);
    EXPECT_EQ(w.End(), std::nullopt);  // the 50th EndWait finds the stack empty
}

TEST(WaitStack, EndWithoutStartLeavesTheCursor) {
    WaitStack w;
    EXPECT_EQ(w.End(), std::nullopt);
    EXPECT_EQ(w.depth(), 0);
    EXPECT_TRUE(w.Start(3));
    EXPECT_EQ(w.End(), CursorToken{3});
}

}  // namespace
}  // namespace orvel
