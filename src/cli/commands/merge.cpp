// `orvel-cli merge`: burns overlay planes into an 8-bit image, as saving "as part of image"
// does.

#include <string>

#include "cli/command.h"
#include "core/io/image_file.h"
#include "core/io/overlay_files.h"
#include "core/overlay/overlay_merge.h"

namespace orvel::cli {
namespace {

int Run(const Args& args) {
    args.expectPositionals(1, 1);
    const std::string& path = args.positional(0, "IMAGE");
    const std::string out = args.require("o");
    // --plane may be repeated, so the values come as a list; an empty list is the case of a
    // missing option.
    const std::vector<std::string> planes = args.all("plane");
    if (planes.empty()) throw UsageError{"missing option --plane"};
    Dib image;
    if (Status s = ReadImage(path, image); !s) return Fail(s);
    ImageRecord record = CreateImageRecord(path);
    record.SetImage(std::move(image));
    for (const std::string& file : planes) {
        // The number comes from the file name alone, and 0 means that the extension names no
        // overlay.
        const int number = OverlayNumberOfFile(file);
        if (number == 0)
            throw UsageError{"--plane " + file + ": the extension must be .ov1 ... .ov4"};
        Dib plane;
        if (Status s = ReadPlaneFile(file, plane); !s) return Fail(s);
        // The sizes must be equal in both directions; a plane is neither scaled nor cropped to fit
        // the image.
        if (plane.width() != record.image.width() || plane.height() != record.image.height())
            return Fail(file + ": the plane is " + std::to_string(plane.width()) + " x " +
                        std::to_string(plane.height()) + ", the image " +
                        std::to_string(record.image.width()) + " x " +
                        std::to_string(record.image.height()));
        // Overlay numbers start at 1 and the array at 0, so "cells.ov3" goes to planes[2]. Two
        // files with the same digit share one slot, and the later one on the command line replaces
        // the earlier.
        OverlayPlane& p = record.planes[static_cast<size_t>(number - 1)];
        // Entry 1 of the plane's colour table gives the overlay's colour. It has to be read before
        // the next line moves the plane away.
        p.rgbColor = ToColorRef(plane.color(1));
        p.bitmap = std::move(plane);
        p.displayed = 1;
    }
    // The merge works on the record in place, so the result to write is record.image.
    if (Status s = MergeOverlaysIntoImage(record, TerminalProgress()); !s) return Fail(s, path);
    if (Status s = WriteImage(out, record.image); !s) return Fail(s, out);
    return kExitOk;
}

const Register reg({"merge",
                    "burn overlay planes into an 8-bit image",
                    "usage: orvel-cli merge IMAGE --plane PLANE.ovN [--plane ...] -o OUT\n\n"
                    "Each plane is overlay N by the digit of its extension, in the colour its\n"
                    "file carries. Unused pixel values are reserved for the overlays' colours,\n"
                    "overlay pixels take them (the highest overlay wins where planes overlap) and\n"
                    "image pixels that used a reserved value move to the nearest other colour.",
                    {"plane"},
                    {},
                    &Run});

}  // namespace
}  // namespace orvel::cli
