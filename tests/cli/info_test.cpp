/*
 * Runs the info command on the bundled samples and on damaged files. Good files must print their
 * size, depth, colour table and format, as text or as JSON, with status 0. Damaged files must give
 * a single error line with status 1 and no normal output.
 */
#include <gtest/gtest.h>

#include "bad_image_fixtures.h"
#include "cli_runner.h"
#include "core/base/file_util.h"

namespace orvel::test {
namespace {

// The returned path is already quoted for the shell, so callers must not quote it again.
std::string Sample(const std::string& name) {
    return ShellQuote(std::string(ORVEL_SOURCE_DIR) + "/samples/" + name);
}

TEST(CliInfo, PrintsTheFactsOfEachSample) {
    struct Case {
        const char* file;
        const char* size;
        const char* bits;
        const char* table;
        const char* format;
    };
    // The entries are searched for as substrings, so those that stop at the format name leave the
    // compression unchecked.
    const Case cases[] = {
        {"cells.bmp", "512 x 512", "bits per pixel: 8", "colour table: grey, 256 entries",
         "format: BMP, compression none"},
        {"cells.tif", "512 x 512", "bits per pixel: 8", "colour table: grey, 256 entries",
         "format: TIF, compression LZW"},
        {"palette.bmp", "256 x 256", "bits per pixel: 8", "colour table: colour, 256 entries",
         "format: BMP"},
        {"palette.tif", "256 x 256", "bits per pixel: 8", "colour table: colour, 256 entries",
         "format: TIF"},
        {"colour.bmp", "256 x 256", "bits per pixel: 24", "colour table: none", "format: BMP"},
        {"colour.tif", "256 x 256", "bits per pixel: 24", "colour table: none", "format: TIF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const CliResult r = RunCli("info " + Sample(c.file));
        EXPECT_EQ(r.status, 0) << r.err;
        for (const char* want : {c.size, c.bits, c.table, c.format})
            EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
    }
}

TEST(CliInfo, JsonIsOneObjectWithEveryFact) {
    const CliResult r = RunCli("info --json " + Sample("cells.tif"));
    ASSERT_EQ(r.status, 0) << r.err;
    // The facts are looked up one by one, so their order in the object is free, but the spelling
    // without spaces is fixed.
    for (const char* want : {"\"format\":\"TIF\"", "\"compression\":\"LZW\"", "\"width\":512",
                             "\"height\":512", "\"bits_per_pixel\":8", "\"file_bits_per_pixel\":8",
                             "\"table\":\"grey\"", "\"colors\":256", "\"notes\":[]"})
        EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
    EXPECT_EQ(r.out.front(), '{');
    // The output ends with the closing brace and one line break.
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "}\n");
}

TEST(CliInfo, BadFilesGiveOneClearLineAndExitOne) {
    TempDir dir;
    for (const BadImage& bad : BadImageFixtures()) {
        SCOPED_TRACE(bad.name);
        ASSERT_TRUE(WriteFileAtomic(dir / bad.name, bad.bytes).ok());
        const CliResult r = RunCli("info " + ShellQuote(dir / bad.name));
        EXPECT_EQ(r.status, 1);
        // Nothing may reach standard output on failure, so a script reading it gets no partial
        // facts.
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(r.err.rfind("orvel-cli: Image Error: ", 0), 0u) << r.err;
        // The line must name the file as well as the fault, so it stays useful when many files are
        // processed.
        EXPECT_NE(r.err.find(bad.name), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(bad.says), std::string::npos) << r.err;
        // Exactly one line break means one line, with no second message after it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    const CliResult missing = RunCli("info " + ShellQuote(dir / "missing.bmp"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.bmp"), std::string::npos);
    // The command takes exactly one path: none and two are both usage errors.
    EXPECT_EQ(RunCli("info").status, 2);
    EXPECT_EQ(RunCli("info a.bmp b.bmp").status, 2);
}

}  // namespace
}  // namespace orvel::test
