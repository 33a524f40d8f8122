// Feeds arbitrary text to the pipeline parser. A refusal names its line and column; whatever
// it accepts reads back, step by step, from the texts it kept.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/pipeline/pipeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvel;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Pipeline p;
    const Status s = ParsePipeline(text, &p);
    if (!s.ok()) {
        const std::string& where = s.arg().text();
        if (s.id() != msg::PipelineError || where.empty() ||
            !std::isdigit(static_cast<unsigned char>(where[0])) ||
            where.find(':') == std::string::npos || !p.steps.empty())
            std::abort();
        return 0;
    }
    std::string again = PipelineHeader();
    for (const PipelineStep& step : p.steps) again += step.text + "\n";
    Pipeline q;
    if (!ParsePipeline(again, &q).ok() || q.steps.size() != p.steps.size()) std::abort();
    for (size_t i = 0; i < p.steps.size(); ++i)
        if (q.steps[i].name != p.steps[i].name ||
            q.steps[i].action.index() != p.steps[i].action.index())
            std::abort();
    return 0;
}
