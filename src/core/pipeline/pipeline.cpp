#include "core/pipeline/pipeline.h"

#include <algorithm>
#include <utility>

#include "core/base/file_util.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/measure/fill_holes.h"
#include "core/measure/full_count_command.h"
#include "core/measure/object_labelling.h"
#include "core/worksheet/worksheet.h"

namespace orvel {

namespace {

struct Word {
    std::string text;
    int column = 0;  // 1-based
};

// A parse error at a place of the file.
struct Where {
    int line = 0;
    int column = 0;
};

Status ErrorAt(Where at, const std::string& text) {
    return Status(msg::PipelineError,
                  std::to_string(at.line) + ":" + std::to_string(at.column) + ": " + text);
}

bool IsBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Splits one line into words; a "#" where a word could start ends the line.
Status SplitWords(std::string_view line, int lineNo, std::vector<Word>* words, size_t* codeEnd) {
    size_t i = 0;
    *codeEnd = 0;
    while (true) {
        while (i < line.size() && IsBlankChar(line[i])) ++i;
        if (i >= line.size() || line[i] == '#') break;
        Word w;
        w.column = static_cast<int>(i) + 1;
        // A word is any run of bare characters and quoted parts ("--kernel" "a b" joins).
        while (i < line.size() && !IsBlankChar(line[i])) {
            if (line[i] == '"') {
                const int open = static_cast<int>(i) + 1;
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    const char c = line[i];
                    if (c == '"') {
                        closed = true;
                        ++i;
                        break;
                    }
                    if (c == '\\') {
                        if (i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                            w.text += line[i + 1];
                            i += 2;
                            continue;
                        }
                        return ErrorAt({lineNo, static_cast<int>(i) + 1},
                                       "a backslash in quotes escapes only \\\" or \\\\");
                    }
                    w.text += c;
                    ++i;
                }
                if (!closed) return ErrorAt({lineNo, open}, "unterminated quote");
            } else {
                w.text += line[i];
                ++i;
            }
        }
        *codeEnd = i;
        words->push_back(std::move(w));
    }
    return {};
}

// The options of one step after its name: "--name value", "--name=value", positionals.
struct StepArgs {
    int line = 0;
    std::vector<Word> positionals;
    std::multimap<std::string, Word> options;  // the value's column
    std::map<std::string, int> optionColumns;  // where each option name was written

