/*
 * Runs the filter command on a 3 × 3 image whose centre value can be worked out by hand, then
 * tries bad options. A second test runs filter, stretch, math, splice, clearfield and crop on the
 * bundled cells sample, where mostly the exit status is checked. Status 1 means a refused value or
 * unreadable file, 2 a usage error.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "cli_runner.h"
#include "process_cli_support.h"

namespace orvel::test {
namespace {

using Rows = std::vector<std::vector<int>>;

TEST(CliFilter, KindsOptionsAndErrors) {
    TempDir dir;
    const std::string in = dir / "in.bmp", out = dir / "out.bmp";
    WriteGrayBmp(in, {{10, 20, 30}, {40, 45, 60}, {70, 80, 90}});
    ASSERT_EQ(RunCli("filter prewitt-n " + ShellQuote(in) + " -o " + ShellQuote(out)).status, 0);
    // The upper row sums to 60 and the lower to 240; the added 128 keeps negative differences
    // within a byte.
    EXPECT_EQ(Pixels(ReadBmp(out))[1][1], 98);  // (60 - 240) / 6 + 128
    ASSERT_EQ(RunCli("filter ranking --rank 3 " + ShellQuote(in) + " -o " + ShellQuote(out)).status,
              0);
    // Rank counts from the largest value: 90, 80, 70. The third smallest would be 30.
    EXPECT_EQ(Pixels(ReadBmp(out))[1][1], 70);
    ASSERT_EQ(RunCli("filter custom --kernel 0,1,0,0,0,0,0,0,0 --divisor 2 --offset 3 " +
                     ShellQuote(in) + " -o " + ShellQuote(out))
                  .status,
              0);
    // The second kernel entry weights the pixel above the centre, 20, so the result is 13.
    EXPECT_EQ(Pixels(ReadBmp(out))[1][1], 20 / 2 + 3);
    ASSERT_EQ(RunCli("filter averaging --iterations 2 " + ShellQuote(in) + " -o " + ShellQuote(out))
                  .status,
              0);

    // Bad values are refused with the program's own checks and nothing is written.
    const std::string none = dir / "none.bmp";
    const CliResult bad =
        RunCli("filter averaging --divisor 0 " + ShellQuote(in) + " -o " + ShellQuote(none));
    EXPECT_EQ(bad.status, 1);
    EXPECT_FALSE(std::ifstream(none).good());
    EXPECT_EQ(RunCli("filter median --iterations 100 " + ShellQuote(in) + " -o " + ShellQuote(none))
                  .status,
              1);
    EXPECT_EQ(RunCli("filter blur " + ShellQuote(in) + " -o " + ShellQuote(none)).status, 2);
    // The median takes no divisor, so giving one is a usage error, while averaging above accepts
    // the option and refuses only its value.
    EXPECT_EQ(
        RunCli("filter median --divisor 3 " + ShellQuote(in) + " -o " + ShellQuote(none)).status,
        2);
    EXPECT_EQ(
        RunCli("filter median --kernel 1,2 " + ShellQuote(in) + " -o " + ShellQuote(none)).status,
        2);
    // A kernel entry of 1000 is turned down with status 2, unlike the zero divisor, which gives 1.
    EXPECT_EQ(RunCli("filter custom --kernel 1,1,1,1,1000,1,1,1,1 " + ShellQuote(in) + " -o " +
                     ShellQuote(none))
                  .status,
              2);
    const CliResult missing =
        RunCli("filter median " + ShellQuote(dir / "nope.bmp") + " -o " + ShellQuote(none));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("nope.bmp"), std::string::npos);
}

TEST(CliProcess, RunsEachOperationOnTheBundledSample) {
    const std::string cells = SamplePath("cells.bmp");
    // Without the sample the test is skipped rather than failed.
    if (cells.empty()) GTEST_SKIP() << "samples/cells.bmp is not in this checkout";
    TempDir dir;
    const std::string q = ShellQuote(cells);
    // Each kind runs with its default options and overwrites the same output; only the status is
    // checked.
    for (const char* kind :
         {"median", "averaging", "laplacian-4", "laplacian-8", "prewitt-e", "prewitt-n", "ranking",
          "gradient", "sobel-magnitude", "sobel-angle", "roberts-ne", "roberts-nw", "custom"})
        EXPECT_EQ(
            RunCli(std::string("filter ") + kind + " " + q + " -o " + ShellQuote(dir / "f.bmp"))
                .status,
            0)
            << kind;
    EXPECT_EQ(RunCli("stretch " + q + " 20-200 0-255 -o " + ShellQuote(dir / "s.bmp")).status, 0);
    EXPECT_EQ(
        RunCli("stretch " + q + " 20-200 0-255 --pixels -o " + ShellQuote(dir / "s.bmp")).status,
        0);
    // Using the image as both operands guarantees equal sizes.
    EXPECT_EQ(RunCli("math subtract " + q + " " + q + " -o " + ShellQuote(dir / "m.bmp")).status,
              0);
    EXPECT_EQ(RunCli("splice " + q + " " + q + " --top-point 0,0 --bottom-point 100,50 -o " +
                     ShellQuote(dir / "p.bmp"))
                  .status,
              0);
    EXPECT_EQ(RunCli("clearfield " + q + " --pseudo 5,5 --write-clearfield " +
                     ShellQuote(dir / "cf.bmp") + " -o " + ShellQuote(dir / "c.bmp"))
                  .status,
              0);
    // Takes the clear field written by the command before it, so the two must stay in this order.
    EXPECT_EQ(RunCli("clearfield " + q + " " + ShellQuote(dir / "cf.bmp") + " -o " +
                     ShellQuote(dir / "c2.bmp"))
                  .status,
              0);
    EXPECT_EQ(RunCli("crop " + q + " 10,20,99,49 -o " + ShellQuote(dir / "k.bmp")).status, 0);
    const Dib cropped = ReadBmp(dir / "k.bmp");
    // Both corners are included: 99 - 10 + 1 = 90 columns and 49 - 20 + 1 = 30 rows.
    EXPECT_EQ(cropped.width(), 90);
    EXPECT_EQ(cropped.height(), 30);
}

}  // namespace
}  // namespace orvel::test
