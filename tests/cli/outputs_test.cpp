// Where the batch tool's outputs land: standard output that cannot take the text, device
// nodes, FIFOs and symbolic links as output names, and temporary files of interrupted writes.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli_runner.h"
#include "core/base/file_util.h"
#include "core/io/image_file.h"

namespace orvel::test {
namespace {

namespace fs = std::filesystem;

// Reads to the end of the file; on a FIFO that means blocking until a writer has opened it and the
// last writer has closed it. A file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Sample() {
    return ShellQuote(std::string(ORVEL_SOURCE_DIR) + "/samples/cells.bmp");
}

// Matches ".tmp" anywhere in the name, since a process id and a suffix follow it. Subfolders are
// not searched.
int CountTemps(const fs::path& dir) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp") != std::string::npos) ++n;
    return n;
}

TEST(CliOutputs, AFailedWriteToStandardOutputFailsTheCommand) {
    TempDir dir;
    { std::ofstream(dir / "t.csv") << "a,b\n1,2\n3,4\n"; }
    // Makes the plane that the measure command in the list needs.
    ASSERT_EQ(
        RunCli("threshold " + Sample() + " --range 0-110 -o " + ShellQuote(dir / "p.ov1")).status,
        0);
    const std::string commands[] = {
        "strings",
        "info " + Sample(),
        "histogram " + Sample(),
        "histogram " + Sample() + " --csv -",
        "sheet stats " + ShellQuote(dir / "t.csv"),
        "sheet stats " + ShellQuote(dir / "t.csv") + " --csv -",
        "measure " + Sample() + " --plane " + ShellQuote(dir / "p.ov1") +
            " --features area --csv -",
        "--help",
    };
    for (const std::string& c : commands) {
        // Run once with a sink that takes everything, so that a failure below can only come from
        // the output.
        ASSERT_EQ(RunCli(c + " >/dev/null").status, 0) << c;  // the command itself is fine
        // On Linux every write to /dev/full fails as if the disk were full. Buffered text may fail
        // only when it is flushed at the end, so the command has to check that too.
        const CliResult r = RunCli(c + " >/dev/full");
        EXPECT_EQ(r.status, 1) << c;
        EXPECT_NE(r.err.find("can't write standard output"), std::string::npos)
            << c << ": " << r.err;
    }
}

