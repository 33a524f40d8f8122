// `orvel-cli convert IN OUT`: reads an image and writes it in the format of OUT's extension.

#include <cstdio>

#include "cli/command.h"
#include "core/io/image_file.h"

namespace orvel::cli {
namespace {

int Run(const Args& args) {
    args.expectPositionals(2, 2);
    ImageFileRequest in;
    in.path = args.positional(0, "IN");
    const std::string out = args.positional(1, "OUT");
    // An empty format means the extension is not one that can be written. Testing it first reports
    // a bad name before any time is spent on reading IN.
    if (FormatForName(out).empty())
        return Fail(out +
                    ": the output name needs an image extension (.bmp, .dib, .rle, .tif, "
                    ".tiff or .png)");
    in.limits.progress = &TerminalProgress();
    if (Status s = ImageFileOpen(in); !s) return Fail(s);
    // Notes go to standard error and do not change the exit status; these tell of the reading,
    // those printed after the save of the writing.
    for (const auto& n : in.notes) std::fprintf(stderr, "orvel-cli: note: %s\n", n.c_str());
    ImageFileRequest save;
    save.path = out;
    // The pixels are handed over, not duplicated, so in.dib must not be used after this line.
    save.dib = std::move(in.dib);
    // With no format named, the save goes by the extension of save.path, which was checked above;
    // the format IN was read from plays no part.
    save.format.clear();
    save.limits.progress = &TerminalProgress();
    if (Status s = ImageFileSave(save); !s) return Fail(s);
    for (const auto& n : save.notes) std::fprintf(stderr, "orvel-cli: note: %s\n", n.c_str());
    return kExitOk;
}

const Register reg(
    {"convert",
     "read an image and write it in the format of the output's extension",
     "usage: orvel-cli convert IN OUT\n\n"
     "Reads IN (BMP, DIB, RLE, TIFF, PNG or JPEG, chosen by content) and writes OUT\n"
     "by its extension: .bmp and .dib uncompressed BMP, .rle RLE8 BMP (8-bit\n"
     "images), .tif and .tiff LZW TIFF, .png PNG (JPEG is read, not written). Notes\n"
     "on conversions go to standard error. OUT is written to a temporary file and\n"
     "renamed, so a failure leaves no partial file.",
     {},
     {},
     &Run});

}  // namespace
}  // namespace orvel::cli
