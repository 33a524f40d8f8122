/*
 * Runs the histogram command on a six-pixel image and checks its CSV and JSON output, then its
 * refusal of a 24-bit image, a missing file and a missing argument.
 */
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "core/base/file_util.h"
#include "core/io/image_file.h"
#include "core/io/overlay_files.h"

namespace orvel::test {
namespace {

TEST(CliHistogram, CountsToStandardOutputAndFile) {
    TempDir dir;
    // Three of the six pixels are set below, leaving three zeros. Rows are padded to four bytes,
    // so counting the padding too would give five.
    Dib d = DibCreate(3, 2, 8);
    d.view8().at(0, 0) = 7;
    d.view8().at(1, 1) = 7;
    d.view8().at(2, 1) = 255;
    ASSERT_TRUE(WriteImage(dir / "a.bmp", d).ok());
    const CliResult r = RunCli("histogram " + ShellQuote(dir / "a.bmp"));
    ASSERT_EQ(r.status, 0) << r.err;
    // The line for value 1 shows that levels with no pixels are listed too.
    EXPECT_EQ(r.out.rfind("value,count\n0,3\n1,0\n", 0), 0u);
    // The leading line break keeps this from matching the end of a line such as 17,2.
    EXPECT_NE(r.out.find("\n7,2\n"), std::string::npos);
    EXPECT_NE(r.out.find("\n255,1\n"), std::string::npos);
    ASSERT_EQ(
        RunCli("histogram " + ShellQuote(dir / "a.bmp") + " --csv " + ShellQuote(dir / "h.csv"))
            .status,
        0);
    std::vector<uint8_t> csv;
    ASSERT_TRUE(ReadWholeFile(dir / "h.csv", csv).ok());
    EXPECT_EQ(std::string(csv.begin(), csv.end()), r.out);
    const CliResult j = RunCli("histogram --json " + ShellQuote(dir / "a.bmp"));
    // The position is the level: the 2 stands at index 7.
    EXPECT_NE(j.out.find("\"counts\":[3,0,0,0,0,0,0,2,"), std::string::npos);
}

TEST(CliHistogram, RefusesOtherDepthsAndMissingFiles) {
    TempDir dir;
    ASSERT_TRUE(WriteImage(dir / "c.bmp", DibCreate(2, 2, 24)).ok());
    const CliResult r = RunCli("histogram " + ShellQuote(dir / "c.bmp"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("c.bmp"), std::string::npos);
    EXPECT_EQ(RunCli("histogram " + ShellQuote(dir / "none.bmp")).status, 1);
    EXPECT_EQ(RunCli("histogram").status, 2);
}

}  // namespace
}  // namespace orvel::test
