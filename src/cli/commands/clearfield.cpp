// `orvel-cli clearfield IMAGE CLEARFIELD -o OUT`
// `orvel-cli clearfield IMAGE --pseudo NX,NY [--write-clearfield F] -o OUT`

#include <string>

#include "cli/command.h"
#include "core/base/msg.h"
#include "core/io/image_file.h"
#include "core/process/clearfield.h"

namespace orvel::cli {
namespace {

int Run(const Args& args) {
    const auto pseudo = args.option("pseudo");
    // With --pseudo the clearfield is computed from the image, so IMAGE is the one positional;
    // otherwise CLEARFIELD must follow it.
    args.expectPositionals(pseudo ? 1 : 2, pseudo ? 1 : 2);
    const std::string& imagePath = args.positional(0, "IMAGE");
    const std::string out = args.require("o");
    // The field is written only in the pseudo branch below, so without --pseudo the option would
    // be silently ignored; it is refused before any file is read.
    if (!pseudo && args.option("write-clearfield"))
        throw UsageError{"--write-clearfield goes with --pseudo"};
    Dib image, field;
    if (Status s = ReadImage(imagePath, image); !s) return Fail(s);
    if (!DibIsGray8(image)) return Fail(Status(msg::ClearfieldImageNotMono), imagePath);
    if (pseudo) {
        const auto [nx, ny] = ParsePair(*pseudo, "--pseudo");
        int x = 0, y = 0;
        // ReadDivisions takes text, hence the number is turned back into a string. Its own status
        // is dropped in favour of the warning text for the axis.
        if (Status s = ReadDivisions(std::to_string(nx), "X", x); !s)
            return Fail(DivisionsWarningText("X"));
        if (Status s = ReadDivisions(std::to_string(ny), "Y", y); !s)
            return Fail(DivisionsWarningText("Y"));
        // MakePseudoClearfield turns field into the clearfield in place, while image is still
        // needed below as the picture to be divided.
        field = image;
        if (Status s = MakePseudoClearfield(field, x, y, TerminalProgress()); !s)
            return Fail(s, imagePath);
        // The field is saved before the correction runs, so F can exist even when the correction
        // then fails and OUT is not written.
        if (auto f = args.option("write-clearfield"))
            if (Status s = WriteImage(*f, field); !s) return Fail(s);
    } else {
        const std::string& fieldPath = args.positional(1, "CLEARFIELD");
        if (Status s = ReadImage(fieldPath, field); !s) return Fail(s);
    }
    Dib result;
    // The corrected pixels go into a third Dib, and OUT is written only once this step has
    // succeeded.
    if (Status s = CorrectByClearfield(image, field, result, TerminalProgress()); !s)
        return Fail(s, imagePath);
    if (Status s = WriteImage(out, result); !s) return Fail(s);
    return kExitOk;
}

const Register reg(
    {"clearfield",
     "correct uneven illumination by a clearfield",
     "usage: orvel-cli clearfield IMAGE CLEARFIELD -o OUT\n"
     "       orvel-cli clearfield IMAGE --pseudo NX,NY [--write-clearfield F] -o OUT\n\n"
     "Divides the 8-bit grey IMAGE by the clearfield pixel by pixel and maps the\n"
     "ratios back onto the image's robust intensity range (the levels with more\n"
     "than 20 pixels below and above). --pseudo makes the clearfield from IMAGE\n"
     "itself over an NX x NY grid (2 … 8 each) of cell maxima; --write-clearfield\n"
     "also writes it to F.",
     {"pseudo", "write-clearfield"},
     {},
     &Run});

}  // namespace
}  // namespace orvel::cli
