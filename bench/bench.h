#pragma once
// A small side-by-side harness: each comparison times our operation and the OpenCV
// reference on the same data in the same run (bench_main.cpp, with Google Benchmark), and
// prints
//   NAME ours_ms=… opencv_ms=… ratio=… ours_threads=… opencv_threads=…
// where ratio = ours / opencv (below 1 means we are faster). Times are the median of the
// repetitions, interleaved between the two sides, after an untimed warm-up of each.

#include <functional>
#include <string>
#include <vector>

namespace orvel::bench {

struct Comparison {
    std::string name;
    std::function<void()> setup;  ///< run once before timing (may be empty)
    std::function<void()> ours;
    std::function<void()> opencv;  ///< may be empty for a benchmark without a reference
    int repetitions = 5;
    /// Extra figures printed after the times, from our median milliseconds and the threads
    /// our side ran on (may be empty).
    std::function<std::string(double oursMs, int threads)> summary;
};

/// Registers comparisons at start-up; `group` selects them on the command line.
struct Register {
    Register(const char* group, std::function<std::vector<Comparison>()> make);
};

/// A temporary file named after `path` and this process, removed when the group is done.
std::string TemporaryFile(const std::string& path);

/// Keeps a result alive so the optimiser cannot drop the work.
void DoNotOptimize(const void* p);

}  // namespace orvel::bench
