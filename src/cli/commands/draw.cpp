// `orvel-cli draw`: annotation into an overlay plane with the program's own rasterisers.

#include <string>

#include "cli/command.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/image/overlay_plane.h"
#include "core/io/overlay_files.h"
#include "core/overlay/drawing.h"

namespace orvel::cli {
namespace {

// The casts lose nothing, because the values passed in come from Coordinates, which keeps them
// within -32768 ... 32767.
PlanePoint Point(long x, long y) {
    return {static_cast<int>(x), static_cast<int>(y)};
}

// Parses the numbers of one drawing option and throws a usage error on a wrong count or range. The
// result has exactly count entries, which lets the drawing loop index it without further checks.
std::vector<long> Coordinates(const std::string& option, const std::string& text, size_t count) {
    const std::string what = "--" + option;
    std::vector<long> v = ParseList(text, what.c_str());
    if (v.size() != count)
        throw UsageError{what + " takes " + std::to_string(count) + " comma-separated integers"};
    // Negative values and values beyond the plane are accepted here; only the 16-bit range is
    // enforced. The two spacings of --grid pass through the same test.
    for (long c : v)
        if (c < -32768 || c > 32767) throw UsageError{what + ": coordinate out of range"};
    return v;
}

int Run(const Args& args) {
    args.expectPositionals(0, 1);
    const std::string out = args.require("o");
    const bool haveSize = args.option("size").has_value();
    // The two sides are equal when both sources are given (true, true) or neither is (false,
    // false), so exactly one of them gets through.
    if (haveSize == !args.positionals().empty())
        throw UsageError{"give either PLANE or --size W,H"};

    Dib plane;
    if (haveSize) {
        const auto [w, h] = ParsePair(*args.option("size"), "--size");
        if (w < 1 || h < 1 || w > 32767 || h > 32767)
            throw UsageError{"--size: width and height must lie in 1 ... 32767"};
        plane = DibCreate(static_cast<int>(w), static_cast<int>(h), 1);
        // A failed creation shows as a null Dib, which must be caught before its colour table or
        // plane is touched.
        if (plane.null()) return Fail(Status(msg::InsufficientMemory));
        // A new plane starts with the colour of the first overlay; the output name may still
        // change it below.
        plane.setColor(1, ToRgb(DefaultOverlayColor(0)));
    } else {
        const std::string& in = args.positional(0, "PLANE");
        if (Status s = ReadPlaneFile(in, plane); !s) return Fail(s, in);
    }
    // The number is 0 when the name belongs to no overlay, and the plane then keeps its colour.
    // Numbers count from 1 and colours from 0, so OUT.ov3 takes colour 2.
    if (const int n = OverlayNumberOfFile(out))
        plane.setColor(1, ToRgb(DefaultOverlayColor(n - 1)));

    PenOptions pen;
    if (auto p = args.option("pen")) {
        pen.width = static_cast<int>(ParseInteger(*p, "--pen", 1, 9));
        // The range 1 ... 9 alone would let widths such as 3 through, hence the second test.
        if (pen.width != 1 && pen.width != 5 && pen.width != 9)
            throw UsageError{"--pen must be 1, 5 or 9"};
    }

    // Parse everything before drawing, so a bad option never leaves half a drawing behind.
    struct Step {
        // The option name without its dashes; it selects the branch in the drawing loop.
        std::string kind;
        // Four numbers, or two for fill and erase-fill, as already checked by Coordinates.
        std::vector<long> v;
    };
    std::vector<Step> steps;
    // The sequence keeps the order of the command line across different options, which looking up
    // each option by name would lose. Names that are not drawings, such as pen, fall through both
    // tests.
    for (const auto& [name, value] : args.sequence()) {
        if (name == "line" || name == "rect" || name == "ellipse" || name == "arrow" ||
            name == "grid")
            steps.push_back({name, Coordinates(name, value, 4)});
        else if (name == "fill" || name == "erase-fill")
            steps.push_back({name, Coordinates(name, value, 2)});
    }
    if (steps.empty())
        throw UsageError{
            "nothing to draw (--line, --rect, --ellipse, --arrow, --grid, --fill, --erase-fill)"};

    // The view refers to the plane's own pixels, so everything drawn through it is in the Dib that
    // is written at the end.
    const PlaneView view = plane.plane();
    // Order matters, since a fill sees what was drawn before it: --rect 10,10,50,50 --fill 20,20
    // on an empty plane fills the inside of the box, while the reverse order floods the whole
    // plane first.
    for (const Step& s : steps) {
        const std::vector<long>& v = s.v;
        if (s.kind == "line") {
            DrawPlaneLine(view, Point(v[0], v[1]), Point(v[2], v[3]), pen);
        } else if (s.kind == "rect") {
            DrawPlaneRectangle(view, Point(v[0], v[1]), Point(v[2], v[3]), pen);
        } else if (s.kind == "ellipse") {
            DrawPlaneEllipse(view, Point(v[0], v[1]), Point(v[2], v[3]), pen);
        } else if (s.kind == "arrow") {
            // Returning here skips the write at the end, so the steps already drawn into memory
            // never reach OUT.
            if (!DrawPlaneArrow(view, Point(v[0], v[1]), Point(v[2], v[3]), pen))
                return Fail(Status(msg::ZeroLengthArrow),
                            "--arrow " + std::to_string(v[0]) + "," + std::to_string(v[1]));
        } else if (s.kind == "grid") {
            // For a grid the last two numbers are the column and row spacing, not a second point.
            if (!DrawPlaneGrid(view, Point(v[0], v[1]), static_cast<int>(v[2]),
                               static_cast<int>(v[3])))
                return Fail(Status(msg::GridSpacingTooSmall), "--grid");
        } else {
            // Only the two fills are left for this branch, and their v holds just two entries. The
            // direction is decided here because they differ in connectivity as well as in the
            // value they write.
            const bool erase = s.kind == "erase-fill";
            Status st = erase ? EraseFillPlane(view, Point(v[0], v[1]), TerminalProgress())
                              : FillPlane(view, Point(v[0], v[1]), TerminalProgress());
            if (!st) return Fail(st, "--" + s.kind);
        }
    }
    if (Status s = WritePlaneFile(out, plane); !s) return Fail(s, out);
    return kExitOk;
}

const Register reg(
    {"draw",
     "annotation into an overlay plane",
     "usage: orvel-cli draw PLANE.ov1 DRAWING... [--pen 1|5|9] -o OUT.ov1\n"
     "       orvel-cli draw --size W,H DRAWING... [--pen 1|5|9] -o OUT.ov1\n\n"
     "Draws into an existing plane, or into a new empty one of W x H, in the order given:\n"
     "  --line X0,Y0,X1,Y1      a line, both ends included\n"
     "  --rect X0,Y0,X1,Y1      a rectangle outline with these opposite corners\n"
     "  --ellipse X0,Y0,X1,Y1   the ellipse inscribed in that rectangle\n"
     "  --arrow X0,Y0,X1,Y1     an arrow from X0,Y0 with its head at X1,Y1\n"
     "  --grid X,Y,DX,DY        one-pixel lines every DX columns and DY rows through X,Y\n"
     "  --fill X,Y              sets the clear region 4-connected to X,Y\n"
     "  --erase-fill X,Y        clears the set region 8-connected to X,Y\n"
     "Each option may be given many times. --pen (default 1) is the width of lines, outlines\n"
     "and arrows; the grid is always one pixel wide. x counts from the left and y from the\n"
     "bottom row. The result takes the colour of the overlay its extension names (.ov1 ...\n"
     ".ov4). A zero-length arrow or a grid spacing of 2 or less fails and writes nothing.",
     {"line", "rect", "ellipse", "arrow", "grid", "fill", "erase-fill", "pen", "size"},
     {},
     &Run});

}  // namespace
}  // namespace orvel::cli
