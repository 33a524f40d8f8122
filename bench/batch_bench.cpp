// `orvel-cli run` over 1,000 images of 512 x 512 with a count-and-measure pipeline, as users
// run it: files read from a folder, one table written. No reference program: the figure is
// images per second. Both lines run in this process on the same folder and pipeline:
//
//   batch_1000x512      -j 0: one worker thread per core (the count is printed)
//   batch_1000x512_j1   -j 1: one worker thread, for the speed-up over one thread

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench.h"
#include "core/base/file_util.h"
#include "core/image/dib.h"
#include "core/io/bmp_codec.h"

namespace orvel::bench {
namespace {

constexpr int kImages = 1000;
constexpr int kSide = 512;

std::filesystem::path Folder() {
    static const std::filesystem::path dir = [] {
        char tmpl[] = "/tmp/orvel_batch_bench_XXXXXX";
        return std::filesystem::path(::mkdtemp(tmpl));
    }();
    return dir;
}

// Dark discs of several sizes on a noisy bright ground, a few dozen per image.
void WriteImages() {
    const auto dir = Folder() / "in";
    if (std::filesystem::exists(dir)) return;
    std::filesystem::create_directories(dir);
    uint32_t seed = 17;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int k = 0; k < kImages; ++k) {
        Dib d = DibCreate(kSide, kSide, 8);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                d.row(y)[x] = static_cast<uint8_t>(180 + (next() >> 28));
        for (int i = 0; i < 40; ++i) {
            const int cx = 12 + static_cast<int>(next() % (kSide - 24));
            const int cy = 12 + static_cast<int>(next() % (kSide - 24));
            const int r = 3 + static_cast<int>(next() % 9);
            for (int y = cy - r; y <= cy + r; ++y)
                for (int x = cx - r; x <= cx + r; ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                        d.row(y)[x] = static_cast<uint8_t>(40 + (next() >> 28));
        }
        char name[32];
        std::snprintf(name, sizeof name, "img%04d.bmp", k);
        (void)WriteFileAtomic((dir / name).string(), EncodeBmp(d));
    }
    std::ofstream(Folder() / "steps.txt")
        << "orvel-pipeline 1\nthreshold --range 0-110\nfill-holes\n"
           "measure --features area,perimeter,feret-diameter,center-of-mass-binary\n";
}

void RunBatch(const char* jobs) {
    const std::string cmd = std::string("'") + ORVEL_CLI_PATH + "' run '" +
                            (Folder() / "steps.txt").string() + "' '" + (Folder() / "in").string() +
                            "' -j " + jobs + " --quiet --csv '" +
                            (Folder() / "table.csv").string() + "'";
    if (std::system(cmd.c_str()) != 0)
        std::fprintf(stderr, "batch_bench: %s failed\n", cmd.c_str());
}

std::string PerSecond(double ms, unsigned threads) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "images_per_s=%.1f threads=%u", kImages * 1000.0 / ms, threads);
    return buf;
}

const Register reg("batch", [] {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::vector<Comparison>{
        {"batch_1000x512",
         WriteImages,
         [] { RunBatch("0"); },
         {},
         3,
         [cores](double ms, int) { return PerSecond(ms, cores); }},
        {"batch_1000x512_j1",
         WriteImages,
         [] { RunBatch("1"); },
         {},
         1,
         [](double ms, int) { return PerSecond(ms, 1); }},
    };
});

}  // namespace
}  // namespace orvel::bench
