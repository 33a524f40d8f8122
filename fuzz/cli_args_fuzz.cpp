// Feeds arbitrary argument lists (NUL-separated) to orvel-cli's option parser and its value
// parsers: ranges, lists, pairs, kernels, whole numbers and reals. Every input ends in parsed
// values within their limits or in a usage error, never in anything else.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/command.h"
#include "core/pipeline/step_options.h"

using namespace orvel::cli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> argv(1);
    for (size_t i = 0; i < size && argv.size() < 64; ++i) {
        if (data[i] == 0)
            argv.emplace_back();
        else
            argv.back() += static_cast<char>(data[i]);
    }
    try {
        const Args args(argv, {"range", "kernel", "at", "iterations", "divisor", "columns"},
                        {"dark", "light"});
        for (const std::string& r : args.all("range")) {
            orvel::RangeList ranges;
            if (orvel::ParseThresholdRanges(r, &ranges).empty())
                for (const auto& range : ranges)
                    if (range.lower < 0 || range.upper > 255 || range.lower > range.upper)
                        std::abort();
        }
        if (auto k = args.option("kernel")) {
            orvel::GrayFilter f;
            orvel::Status refused;
            orvel::GrayFilterOptions options;
            options.kernel = *k;
            if (orvel::MakeGrayFilter("custom", options, &f, &refused).empty() && refused)
                for (int w : f.kernel)
                    if (w < -99 || w > 999) std::abort();
        }
        if (auto at = args.option("at")) (void)ParsePair(*at, "--at");
        if (auto c = args.option("columns")) (void)ParseList(*c, "--columns");
        const long n = args.integer("iterations", 1, 1, 999);
        if (n < 1 || n > 999) std::abort();
        if (!std::isfinite(args.real("divisor", 1))) std::abort();
        for (size_t i = 0; i < args.positionals().size(); ++i)
            (void)ParseInteger(args.positional(i, "N"), "N", -5, 5);
    } catch (const UsageError&) {
    }
    return 0;
}
