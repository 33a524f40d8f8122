/*
 * Runs the command line tool on small synthetic images and worksheets and checks the exit status,
 * the text and the files it gives for measuring, counting, flooding, hole filling, classifying and
 * calibrating. Each test makes its own TempDir, writes its inputs there, builds a shell command
 * with ShellQuote around the paths and compares what RunCli brings back. The pictures are drawn
 * pixel by pixel, so expected areas, centres and object numbers can be worked out by hand. The
 * tests expect status 2 for a wrong command line and 1 for a command that is well formed but fails
 * on its data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_runner.h"
#include "core/base/file_util.h"
#include "core/image/dib.h"
#include "core/io/bmp_codec.h"

namespace orvel::test {
namespace {

// A synthetic cell image and its plane as BMP files.
void WriteBmp(const std::string& path, const Dib& d) {
    // ASSERT_TRUE returns from this helper only, not from the test that called it, so a failed
    // write is reported but the caller goes on.
    ASSERT_TRUE(WriteFileAtomic(path, EncodeBmp(d)).ok()) << path;
}

// Centre and radius in pixels, with y counted from the bottom row.
struct Cell {
    int cx, cy, r;
};
/// Dark round cells on a bright background (64 × 48), and the plane of the cells.
const std::vector<Cell>& Cells() {
    // The discs neither touch each other nor reach the border, so each is one whole object. Pixels
    // within the radius, rim included, number 81 for r 5, 149 for r 7, 113 for r 6 and 49 for r 4;
    // the expected tables below rest on these counts, so changing a cell means changing them too.
    static const std::vector<Cell> cells = {{12, 10, 5}, {40, 12, 7}, {20, 32, 6}, {50, 36, 4}};
    return cells;
}

// Image and plane are drawn in the same pass from the same test, so the plane covers exactly the
// dark pixels and the average intensity of every cell is 60.
void WriteCellFiles(const std::string& image, const std::string& plane) {
    Dib img = DibCreate(64, 48, 8), pl = DibCreate(64, 48, 1);
    MaskPrepare(pl);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // Background unless a disc covers the pixel. The gap between 200 and 60 lets the flood
            // test use level 100 to part cells from ground.
            int level = 200;
            for (const Cell& c : Cells())
                if ((x - c.cx) * (x - c.cx) + (y - c.cy) * (y - c.cy) <= c.r * c.r) {
                    level = 60;
                    pl.plane().set(x, y, true);
                }
            img.row(y)[x] = static_cast<uint8_t>(level);
        }
    WriteBmp(image, img);
    WriteBmp(plane, pl);
}

// Splits at each newline and drops the newline itself. A final newline adds no empty last line, so
// "a\nb\n" gives two entries, while a blank line in the middle is kept as an empty string. Empty
// input gives an empty vector, so callers check the size before they index.
std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find('\n', start);
        // The last line may lack its newline; end then stands at the end of the text and the next
        // start lies past it, which ends the loop.
        if (end == std::string::npos) end = s.size();
        out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Follows one image through the full default table, a calibrated table written to a file, and
// tables with chosen column orders.
TEST(CliMeasure, CellSampleTable) {
    TempDir dir;
    WriteCellFiles(dir / "cells.bmp", dir / "cells.ov1");
    const CliResult r = RunCli("measure " + ShellQuote(dir / "cells.bmp") + " --plane " +
                               ShellQuote(dir / "cells.ov1") + " --csv - --quiet");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 5u);  // header and four cells
    // rfind with position 0 can only match at the very start, so this checks the leading columns
    // and leaves the rest of the long header open.
    EXPECT_EQ(lines[0].rfind("perimeter,area,feret-diameter,shape-factor,compactness,"
                             "average-intensity,pixel-count,center-of-mass-binary-x,"
                             "center-of-mass-binary-y,",
                             0),
              0u)
        << lines[0];
    EXPECT_NE(lines[0].find("major-axis-endpoints-x1"), std::string::npos);
    EXPECT_NE(lines[0].find(",object-id,object-count"), std::string::npos);
    // Cells are numbered from the bottom row up: (12, 10) r 5 first, (40, 12) r 7 second.
    EXPECT_NE(lines[1].find(",60,81,12,10,"), std::string::npos) << lines[1];
    // Both discs reach down to y 5 (10 - 5 and 12 - 7), so the bottom row alone does not part
    // them; the one further left is expected first. The searched text is average intensity, pixel
    // count and centre, in header order.
    EXPECT_NE(lines[2].find(",60,149,40,12,"), std::string::npos) << lines[2];

    // Selected features and a calibration: units in the header.
    const CliResult cal = RunCli(
        "calibrate --point 0,0=0,0 --point 100,0=50,0 --point 100,100=50,50"
        " --length-unit mm --area-unit 'sq mm' -o " +
        ShellQuote(dir / "c.cal"));
    ASSERT_EQ(cal.status, 0) << cal.err;
    // The calibration maps 100 pixels to 50 mm on both axes, so a pixel is 0.5 mm wide and 0.25 sq
    // mm in area.
    const CliResult m =
        RunCli("measure " + ShellQuote(dir / "cells.bmp") + " --plane " +
               ShellQuote(dir / "cells.ov1") + " --cal " + ShellQuote(dir / "c.cal") +
               " --features area,pixel-count --csv " + ShellQuote(dir / "out.csv"));
    ASSERT_EQ(m.status, 0) << m.err;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(dir / "out.csv", bytes).ok());
    const std::vector<std::string> out = Lines(std::string(bytes.begin(), bytes.end()));
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], "area (sq mm),pixel-count");
    // 81 pixels × 0.25 sq mm = 20.25; the pixel count is not scaled by the calibration.
    EXPECT_EQ(out[1], "20.25,81");

    // Columns come in the order asked for, whatever the catalogue's order; "all" after a
    // name adds the rest in catalogue order.
    const std::string run = "measure " + ShellQuote(dir / "cells.bmp") + " --plane " +
                            ShellQuote(dir / "cells.ov1") + " --quiet --csv - --features ";
    // The first two expected headers end in a newline, which also proves that no further column
    // follows. The third stops in mid-line because "all" goes on with the rest of the catalogue;
    // perimeter comes right after area there, so a column already named is not repeated.
    const std::pair<std::string, std::string> orders[] = {
        {"pixel-count,object-id,area", "pixel-count,object-id,area\n"},
        {"object-id,feret-diameter,area,perimeter", "object-id,feret-diameter,area,perimeter\n"},
        {"object-count,area,all", "object-count,area,perimeter,feret-diameter,shape-factor,"},
    };
    for (const auto& [features, header] : orders) {
        const CliResult r = RunCli(run + features);
        ASSERT_EQ(r.status, 0) << r.err;
        // Only as much output as the expected header is long is compared, so the rows below it do
        // not matter here.
        EXPECT_EQ(r.out.substr(0, header.size()), header) << features;
    }
    // The first cell has 81 pixels and number 1, which shows that the values move with their
    // columns.
    EXPECT_EQ(Lines(RunCli(run + "pixel-count,object-id").out)[1], "81,1");
}

// Checks that a count which meets the object limit reports failure yet still saves the rows it
// has, and that --no-limit carries the same plane to its end.
TEST(CliMeasure, HaltedCountFailsAfterWritingThePartialTable) {
    // Isolated pixels on odd rows and columns of a 640-wide plane: 319 objects per row.
    TempDir dir;
    const int w = 640, h = 500;
    Dib img = DibCreate(w, h, 8), pl = DibCreate(w, h, 1);
    MaskPrepare(pl);
    // Steps of two leave a clear pixel between neighbours in both directions and diagonally, so
    // each set pixel is an object of its own. x runs 1, 3 … 637, which is 319 values, and y runs
    // 1, 3 … 497, which is 249.
    for (int y = 1; y < h - 1; y += 2)
        for (int x = 1; x < w - 1; x += 2) pl.plane().set(x, y, true);
    WriteBmp(dir / "dots.bmp", img);
    WriteBmp(dir / "dots.ov1", pl);
    const std::string base =
        ShellQuote(dir / "dots.bmp") + " --plane " + ShellQuote(dir / "dots.ov1") + " --quiet";
    // All dots come to 79431. The bottom 411 rows are y 0 … 410 and hold the odd rows 1 … 409,
    // which is 205 rows of dots or 65395 objects; the next row of dots, y 411, would bring the
    // total to 65714.
    const int all = 319 * 249, labelled = 319 * 205;

    const CliResult halted =
        RunCli("measure " + base + " --features pixel-count --csv " + ShellQuote(dir / "a.csv"));
    EXPECT_EQ(halted.status, 1);
    EXPECT_NE(halted.err.find(std::to_string(labelled) + " objects were counted in the bottom 411"),
              std::string::npos)
        << halted.err;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(dir / "a.csv", bytes).ok());
    // One header line and one row for each object counted before the halt.
    EXPECT_EQ(Lines(std::string(bytes.begin(), bytes.end())).size(), 1u + labelled);
    // The count command halts on the same plane in the same way when no --no-limit is given.
    EXPECT_EQ(RunCli("count " + base).status, 1);

    const CliResult full = RunCli("measure " + base + " --no-limit --features object-id --csv " +
                                  ShellQuote(dir / "b.csv"));
    EXPECT_EQ(full.status, 0) << full.err;
    ASSERT_TRUE(ReadWholeFile(dir / "b.csv", bytes).ok());
    const std::vector<std::string> rows = Lines(std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(rows.size(), 1u + all);
    // With object-id as the only column, the last row is the highest number, so it must equal the
    // total.
    EXPECT_EQ(rows.back(), std::to_string(all));
    const CliResult counted = RunCli("count " + base + " --no-limit");
    EXPECT_EQ(counted.status, 0) << counted.err;
    EXPECT_EQ(counted.out, std::to_string(all) + "\n");
}

// Parts failures of the data (status 1, with a message naming the file) from mistakes on the
// command line (status 2).
TEST(CliMeasure, BadInputs) {
    TempDir dir;
    WriteCellFiles(dir / "cells.bmp", dir / "cells.ov1");
    const std::string base = "measure " + ShellQuote(dir / "cells.bmp") + " --plane " +
                             ShellQuote(dir / "cells.ov1") + " --csv - --quiet";
    // A truncated and a foreign calibration file give a clear error naming the file.
    WriteFileAtomic(dir / "short.cal", std::vector<uint8_t>(100, 0));
    const CliResult shortCal = RunCli(base + " --cal " + ShellQuote(dir / "short.cal"));
    EXPECT_EQ(shortCal.status, 1);
    EXPECT_NE(shortCal.err.find("short.cal"), std::string::npos) << shortCal.err;
    // Long enough that its text, rather than a short length like that of the file above, is what
    // marks it as foreign.
    std::vector<uint8_t> foreign(2461, 0);
    const char* text = "Some Other Data File\n";
    // The text has 21 characters with its newline; the terminating zero is not copied, and the
    // rest of the buffer is zero anyway.
    std::copy(text, text + 21, foreign.begin());
    WriteFileAtomic(dir / "foreign.cal", foreign);
    const CliResult foreignCal = RunCli(base + " --cal " + ShellQuote(dir / "foreign.cal"));
    EXPECT_EQ(foreignCal.status, 1);
    EXPECT_NE(foreignCal.err.find("foreign.cal"), std::string::npos) << foreignCal.err;
    // Nothing may reach standard output when the calibration fails, or a script reading the table
    // from a pipe would take in a partial one.
    EXPECT_TRUE(foreignCal.out.empty());
    // A file that is not there is said to be missing, not damaged.
    const CliResult missingCal = RunCli(base + " --cal " + ShellQuote(dir / "none.cal"));
    EXPECT_EQ(missingCal.status, 1);
    EXPECT_NE(missingCal.err.find("none.cal: No such file"), std::string::npos) << missingCal.err;
    EXPECT_EQ(missingCal.err.find("corrupted"), std::string::npos) << missingCal.err;

    // An unknown feature name and a missing --plane are both found wrong in the arguments
    // themselves, hence 2.
    EXPECT_EQ(RunCli(base + " --features area,bogus").status, 2);
    EXPECT_EQ(RunCli("measure " + ShellQuote(dir / "cells.bmp") + " --csv -").status, 2);
    EXPECT_EQ(RunCli("measure " + ShellQuote(dir / "cells.ov1") + " --plane " +
                     ShellQuote(dir / "cells.ov1") + " --csv -")
                  .status,
              1);  // not an image
}

// Counts the four cells as plain text and as JSON, then grows one cell from a seed point without
// any plane given.
TEST(CliMeasure, CountAndFlood) {
    TempDir dir;
    WriteCellFiles(dir / "cells.bmp", dir / "cells.ov1");
    const CliResult c = RunCli("count " + ShellQuote(dir / "cells.bmp") + " --plane " +
                               ShellQuote(dir / "cells.ov1"));
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.out, "4\n");
    EXPECT_EQ(RunCli("count " + ShellQuote(dir / "cells.bmp") + " --plane " +
                     ShellQuote(dir / "cells.ov1") + " --json")
                  .out,
              "{\"objects\": 4}\n");

    // The seed is the centre of the r 7 cell. Level 100 lies between its 60 and the ground's 200,
    // so the fill stops at the rim and must give the same 149 pixels and centre as the drawn disc.
    const CliResult f =
        RunCli("flood " + ShellQuote(dir / "cells.bmp") +
               " --at 40,12 --level 100 --features pixel-count,center-of-mass-binary"
               " --csv - --plane-out " +
               ShellQuote(dir / "filled.ov1"));
    ASSERT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(f.out, "pixel-count,center-of-mass-binary-x,center-of-mass-binary-y\n149,40,12\n");
    EXPECT_TRUE(FileExists(dir / "filled.ov1"));
    // The seed sits in the leftmost column, on background. The flood must fail and leave standard
    // output empty, without even a header.
    const CliResult edge = RunCli("flood " + ShellQuote(dir / "cells.bmp") + " --at 0,12 --csv -");
    EXPECT_EQ(edge.status, 1);
    EXPECT_TRUE(edge.out.empty());
    // --dark and --light exclude each other, so the command line is refused whatever lies at the
    // seed.
    EXPECT_EQ(RunCli("flood " + ShellQuote(dir / "cells.bmp") + " --at 5,5 --dark --light --csv -")
                  .status,
              2);
}

TEST(CliMeasure, FillHoles) {
    TempDir dir;
    Dib ring = DibCreate(7, 7, 1);
    MaskPrepare(ring);
    // Draws the outline of a 5 × 5 square with a clear margin of one pixel. It encloses a 3 × 3
    // hole around (3, 3), while the margin stays joined to the outside.
    for (int y = 1; y <= 5; ++y)
        for (int x = 1; x <= 5; ++x)
            if (x == 1 || x == 5 || y == 1 || y == 5) ring.plane().set(x, y, true);
    WriteBmp(dir / "ring.ov1", ring);
    const CliResult r = RunCli("fill-holes " + ShellQuote(dir / "ring.ov1") + " -o " +
                               ShellQuote(dir / "solid.ov1"));
    ASSERT_EQ(r.status, 0) << r.err;
    const CliResult c = RunCli("count " + ShellQuote(dir / "solid.ov1") + " --plane " +
                               ShellQuote(dir / "solid.ov1"));
    EXPECT_EQ(c.status, 1);  // a plane is not an image to count on
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(dir / "solid.ov1", bytes).ok());
    int error = 0;
    // DibFromMemory starts at the bitmap info header, so the 14 bytes of the BMP file header
    // before it are skipped.
    const Dib solid = DibFromMemory(std::span<const uint8_t>(bytes).subspan(14), &error);
    ASSERT_FALSE(solid.null());
    // The hole's centre is now set, and the corner outside the ring is still clear, so the fill
    // did not spill over the margin.
    EXPECT_TRUE(solid.plane().get(3, 3));
    EXPECT_FALSE(solid.plane().get(0, 0));
    // A missing input must fail before an output file is made.
    EXPECT_EQ(
        RunCli("fill-holes " + ShellQuote(dir / "nothing.ov1") + " -o " + ShellQuote(dir / "x.ov1"))
            .status,
        1);
    EXPECT_FALSE(FileExists(dir / "x.ov1"));
}

// A quoted header field is one field on the way out as on the way in, whatever it holds.
TEST(CliMeasure, ClassifyKeepsQuotedTitlesAsOneField) {
    TempDir dir;
    // Three titles that need their quotes: one holds a comma, one doubled quote marks and one a
    // line break. The output must repeat them unchanged, with the new title added after the third.
    const std::string header = "\"area, px\",\"say \"\"hi\"\"\",\"two\nlines\"";
    // Row numbers in --class and --data count data rows, without the header. Rows 1 and 2 (sizes
    // 10 and 12) teach class 1, row 3 (30) class 2, and row 4 (11) is to be classified.
    const std::string csv = header + "\n10,1,0\n12,1,0\n30,2,0\n11,1,0\n";
    WriteFileAtomic(dir / "sheet.csv", std::vector<uint8_t>(csv.begin(), csv.end()));
    const CliResult r =
        RunCli("classify " + ShellQuote(dir / "sheet.csv") +
               " --class 1=1-2 --class 2=3 --features 1 --data 4 --results 4 --csv -");
    ASSERT_EQ(r.status, 0) << r.err;
    // Only the classified row gets a value in column 4; the teaching rows get an empty field, so
    // every line has the same number of fields.
    EXPECT_EQ(r.out, header + ",class\n10,1,0,\n12,1,0,\n30,2,0,\n11,1,0,1\n");

    // A first line of numbers is data, not a header.
    const std::string bare = "10,1\n12,1\n30,2\n11,1\n";
    WriteFileAtomic(dir / "bare.csv", std::vector<uint8_t>(bare.begin(), bare.end()));
    const CliResult b =
        RunCli("classify " + ShellQuote(dir / "bare.csv") +
               " --class 1=1-2 --class 2=3 --features 1 --data 4 --results 3 --csv -");
    ASSERT_EQ(b.status, 0) << b.err;
    // No title line is added here, and row 1 is the first line of the file, so the same row ranges
    // as above still pick the same sizes.
    EXPECT_EQ(b.out, "10,1,\n12,1,\n30,2,\n11,1,1\n");

    const std::string open = "a,b\n\"1,2\n";
    WriteFileAtomic(dir / "open.csv", std::vector<uint8_t>(open.begin(), open.end()));
    const CliResult o = RunCli("classify " + ShellQuote(dir / "open.csv") +
                               " --class 1=1-2 --features 1 --data 1 --csv -");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("line 2"), std::string::npos) << o.err;
}

// Checks classification by one feature and its refusals, then calibrations that can and cannot be
// made.
TEST(CliMeasure, ClassifyAndCalibrate) {
    TempDir dir;
    const std::string csv = "size,shape\n10,1\n12,1\n14,1\n30,2\n16,1\n27,2\n";
    WriteFileAtomic(dir / "sheet.csv", std::vector<uint8_t>(csv.begin(), csv.end()));
    const CliResult r =
        RunCli("classify " + ShellQuote(dir / "sheet.csv") +
               " --class 1=1-3 --class 2=4 --features 1 --data 5-6 --results 3 --csv -");
    ASSERT_EQ(r.status, 0) << r.err;
    // Column 1 teaches 10, 12, 14 as class 1 and 30 as class 2. Row 5 has 16, nearer the first
    // group, and row 6 has 27, nearer the second, so they come out as 1 and 2.
    EXPECT_EQ(r.out, "size,shape,class\n10,1,\n12,1,\n14,1,\n30,2,\n16,1,1\n27,2,2\n");
    // The same sheet with one class has nothing to choose between, so it fails and prints no
    // table.
    const CliResult one = RunCli("classify " + ShellQuote(dir / "sheet.csv") +
                                 " --class 1=1-3 --features 1 --data 5-6 --csv -");
    EXPECT_EQ(one.status, 1);
    EXPECT_TRUE(one.out.empty());
    EXPECT_NE(one.err.find("Need at least 2 classes to proceed"), std::string::npos) << one.err;
    // Any two classes will do, and an empty feature cell is named by its row and column.
    const CliResult skip =
        RunCli("classify " + ShellQuote(dir / "sheet.csv") +
               " --class 1=1-3 --class 3=4 --features 1 --data 5-6 --results 3 --csv -");
    ASSERT_EQ(skip.status, 0) << skip.err;
    // Row 4 now teaches class 3 instead of 2, and the result carries that number: class numbers
    // may have gaps.
    EXPECT_NE(skip.out.find("\n27,2,3\n"), std::string::npos) << skip.out;
    // The blank line counts as a row with an empty cell. It is row 3, inside the teaching range
    // 1-3, so it cannot be passed over.
    const std::string holey = "size\n10\n12\n\n30\n16\n";
    WriteFileAtomic(dir / "holey.csv", std::vector<uint8_t>(holey.begin(), holey.end()));
    const CliResult empty = RunCli("classify " + ShellQuote(dir / "holey.csv") +
                                   " --class 1=1-3 --class 2=4 --features 1 --data 5 --csv -");
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("row 3, column 1 of the data worksheet"), std::string::npos)
        << empty.err;

    // Points on one line leave the mapping across that line undetermined. The arguments are well
    // formed, hence 1 and not 2, and no file may be left behind.
    const CliResult cal =
        RunCli("calibrate --point 0,0=0,0 --point 10,10=1,1 --point 20,20=2,2 -o " +
               ShellQuote(dir / "bad.cal"));
    EXPECT_EQ(cal.status, 1);  // colinear points
    EXPECT_FALSE(FileExists(dir / "bad.cal"));
    // Two intensity pairs and no points: an intensity calibration can stand without a spatial one.
    // Reading the file back with --show proves that the flag and the unit were stored.
    const CliResult made =
        RunCli("calibrate --intensity 10=0 --intensity 200=1.9 --intensity-unit OD -o " +
               ShellQuote(dir / "i.cal"));
    ASSERT_EQ(made.status, 0) << made.err;
    const CliResult shown = RunCli("calibrate --show " + ShellQuote(dir / "i.cal") + " --json");
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("\"intensity\": true"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("\"intensity_unit\": \"OD\""), std::string::npos);
    // A single point is too few from the start, so it counts as a usage error, unlike the three
    // colinear ones.
    EXPECT_EQ(RunCli("calibrate --point 0,0=0,0 -o " + ShellQuote(dir / "x.cal")).status, 2);
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

// Checks the two drawn planes that measure can write beside its table: the object numbers and the
// axes.
TEST(CliMeasure, LabelAndAxisPlanes) {
    TempDir dir;
    WriteCellFiles(dir / "cells.bmp", dir / "cells.ov1");
    const CliResult r = RunCli(
        "measure " + ShellQuote(dir / "cells.bmp") + " --plane " + ShellQuote(dir / "cells.ov1") +
        " --features area --csv " + ShellQuote(dir / "t.csv") + " --labels-out " +
        ShellQuote(dir / "labels.ov3") + " --axes-out " + ShellQuote(dir / "axes.ov4"));
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"labels.ov3", "axes.ov4"}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadWholeFile(dir / name, bytes).ok()) << name;
        // Skips the 14-byte BMP file header, as DibFromMemory wants the info header first.
        const Dib d = DibFromMemory(std::span<const uint8_t>(bytes).subspan(14));
        ASSERT_FALSE(d.null()) << name;
        // Counts the set pixels; more than 20 over four cells shows that something was drawn
        // without fixing its exact shape.
        int set = 0;
        for (int y = 0; y < d.height(); ++y)
            for (int x = 0; x < d.width(); ++x) set += d.plane().get(x, y);
        EXPECT_GT(set, 20) << name;
    }
    // The first cell's number "1" starts at its centre (12, 10): the glyph's stem at x 14.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(dir / "labels.ov3", bytes).ok());
    const Dib labels = DibFromMemory(std::span<const uint8_t>(bytes).subspan(14));
    // y grows upwards, so the number hangs below the centre: its stem is tested at y 10 and again
    // six rows lower at y 4.
    EXPECT_TRUE(labels.plane().get(14, 10));
    EXPECT_TRUE(labels.plane().get(14, 4));
}

}  // namespace
}  // namespace orvel::test
