/*
 * Checks the merge command, which burns overlay planes into an 8-bit image by giving each plane a
 * pixel value of its own. The tests write an image and planes to a TempDir, run the command and
 * read the merged file back, or check the exit status when a plane does not fit.
 */
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "core/io/image_file.h"
#include "core/io/overlay_files.h"

namespace orvel::test {
namespace {

TEST(CliMerge, BurnsPlanesHighestWins) {
    TempDir dir;
    Dib img = DibCreate(4, 2, 8);
    for (int x = 0; x < 4; ++x) img.view8().at(x, 0) = static_cast<uint8_t>(x);  // 0 … 3 used
    ASSERT_TRUE(WriteImage(dir / "i.bmp", img).ok());
    Dib p1 = DibCreate(4, 2, 1), p3 = DibCreate(4, 2, 1);
    p1.setColor(1, {255, 0, 0});
    p3.setColor(1, {0, 0, 255});
    // The planes overlap at (1, 1) only, while (0, 1) belongs to overlay 1 alone.
    p1.plane().set(0, 1, true);
    p1.plane().set(1, 1, true);
    p3.plane().set(1, 1, true);
    ASSERT_TRUE(WritePlaneFile(dir / "i.ov1", p1).ok());
    // The overlay number comes from the extension, here in upper case to show that both spellings
    // work.
    ASSERT_TRUE(WritePlaneFile(dir / "i.OV3", p3).ok());
    const CliResult r =
        RunCli("merge " + ShellQuote(dir / "i.bmp") + " --plane " + ShellQuote(dir / "i.ov1") +
               " --plane " + ShellQuote(dir / "i.OV3") + " -o " + ShellQuote(dir / "m.bmp"));
    ASSERT_EQ(r.status, 0) << r.err;
    Dib m;
    ASSERT_TRUE(ReadImage(dir / "m.bmp", m).ok());
    EXPECT_EQ(DibGetPixel(m, 0, 1), 4);  // unused values 4 and 5 reserved
    EXPECT_EQ(DibGetPixel(m, 1, 1), 5);  // overlap: overlay 3 wins
    // A pixel under no plane keeps its value.
    EXPECT_EQ(DibGetPixel(m, 2, 0), 2);
    EXPECT_EQ(m.color(4), (Rgb{255, 0, 0}));
    EXPECT_EQ(m.color(5), (Rgb{0, 0, 255}));
}

TEST(CliMerge, BadPlanes) {
    TempDir dir;
    ASSERT_TRUE(WriteImage(dir / "i.bmp", DibCreate(4, 2, 8)).ok());
    // One column narrower than the image, so the sizes differ and the merge fails with 1.
    ASSERT_TRUE(WritePlaneFile(dir / "small.ov1", DibCreate(3, 2, 1)).ok());
    ASSERT_TRUE(WritePlaneFile(dir / "p.bmp", DibCreate(4, 2, 1)).ok());
    EXPECT_EQ(RunCli("merge " + ShellQuote(dir / "i.bmp") + " --plane " +
                     ShellQuote(dir / "small.ov1") + " -o " + ShellQuote(dir / "m.bmp"))
                  .status,
              1);
    // This plane has the right size, but its name carries no overlay number, which counts as a
    // usage error.
    EXPECT_EQ(RunCli("merge " + ShellQuote(dir / "i.bmp") + " --plane " +
                     ShellQuote(dir / "p.bmp") + " -o " + ShellQuote(dir / "m.bmp"))
                  .status,
              2);
    EXPECT_EQ(
        RunCli("merge " + ShellQuote(dir / "i.bmp") + " -o " + ShellQuote(dir / "m.bmp")).status,
        2);
}

}  // namespace
}  // namespace orvel::test