    std::optional<Word> Option(const std::string& name) const {
        auto [b, e] = options.equal_range(name);
        if (b == e) return std::nullopt;
        return std::prev(e)->second;
    }
    std::vector<Word> All(const std::string& name) const {
        std::vector<Word> out;
        auto [b, e] = options.equal_range(name);
        for (auto it = b; it != e; ++it) out.push_back(it->second);
        return out;
    }
    std::optional<std::string> Text(const std::string& name) const {
        if (auto w = Option(name)) return w->text;
        return std::nullopt;
    }
};

struct StepSchema {
    const char* name;
    size_t minPositionals, maxPositionals;
    std::vector<std::string> valued;
};

const StepSchema kSchemas[] = {
    {"threshold", 0, 0, {"range", "overlay"}},
    {"fill-holes", 0, 0, {"overlay"}},
    {"binfilter", 1, 1, {"overlay", "to", "iterations", "edge-speed"}},
    {"binmath", 1, 1, {"overlay", "with", "to"}},
    {"filter", 1, 1, {"iterations", "kernel", "divisor", "offset", "rank"}},
    {"measure", 0, 0, {"overlay", "features", "sample-freq"}},
    {"calibrate", 0, 0, {"point", "length-unit", "area-unit", "intensity", "intensity-unit"}},
};

Status ReadArgs(const StepSchema& schema, const std::vector<Word>& words, int line,
                StepArgs* args) {
    args->line = line;
    for (size_t i = 1; i < words.size(); ++i) {
        const Word& w = words[i];
        if (w.text.rfind("--", 0) != 0) {
            if (args->positionals.size() >= schema.maxPositionals)
                return ErrorAt({line, w.column}, "unexpected argument '" + w.text + "'");
            args->positionals.push_back(w);
            continue;
        }
        std::string name = w.text.substr(2);
        Word value;
        bool inlineValue = false;
        if (const size_t eq = name.find('='); eq != std::string::npos) {
            value = {name.substr(eq + 1), w.column + 3 + static_cast<int>(eq)};
            name = name.substr(0, eq);
            inlineValue = true;
        }
        if (std::find(schema.valued.begin(), schema.valued.end(), name) == schema.valued.end())
            return ErrorAt({line, w.column}, std::string(schema.name) + " has no option --" + name);
        if (!inlineValue) {
            if (i + 1 >= words.size())
                return ErrorAt({line, w.column}, "option --" + name + " needs a value");
            value = words[++i];
        }
        args->options.emplace(name, value);
        args->optionColumns.emplace(name, w.column);
    }
    if (args->positionals.size() < schema.minPositionals)
        return ErrorAt({line, words.front().column},
                       std::string(schema.name) + " needs " +
                           (schema.minPositionals == 1 ? "a kind or operation" : "arguments"));
    return {};
}

// An overlay option 1 … 4, as a plane index 0 … 3.
Status OverlayOption(const StepArgs& args, const char* name, int fallback, int* out) {
    *out = fallback;
    if (auto w = args.Option(name)) {
        long v = 0;
        if (auto e = ParseWholeNumber(w->text, std::string("--") + name, 1, 4, &v); !e.empty())
            return ErrorAt({args.line, w->column}, e);
        *out = static_cast<int>(v) - 1;
    }
    return {};
}

Status WholeOption(const StepArgs& args, const char* name, long lo, long hi, long fallback,
                   long* out) {
    *out = fallback;
    if (auto w = args.Option(name)) {
        if (auto e = ParseWholeNumber(w->text, std::string("--") + name, lo, hi, out); !e.empty())
            return ErrorAt({args.line, w->column}, e);
    }
    return {};
}

// The place of the first value of `options` (for errors about the whole step).
Where FirstOptionAt(const StepArgs& args, std::initializer_list<const char*> names,
                    int fallbackColumn) {
    int column = 0;
    for (const char* n : names)
        if (auto it = args.optionColumns.find(n); it != args.optionColumns.end())
            column = column ? std::min(column, it->second) : it->second;
    return {args.line, column ? column : fallbackColumn};
}

Status RefusedAt(Where at, const Status& refused) {
    std::string text = StatusText(refused);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return ErrorAt(at, text);
}

Status BuildStep(const std::string& name, const StepArgs& args, int nameColumn,
                 StepAction* action) {
    if (name == "threshold") {
        ThresholdStep step;
        const auto range = args.Option("range");
        if (!range) return ErrorAt({args.line, nameColumn}, "threshold needs --range LO-HI");
        if (auto e = ParseThresholdRanges(range->text, &step.ranges); !e.empty())
            return ErrorAt({args.line, range->column}, e);
        if (Status s = OverlayOption(args, "overlay", 0, &step.overlay); !s) return s;
        *action = step;
    } else if (name == "fill-holes") {
        FillHolesStep step;
        if (Status s = OverlayOption(args, "overlay", 0, &step.overlay); !s) return s;
        *action = step;
    } else if (name == "binfilter") {
        BinFilterStep step;
        const Word& kind = args.positionals[0];
        const auto k = BinaryFilterKindByName(kind.text);
        if (!k) return ErrorAt({args.line, kind.column}, "unknown filter kind '" + kind.text + "'");
        step.settings.kind = *k;
        if (Status s = OverlayOption(args, "overlay", 0, &step.settings.source); !s) return s;
        if (Status s = OverlayOption(args, "to", step.settings.source, &step.settings.destination);
            !s)
            return s;
        long iterations = 0, edge = 0;
        // Out-of-range values are the filter's own reports, so parse wide and validate.
        if (Status s = WholeOption(args, "iterations", -1000000, 1000000, 1, &iterations); !s)
            return s;
        if (Status s = WholeOption(args, "edge-speed", -1000000, 1000000, 3, &edge); !s) return s;
        step.settings.iterations = static_cast<int>(iterations);
        step.settings.edgeSpeed = static_cast<int>(edge);
        if (Status s = ValidateBinaryFilter(step.settings); !s)
            return RefusedAt(FirstOptionAt(args, {"iterations", "edge-speed"}, kind.column), s);
        *action = step;
    } else if (name == "binmath") {
        BinMathStep step;
        const Word& op = args.positionals[0];
        static const std::pair<const char*, PlaneOp> kOps[] = {{"and", PlaneOp::And},
                                                               {"or", PlaneOp::Or},
                                                               {"xor", PlaneOp::Xor},
                                                               {"not", PlaneOp::Not},
                                                               {"copy", PlaneOp::Copy}};
        bool found = false;
        for (const auto& [text, value] : kOps)
            if (op.text == text) {
                found = true;
                step.request.function = value;
            }
        if (op.text == "clear") {
            found = true;
            step.request.operation = OverlayMathOperation::Clear;
        } else if (op.text == "copy") {
            step.request.operation = OverlayMathOperation::Copy;
        }
        if (!found)
            return ErrorAt({args.line, op.column}, "unknown plane operation '" + op.text + "'");
        if (Status s = OverlayOption(args, "overlay", 0, &step.request.source1); !s) return s;
        if (Status s = OverlayOption(args, "with", 1, &step.request.source2); !s) return s;
        if (Status s = OverlayOption(args, "to", step.request.source1, &step.request.destination);
            !s)
            return s;
        const bool binary = step.request.operation == OverlayMathOperation::Function &&
                            step.request.function != PlaneOp::Not;
        if (binary && !args.Option("with"))
            return ErrorAt({args.line, op.column}, op.text + " needs --with N");
        if (step.request.operation == OverlayMathOperation::Clear && !args.Option("to"))
            step.request.destination = step.request.source1;
        *action = step;
    } else if (name == "filter") {
        FilterStep step;
        const Word& kind = args.positionals[0];
        GrayFilterOptions options{args.Text("iterations"), args.Text("rank"), args.Text("divisor"),
                                  args.Text("offset"), args.Text("kernel")};
        Status refused;
        if (auto e = MakeGrayFilter(kind.text, options, &step.filter, &refused); !e.empty()) {
            const Where at =
                GrayFilterIndexByName(kind.text) < 0
                    ? Where{args.line, kind.column}
                    : FirstOptionAt(args, {"iterations", "kernel", "divisor", "offset", "rank"},
                                    kind.column);
            return ErrorAt(at, e);
        }
        if (!refused)
            return RefusedAt(
                FirstOptionAt(args, {"iterations", "kernel", "divisor", "offset", "rank"},
                              kind.column),
                refused);
        *action = step;
    } else if (name == "measure") {
        MeasureStep step;
        const auto features = args.Option("features");
        if (auto e = SelectMeasureFeatures(features ? features->text : "all", &step.set);
            !e.empty())
            return ErrorAt({args.line, features ? features->column : nameColumn}, e);
        if (Status s = OverlayOption(args, "overlay", 0, &step.overlay); !s) return s;
        long freq = 1;
        if (Status s = WholeOption(args, "sample-freq", 1, 1000, 1, &freq); !s) return s;
        step.sampleFreq = static_cast<int>(freq);
        *action = step;
    } else if (name == "calibrate") {
        CalibrateStep step;
        CalibrationOptions options;
        for (const Word& w : args.All("point")) options.points.push_back(w.text);
        for (const Word& w : args.All("intensity")) options.intensity.push_back(w.text);
        options.lengthUnit = args.Text("length-unit");
        options.areaUnit = args.Text("area-unit");
        options.intensityUnit = args.Text("intensity-unit");
        Status refused;
        const Where at = FirstOptionAt(
            args, {"point", "length-unit", "area-unit", "intensity", "intensity-unit"}, nameColumn);
        if (auto e = MakeCalibration(options, &step.calibration, &refused); !e.empty())
            return ErrorAt(at, e);
        if (!refused) return RefusedAt(at, refused);
        *action = step;
    }
    return {};
}

}  // namespace

