/*
 * Runs the lut command with generated tables and with tables read from CSV columns, then reads the
 * output image and checks its colour table. The tests build small 8-bit images, since the pixel
 * values are only indices that the command leaves alone. The CSV tests also cover column choice, a
 * value out of range and a file far longer than a table needs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli_runner.h"
#include "core/base/file_util.h"
#include "core/io/image_file.h"
#include "core/io/overlay_files.h"
#include "core/overlay/lut.h"

namespace orvel::test {
namespace {

TEST(CliLut, GeneratorsCommitToTheColourTable) {
    TempDir dir;
    Dib img = DibCreate(4, 1, 8);
    img.view8().at(2, 0) = 77;
    ASSERT_TRUE(WriteImage(dir / "i.bmp", img).ok());
    ASSERT_EQ(RunCli("lut rectangle --cycles 3 " + ShellQuote(dir / "i.bmp") + " -o " +
                     ShellQuote(dir / "r.bmp"))
                  .status,
              0);
    Dib r;
    ASSERT_TRUE(ReadImage(dir / "r.bmp", r).ok());
    // The expected table comes from the same core function, so this checks that the option reaches
    // it and the table is saved, not the table's shape.
    EXPECT_EQ(r.palette(), MonoRectangleLut(3));
    EXPECT_EQ(DibGetPixel(r, 2, 0), 77);  // pixels stay
    ASSERT_EQ(RunCli("lut spiral --turns 2 --around green " + ShellQuote(dir / "i.bmp") + " -o " +
                     ShellQuote(dir / "s.bmp"))
                  .status,
              0);
    ASSERT_TRUE(ReadImage(dir / "s.bmp", r).ok());
    EXPECT_EQ(r.palette(), SpiralLut(2, SpiralAround::Green));
    EXPECT_EQ(
        RunCli("lut spiral --around purple " + ShellQuote(dir / "i.bmp") + " -o x.bmp").status, 2);
}

TEST(CliLut, WorksheetColumns) {
    TempDir dir;
    ASSERT_TRUE(WriteImage(dir / "i.bmp", DibCreate(2, 1, 8)).ok());
    std::string csv = "a,b\n";
    // Column 1 falls from 255 to 0 while column 2 rises, so a wrong column would show at once.
    for (int i = 0; i < 256; ++i) csv += std::to_string(255 - i) + "," + std::to_string(i) + "\n";
    ASSERT_TRUE(WriteFileAtomic(dir / "s.csv",
                                std::span(reinterpret_cast<const uint8_t*>(csv.data()), csv.size()))
                    .ok());
    // Columns count from 1: entry 0 takes the first data row's 255 and becomes white.
    ASSERT_EQ(RunCli("lut sheet-mono " + ShellQuote(dir / "s.csv") + " " +
                     ShellQuote(dir / "i.bmp") + " --column 1 -o " + ShellQuote(dir / "o.bmp"))
                  .status,
              0);
    Dib o;
    ASSERT_TRUE(ReadImage(dir / "o.bmp", o).ok());
    EXPECT_EQ(o.color(0), (Rgb{255, 255, 255}));
    EXPECT_EQ(o.color(255), (Rgb{0, 0, 0}));
    // The columns are given for red, green and blue in turn: at entry 10, column 2 holds 10 and
    // column 1 holds 245.
    ASSERT_EQ(RunCli("lut sheet-pseudo " + ShellQuote(dir / "s.csv") + " " +
                     ShellQuote(dir / "i.bmp") + " --columns 2,1,2 -o " + ShellQuote(dir / "p.bmp"))
                  .status,
              0);
    ASSERT_TRUE(ReadImage(dir / "p.bmp", o).ok());
    EXPECT_EQ(o.color(10), (Rgb{10, 245, 10}));

    // The header is not counted, so 300, too large for a byte, is in row 5.
    csv = "a\n1\n2\n3\n4\n300\n";
    ASSERT_TRUE(WriteFileAtomic(dir / "bad.csv",
                                std::span(reinterpret_cast<const uint8_t*>(csv.data()), csv.size()))
                    .ok());
    const CliResult bad = RunCli("lut sheet-mono " + ShellQuote(dir / "bad.csv") + " " +
                                 ShellQuote(dir / "i.bmp") + " -o " + ShellQuote(dir / "x.bmp"));
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("The LUT value in row 5, column 1 of"), std::string::npos) << bad.err;
    EXPECT_FALSE(FileExists(dir / "x.bmp"));
}

TEST(CliLut, OnlyTheRowsATableUsesAreRead) {
    TempDir dir;
    ASSERT_TRUE(WriteImage(dir / "i.bmp", DibCreate(2, 1, 8)).ok());
    // The 256 good rows fill the table; the text row after them would be refused if it were read.
    std::string csv = "a\n";
    for (int i = 0; i < 256; ++i) csv += std::to_string(i) + "\n";
    csv += "not,a,number\n";
    const std::string path = dir / "long.csv";
    { std::ofstream(path, std::ios::binary) << csv; }
    // Far more than any table uses, and more than the reader would take whole: a sparse file
    // costs no disk.
    std::filesystem::resize_file(path, uint64_t{300} << 20);
    // Success shows that reading stops after the rows needed, although the file has been stretched
    // to 300 MiB.
    const CliResult r = RunCli("lut sheet-mono " + ShellQuote(path) + " " +
                               ShellQuote(dir / "i.bmp") + " -o " + ShellQuote(dir / "o.bmp"));
    ASSERT_EQ(r.status, 0) << r.err;
    Dib o;
    ASSERT_TRUE(ReadImage(dir / "o.bmp", o).ok());
    EXPECT_EQ(o.color(200), (Rgb{200, 200, 200}));
}

}  // namespace
}  // namespace orvel::test
