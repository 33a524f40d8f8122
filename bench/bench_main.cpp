// Runs every registered comparison, or those whose group or name contains an argument.

#include <opencv2/core.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "bench.h"

namespace orvel::bench {

namespace {
std::vector<std::pair<std::string, std::function<std::vector<Comparison>()>>>& Groups() {
    static std::vector<std::pair<std::string, std::function<std::vector<Comparison>()>>> g;
    return g;
}
}  // namespace

Register::Register(const char* group, std::function<std::vector<Comparison>()> make) {
    Groups().emplace_back(group, std::move(make));
}

double TimeMs(const std::function<void()>& fn, int reps) {
    fn();
    std::vector<double> t;
    for (int i = 0; i < std::max(1, reps); ++i) {
        const auto a = std::chrono::steady_clock::now();
        fn();
        const auto b = std::chrono::steady_clock::now();
        t.push_back(std::chrono::duration<double, std::milli>(b - a).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

void DoNotOptimize(const void* p) { asm volatile("" : : "g"(p) : "memory"); }

}  // namespace orvel::bench

int main(int argc, char** argv) {
    using namespace orvel::bench;
    cv::setNumThreads(1);  // single-thread references, as our operations are
    for (auto& [group, make] : Groups()) {
        auto comparisons = make();
        for (auto& c : comparisons) {
            bool wanted = argc < 2;
            for (int i = 1; i < argc; ++i)
                if (group.find(argv[i]) != std::string::npos || c.name.find(argv[i]) != std::string::npos)
                    wanted = true;
            if (!wanted) continue;
            if (c.setup) c.setup();
            const double ours = TimeMs(c.ours, c.repetitions);
            if (c.opencv) {
                const double ref = TimeMs(c.opencv, c.repetitions);
                std::printf("%s ours_ms=%.3f opencv_ms=%.3f ratio=%.3f\n", c.name.c_str(), ours, ref,
                            ref > 0 ? ours / ref : 0.0);
            } else {
                std::printf("%s ours_ms=%.3f%s\n", c.name.c_str(), ours,
                            c.summary ? (" " + c.summary(ours)).c_str() : "");
            }
            std::fflush(stdout);
        }
    }
    return 0;
}
