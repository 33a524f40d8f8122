// `orvel-cli count`: the fast count of a plane's objects.

#include <cstdio>

#include "cli/command.h"
#include "cli/commands/cli_images.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/string_table.h"
#include "core/io/overlay_files.h"
#include "core/measure/object_labelling.h"

namespace orvel::cli {
namespace {

int Run(const Args& args) {
    args.expectPositionals(1, 1);
    const std::string imagePath = args.positional(0, "IMAGE");
    Dib image, plane;
    if (Status s = ReadMeasureImage(imagePath, &image); !s) return Fail(s);
    // The image serves only to give the size the plane must match; its pixels have no influence on
    // the count.
    if (Status s = ReadMeasurePlane(args.require("plane"), &plane, image.width(), image.height());
        !s)
        return Fail(s);
    LabelResult r;
    // Provisional16 lets the labelling halt when its provisional labels run out, at 65535 -
    // width/2: for a plane 640 pixels wide that is 65215. None lifts that limit.
    const LabelLimit limit = args.flag("no-limit") ? LabelLimit::None : LabelLimit::Provisional16;
    if (Status s = CountObjects(plane.plane(), TerminalProgress(), &r, limit); !s) return Fail(s);
    // A halt comes back with a good status, so it needs its own test; without it the count of only
    // the rows labelled so far would be printed as the result.
    if (r.halted) {
        const char* format = LookupString(msg::FastCountHaltsAtLimit);
        // The lookup can yield null, in which case the plain English sentence stands in. The
        // message arguments are, in order, the provisional labels, the rows labelled and the
        // limit.
        return Fail(format
                        ? FormatMessageArgs(format, {static_cast<unsigned>(r.provisional),
                                                     static_cast<unsigned>(r.rowsLabelled), 65535u})
                        : "the count halted at the label limit after " +
                              std::to_string(r.rowsLabelled) + " image lines");
    }
    // For 12 objects this prints {"objects": 12}, and the bare number 12 without --json.
    if (args.flag("json"))
        std::printf("{\"objects\": %d}\n", r.objects);
    else
        std::printf("%d\n", r.objects);
    return kExitOk;
}

const Register reg({"count",
                    "count the objects of a plane (the fast count)",
                    "usage: orvel-cli count IMAGE --plane PLANE.ov1 [--json] [--no-limit]\n\n"
                    "Prints the number of eight-connected objects of PLANE, counted as the\n"
                    "automatic count labels them (border rows and columns are not counted).\n"
                    "A count that reaches 65535 - width/2 provisional labels halts and fails\n"
                    "(exit status 1); --no-limit labels every row.",
                    {"plane"},
                    {"no-limit"},
                    &Run});

}  // namespace
}  // namespace orvel::cli
