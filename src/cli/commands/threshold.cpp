// `orvel-cli threshold`: a 1-bit overlay plane of the pixels whose value lies in the ranges.

#include <string>

#include "command.h"
#include "io/image_file.h"
#include "io/overlay_files.h"
#include "overlay/threshold.h"

namespace orvel::cli {
namespace {

RangeList ParseRanges(const std::string& text) {
    RangeList ranges;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string part = text.substr(start, comma - start);
        const size_t dash = part.find('-');
        if (dash == std::string::npos)
            throw UsageError{"--range: expected LO-HI, got '" + part + "'"};
        const long lo = ParseInteger(part.substr(0, dash), "--range", 0, 255);
        const long hi = ParseInteger(part.substr(dash + 1), "--range", 0, 255);
        if (lo > hi)
            throw UsageError{"--range: " + part + " has its lower end above its upper end"};
        ranges.push_back({static_cast<int16_t>(lo), static_cast<int16_t>(hi)});
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return ranges;
}

int Run(const Args& args) {
    args.expectPositionals(1, 1);
    const std::string& path = args.positional(0, "IMAGE");
    const std::string out = args.require("o");
    const RangeList ranges = ParseRanges(args.require("range"));
    const int digit = OverlayNumberOfFile(out);
    const int overlay = static_cast<int>(args.integer("overlay", digit ? digit : 1, 1, 4));
    Dib image;
    if (Status s = ReadImage(path, image); !s) return Fail(s);
    ImageRecord record = CreateImageRecord(path);
    record.SetImageUndisplayed(std::move(image));
    const int index = overlay - 1;
    record.planes[static_cast<size_t>(index)].dwThreshold = LevelSetFromRanges(ranges);
    SilentPrompter prompter;
    if (Status s = BuildThresholdOverlay(record, index, prompter, TerminalProgress()); !s)
        return Fail(s, path);
    if (Status s = WritePlaneFile(out, record.planes[static_cast<size_t>(index)].hdib); !s)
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
