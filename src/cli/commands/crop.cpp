// `orvel-cli crop IMAGE X0,Y0,X1,Y1 -o OUT`.

#include <string>

#include "cli/cli_prompter.h"
#include "cli/command.h"
#include "core/io/image_file.h"
#include "core/process/crop.h"

namespace orvel::cli {
namespace {

int Run(const Args& args) {
    args.expectPositionals(2, 2);
    const std::string& in = args.positional(0, "IMAGE");
    const std::vector<long> c = ParseList(args.positional(1, "X0,Y0,X1,Y1"), "corners");
    if (c.size() != 4) throw UsageError{"corners: expected X0,Y0,X1,Y1"};
    const std::string out = args.require("o");
    Dib image;
    if (Status s = ReadImage(in, image); !s) return Fail(s);
    // The test works on the values as parsed, before they are narrowed to int for the selection
    // below.
    for (size_t i = 0; i < 4; ++i) {
        // Even positions hold x and odd ones y. The limit is the last valid index, so a 640 x 480
        // image takes x from 0 to 639 and y from 0 to 479.
        const long limit = (i % 2 == 0 ? image.width() : image.height()) - 1;
        if (c[i] < 0 || c[i] > limit)
            return Fail("corner " + std::string(i % 2 == 0 ? "x " : "y ") + std::to_string(c[i]) +
                        " lies outside " + in + " (" + std::to_string(image.width()) + " x " +
                        std::to_string(image.height()) + ")");
    }
    ImageRecord record = CreateImageRecord(in);
    // The pixels move into the record, so from here on the size has to be read from record.image
    // and no longer from image.
    record.SetImage(std::move(image));
    EditSelection sel;
    // Start fixes the first corner together with the image size, and MoveCorner then drags the
    // opposite one; the calls must keep this order.
    sel.Start(static_cast<int>(c[0]), static_cast<int>(c[1]), record.image.width(),
              record.image.height());
    sel.MoveCorner(static_cast<int>(c[2]), static_cast<int>(c[3]));
    // The corners given are what was asked for, narrow or not, so Yes is the right answer.
    CliPrompter prompter;
    // The crop replaces the image inside the record, which is why record.image is what gets
    // written afterwards.
    if (Status s = CropImage(record, sel, {false, 0}, prompter); !s) return Fail(s, in);
    if (Status s = WriteImage(out, record.image); !s) return Fail(s);
    return kExitOk;
}

const Register reg({"crop",
                    "crop an 8-bit image to a rectangle",
                    "usage: orvel-cli crop IMAGE X0,Y0,X1,Y1 -o OUT\n\n"
                    "Keeps the pixels between two opposite corners (inclusive, any order; x from\n"
                    "the left, y from the bottom row).",
                    {},
                    {},
                    &Run});

}  // namespace
}  // namespace orvel::cli
