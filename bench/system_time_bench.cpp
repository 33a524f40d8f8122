// Kernel time of whole `orvel-cli` jobs at 8192², as users run them: each job is a child
// process, and its user and system seconds come from the kernel's own account of it (wait4).
// No reference program: the figures are the medians of the children's times.
//
//   systime_convert_8192     BMP → LZW TIFF
//   systime_threshold_8192   LZW TIFF → overlay plane
//   systime_filter_8192      median filter, LZW TIFF → LZW TIFF
//   systime_measure_8192     every feature of every object, without the label limit → CSV
//   systime_fresh_64mb       no job: the kernel time of giving this process 64 MB of fresh,
//                            huge-page-advised memory, first written on every thread, which is
//                            what any job pays for each 64 MB it holds (its floor)
//
// Each line runs on one thread and on every core (`_mt`); the jobs get --threads to match.

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench.h"
#include "core/base/file_util.h"
#include "core/base/huge_pages.h"
#include "core/base/parallel.h"
#include "core/image/dib.h"
#include "core/io/bmp_codec.h"

namespace orvel::bench {
namespace {

constexpr int kSide = 8192;

struct Times {
    double wall = 0, user = 0, sys = 0;
};

// The runs of each line and side, keyed by "name/threads"; the first is the warm-up.
std::map<std::string, std::vector<Times>>& Runs() {
    static std::map<std::string, std::vector<Times>> runs;
    return runs;
}

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

std::string Path(const char* name) {
    return TemporaryFile((std::filesystem::temp_directory_path() / name).string());
}

// Runs the batch tool with `args` and --threads set to this process's thread count.
Times RunCli(std::vector<std::string> args) {
    args.insert(args.begin(), ORVEL_CLI_PATH);
    args.push_back("--quiet");
    args.push_back("--threads");
    args.push_back(std::to_string(ThreadCount()));
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn shares this process's memory until the exec instead of copying its page
    // tables, whose teardown would otherwise be charged to the child's kernel time.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    ::posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage ru{};
    if (pid < 0 || ::wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "system_time_bench: %s %s failed\n", args[0].c_str(),
                     args[1].c_str());
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            Seconds(ru.ru_utime), Seconds(ru.ru_stime)};
}

void Keep(const std::string& name, Times t) {
    Runs()[name + "/" + std::to_string(ThreadCount())].push_back(t);
}

// Dark discs of 4 … 18 pixels on a bright noisy ground, 40,000 of them.
void WriteInputs() {
    static bool done = false;
    if (done) return;
    done = true;
    Dib d = DibCreate(kSide, kSide, 8);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(140, 255), pos(0, kSide - 1), radius(4, 18);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) d.row(y)[x] = static_cast<uint8_t>(noise(rng));
    for (int k = 0; k < 40000; ++k) {
        const int cx = pos(rng), cy = pos(rng), r = radius(rng);
        for (int y = std::max(0, cy - r); y <= std::min(kSide - 1, cy + r); ++y)
            for (int x = std::max(0, cx - r); x <= std::min(kSide - 1, cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    d.row(y)[x] = static_cast<uint8_t>(40 + k % 60);
    }
    if (!WriteFileAtomic(Path("orvel_systime_in.bmp"), EncodeBmp(d)))
        std::fprintf(stderr, "system_time_bench: cannot write the input image\n");
    RunCli({"convert", Path("orvel_systime_in.bmp"), Path("orvel_systime_in.tif")});
    RunCli({"threshold", Path("orvel_systime_in.tif"), "--range", "0-110", "-o",
            Path("orvel_systime_plane.ov1")});
}

// What the kernel charges for 64 MB of fresh memory, written first on every thread.
Times FreshMemory() {
    constexpr size_t kBytes = size_t{64} << 20;
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    void* p = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return {};
    AdviseHugePages(p, kBytes);
    auto* bytes = static_cast<uint8_t*>(p);
    constexpr int kRowsOf64k = static_cast<int>(kBytes >> 16);
    ParallelFor(0, kRowsOf64k, 16, [&](int a, int b) {
        std::memset(bytes + (size_t{static_cast<unsigned>(a)} << 16), 1,
                    size_t{static_cast<unsigned>(b - a)} << 16);
    });
    DoNotOptimize(p);
    ::munmap(p, kBytes);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::getrusage(RUSAGE_SELF, &after);
    return {wall, Seconds(after.ru_utime) - Seconds(before.ru_utime),
            Seconds(after.ru_stime) - Seconds(before.ru_stime)};
}

std::string Summary(const std::string& name, int threads) {
    std::vector<Times> runs = Runs()[name + "/" + std::to_string(threads)];
    if (runs.size() > 1) runs.erase(runs.begin());  // the warm-up
    if (runs.empty()) return {};
    auto median = [&](double Times::*field) {
        std::vector<double> v;
        for (const Times& t : runs) v.push_back(t.*field);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double wall = median(&Times::wall), sys = median(&Times::sys);
    char buf[128];
    std::snprintf(buf, sizeof buf, "user_s=%.3f sys_s=%.3f sys_of_wall=%.2f",
                  median(&Times::user), sys, wall > 0 ? sys / wall : 0.0);
    return buf;
}

Comparison Job(const char* name, std::vector<std::string> (*args)()) {
    Comparison c;
    c.name = name;
    c.setup = WriteInputs;
    c.ours = [name, args] { Keep(name, RunCli(args())); };
    c.repetitions = 5;
    c.summary = [name](double, int threads) { return Summary(name, threads); };
    return c;
}

const Register reg("systime", [] {
    std::vector<Comparison> out;
    out.push_back(Job("systime_convert_8192", [] {
        return std::vector<std::string>{"convert", Path("orvel_systime_in.bmp"),
                                        Path("orvel_systime_out.tif")};
    }));
    out.push_back(Job("systime_threshold_8192", [] {
        return std::vector<std::string>{"threshold", Path("orvel_systime_in.tif"), "--range",
                                        "0-110", "-o", Path("orvel_systime_out.ov1")};
    }));
    out.push_back(Job("systime_filter_8192", [] {
        return std::vector<std::string>{"filter", "median", Path("orvel_systime_in.tif"), "-o",
                                        Path("orvel_systime_filtered.tif")};
    }));
    out.push_back(Job("systime_measure_8192", [] {
        return std::vector<std::string>{"measure", Path("orvel_systime_in.tif"), "--plane",
                                        Path("orvel_systime_plane.ov1"), "--no-limit", "--csv",
                                        Path("orvel_systime_table.csv")};
    }));
    Comparison fresh;
    fresh.name = "systime_fresh_64mb";
    fresh.ours = [] { Keep("systime_fresh_64mb", FreshMemory()); };
    fresh.repetitions = 9;
    fresh.summary = [](double, int threads) { return Summary("systime_fresh_64mb", threads); };
    out.push_back(fresh);
    return out;
});

}  // namespace
}  // namespace orvel::bench
