// `orvel-cli threshold`: a 1-bit overlay plane of the pixels whose value lies in the ranges.

#include <string>

#include "cli/cli_prompter.h"
#include "cli/command.h"
#include "core/io/image_file.h"
#include "core/io/overlay_files.h"
#include "core/overlay/threshold.h"
#include "core/pipeline/step_options.h"

namespace orvel::cli {
namespace {

// The parser reports a problem as a text and success as an empty one. Throwing that text makes a
// bad --range a usage error, raised before the image is read.
RangeList ParseRanges(const std::string& text) {
    RangeList ranges;
    if (std::string e = ParseThresholdRanges(text, &ranges); !e.empty()) throw UsageError{e};
    return ranges;
}

int Run(const Args& args) {
    args.expectPositionals(1, 1);
    const std::string& path = args.positional(0, "IMAGE");
    const std::string out = args.require("o");
    const RangeList ranges = ParseRanges(args.require("range"));
    const int digit = OverlayNumberOfFile(out);
    // An explicit --overlay wins over the digit in the output name, even when they differ. For
    // "plane.ov3" the default is 3; a name without a digit gives 0 and so falls back to 1.
    const int overlay = static_cast<int>(args.integer("overlay", digit ? digit : 1, 1, 4));
    Dib image;
    if (Status s = ReadImage(path, image); !s) return Fail(s);
    ImageRecord record = CreateImageRecord(path);
    record.SetImageUndisplayed(std::move(image));
    // Overlay numbers run from 1 to 4 but planes are indexed from 0, so overlay 3 is planes[2].
    const int index = overlay - 1;
    // The levels must be stored in the plane before the build, because BuildThresholdOverlay gets
    // only the record and the index, not the ranges.
    record.planes[static_cast<size_t>(index)].thresholdLevels = LevelSetFromRanges(ranges);
    CliPrompter prompter;
    if (Status s = BuildThresholdOverlay(record, index, prompter, TerminalProgress()); !s)
        return Fail(s, path);
    // Only the plane's bitmap is written; the image itself is left alone.
    if (Status s = WritePlaneFile(out, record.planes[static_cast<size_t>(index)].bitmap); !s)
        return Fail(s, out);
    return kExitOk;
}

const Register reg(
    {"threshold",
     "a 1-bit overlay plane from grey-level ranges",
     "usage: orvel-cli threshold IMAGE --range LO-HI[,LO-HI...] [--overlay N] -o PLANE.ov1\n\n"
     "Sets each pixel of the plane whose image value lies in one of the inclusive\n"
     "ranges (0 ... 255) of the 8-bit IMAGE. The overlay number N (1 ... 4; default\n"
     "the digit of the output's extension, else 1) gives the plane its colour.\n"
     "The plane is written in the overlay side-file format.",
     {"range", "overlay"},
     {},
     &Run});

}  // namespace
}  // namespace orvel::cli