std::string PipelineHeader() {
    return std::string(kPipelineMagic) + " " + std::to_string(kPipelineVersion) + "\n";
}

std::string PipelineWord(std::string_view word) {
    bool quote = word.empty();
    for (char c : word)
        if (IsBlankChar(c) || c == '"' || c == '\\' || c == '#' || c == '\n') quote = true;
    if (!quote) return std::string(word);
    std::string out = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\') out += '\\';
        out += c == '\n' ? ' ' : c;
    }
    return out + "\"";
}

Status ParsePipeline(std::string_view text, Pipeline* out) {
    Pipeline pipeline;
    bool header = false;
    int lineNo = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (line.find('\0') != std::string_view::npos)
            return ErrorAt({lineNo, static_cast<int>(line.find('\0')) + 1},
                           "the file holds a NUL byte; it is not a pipeline");
        std::vector<Word> words;
        size_t codeEnd = 0;
        if (Status s = SplitWords(line, lineNo, &words, &codeEnd); !s) return s;
        if (words.empty()) continue;
        if (!header) {
            if (words[0].text != kPipelineMagic)
                return ErrorAt({lineNo, words[0].column},
                               std::string("expected the header line \"") + kPipelineMagic + " " +
                                   std::to_string(kPipelineVersion) + "\"");
            if (words.size() != 2)
                return ErrorAt({lineNo, words[0].column},
                               "the header line is the word and a version number");
            long version = 0;
            if (!ParseWholeNumber(words[1].text, "version", 1, 1000000, &version).empty())
                return ErrorAt({lineNo, words[1].column},
                               "'" + words[1].text + "' is not a version number");
            if (version > kPipelineVersion)
                return ErrorAt({lineNo, words[1].column},
                               "version " + words[1].text + " is newer than this program (" +
                                   std::to_string(kPipelineVersion) + ")");
            pipeline.version = static_cast<int>(version);
            header = true;
            continue;
        }
        const Word& name = words[0];
        const StepSchema* schema = nullptr;
        for (const StepSchema& s : kSchemas)
            if (name.text == s.name) schema = &s;
        if (!schema) return ErrorAt({lineNo, name.column}, "unknown step '" + name.text + "'");
        StepArgs args;
        if (Status s = ReadArgs(*schema, words, lineNo, &args); !s) return s;
        PipelineStep step;
        step.line = lineNo;
        step.name = name.text;
        std::string_view code = line.substr(0, codeEnd);
        code.remove_prefix(static_cast<size_t>(name.column - 1));
        step.text = std::string(code);
        if (Status s = BuildStep(name.text, args, name.column, &step.action); !s) return s;
        if (std::holds_alternative<MeasureStep>(step.action)) {
            if (pipeline.measureStep >= 0)
                return ErrorAt(
                    {lineNo, name.column},
                    "a pipeline measures once; the measure step is on line " +
                        std::to_string(
                            pipeline.steps[static_cast<size_t>(pipeline.measureStep)].line));
            pipeline.measureStep = static_cast<int>(pipeline.steps.size());
        }
        pipeline.steps.push_back(std::move(step));
    }
    if (!header)
        return ErrorAt({lineNo + (text.empty() || text.back() == '\n' ? 1 : 0), 1},
                       std::string("expected the header line \"") + kPipelineMagic + " " +
                           std::to_string(kPipelineVersion) + "\"");
    *out = std::move(pipeline);
    return {};
}

