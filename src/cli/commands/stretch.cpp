// `orvel-cli stretch IMAGE OLD_LO-OLD_HI NEW_LO-NEW_HI [--pixels] -o OUT`: linear histogram
// stretch into the colour table (default) or into the pixels.

#include <string>

#include "cli/command.h"
#include "core/io/image_file.h"
#include "core/process/contrast_stretch.h"

namespace orvel::cli {
namespace {

std::pair<int, int> ParseRange(const std::string& text, const char* what) {
    // The search starts at the second character, so a leading minus is not taken for the
    // separator: "10-200" splits into 10 and 200, while "-5-20" splits into -5 and 20, and -5 then
    // fails the 0 to 255 limit. An empty text finds no dash and is a usage error.
    const size_t dash = text.find('-', 1);
    if (dash == std::string::npos)
        throw UsageError{std::string(what) + ": expected LO-HI, got '" + text + "'"};
    return {static_cast<int>(ParseInteger(text.substr(0, dash), what, 0, 255)),
            static_cast<int>(ParseInteger(text.substr(dash + 1), what, 0, 255))};
}

int Run(const Args& args) {
    args.expectPositionals(3, 3);
    const std::string& in = args.positional(0, "IMAGE");
    const auto [oldLo, oldHi] = ParseRange(args.positional(1, "OLD_LO-OLD_HI"), "old range");
    const auto [newLo, newHi] = ParseRange(args.positional(2, "NEW_LO-NEW_HI"), "new range");
    const std::string out = args.require("o");
    StretchRange range;
    // The validator takes its four values as texts, with the new range before the old one, the
    // reverse of the command line: "10-200 0-255" becomes {"0", "255", "10", "200"}. Swapping the
    // pairs would invert the mapping.
    const std::array<std::string, 4> boxes = {std::to_string(newLo), std::to_string(newHi),
                                              std::to_string(oldLo), std::to_string(oldHi)};
    // Fills `range` for ApplyStretch and refuses bad limits before the image is read.
    if (Status s = ValidateStretchBoxes(boxes, range); !s) return Fail(s);

    Dib image;
    if (Status s = ReadImage(in, image); !s) return Fail(s);
    ImageRecord record = CreateImageRecord(in);
    // The record takes over the pixels; `image` must not be used after this, which is why the
    // result is written from record.image.
    record.SetImage(std::move(image));
    StretchState state;
    // Runs before ApplyStretch so that an image it refuses stops the command with nothing changed
    // or written.
    if (Status s = OpenStretch(record, state, TerminalProgress()); !s) return Fail(s, in);
    const StretchMethod method =
        args.flag("pixels") ? StretchMethod::RemapPixels : StretchMethod::RemapLut;
    if (Status s = ApplyStretch(record, range, method, TerminalProgress()); !s) return Fail(s, in);
    if (Status s = WriteImage(out, record.image); !s) return Fail(s);
    return kExitOk;
}

// --pixels takes no value, so it stands in the second list, the flags.
const Register reg(
    {"stretch",
     "linear histogram stretch of an 8-bit grey image",
     "usage: orvel-cli stretch IMAGE OLD_LO-OLD_HI NEW_LO-NEW_HI [--pixels] -o OUT\n\n"
     "Stretches the grey levels OLD_LO … OLD_HI onto NEW_LO … NEW_HI (NEW_HI may be\n"
     "below NEW_LO for a negative); levels below the old range take NEW_LO, above it\n"
     "NEW_HI. By default the pixels are kept and the colour table becomes the\n"
     "stretched grey ramp; --pixels rewrites the pixels and keeps a plain grey\n"
     "table.",
     {},
     {"pixels"},
     &Run});

}  // namespace
}  // namespace orvel::cli
