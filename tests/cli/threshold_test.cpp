/*
 * Checks the threshold command against the core code it should agree with. A ramp image with known
 * values is written to disk and thresholded by the command, and the resulting plane file is
 * compared with one built in memory by BuildThresholdOverlay. The second test covers the --overlay
 * option and the input that must fail without leaving a file.
 */
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "core/base/file_util.h"
#include "core/io/image_file.h"
#include "core/io/overlay_files.h"
#include "core/overlay/threshold.h"

namespace orvel::test {
namespace {

// Each pixel has its own value from 0 to 29, so a level range picks out known positions and a
// flipped row order shows up.
Dib Ramp() {  // 10 × 3, value x + 10·y, not symmetric top to bottom
    Dib d = DibCreate(10, 3, 8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x) d.view8().at(x, y) = static_cast<uint8_t>(x + 10 * y);
    return d;
}

TEST(CliThreshold, PlaneReadsBackAsTheCoreBuildsIt) {
    TempDir dir;
    ASSERT_TRUE(WriteImage(dir / "img.bmp", Ramp()).ok());
    const CliResult r = RunCli("threshold " + ShellQuote(dir / "img.bmp") +
                               " --range 2-4,21-21 -o " + ShellQuote(dir / "img.ov3"));
    ASSERT_EQ(r.status, 0) << r.err;
    Dib plane;
    ASSERT_TRUE(ReadPlaneFile(dir / "img.ov3", plane).ok());

    // The record repeats the command's work in memory. Index 2 is overlay 3, as indexes start at
    // 0, and the levels must be set before the build, which is given no range of its own.
    ImageRecord record = CreateImageRecord("img");
    record.SetImage(Ramp());
    record.planes[2].thresholdLevels = LevelSetFromRanges({{2, 4}, {21, 21}});
    SilentPrompter p;
    NullProgress np;
    ASSERT_TRUE(BuildThresholdOverlay(record, 2, p, np).ok());
    EXPECT_EQ(plane, record.planes[2].bitmap);
    // Value 21 sits at x = 1, y = 2 and is selected; value 1 at x = 1, y = 0 is not. Upside-down
    // rows would swap the two results.
    EXPECT_TRUE(plane.plane().get(1, 2));
    EXPECT_FALSE(plane.plane().get(1, 0));
    EXPECT_EQ(plane.color(1), (Rgb{0, 0, 255}));  // overlay 3 from the extension
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(dir / "img.ov3", bytes).ok());
    EXPECT_EQ(bytes, EncodePlaneFile(record.planes[2].bitmap));
    // A row of 10 one-bit pixels needs 2 bytes and is padded to 4, and there are 3 rows.
    EXPECT_EQ(bytes.size(), 62u + 3 * 4);
}

TEST(CliThreshold, OverlayOptionAndBadInput) {
    TempDir dir;
    ASSERT_TRUE(WriteImage(dir / "img.bmp", Ramp()).ok());
    // The .bmp extension carries no overlay number, so --overlay supplies it and with it the
    // color.
    ASSERT_EQ(RunCli("threshold " + ShellQuote(dir / "img.bmp") + " --range 0-255 --overlay 4 -o " +
                     ShellQuote(dir / "p.bmp"))
                  .status,
              0);
    Dib plane;
    ASSERT_TRUE(ReadPlaneFile(dir / "p.bmp", plane).ok());
    EXPECT_EQ(plane.color(1), (Rgb{255, 255, 0}));
    // No dash, reversed, beyond 255, and not numbers: each is refused as a bad argument with
    // status 2.
    for (const char* range : {"5", "9-3", "0-256", "a-b"})
        EXPECT_EQ(RunCli("threshold " + ShellQuote(dir / "img.bmp") + " --range " + range + " -o " +
                         ShellQuote(dir / "q.ov1"))
                      .status,
                  2)
            << range;
    EXPECT_FALSE(FileExists(dir / "q.ov1"));
    // Here the arguments are fine but the image has 24 bits per pixel, so the run fails with 1.
    ASSERT_TRUE(WriteImage(dir / "c.bmp", DibCreate(3, 3, 24)).ok());
    EXPECT_EQ(RunCli("threshold " + ShellQuote(dir / "c.bmp") + " --range 1-2 -o " +
                     ShellQuote(dir / "q.ov1"))
                  .status,
              1);
    EXPECT_FALSE(FileExists(dir / "q.ov1"));
}

}  // namespace
}  // namespace orvel::test
