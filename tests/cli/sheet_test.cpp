/*
 * Drives the sheet subcommands through RunCli and checks exit status, output text and the files
 * left on disk. The first test is a chain: in.csv becomes s.wkz, which is turned into back.csv and
 * t.csv, and the statistics then read t.csv, so each step needs the one before it. The second test
 * feeds in a broken formula, a junk file and bad arguments, and separates status 1 from status 2.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli_runner.h"

namespace orvel::test {
namespace {

std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(CliSheet, ConvertTransformAndStats) {
    TempDir dir;
    { std::ofstream(dir / "in.csv") << "Length,Width\n2,1\n4,2\n4,n/a\n6,3\n"; }
    const std::string q = ShellQuote(dir / "in.csv");

    ASSERT_EQ(RunCli("sheet convert " + q + " " + ShellQuote(dir / "s.wkz")).status, 0);
    ASSERT_EQ(
        RunCli("sheet convert " + ShellQuote(dir / "s.wkz") + " " + ShellQuote(dir / "back.csv"))
            .status,
        0);
    // Compared byte for byte, so the header, the text cell n/a and the line ends must survive the
    // trip through the .wkz file.
    EXPECT_EQ(Slurp(dir / "back.csv"), Slurp(dir / "in.csv"));

    // cell takes the column first, then the row: cell(4, 1) puts mean(2, 4, 4, 6) = 4 into row 1
    // of column 4. Row 3 holds n/a in column 2, so its product stays empty.
    const CliResult t = RunCli("sheet transform " + ShellQuote(dir / "s.wkz") +
                               " 'col(3) = col(1) * col(2); cell(4, 1) = mean(col(1))' -o " +
                               ShellQuote(dir / "t.csv"));
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(Slurp(dir / "t.csv"),
              "Length,Width,Column 3,Column 4\n2,1,2,4\n4,2,8,\n4,n/a,,\n6,3,18,\n");

    // sd divides by n - 1: column 1 gives sqrt(8 / 3) = 1.633, and se is that over sqrt(4). The
    // gap inside column 3 counts as missing, but the empty cells after the last value of column 4
    // do not. A single value has no sd or se, so both stay empty.
    const CliResult s = RunCli("sheet stats " + ShellQuote(dir / "t.csv") + " --csv -");
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.out,
              "column,count,missing,mean,sd,se,min,max,sum,median\n"
              "1,4,0,4,1.632993161855452,0.816496580927726,2,6,16,4\n"
              "2,3,1,2,1,0.5773502691896258,1,3,6,2\n"
              "3,3,1,9.333333333333334,8.082903768654761,4.666666666666667,2,18,28,8\n"
              "4,1,0,4,,,4,4,4,4\n");
    // JSON cannot leave a value out as CSV does, so the undefined sd must appear as null.
    const CliResult j = RunCli("sheet stats " + ShellQuote(dir / "t.csv") + " --json");
    EXPECT_NE(j.out.find("{\"column\":4,\"count\":1,\"missing\":0,\"mean\":4,\"sd\":null"),
              std::string::npos)
        << j.out;
    EXPECT_EQ(RunCli("sheet stats " + q).status, 0);
}

TEST(CliSheet, FailuresWriteNothing) {
    TempDir dir;
    { std::ofstream(dir / "in.csv") << "a\n1\n"; }
    // The first statement is valid and the second breaks off after the plus. The message must name
    // statement 2, counted from 1, and the valid first statement must not lead to an output file.
    const CliResult bad =
        RunCli("sheet transform " + ShellQuote(dir / "in.csv") +
               " 'col(2) = col(1); col(3) = col(1) +' -o " + ShellQuote(dir / "o.wkz"));
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("Statement 2, position"), std::string::npos) << bad.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "o.wkz"));

    { std::ofstream(dir / "junk.wkz") << "junk"; }
    const CliResult junk =
        RunCli("sheet convert " + ShellQuote(dir / "junk.wkz") + " " + ShellQuote(dir / "o.csv"));
    EXPECT_EQ(junk.status, 1);
    EXPECT_NE(junk.err.find("junk.wkz"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "o.csv"));

    // Status 2 is for the command line itself: an output extension that is not accepted, an
    // unknown subcommand, or transform without -o. The failures above, found in the formula or the
    // file contents, give 1.
    EXPECT_EQ(
        RunCli("sheet convert " + ShellQuote(dir / "in.csv") + " " + ShellQuote(dir / "o.txt"))
            .status,
        2);
    EXPECT_EQ(RunCli("sheet frobnicate x").status, 2);
    EXPECT_EQ(RunCli("sheet transform " + ShellQuote(dir / "in.csv") + " 'col(2)=1'").status, 2);
}

}  // namespace
}  // namespace orvel::test