Status ReadPipelineFile(const std::string& path, Pipeline* out) {
    std::vector<uint8_t> bytes;
    if (Status s = ReadWholeFile(path, bytes, uint64_t{1} << 20); !s) {
        std::string text = StatusText(s);
        std::replace(text.begin(), text.end(), '\n', ' ');
        return Status(msg::PipelineError, text);
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    Status s = ParsePipeline(text, out);
    if (!s && s.id() == msg::PipelineError)
        return Status(msg::PipelineError, path + ":" + s.arg().text());
    return s;
}

namespace {

// Runs one step; the record is changed only by a step that succeeds.
Status RunStep(const StepAction& action, ImageRecord& record, PipelineResult* result,
               Progress& progress) {
    SilentPrompter prompter;
    if (const auto* t = std::get_if<ThresholdStep>(&action)) {
        auto& plane = record.planes[static_cast<size_t>(t->overlay)];
        const LevelSet old = plane.thresholdLevels;
        plane.thresholdLevels = LevelSetFromRanges(t->ranges);
        Status s = BuildThresholdOverlay(record, t->overlay, prompter, progress);
        if (!s) plane.thresholdLevels = old;
        return s;
    }
    if (const auto* f = std::get_if<FillHolesStep>(&action)) {
        MeasureOptions options;
        options.sourceOverlay = f->overlay;
        return FillHoles(record, options, progress);
    }
    if (const auto* b = std::get_if<BinFilterStep>(&action))
        return RunBinaryFilter(record, b->settings, progress);
    if (const auto* m = std::get_if<BinMathStep>(&action))
        return RunOverlayMath(record, m->request, progress);
    if (const auto* g = std::get_if<FilterStep>(&action))
        return ApplyGrayFilter(&record, g->filter, progress);
    if (const auto* c = std::get_if<CalibrateStep>(&action)) {
        record.calibration = c->calibration;
        return {};
    }
    if (const auto* m = std::get_if<MeasureStep>(&action)) {
        MeasureSet set = m->set;
        // Object numbers are the table's second column; the step does not repeat them.
        const int idIndex = [] {
            for (int i = 0; i < kMeasureCount; ++i)
                if (std::string_view(MeasureCatalogue()[i].cliName) == "object-id") return i;
            return -1;
        }();
        MeasureOptions options;
        options.sourceOverlay = m->overlay;
        options.drawObjNumbers = false;
        options.drawMajMinAxes = false;
        options.axisSampleFreq = m->sampleFreq;
        Worksheet sheet;
        LabelResult labels;
        if (Status s = FullCount(record, set, sheet, options, prompter, progress, &labels); !s)
            return s;
        // A halted count measured only the rows below the halt; its table must not pass for
        // the whole image's.
        if (labels.halted)
            return Status(msg::CountHaltsAtLabelLimit,
                          MessageArg::List({static_cast<unsigned>(labels.provisional),
                                            static_cast<unsigned>(labels.rowsLabelled),
                                            "Full Count", 65535u}));
        MeasureSet shown = set;
        if (idIndex >= 0) shown.entries[static_cast<size_t>(idIndex)].selected = false;
        result->columns = MeasureColumnNames(shown, record.calibration);
        result->rows.clear();
        for (int r = 0; r < labels.objects; ++r)
            result->rows.push_back(MeasureRowValues(shown, sheet, r));
        result->measured = true;
        return {};
    }
    return Status(msg::InternalError, "unknown pipeline step");
}

}  // namespace

Status RunPipeline(const Pipeline& pipeline, ImageRecord& record, PipelineResult* result,
                   Progress& progress, PipelineFailure* failure) {
    PipelineResult local;
    const int n = static_cast<int>(pipeline.steps.size());
    for (int i = 0; i < n; ++i) {
        const PipelineStep& step = pipeline.steps[static_cast<size_t>(i)];
        SubProgress part(progress, 100 * i / std::max(n, 1), 100 * (i + 1) / std::max(n, 1));
        if (Status s = RunStep(step.action, record, &local, part); !s) {
            if (failure) *failure = {i + 1, step.line, step.name};
            return s;
        }
    }
    if (result) *result = std::move(local);
    return {};
}

}  // namespace orvel
