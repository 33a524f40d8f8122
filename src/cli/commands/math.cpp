// `orvel-cli math add|average|subtract SOURCE DEST -o OUT`: image arithmetic.

#include <string>

#include "cli/command.h"
#include "core/base/msg.h"
#include "core/io/image_file.h"
#include "core/process/image_math.h"

namespace orvel::cli {
namespace {

int Run(const Args& args) {
    args.expectPositionals(3, 3);
    const std::string& opName = args.positional(0, "OPERATION");
    // op has no initial value: each branch sets it or throws, so a new operation needs its own
    // branch here.
    MathOperation op;
    if (opName == "add")
        op = MathOperation::Add;
    else if (opName == "subtract")
        op = MathOperation::Subtract;
    else if (opName == "average")
        op = MathOperation::Average;
    else
        throw UsageError{"unknown operation '" + opName + "' (add, average or subtract)"};
    const std::string& sourcePath = args.positional(1, "SOURCE");
    const std::string& destPath = args.positional(2, "DEST");
    const std::string out = args.require("o");
    Dib source, dest;
    if (Status s = ReadImage(sourcePath, source); !s) return Fail(s);
    if (Status s = ReadImage(destPath, dest); !s) return Fail(s);
    // The program offers only 8-bit monochrome images for image math.
    if (!DibIsGray8(source)) return Fail(Status(msg::ImageMathNeedsMonoImage), sourcePath);
    // Each image has its own check so that the message names the file that is not grey.
    if (!DibIsGray8(dest)) return Fail(Status(msg::ImageMathNeedsMonoImage), destPath);
    Dib result;
    if (Status s = CombineImages(source, dest, op, result, TerminalProgress()); !s) return Fail(s);
    if (Status s = WriteImage(out, result); !s) return Fail(s);
    return kExitOk;
}

// With these formulas subtract stays within a byte without clamping: s = 0, d = 255 gives 0, equal
// pixels give 127, and s = 255, d = 0 gives 255. Add needs its min, as 200 + 100 becomes 255. The
// average of 200 and 101 is 150.
const Register reg({"math",
                    "add, average or subtract two 8-bit grey images",
                    "usage: orvel-cli math add|average|subtract SOURCE DEST -o OUT\n\n"
                    "Combines the images pixel by pixel over their common part, aligned at the\n"
                    "bottom-left corner: add = min(s + d, 255), average = (s + d) / 2, subtract =\n"
                    "(s - d + 255) / 2 with s from SOURCE and d from DEST (divisions truncate).",
                    {},
                    {},
                    &Run});

}  // namespace
}  // namespace orvel::cli
