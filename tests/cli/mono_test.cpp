/*
 * Converts a small colour image with the mono command and checks the grey values, then that an
 * image already grey is refused.
 */
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "core/base/file_util.h"
#include "core/io/image_file.h"
#include "core/io/overlay_files.h"

namespace orvel::test {
namespace {

TEST(CliMono, ColourToGrey) {
    TempDir dir;
    Dib c = DibCreate(3, 1, 24);
    c.view24().at(0, 0) = {0, 0, 255};  // red
    c.view24().at(1, 0) = {255, 255, 255};
    c.view24().at(2, 0) = {128, 128, 128};
    ASSERT_TRUE(WriteImage(dir / "c.bmp", c).ok());
    const CliResult r =
        RunCli("mono " + ShellQuote(dir / "c.bmp") + " -o " + ShellQuote(dir / "g.bmp"));
    ASSERT_EQ(r.status, 0) << r.err;
    Dib g;
    ASSERT_TRUE(ReadImage(dir / "g.bmp", g).ok());
    EXPECT_TRUE(DibIsGray8(g));
    // A plain average of the channels would give 85, so 67 shows a weighted sum; equal channels
    // must keep their value, as the next two pixels show.
    EXPECT_EQ(DibGetPixel(g, 0, 0), 67);
    EXPECT_EQ(DibGetPixel(g, 1, 0), 255);
    EXPECT_EQ(DibGetPixel(g, 2, 0), 128);
    // An 8-bit input fails with 1 and leaves no output file.
    ASSERT_TRUE(WriteImage(dir / "grey.bmp", DibCreate(2, 2, 8)).ok());
    EXPECT_EQ(
        RunCli("mono " + ShellQuote(dir / "grey.bmp") + " -o " + ShellQuote(dir / "x.bmp")).status,
        1);
    EXPECT_FALSE(FileExists(dir / "x.bmp"));
}

}  // namespace
}  // namespace orvel::test
