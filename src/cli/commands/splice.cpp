// `orvel-cli splice TOP BOTTOM --top-point X,Y --bottom-point X,Y -o OUT`.

#include <string>

#include "cli/command.h"
#include "core/io/image_file.h"
#include "core/process/splice.h"

namespace orvel::cli {
namespace {

int Run(const Args& args) {
    args.expectPositionals(2, 2);
    const std::string& topPath = args.positional(0, "TOP");
    const std::string& bottomPath = args.positional(1, "BOTTOM");
    // Both points and the output option are parsed before any image is opened, so a malformed
    // command line fails without file work.
    const auto [tx, ty] = ParsePair(args.require("top-point"), "--top-point");
    const auto [bx, by] = ParsePair(args.require("bottom-point"), "--bottom-point");
    const std::string out = args.require("o");
    Dib top, bottom;
    // An input that cannot be read stops the splice.
    if (Status s = ReadImage(topPath, top); !s) return Fail(s);
    if (Status s = ReadImage(bottomPath, bottom); !s) return Fail(s);
    const SplicePoint pt{static_cast<int>(tx), static_cast<int>(ty)};
    const SplicePoint pb{static_cast<int>(bx), static_cast<int>(by)};
    // The points can only be tested once both images are loaded, since the limits are the image
    // sizes. Each point is tested against its own image, and the message names the option and the
    // file at fault.
    if (!SplicePointOnImage(top, pt))
        return Fail("--top-point " + std::to_string(tx) + "," + std::to_string(ty) +
                    " lies outside " + topPath);
    if (!SplicePointOnImage(bottom, pb))
        return Fail("--bottom-point " + std::to_string(bx) + "," + std::to_string(by) +
                    " lies outside " + bottomPath);
    Dib result;
    // The palette of BOTTOM is passed separately from the images because it sets the colours of
    // the result. The splice goes into a third image, and OUT is written only after it has
    // succeeded.
    if (Status s = SpliceImages(top, bottom, bottom.palette(), pt, pb, result, TerminalProgress());
        !s)
        return Fail(s);
    if (Status s = WriteImage(out, result); !s) return Fail(s);
    return kExitOk;
}

// The first list names the options that take a value, the second the bare flags; main hands both
// to Args before Run is called.
const Register reg(
    {"splice",
     "join two 8-bit images at a registration point",
     "usage: orvel-cli splice TOP BOTTOM --top-point X,Y --bottom-point X,Y -o OUT\n\n"
     "Lays TOP over BOTTOM so that the two points (pixels on their images, y from\n"
     "the bottom row) coincide. The result holds both images; TOP wins where they\n"
     "overlap, pixels outside both are 0, and the colours are BOTTOM's.",
     {"top-point", "bottom-point"},
     {},
     &Run});

}  // namespace
}  // namespace orvel::cli
