#pragma once
// Pipeline files: the steps a user recorded or typed, replayed on one image at a time.
//
// A file is text, one step a line, after a header line "orvel-pipeline 1". Each step is a
// batch-tool operation with its options and the image left implicit, e.g.
//     threshold --range 0-110 --overlay 1
//     fill-holes --overlay 1
//     measure --overlay 1 --features area,perimeter
// "#" starts a comment where a word could start; words are separated by blanks and may be
// double-quoted ("a b", with \" and \\ inside). The grammar is in docs/pipelines.md.
//
// Parsing checks everything that does not depend on an image (names, options, values), so a
// bad file is refused before any image is touched. Errors carry msg::PipelineError with
// "LINE:COLUMN: text" (both from 1; the column counts bytes).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/base/status.h"
#include "core/image/image_record.h"
#include "core/overlay/binary_math.h"
#include "core/pipeline/step_options.h"

namespace orvel {

inline constexpr int kPipelineVersion = 1;
inline constexpr const char* kPipelineMagic = "orvel-pipeline";
/// The pipeline error report: "%s" holding "LINE:COLUMN: text" (or "FILE:LINE:COLUMN: text").
/// A step that failed on an image: "step %s".

struct ThresholdStep {
    RangeList ranges;
    int overlay = 0;  ///< 0 … 3
};
struct FillHolesStep {
    int overlay = 0;
};
struct BinFilterStep {
    BinaryFilterSettings settings;  ///< source and destination overlays included
};
struct BinMathStep {
    OverlayMathRequest request;
};
struct FilterStep {
    GrayFilter filter;
};
struct MeasureStep {
    MeasureSet set;
    int overlay = 0;
    int sampleFreq = 1;
};
struct CalibrateStep {
    Calibration calibration;
};

using StepAction = std::variant<ThresholdStep, FillHolesStep, BinFilterStep, BinMathStep,
                                FilterStep, MeasureStep, CalibrateStep>;

struct PipelineStep {
    int line = 0;      ///< 1-based line of the file
    std::string name;  ///< "threshold", "measure", …
    std::string text;  ///< the step as written, without its comment
    StepAction action;
};

struct Pipeline {
    int version = kPipelineVersion;
    std::vector<PipelineStep> steps;
    /// The measure step's index in `steps` (a pipeline measures at most once), or −1.
    int measureStep = -1;
};

/// Parses pipeline text. On failure `out` is unchanged.
Status ParsePipeline(std::string_view text, Pipeline* out);
/// Reads and parses a pipeline file (at most 1 MiB); errors name the file.
Status ReadPipelineFile(const std::string& path, Pipeline* out);

/// One word of a step line, quoted when it holds a blank, a quote, a backslash or a "#",
/// or is empty.
std::string PipelineWord(std::string_view word);
/// The header line, with its newline.
std::string PipelineHeader();

/// What one image gave: the measure step's column names (after `object-id`) and one row of
/// values per object, numbered from 1 in the order the count numbers them.
struct PipelineResult {
    std::vector<std::string> columns;
    std::vector<std::vector<std::optional<double>>> rows;
    bool measured = false;
};

/// Where a run stopped.
struct PipelineFailure {
    int step = 0;  ///< 1-based index of the step
    int line = 0;
    std::string name;
};

/// Runs every step on `record` (an 8-bit image with its planes and calibration), changing
/// it as the program's commands do. Questions are answered with their defaults. Stops at the
/// first failing step and returns its status, with `*failure` saying which step it was.
Status RunPipeline(const Pipeline& pipeline, ImageRecord& record, PipelineResult* result,
                   Progress& progress, PipelineFailure* failure = nullptr);

}  // namespace orvel
