/*
 * Runs the convert command over the bundled samples and over damaged images. The first test chains
 * the formats, each output becoming the next input, and compares the final file with the original.
 * The second checks that failures report a message and leave nothing in the output directory.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "bad_image_fixtures.h"
#include "cli_runner.h"
#include "core/base/file_util.h"

namespace orvel::test {
namespace {

// Uses EXPECT because the fatal ASSERT macros need a function returning void; after a failed read
// the test carries on with whatever b holds.
std::vector<uint8_t> Bytes(const std::string& path) {
    std::vector<uint8_t> b;
    EXPECT_TRUE(ReadWholeFile(path, b).ok()) << path;
    return b;
}

// Counts the direct entries of a directory, subdirectories included, so a leftover temporary file
// or a newly made folder shows up.
size_t FilesIn(const std::filesystem::path& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

TEST(CliConvert, EverySampleSurvivesEveryFormat) {
    TempDir dir;
    for (const char* name : {"cells", "palette", "colour"}) {
        SCOPED_TRACE(name);
        const std::string bmp = std::string(ORVEL_SOURCE_DIR) + "/samples/" + name + ".bmp";
        // BMP → TIFF → PNG → RLE → DIB → BMP gives back the very same bytes.
        std::string from = bmp;
        // A loss at any step is carried forward, so the one comparison after the loop covers the
        // whole chain.
        for (const char* ext : {".tif", ".png", ".rle", ".dib", ".bmp"}) {
            const std::string to = dir / (std::string(name) + ext);
            const CliResult r = RunCli("convert " + ShellQuote(from) + " " + ShellQuote(to));
            ASSERT_EQ(r.status, 0) << r.err;
            from = to;
        }
        EXPECT_EQ(Bytes(from), Bytes(bmp));
    }
    // Reads a file that the loop left behind, as do the conversions below.
    const CliResult info = RunCli("info " + ShellQuote(dir / "cells.rle"));
    EXPECT_NE(info.out.find("compression RLE8"), std::string::npos) << info.out;
    const CliResult png = RunCli("info " + ShellQuote(dir / "palette.png"));
    EXPECT_NE(png.out.find("format: PNG"), std::string::npos) << png.out;
    // JPEG is lossy: read, never written.
    const CliResult jpeg =
        RunCli("convert " + ShellQuote(dir / "cells.png") + " " + ShellQuote(dir / "c.jpg"));
    EXPECT_EQ(jpeg.status, 1);
    EXPECT_NE(jpeg.err.find("c.jpg"), std::string::npos) << jpeg.err;
    // A 24-bit image cannot be RLE-compressed: written plainly, with a note.
    const CliResult note =
        RunCli("convert " + ShellQuote(dir / "colour.bmp") + " " + ShellQuote(dir / "c.rle"));
    EXPECT_EQ(note.status, 0);
    EXPECT_NE(note.err.find("note: RLE compression needs 8 bits"), std::string::npos) << note.err;
}

TEST(CliConvert, BadInputWritesNothing) {
    // Inputs and outputs have separate directories, so the output count must be exactly zero after
    // a refusal.
    TempDir in, out;
    for (const BadImage& bad : BadImageFixtures()) {
        SCOPED_TRACE(bad.name);
        ASSERT_TRUE(WriteFileAtomic(in / bad.name, bad.bytes).ok());
        for (const char* target : {"out.bmp", "out.tif"}) {
            const CliResult r =
                RunCli("convert " + ShellQuote(in / bad.name) + " " + ShellQuote(out / target));
            EXPECT_EQ(r.status, 1);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(r.err.rfind("orvel-cli: Image Error: ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(bad.says), std::string::npos) << r.err;
        }
        EXPECT_EQ(FilesIn(out.path), 0u);
    }
    const std::string good = std::string(ORVEL_SOURCE_DIR) + "/samples/cells.bmp";
    const CliResult ext =
        RunCli("convert " + ShellQuote(good) + " " + ShellQuote(out / "cells.gif"));
    EXPECT_EQ(ext.status, 1);
    EXPECT_NE(ext.err.find("cells.gif"), std::string::npos) << ext.err;
    // Missing parent directories are not created: a new folder "no" would raise the count below to
    // 1.
    const CliResult noDir =
        RunCli("convert " + ShellQuote(good) + " " + ShellQuote(out / "no/such/dir.bmp"));
    EXPECT_EQ(noDir.status, 1);
    EXPECT_EQ(FilesIn(out.path), 0u);
    EXPECT_EQ(RunCli("convert " + ShellQuote(good)).status, 2);
}

}  // namespace
}  // namespace orvel::test
