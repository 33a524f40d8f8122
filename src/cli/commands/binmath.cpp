// `orvel-cli binmath`: Boolean operations on overlay planes.

#include <string>

#include "cli/command.h"
#include "core/image/overlay_plane.h"
#include "core/io/overlay_files.h"
#include "core/overlay/binary_math.h"

namespace orvel::cli {
namespace {

// The operation is read before the arguments are counted, because it decides how many planes must
// follow.
int Run(const Args& args) {
    const std::string& name = args.positional(0, "OP");
    PlaneOp op;
    if (name == "and")
        op = PlaneOp::And;
    else if (name == "or")
        op = PlaneOp::Or;
    else if (name == "xor")
        op = PlaneOp::Xor;
    else if (name == "not")
        op = PlaneOp::Not;
    else if (name == "copy")
        op = PlaneOp::Copy;
    else
        throw UsageError{"unknown operation '" + name + "' (and, or, xor, not, copy)"};
    const bool two = op == PlaneOp::And || op == PlaneOp::Or || op == PlaneOp::Xor;
    // The operation name counts as well: "and A B" needs three positionals, "not A" two.
    args.expectPositionals(two ? 3 : 2, two ? 3 : 2);
    const std::string out = args.require("o");
    Dib a, b;
    if (Status s = ReadPlaneFile(args.positional(1, "A"), a); !s) return Fail(s);
    if (two) {
        if (Status s = ReadPlaneFile(args.positional(2, "B"), b); !s) return Fail(s);
        // The planes are combined pixel by pixel, so a different width or height is refused before
        // any work is done.
        if (b.width() != a.width() || b.height() != a.height())
            return Fail(args.positional(2, "B") + ": the planes differ in size");
    }
    // Starting from A gives the result A's size and colour. Colour entry 1 changes only if the
    // output name carries a number; overlays count from 1 and the default colours from 0, so .ov2
    // takes colour 1.
    Dib dest = a;
    // The output's overlay number, when its name carries one, gives it that overlay's colour.
    if (const int n = OverlayNumberOfFile(out)) dest.setColor(1, ToRgb(DefaultOverlayColor(n - 1)));
    // The one-plane operations get a null second plane, since b was never filled for them.
    if (Status s = CombinePlanes(op, a, two ? &b : nullptr, dest, TerminalProgress()); !s)
        return Fail(s);
    if (Status s = WritePlaneFile(out, dest); !s) return Fail(s, out);
    return kExitOk;
}

const Register reg(
    {"binmath",
     "Boolean operations on overlay planes",
     "usage: orvel-cli binmath and|or|xor A B -o OUT\n"
     "       orvel-cli binmath not|copy A -o OUT\n\n"
     "Combines 1-bit planes of one size pixel by pixel. The result takes the colour\n"
     "of the overlay its extension names (.ov1 ... .ov4), else A's colour.",
     {},
     {},
     &Run});

}  // namespace
}  // namespace orvel::cli
