// `orvel-cli fill-holes`: sets every background region enclosed by objects.

#include "core/measure/fill_holes.h"
#include "cli/command.h"
#include "cli/commands/cli_images.h"
#include "core/io/overlay_files.h"

namespace orvel::cli {
namespace {

int Run(const Args& args) {
    args.expectPositionals(1, 1);
    const std::string in = args.positional(0, "PLANE");
    const std::string out = args.require("o");
    Dib plane;
    // No size is passed, so the defaults of 0 switch off the size check; this command has no image
    // that the plane would have to match.
    if (Status s = ReadMeasurePlane(in, &plane); !s) return Fail(s);
    // The holes are set directly in the plane just read. A failure returns before the write, so a
    // half-filled plane is never saved.
    if (Status s = FillPlaneHoles(plane.plane(), TerminalProgress()); !s) return Fail(s, in);
    if (Status s = WritePlaneFile(out, plane); !s) return Fail(s);
    return kExitOk;
}

const Register reg({"fill-holes",
                    "fill the holes of an overlay plane",
                    "usage: orvel-cli fill-holes PLANE.ov1 -o OUT.ov1\n\n"
                    "Sets every four-connected background region that touches no image edge.",
                    {},
                    {},
                    &Run});

}  // namespace
}  // namespace orvel::cli
