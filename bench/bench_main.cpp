// Runs every registered comparison, or those whose group or name contains an argument, with
// Google Benchmark: the repetitions of ours and of the reference are interleaved in random
// order (so a noisy neighbour on the machine hits both sides alike), and each comparison
// runs twice, both sides on one thread and both at their default threads ("_mt"). The
// summary lines, printed at the end, are the medians:
//   NAME ours_ms=… opencv_ms=… ratio=… ours_threads=… opencv_threads=…
// Arguments starting with --benchmark_ go to Google Benchmark.

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include <unistd.h>

#include "bench.h"
#include "core/base/parallel.h"

namespace orvel::bench {

namespace {
std::vector<std::pair<std::string, std::function<std::vector<Comparison>()>>>& Groups() {
    static std::vector<std::pair<std::string, std::function<std::vector<Comparison>()>>> g;
    return g;
}

/// One side of a comparison at one threading mode.
struct Side {
    bool multi = false;
    void Apply() const {
        SetThreadCount(multi ? 0 : 1);
        cv::setNumThreads(multi ? -1 : 1);  // -1: OpenCV's default
    }
};

/// Keeps the median real time of each benchmark.
class Collector final : public benchmark::BenchmarkReporter {
  public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) {
                std::fprintf(stderr, "%s: %s\n", r.benchmark_name().c_str(),
                             r.error_message.c_str());
                continue;
            }
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Iteration && r.repetitions <= 1)
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> medians;
};

std::vector<std::string>& Temporaries() {
    static std::vector<std::string> files;
    return files;
}

struct Line {
    std::string name;
    bool reference = false;
    int oursThreads = 1, opencvThreads = 1;
    std::function<std::string(double oursMs, int threads)>
        summary;  ///< extra figures of a line without a reference
};

}  // namespace

Register::Register(const char* group, std::function<std::vector<Comparison>()> make) {
    Groups().emplace_back(group, std::move(make));
}

std::string TemporaryFile(const std::string& path) {
    // The process id keeps runs apart on a shared machine: two runs of one group would
    // otherwise write, read and remove each other's files halfway through.
    const std::filesystem::path p(path);
    const std::string unique =
        (p.parent_path() /
         (p.stem().string() + "_" + std::to_string(::getpid()) + p.extension().string()))
            .string();
    if (std::find(Temporaries().begin(), Temporaries().end(), unique) == Temporaries().end())
        Temporaries().push_back(unique);
    return unique;
}

void DoNotOptimize(const void* p) {
    asm volatile("" : : "g"(p) : "memory");
}

}  // namespace orvel::bench

int main(int argc, char** argv) {
    using namespace orvel::bench;
    std::vector<char*> gbArgs = {argv[0]};
    std::vector<std::string> selectors;
    bool interleaving = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_", 12) == 0) {
            gbArgs.push_back(argv[i]);
            interleaving |= std::strstr(argv[i], "random_interleaving") != nullptr;
        } else {
            selectors.emplace_back(argv[i]);
        }
    }
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!interleaving) gbArgs.push_back(interleave);
    int gbArgc = static_cast<int>(gbArgs.size());
    benchmark::Initialize(&gbArgc, gbArgs.data());

    // One group at a time, so that only its images are held.
    for (auto& [group, make] : Groups()) {
        std::vector<Comparison> comparisons;
        for (Comparison& c : make()) {
            bool wanted = selectors.empty();
            for (const std::string& s : selectors)
                if (group.find(s) != std::string::npos || c.name.find(s) != std::string::npos)
                    wanted = true;
            if (wanted) comparisons.push_back(std::move(c));
        }
        if (comparisons.empty()) continue;
        std::vector<Line> lines;
        for (Comparison& c : comparisons) {
            if (c.setup) c.setup();
            for (const bool multi : {false, true}) {
                const Side side{multi};
                const std::string name = c.name + (multi ? "_mt" : "");
                Line line{name, static_cast<bool>(c.opencv)};
                line.summary = c.summary;
                side.Apply();
                line.oursThreads = orvel::ThreadCount();
                line.opencvThreads = cv::getNumThreads();
                // A warm-up of each side, untimed: first-touch page faults and lazy set-up.
                c.ours();
                if (c.opencv) c.opencv();
                auto add = [&](const std::string& id, std::function<void()> fn) {
                    benchmark::RegisterBenchmark(id.c_str(),
                                                 [side, fn](benchmark::State& state) {
                                                     side.Apply();
                                                     for (auto _ : state) fn();
                                                 })
                        ->Iterations(1)
                        ->Repetitions(std::max(3, c.repetitions))
                        ->ReportAggregatesOnly(true)
                        ->UseRealTime()
                        ->Unit(benchmark::kMillisecond);
                };
                add(name + "|ours", c.ours);
                if (c.opencv) add(name + "|opencv", c.opencv);
                lines.push_back(line);
            }
        }
        Collector collector;
        benchmark::RunSpecifiedBenchmarks(&collector);
        benchmark::ClearRegisteredBenchmarks();
        for (const std::string& f : Temporaries()) std::remove(f.c_str());
        Temporaries().clear();
        for (const Line& l : lines) {
            const double ours = collector.medians[l.name + "|ours"];
            if (l.reference) {
                const double ref = collector.medians[l.name + "|opencv"];
                std::printf(
                    "%s ours_ms=%.3f opencv_ms=%.3f ratio=%.3f ours_threads=%d "
                    "opencv_threads=%d\n",
                    l.name.c_str(), ours, ref, ref > 0 ? ours / ref : 0.0, l.oursThreads,
                    l.opencvThreads);
            } else {
                std::printf("%s ours_ms=%.3f ours_threads=%d%s\n", l.name.c_str(), ours,
                            l.oursThreads, l.summary ? (" " + l.summary(ours, l.oursThreads)).c_str() : "");
            }
        }
        std::fflush(stdout);
    }
    benchmark::Shutdown();
    return 0;
}
