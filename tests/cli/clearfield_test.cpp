/*
 * Runs the clearfield command with a given clear field and with a pseudo one made from the image
 * itself, then checks corrected levels and refusals. The image paths are reused, so each step
 * depends on what was last written to them.
 */
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "process_cli_support.h"

namespace orvel::test {
namespace {

using Rows = std::vector<std::vector<int>>;

TEST(CliClearfield, TrueAndPseudo) {
    TempDir dir;
    const std::string img = dir / "i.bmp", cf = dir / "c.bmp", out = dir / "o.bmp",
                      made = dir / "m.bmp";
    Rows image(8, std::vector<int>(6, 150));
    for (size_t i = 4; i < 8; ++i) image[i] = std::vector<int>(6, 100);
    WriteGrayBmp(img, image);
    WriteGrayBmp(cf, Rows(8, std::vector<int>(6, 200)));
    ASSERT_EQ(
        RunCli("clearfield " + ShellQuote(img) + " " + ShellQuote(cf) + " -o " + ShellQuote(out))
            .status,
        0);
    const Rows got = Pixels(ReadBmp(out));
    // The factor is image over clear field, 150 / 200 = 0.75, and the resulting 137.5 is stored as
    // 137: the fraction is dropped.
    EXPECT_EQ(got[0][0], 137);  // lo 100, hi 150: 100 + 50 · 0.75
    EXPECT_EQ(got[7][0], 125);  // 100 + 50 · 0.5

    Rows ramp(8, std::vector<int>(6));
    // Levels run from 50 to 50 + 70 + 14 = 134, well inside a byte.
    for (size_t i = 0; i < 8; ++i)
        for (size_t x = 0; x < 6; ++x) ramp[i][x] = static_cast<int>(50 + 10 * i + 7 * (x % 3));
    WriteGrayBmp(img, ramp);
    ASSERT_EQ(RunCli("clearfield " + ShellQuote(img) + " --pseudo 2,2 --write-clearfield " +
                     ShellQuote(made) + " -o " + ShellQuote(out))
                  .status,
              0);
    EXPECT_EQ(ReadBmp(made).width(), 6);

    // Zeros in a clear field cannot be divided by, and the command refuses it.
    WriteGrayBmp(cf, Rows(8, std::vector<int>{200, 0, 0, 0, 200, 200}));
    const CliResult zero =
        RunCli("clearfield " + ShellQuote(img) + " " + ShellQuote(cf) + " -o " + ShellQuote(out));
    EXPECT_EQ(zero.status, 1);
    EXPECT_EQ(
        RunCli("clearfield " + ShellQuote(img) + " --pseudo 9,2 -o " + ShellQuote(out)).status, 1);
    // Writing out a clear field goes with --pseudo; together with a given one it is a usage error.
    EXPECT_EQ(RunCli("clearfield " + ShellQuote(img) + " --write-clearfield x.bmp " +
                     ShellQuote(cf) + " -o " + ShellQuote(out))
                  .status,
              2);
}

}  // namespace
}  // namespace orvel::test
