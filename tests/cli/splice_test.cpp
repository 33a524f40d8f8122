/*
 * Checks that splice lays two small gray images over each other so that their registration points
 * coincide, and that bad points, a file that does not exist and absent options give the right exit
 * status.
 */
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "process_cli_support.h"

namespace orvel::test {
namespace {

TEST(CliSplice, JoinsAtTheRegistrationPoints) {
    TempDir dir;
    const std::string top = dir / "t.bmp", bottom = dir / "b.bmp", out = dir / "out.bmp";
    WriteGrayBmp(top, {{1, 2}, {3, 4}});
    WriteGrayBmp(bottom, {{10, 20, 30}, {40, 50, 60}});
    ASSERT_EQ(RunCli("splice " + ShellQuote(top) + " " + ShellQuote(bottom) +
                     " --top-point 0,0 --bottom-point 2,1 -o " + ShellQuote(out))
                  .status,
              0);
    // Points count y upwards from the bottom row: 0,0 in the top image is the 3, and 2,1 in the
    // bottom image is the 30. Both land on the same output pixel, where the top image wins. The
    // result grows to 4 x 3 and uncovered corners become 0.
    EXPECT_EQ(Pixels(ReadBmp(out)),
              (std::vector<std::vector<int>>{{0, 0, 1, 2}, {10, 20, 3, 4}, {40, 50, 60, 0}}));
    // The top image is 2 wide, so x runs from 0 to 1 and 2 is just outside; the message must name
    // the option at fault.
    const CliResult off = RunCli("splice " + ShellQuote(top) + " " + ShellQuote(bottom) +
                                 " --top-point 2,0 --bottom-point 0,0 -o " + ShellQuote(out));
    EXPECT_EQ(off.status, 1);
    EXPECT_NE(off.err.find("--top-point"), std::string::npos);
    EXPECT_EQ(RunCli("splice " + ShellQuote(top) + " " + ShellQuote(dir / "gone.bmp") +
                     " --top-point 0,0 --bottom-point 0,0 -o " + ShellQuote(out))
                  .status,
              1);
    // Without the two points the command line is incomplete, hence 2 and not 1.
    EXPECT_EQ(
        RunCli("splice " + ShellQuote(top) + " " + ShellQuote(bottom) + " -o " + ShellQuote(out))
            .status,
        2);
}

}  // namespace
}  // namespace orvel::test
