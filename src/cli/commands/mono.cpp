// `orvel-cli mono`: colour to mono.

#include <string>

#include "cli/command.h"
#include "core/io/image_file.h"
#include "core/io/overlay_files.h"
#include "core/process/mono.h"

namespace orvel::cli {
namespace {

int Run(const Args& args) {
    args.expectPositionals(1, 1);
    const std::string& path = args.positional(0, "IMAGE");
    const std::string out = args.require("o");
    Dib image, grey;
    if (Status s = ReadImage(path, image); !s) return Fail(s);
    // The result goes into a separate image, and a failure returns before anything is written to
    // OUT.
    if (Status s = ConvertToMono(image, grey, TerminalProgress()); !s) return Fail(s, path);
    if (Status s = WriteImage(out, grey); !s) return Fail(s, out);
    return kExitOk;
}

// The weights add up to 376, so a grey keeps its value: r = g = b = 200 gives 75200 / 376 = 200,
// and white stays 255.
const Register reg(
    {"mono",
     "colour to mono",
     "usage: orvel-cli mono IMAGE -o OUT\n\n"
     "Turns an 8-bit colour or a 24-bit image into an 8-bit grey image: each colour\n"
     "becomes (100 r + 130 g + 146 b) / 376.",
     {},
     {},
     &Run});

}  // namespace
}  // namespace orvel::cli