// Such outputs must be opened and written directly; renaming a finished temporary file over them
// would replace the node with a regular file.
TEST(CliOutputs, DeviceNodesAndFifosAreWrittenInPlace) {
    TempDir dir;
    const std::string fifo = dir / "fifo.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    // Opening a FIFO for writing blocks until someone reads, so the reader must be running before
    // the command starts.
    std::thread reader([&] { got = Slurp(fifo); });
    const CliResult r = RunCli("histogram " + Sample() + " --csv " + ShellQuote(fifo));
    // Should the command never have opened the FIFO, this lets the reader go instead of hanging.
    if (const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
    // Joined before any check: got is written by the thread, and destroying a thread that is still
    // joinable would end the whole test program.
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(got.rfind("value,count\n", 0), 0u);
    EXPECT_TRUE(fs::is_fifo(fifo));

    // Character devices like /dev/null, made here rather than touching the system's.
    for (const char* name : {"devnull.csv", "devnull.bmp", "devnull.tif"}) {
        // Without the right to make nodes the test ends here as skipped, and the count of
        // temporary files below is not reached.
        const std::string node = dir / name;
        if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            GTEST_SKIP() << "making a device node needs root";
        const std::string args = std::string(name).ends_with(".csv")
                                     ? "histogram " + Sample() + " --csv " + ShellQuote(node)
                                     : "convert " + Sample() + " " + ShellQuote(node);
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_TRUE(fs::is_character_file(node)) << name;
    }
    EXPECT_EQ(CountTemps(dir.path), 0);
}

// Output goes to the file at the end of the links, and the links themselves must survive.
TEST(CliOutputs, SymbolicLinksAreWrittenThroughAndKept) {
    TempDir dir;
    fs::create_directory(dir.path / "real");
    { std::ofstream(dir / "real/old.csv") << "old\n"; }
    fs::create_symlink("real/old.csv", dir.path / "link.csv");            // relative, existing
    fs::create_symlink(dir.path / "real/new.tif", dir.path / "new.tif");  // dangling
    fs::create_symlink("link.csv", dir.path / "chain.csv");               // a link to a link

    // Two hops, chain.csv to link.csv to real/old.csv. The relative targets are resolved from the
    // folder that holds the link, not from the working folder.
    ASSERT_EQ(RunCli("histogram " + Sample() + " --csv " + ShellQuote(dir / "chain.csv")).status,
              0);
    EXPECT_TRUE(fs::is_symlink(dir.path / "chain.csv"));
    EXPECT_TRUE(fs::is_symlink(dir.path / "link.csv"));
    EXPECT_EQ(Slurp(dir / "real/old.csv").rfind("value,count\n", 0), 0u);

    const CliResult c = RunCli("convert " + Sample() + " " + ShellQuote(dir / "new.tif"));
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_TRUE(fs::is_symlink(dir.path / "new.tif"));
    Dib back;
    // The dangling link's target did not exist before, so the write has created it.
    EXPECT_TRUE(ReadImage(dir / "real/new.tif", back).ok());
    // A temporary file could lie beside the link or beside its target, so both folders are
    // searched.
    EXPECT_EQ(CountTemps(dir.path) + CountTemps(dir.path / "real"), 0);

    // A folder is no output at all.
    EXPECT_EQ(RunCli("histogram " + Sample() + " --csv " + ShellQuote(dir / "real")).status, 1);
    EXPECT_TRUE(fs::is_directory(dir.path / "real"));
}

// A BMP of noise, large enough that converting it to TIFF takes a while.
std::string NoiseImage(const TempDir& dir) {
    Dib d = DibCreate(6000, 6000, 8);
    uint32_t x = 12345;
    // A linear congruential generator with a fixed seed, so each run gets the same noise. The
    // unsigned product wraps at 32 bits by design, and the top byte is taken because the low bits
    // repeat after a short period.
    for (uint8_t& b : std::span(d.bits(), d.sizeImage())) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    const std::string path = dir / "noise.bmp";
    EXPECT_TRUE(WriteImage(path, d).ok());
    return path;
}

TEST(CliOutputs, SigtermDuringAConvertLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string in = NoiseImage(dir), out = dir / "out.tif";
    bool interrupted = false;
    // The convert may finish before the signal arrives, so up to three attempts are made.
    for (int attempt = 0; attempt < 3 && !interrupted; ++attempt) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child's messages are discarded. If exec fails, _exit ends it without running the
            // test program's own cleanup a second time.
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, STDERR_FILENO);
            ::execl(ORVEL_CLI_PATH, "orvel-cli", "convert", in.c_str(), out.c_str(), nullptr);
            ::_exit(127);
        }
        // Wait for the temporary file to appear, then interrupt the write.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Ends when a temporary file shows, when 30 seconds are over, or when the child has exited
        // early, which waitpid reports and reaps.
        while (CountTemps(dir.path) == 0 && std::chrono::steady_clock::now() < deadline &&
               ::waitpid(child, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ::kill(child, SIGTERM);
        // Zero reads as a normal exit, so a child already reaped in the loop counts as not
        // interrupted.
        int st = 0;
        ::waitpid(child, &st, 0);
        // The process must die of SIGTERM itself, not exit with a code, so that its parent sees
        // the true cause.
        interrupted = WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM;
        EXPECT_EQ(CountTemps(dir.path), 0);
        // Clears a finished output so that the next attempt starts from the same state; a missing
        // file is no error here.
        fs::remove(out);
    }
    EXPECT_TRUE(interrupted) << "the convert always finished before it could be interrupted";
}

TEST(CliOutputs, TheNextWriteRemovesTemporaryFilesOfDeadProcesses) {
    TempDir dir;
    // A process id that is certainly gone: a child that has exited and been reaped.
    const pid_t gone = ::fork();
    // Reaping matters: a child that has exited but was not waited for still holds its process id
    // and would pass for alive.
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // The name is the output's name, ".tmp", the writer's process id and a suffix. The three files
    // differ in one part each: a dead writer, a living one (this test), and a dead writer of
    // another output.
    const std::string dead = dir / ("h.csv.tmp" + std::to_string(gone) + ".a1b2c3");
    const std::string alive = dir / ("h.csv.tmp" + std::to_string(::getpid()) + ".a1b2c3");
    const std::string other = dir / ("g.csv.tmp" + std::to_string(gone) + ".a1b2c3");
    for (const std::string& p : {dead, alive, other}) std::ofstream(p) << "partial";

    ASSERT_EQ(RunCli("histogram " + Sample() + " --csv " + ShellQuote(dir / "h.csv")).status, 0);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(alive));  // its writer still runs
    EXPECT_TRUE(fs::exists(other));  // another output's
}

}  // namespace
}  // namespace orvel::test
