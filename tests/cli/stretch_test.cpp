/*
 * Checks that stretch changes the color table by default and the pixel values with --pixels, and
 * which bad ranges give status 1 or 2.
 */
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "process_cli_support.h"

namespace orvel::test {
namespace {

TEST(CliStretch, LutByDefaultPixelsOnRequest) {
    TempDir dir;
    const std::string in = dir / "in.bmp", out = dir / "out.bmp";
    WriteGrayBmp(in, {{40, 75}, {100, 120}});
    ASSERT_EQ(RunCli("stretch " + ShellQuote(in) + " 50-100 0-255 -o " + ShellQuote(out)).status,
              0);
    const Dib lut = ReadBmp(out);
    // The stored values stay as they were; only the color they are shown with changes. Level 75
    // lies halfway through 50-100, so it maps to 127.5, expected as 127.
    EXPECT_EQ(Pixels(lut), (std::vector<std::vector<int>>{{40, 75}, {100, 120}}));
    EXPECT_EQ(lut.color(75), (Rgb{127, 127, 127}));
    ASSERT_EQ(
        RunCli("stretch " + ShellQuote(in) + " 50-100 255-0 --pixels -o " + ShellQuote(out)).status,
        0);
    // A reversed output range inverts the image. Levels outside 50-100 take the nearer end: 40
    // becomes 255 and 120 becomes 0.
    EXPECT_EQ(Pixels(ReadBmp(out)), (std::vector<std::vector<int>>{{255, 128}, {1, 0}}));
    // Unlike the output range, the input range may not run backwards. That gives status 1, while a
    // level above 255 or a single number gives 2.
    EXPECT_EQ(RunCli("stretch " + ShellQuote(in) + " 100-50 0-255 -o " + ShellQuote(out)).status,
              1);
    EXPECT_EQ(RunCli("stretch " + ShellQuote(in) + " 0-300 0-255 -o " + ShellQuote(out)).status, 2);
    EXPECT_EQ(RunCli("stretch " + ShellQuote(in) + " 0 0-255 -o " + ShellQuote(out)).status, 2);
}

}  // namespace
}  // namespace orvel::test
