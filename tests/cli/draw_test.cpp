/*
 * Runs the draw command and compares the planes it writes with text pictures. Drawn passes the
 * arguments to the command, reads the output plane and hands it to Text, which turns it into rows
 * of '#' and '.'. The tests cover new planes, changes to an existing plane, and refusals that must
 * leave no file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_runner.h"
#include "core/io/overlay_files.h"

namespace orvel::test {
namespace {

using Rows = std::vector<std::string>;

// Starts at the highest y, so the rows read like the picture on screen although y counts from the
// bottom.
Rows Text(const Dib& d) {
    Rows rows;
    for (int y = d.height() - 1; y >= 0; --y) {
        std::string r;
        for (int x = 0; x < d.width(); ++x) r += d.plane().get(x, y) ? '#' : '.';
        rows.push_back(r);
    }
    return rows;
}

// The extension of out picks the overlay number, and the file stays in dir, so a later call can
// take it as its input plane.
Rows Drawn(const TempDir& dir, const std::string& args, const std::string& out = "out.ov1") {
    const CliResult r = RunCli("draw " + args + " -o " + ShellQuote(dir / out));
    EXPECT_EQ(r.status, 0) << args << ": " << r.err;
    Dib d;
    EXPECT_TRUE(ReadPlaneFile(dir / out, d).ok()) << args;
    return Text(d);
}

TEST(CliDraw, ShapesOnANewPlaneInTheOrderGiven) {
    TempDir dir;
    // The grid passes through (4, 5) and repeats every 3 pixels both ways: columns 1, 4 and 7,
    // rows 2 and 5.
    EXPECT_EQ(Drawn(dir, "--size 9,7 --grid 4,5,3,3"),
              (Rows{".#..#..#.", "#########", ".#..#..#.", ".#..#..#.", "#########", ".#..#..#.",
                    ".#..#..#."}));
    // A diamond outline from four lines, then filled inside: y counts from the bottom row.
    const std::string diamond = "--line 5,5,7,3 --line 7,3,5,1 --line 5,1,3,3 --line 3,3,5,5 ";
    EXPECT_EQ(Drawn(dir, "--size 11,7 " + diamond + "--fill 5,3"),
              (Rows{"...........", ".....#.....", "....###....", "...#####...", "....###....",
                    ".....#.....", "..........."}));
    // Filling first sets the whole plane; the outline then adds nothing.
    EXPECT_EQ(Drawn(dir, "--size 11,7 --fill 5,3 " + diamond), Rows(7, "###########"));
    // The pen reaches two pixels past each end and to both sides, covering x 1 to 10 and y 1 to 5
    // with the corners cut.
    EXPECT_EQ(Drawn(dir, "--size 12,7 --pen 5 --line 3,3,8,3"),
              (Rows{"............", "..########..", ".##########.", ".##########.", ".##########.",
                    "..########..", "............"}));
    // The corners may come in any order: this spans x 1 to 4 and y 0 to 3.
    EXPECT_EQ(Drawn(dir, "--size 6,5 --rect 4,0,1,3"),
              (Rows{"......", ".####.", ".#..#.", ".#..#.", ".####."}));
}

TEST(CliDraw, ArrowsAndErasingOnAnExistingPlane) {
    TempDir dir;
    Drawn(dir, "--size 30,30 --arrow 0,10,20,10 --line 0,29,14,15", "a.ov1");
    // The diagonal falls one row per column, so its pixels touch only at their corners; the
    // erasing fill must follow diagonal neighbours to remove it all.
    const Rows arrow = Drawn(dir, ShellQuote(dir / "a.ov1") + " --erase-fill 0,29", "b.ov2");
    auto at = [&](int x, int y) {
        return arrow[static_cast<size_t>(29 - y)][static_cast<size_t>(x)] == '#';
    };
    EXPECT_TRUE(at(20, 10));
    // From the tip at (20, 10), each barb ends 9 pixels back and 3 to the side.
    EXPECT_TRUE(at(11, 7));  // the barb ends
    EXPECT_TRUE(at(11, 13));
    EXPECT_TRUE(at(0, 10));
    EXPECT_FALSE(at(0, 29));  // the whole diagonal went at one click
    EXPECT_FALSE(at(14, 15));
    Dib b;
    ASSERT_TRUE(ReadPlaneFile(dir / "b.ov2", b).ok());
    EXPECT_EQ(b.color(1), (Rgb{0, 255, 0}));  // the output's overlay number gives the colour
}

TEST(CliDraw, RefusalsWriteNothing) {
    TempDir dir;
    const std::string out = " -o " + ShellQuote(dir / "x.ov1");
    struct Case {
        const char* args;
        int status;
        const char* message;
    };
    // Status 1 is for shapes refused for their values, 2 for an unusable command line. The second
    // case puts a good line before the bad grid, so a partly drawn plane must not be saved either.
    const Case cases[] = {
        {"--size 9,9 --arrow 3,3,3,3", 1, "Zero length arrow"},
        {"--size 9,9 --line 0,0,8,8 --grid 0,0,2,5", 1, "Grid spacing must be larger than 2"},
        {"--size 9,9 --line 0,0,1,1 --pen 3", 2, "--pen"},
        {"--size 9,9", 2, "nothing to draw"},
        {"--size 0,9 --line 0,0,1,1", 2, "--size"},
        {"--line 0,0,1,1", 2, "PLANE"},
        {"--size 9,9 --line 0,0,1", 2, "--line"},
    };
    for (const Case& c : cases) {
        const CliResult r = RunCli(std::string("draw ") + c.args + out);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "x.ov1")) << c.args;
    }
    EXPECT_EQ(RunCli("draw " + ShellQuote(dir / "missing.ov1") + " --line 0,0,1,1" + out).status,
              1);
}

}  // namespace
}  // namespace orvel::test
