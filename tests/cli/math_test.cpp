/*
 * Runs the math command on two images of different shape and checks the arithmetic over the part
 * they share.
 */
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "process_cli_support.h"

namespace orvel::test {
namespace {

TEST(CliMath, OperationsOverTheCommonPart) {
    TempDir dir;
    const std::string a = dir / "a.bmp", b = dir / "b.bmp", out = dir / "out.bmp";
    // The common part is 2 × 2, aligned at the bottom left: the first row here meets the middle
    // row of b.
    WriteGrayBmp(a, {{1, 2, 3}, {100, 200, 255}});
    WriteGrayBmp(b, {{9, 9}, {9, 9}, {200, 100}});
    ASSERT_EQ(
        RunCli("math add " + ShellQuote(a) + " " + ShellQuote(b) + " -o " + ShellQuote(out)).status,
        0);
    EXPECT_EQ(Pixels(ReadBmp(out)), (std::vector<std::vector<int>>{{10, 11}, {255, 255}}));
    ASSERT_EQ(
        RunCli("math subtract " + ShellQuote(a) + " " + ShellQuote(b) + " -o " + ShellQuote(out))
            .status,
        0);
    // Differences are halved and centred on 127: 1 - 9 = -8 gives 123, and 100 - 200 = -100 gives
    // 77.
    EXPECT_EQ(Pixels(ReadBmp(out)), (std::vector<std::vector<int>>{{123, 124}, {77, 177}}));
    ASSERT_EQ(
        RunCli("math average " + ShellQuote(a) + " " + ShellQuote(b) + " -o " + ShellQuote(out))
            .status,
        0);
    EXPECT_EQ(Pixels(ReadBmp(out)), (std::vector<std::vector<int>>{{5, 5}, {150, 150}}));
    EXPECT_EQ(
        RunCli("math multiply " + ShellQuote(a) + " " + ShellQuote(b) + " -o " + ShellQuote(out))
            .status,
        2);
}

}  // namespace
}  // namespace orvel::test
