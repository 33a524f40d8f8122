/*
 * Runs the binmath command on two tiny planes, reads the results back and checks single pixels,
 * the overlay colour and the raw padding bits. Errors in the command line give status 2, while
 * planes that do not fit together give 1.
 */
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "core/io/overlay_files.h"

namespace orvel::test {
namespace {

TEST(CliBinmath, OperationsOnPlaneFiles) {
    TempDir dir;
    // Nine pixels need a second byte in each row, with one pixel in it and seven bits of padding.
    Dib a = DibCreate(9, 2, 1), b = DibCreate(9, 2, 1);
    a.plane().set(0, 0, true);
    a.plane().set(8, 1, true);
    b.plane().set(8, 1, true);
    ASSERT_TRUE(WritePlaneFile(dir / "a.ov1", a).ok());
    ASSERT_TRUE(WritePlaneFile(dir / "b.ov2", b).ok());
    ASSERT_EQ(RunCli("binmath and " + ShellQuote(dir / "a.ov1") + " " + ShellQuote(dir / "b.ov2") +
                     " -o " + ShellQuote(dir / "c.ov4"))
                  .status,
              0);
    Dib c;
    ASSERT_TRUE(ReadPlaneFile(dir / "c.ov4", c).ok());
    EXPECT_FALSE(c.plane().get(0, 0));
    EXPECT_TRUE(c.plane().get(8, 1));
    // The colour goes with the .ov4 name of the output, not with either input.
    EXPECT_EQ(c.color(1), (Rgb{255, 255, 0}));
    ASSERT_EQ(
        RunCli("binmath not " + ShellQuote(dir / "a.ov1") + " -o " + ShellQuote(dir / "n.ov1"))
            .status,
        0);
    Dib n;
    ASSERT_TRUE(ReadPlaneFile(dir / "n.ov1", n).ok());
    EXPECT_FALSE(n.plane().get(0, 0));
    EXPECT_TRUE(n.plane().get(1, 0));
    // Inverting 0x80 0x00 gives 0x7F 0xFF; clearing the seven padding bits leaves 0x80.
    EXPECT_EQ(n.row(0)[1], 0x80);  // bit 8 set, the padding clear
}

TEST(CliBinmath, UsageAndSizeErrors) {
    TempDir dir;
    ASSERT_TRUE(WritePlaneFile(dir / "a.ov1", DibCreate(9, 2, 1)).ok());
    ASSERT_TRUE(WritePlaneFile(dir / "b.ov1", DibCreate(8, 2, 1)).ok());
    EXPECT_EQ(RunCli("binmath nand " + ShellQuote(dir / "a.ov1") + " -o x.ov1").status, 2);
    // A two-operand kind given a single plane is a usage error.
    EXPECT_EQ(RunCli("binmath and " + ShellQuote(dir / "a.ov1") + " -o x.ov1").status, 2);
    EXPECT_EQ(RunCli("binmath or " + ShellQuote(dir / "a.ov1") + " " + ShellQuote(dir / "b.ov1") +
                     " -o " + ShellQuote(dir / "x.ov1"))
                  .status,
              1);
}

}  // namespace
}  // namespace orvel::test
