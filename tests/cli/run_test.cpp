/*
 * Checks the run command, which applies a pipeline file of steps to many images and gathers one
 * table. The helpers draw images whose rows differ and build the expected table by running each
 * step as a command of its own, so the pipeline is compared with the single commands rather than
 * with stored numbers. The tests cover the order of rows under parallel jobs, images that fail,
 * wrong arguments and an interrupted run. Files live in a TempDir for each test.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_runner.h"
#include "core/base/file_util.h"
#include "core/image/dib.h"
#include "core/io/bmp_codec.h"

// POSIX leaves this declaration to the program; posix_spawn below passes it on so that the child
// gets the same environment.
extern char** environ;

namespace orvel::test {
namespace {

namespace fs = std::filesystem;

// Image `k` holds 1 + k % 5 dark squares of growing size on a bright ground, so every image
// has its own rows and a wrong order shows.
void WriteSquares(const std::string& path, int k, int size = 64) {
    // Ground 210 and squares 40 fall on either side of the threshold range 0-110 used by the
    // steps.
    Dib img = DibCreate(size, size, 8);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) img.row(y)[x] = 210;
    for (int s = 0; s <= k % 5; ++s) {
        // Squares start 11 columns apart and are at most 8 wide, so they never touch. For k = 3, s
        // = 1 this gives x0 = 15, y0 = 4 + 24 % 30 = 28 and w = 3 + 4 % 6 = 7. The side wraps, so
        // k = 4 gives 7, 8, 3, 4, 5. The largest x is 55 and the largest y 40, which fit the
        // default size of 64.
        const int x0 = 4 + s * 11, y0 = 4 + (k * 7 + s * 3) % 30, w = 3 + (k + s) % 6;
        for (int y = y0; y < y0 + w; ++y)
            for (int x = x0; x < x0 + w; ++x) img.row(y)[x] = 40;
    }
    ASSERT_TRUE(WriteFileAtomic(path, EncodeBmp(img)).ok()) << path;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

const char* kSteps =
    "orvel-pipeline 1\n"
    "threshold --range 0-110 --overlay 1\n"
    "fill-holes --overlay 1\n"
    "measure --overlay 1 --features area,perimeter,center-of-mass-binary\n";

// The table the batch tool gives when each step is typed by hand, image by image.
std::string TableByHand(const TempDir& dir, const std::vector<std::string>& images) {
    std::string table =
        "file,object-id,area,perimeter,center-of-mass-binary-x,"
        "center-of-mass-binary-y\n";
    // t.ov1 and f.ov1 are overwritten for each image, so the images must be taken one after the
    // other.
    for (const std::string& image : images) {
        EXPECT_EQ(RunCli("threshold " + ShellQuote(image) + " --range 0-110 -o " +
                         ShellQuote(dir / "t.ov1"))
                      .status,
                  0);
        EXPECT_EQ(
            RunCli("fill-holes " + ShellQuote(dir / "t.ov1") + " -o " + ShellQuote(dir / "f.ov1"))
                .status,
            0);
        const CliResult m =
            RunCli("measure " + ShellQuote(image) + " --plane " + ShellQuote(dir / "f.ov1") +
                   " --features area,perimeter,center-of-mass-binary --csv -");
        EXPECT_EQ(m.status, 0) << m.err;
        std::istringstream lines(m.out);
        std::string line;
        std::getline(lines, line);  // header
        // Object numbers start at 1 again for each image. The path is put in front as it was
        // given, without quotes.
        for (int id = 1; std::getline(lines, line); ++id)
            table += image + "," + std::to_string(id) + "," + line + "\n";
    }
    return table;
}

TEST(CliRun, FolderInInputOrderWithEightJobsMatchesTheStepsByHand) {
    TempDir dir;
    fs::create_directory(dir / "in");
    std::vector<std::string> images;
    for (int k = 0; k < 24; ++k) {
        char name[32];
        // Two digits make the order by name equal the order by number; without them img10 would
        // sort before img2.
        std::snprintf(name, sizeof name, "img%02d.bmp", k);
        images.push_back(dir / ("in/" + std::string(name)));
        WriteSquares(images.back(), k);
    }
    WriteText(dir / "in/notes.txt", "not an image");  // a folder gives only its images
    WriteText(dir / "steps.txt", kSteps);

    const CliResult eight =
        RunCli("run " + ShellQuote(dir / "steps.txt") + " " + ShellQuote(dir / "in") +
               " -j 8 --csv " + ShellQuote(dir / "eight.csv"));
    ASSERT_EQ(eight.status, 0) << eight.err;
    // Eight jobs may finish in any order, yet the table must equal the one made image by image,
    // byte for byte.
    EXPECT_EQ(Read(dir / "eight.csv"), TableByHand(dir, images));

    // The quotes keep the shell from expanding the pattern, so the command has to do it. It
    // matches img10 … img19, and the single image named after it must stay last although its name
    // sorts first.
    const CliResult one =
        RunCli("run " + ShellQuote(dir / "steps.txt") + " " + ShellQuote(dir / "in/img1*.bmp") +
               " " + ShellQuote(images[3]) + " -j 1 --csv -");
    ASSERT_EQ(one.status, 0) << one.err;
    std::vector<std::string> chosen(images.begin() + 10, images.begin() + 20);
    chosen.push_back(images[3]);
    EXPECT_EQ(one.out, TableByHand(dir, chosen));
}

TEST(CliRun, BadImageStopsTheRunOrIsSkippedWithContinueOnError) {
    TempDir dir;
    for (int k = 0; k < 6; ++k) WriteSquares(dir / ("img" + std::to_string(k) + ".bmp"), k);
    // Starts with the BMP signature but holds no bitmap, so it fails on reading.
    WriteText(dir / "img2.bmp", "BM not really");
    // A 24-bit image reads but fails at its first step.
    Dib colour = DibCreate(16, 16, 24);
    ASSERT_TRUE(WriteFileAtomic(dir / "img4.bmp", EncodeBmp(colour)).ok());
    WriteText(dir / "steps.txt", kSteps);
    const std::string args =
        "run " + ShellQuote(dir / "steps.txt") + " " + ShellQuote(dir / "img*.bmp") + " -j 3";

    // Without --continue-on-error one bad image means no table at all, not a table of the good
    // ones.
    const CliResult stopped = RunCli(args + " --csv " + ShellQuote(dir / "t.csv"));
    EXPECT_EQ(stopped.status, 1);
    EXPECT_NE(stopped.err.find("img2.bmp"), std::string::npos) << stopped.err;
    EXPECT_FALSE(FileExists(dir / "t.csv"));

    // The good images get their rows, but the status is still 1 so that a script notices the
    // skipped ones.
    const CliResult kept = RunCli(args + " --continue-on-error --csv " + ShellQuote(dir / "t.csv"));
    EXPECT_EQ(kept.status, 1);
    EXPECT_NE(kept.err.find("img2.bmp"), std::string::npos) << kept.err;
    EXPECT_NE(kept.err.find("img4.bmp: step 1 (line 2, threshold): "), std::string::npos)
        << kept.err;
    const std::string table = Read(dir / "t.csv");
    // The 1 after the file name is the object number, so each good image must have at least its
    // first row.
    for (int k : {0, 1, 3, 5})
        EXPECT_NE(table.find("img" + std::to_string(k) + ".bmp,1,"), std::string::npos) << k;
    EXPECT_EQ(table.find("img2.bmp"), std::string::npos);
    EXPECT_EQ(table.find("img4.bmp"), std::string::npos);
}

TEST(CliRun, UsageAndPipelineErrors) {
    TempDir dir;
    WriteSquares(dir / "a.bmp", 1);
    fs::create_directory(dir / "b");
    WriteSquares(dir / "b/a.bmp", 2);
    WriteText(dir / "steps.txt", kSteps);
    // The message gives line and column: "fill-holes " is 11 characters and "--overlay " 10, so
    // the 7 stands in column 22.
    WriteText(dir / "bad.txt", "orvel-pipeline 1\nfill-holes --overlay 7\n");
    const std::string steps = ShellQuote(dir / "steps.txt");
    const CliResult bad =
        RunCli("run " + ShellQuote(dir / "bad.txt") + " " + ShellQuote(dir / "a.bmp"));
    // An error inside the pipeline file gives 1, while the wrong arguments below give 2.
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("bad.txt:2:22: --overlay: 7 is outside 1 … 4"), std::string::npos)
        << bad.err;
    // No input at all, a pattern that matches nothing and a job count that is not a number are
    // each usage errors.
    EXPECT_EQ(RunCli("run " + steps).status, 2);
    EXPECT_EQ(RunCli("run " + steps + " " + ShellQuote(dir / "none*.bmp")).status, 2);
    EXPECT_EQ(RunCli("run " + steps + " " + ShellQuote(dir / "a.bmp") + " -j x").status, 2);
    // Two inputs of one name would overwrite each other's outputs.
    EXPECT_EQ(RunCli("run " + steps + " " + ShellQuote(dir / "a.bmp") + " " +
                     ShellQuote(dir / "b/a.bmp") + " --out " + ShellQuote(dir / "b"))
                  .status,
              2);
}

TEST(CliRun, OutputsAndAnInterruptedRunLeavesNoTable) {
    TempDir dir;
    fs::create_directory(dir / "out");
    std::vector<std::string> images;
    for (int k = 0; k < 40; ++k) {
        images.push_back(dir / ("img" + std::to_string(k) + ".bmp"));
        WriteSquares(images.back(), k, 256);
    }
    // Slow enough per image that the run is still going when it is interrupted.
    WriteText(dir / "slow.txt",
              "orvel-pipeline 1\nfilter median --iterations 99\nfilter median --iterations 99\n"
              "threshold --range 0-110\nmeasure --features area\n");
    std::vector<std::string> argv = {ORVEL_CLI_PATH, "run", dir / "slow.txt"};
    argv.insert(argv.end(), images.begin(), images.end());
    // The list holds plain C strings, so the two paths go in as empty places first: the third from
    // the end for --out and the last for --csv, filled just below.
    for (const char* a : {"-j", "2", "--out", "", "--csv", ""}) argv.emplace_back(a);
    argv[argv.size() - 3] = dir / "out";
    argv.back() = dir / "out/table.csv";
    // These pointers lead into the strings of argv, which must not change until the spawn is done.
    // The tool is started directly because the test needs its process id to send the signal.
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, raw[0], nullptr, nullptr, raw.data(), environ), 0);
    // Interrupt once the first image's outputs are there.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // With two jobs either of the first two images may finish first. The time limit keeps a failed
    // run from holding the test forever.
    while (!FileExists(dir / "out/img0.OV1") && !FileExists(dir / "out/img1.OV1") &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // The command handles SIGINT and exits by itself with 130, the shell's 128 plus signal number
    // 2.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    // Whole outputs of the finished images, no table and no temporary files.
    for (const auto& entry : fs::directory_iterator(dir / "out")) {
        // Anything else in the folder, such as a temporary file or the table, fails this check by
        // its name or extension.
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.rfind("img", 0) == 0 &&
                    (entry.path().extension() == ".bmp" || entry.path().extension() == ".OV1"))
            << name;
    }
    EXPECT_FALSE(FileExists(dir / "out/table.csv"));
}

}  // namespace
}  // namespace orvel::test
