/*
 * Runs the binfilter command on small plane files and checks its exit status and, for the boundary
 * kind, the pixels written. Planes are built in memory, saved to a TempDir, passed by quoted path
 * and read back. Status 1 means a value out of range, 2 an unknown kind.
 */
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "core/io/overlay_files.h"

namespace orvel::test {
namespace {

TEST(CliBinfilter, BoundaryOfASquare) {
    TempDir dir;
    Dib p = DibCreate(9, 9, 1);
    // The square stays two pixels clear of the plane's border, so border handling does not affect
    // its outline.
    for (int y = 2; y <= 6; ++y)
        for (int x = 2; x <= 6; ++x) p.plane().set(x, y, true);
    ASSERT_TRUE(WritePlaneFile(dir / "s.ov1", p).ok());
    const CliResult r = RunCli("binfilter boundary " + ShellQuote(dir / "s.ov1") + " -o " +
                               ShellQuote(dir / "b.ov1"));
    ASSERT_EQ(r.status, 0) << r.err;
    Dib b;
    ASSERT_TRUE(ReadPlaneFile(dir / "b.ov1", b).ok());
    int set = 0;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) set += b.plane().get(x, y);
    // The 5 × 5 square has 25 pixels; without its 3 × 3 interior, 16 remain.
    EXPECT_EQ(set, 16);
    EXPECT_FALSE(b.plane().get(4, 4));
    ASSERT_EQ(RunCli("binfilter dilate-residues " + ShellQuote(dir / "b.ov1") +
                     " --iterations 2 -o " + ShellQuote(dir / "d.ov1"))
                  .status,
              0);
}

TEST(CliBinfilter, RangeMessagesAndUnknownKinds) {
    TempDir dir;
    ASSERT_TRUE(WritePlaneFile(dir / "s.ov1", DibCreate(9, 9, 1)).ok());
    const CliResult r = RunCli("binfilter erode " + ShellQuote(dir / "s.ov1") +
                               " --iterations 101 -o " + ShellQuote(dir / "o.ov1"));
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(RunCli("binfilter dilate " + ShellQuote(dir / "s.ov1") + " --edge-speed 6 -o " +
                     ShellQuote(dir / "o.ov1"))
                  .status,
              1);
    // Disabled fields are not checked.
    EXPECT_EQ(RunCli("binfilter boundary " + ShellQuote(dir / "s.ov1") + " --iterations 0 -o " +
                     ShellQuote(dir / "o.ov1"))
                  .status,
              0);
    // An unknown kind is a usage error, so the status is 2 rather than 1.
    EXPECT_EQ(RunCli("binfilter melt " + ShellQuote(dir / "s.ov1") + " -o x").status, 2);
}

}  // namespace
}  // namespace orvel::test
