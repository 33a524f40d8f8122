// `orvel-cli binfilter`: the cellular-logic filters on an overlay plane.

#include <string>
#include <utility>

#include "cli/command.h"
#include "core/base/msg.h"
#include "core/io/overlay_files.h"
#include "core/overlay/binary_filters.h"
#include "core/pipeline/step_options.h"

namespace orvel::cli {
namespace {

// Every argument is checked before the plane is read, so a usage error costs no file work. After
// that each step runs only if the one before succeeded, and the output is not written unless the
// filter did.
int Run(const Args& args) {
    args.expectPositionals(2, 2);
    const std::string& name = args.positional(0, "KIND");
    BinaryFilterSettings settings;
    const auto kind = BinaryFilterKindByName(name);
    if (!kind) throw UsageError{"unknown filter kind '" + name + "'"};
    settings.kind = *kind;
    // Out-of-range values are the filter's own reports (msg::BadBinaryIterations,
    // msg::BadEdgeSpeed), so parse wide.
    settings.iterations = static_cast<int>(args.integer("iterations", 1, -1000000, 1000000));
    // A value of 50 passes here and is left for the filter to judge, while 2000000 is already a
    // usage error.
    settings.edgeSpeed = static_cast<int>(args.integer("edge-speed", 3, -1000000, 1000000));
    const std::string& path = args.positional(1, "PLANE");
    const std::string out = args.require("o");
    Dib plane;
    if (Status s = ReadPlaneFile(path, plane); !s) return Fail(s);
    Dib result;
    // A setting the filter refuses therefore ends as a failed run, exit status 1, not as a usage
    // error.
    if (Status s = FilterPlane(plane, result, settings, TerminalProgress()); !s) return Fail(s);
    if (Status s = WritePlaneFile(out, result); !s) return Fail(s, out);
    return kExitOk;
}

// The valued names must match those Run asks for; "o" is missing because Args accepts it for every
// command.
const Register reg(
    {"binfilter",
     "cellular-logic filters on an overlay plane",
     "usage: orvel-cli binfilter KIND PLANE [--iterations N] [--edge-speed S] -o OUT\n\n"
     "KIND: erode, keep-residues, split-objects, erode-preserve-shape, dilate,\n"
     "dilate-residues, dont-merge, dilate-preserve-shape, delete-residues, boundary.\n"
     "Iterations 1 ... 100 (default 1; delete-residues and boundary run once),\n"
     "edge speed 1 ... 5 (default 3; used by erode and dilate).",
     {"iterations", "edge-speed"},
     {},
     &Run});

}  // namespace
}  // namespace orvel::cli
