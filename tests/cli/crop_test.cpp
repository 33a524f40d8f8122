/*
 * Runs the crop command on a 4 × 3 image and checks the pixels kept, the narrow-selection note and
 * the refusals.
 */
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "process_cli_support.h"

namespace orvel::test {
namespace {

TEST(CliCrop, CornersInAnyOrder) {
    TempDir dir;
    const std::string in = dir / "in.bmp", out = dir / "out.bmp";
    WriteGrayBmp(in, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}});
    // Both corners are included and y counts from the bottom: columns 1 to 3 of rows 1 and 2 are
    // the upper two rows listed.
    ASSERT_EQ(RunCli("crop " + ShellQuote(in) + " 3,2,1,1 -o " + ShellQuote(out)).status, 0);
    EXPECT_EQ(Pixels(ReadBmp(out)), (std::vector<std::vector<int>>{{2, 3, 4}, {6, 7, 8}}));
    // A narrow selection is a question in the program; the batch tool says it took the Yes.
    const CliResult narrow = RunCli("crop " + ShellQuote(in) + " 0,0,0,2 -o " + ShellQuote(out));
    ASSERT_EQ(narrow.status, 0) << narrow.err;
    EXPECT_NE(narrow.err.find("very narrow"), std::string::npos) << narrow.err;
    EXPECT_NE(narrow.err.find("[Yes]\n"), std::string::npos) << narrow.err;
    EXPECT_EQ(Pixels(ReadBmp(out)), (std::vector<std::vector<int>>{{1}, {5}, {9}}));
    // A single pixel is refused, though a single column is not.
    EXPECT_EQ(RunCli("crop " + ShellQuote(in) + " 1,1,1,1 -o " + ShellQuote(out)).status, 1);
    // Columns run from 0 to 3, so x = 4 lies outside.
    EXPECT_EQ(RunCli("crop " + ShellQuote(in) + " 0,0,4,1 -o " + ShellQuote(out)).status, 1);
    EXPECT_EQ(RunCli("crop " + ShellQuote(in) + " 0,0,1 -o " + ShellQuote(out)).status, 2);
}

}  // namespace
}  // namespace orvel::test
