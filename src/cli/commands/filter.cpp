// `orvel-cli filter KIND IMAGE [options] -o OUT`: the grey filters.

#include <cstring>
#include <string>

#include "cli/command.h"
#include "core/io/image_file.h"
#include "core/pipeline/step_options.h"
#include "core/process/gray_filters.h"

namespace orvel::cli {
namespace {

int Run(const Args& args) {
    args.expectPositionals(2, 2);
    const std::string& kind = args.positional(0, "KIND");
    GrayFilter f;
    Status refused;
    // The values are matched to the fields by position, so their order must follow the struct.
    // Options that were not given are passed on as empty optionals, which leaves the defaults to
    // MakeGrayFilter.
    const GrayFilterOptions options{args.option("iterations"), args.option("rank"),
                                    args.option("divisor"), args.option("offset"),
                                    args.option("kernel")};
    // Problems come back in two ways: a returned text is a mistake in usage and is thrown, while
    // refused carries a status that ends the command as an ordinary failure. Both have to be
    // looked at before f is used.
    if (std::string e = MakeGrayFilter(kind, options, &f, &refused); !e.empty())
        throw UsageError{e};
    if (!refused) return Fail(refused);

    // The filter is built before this point, so a bad KIND or option is reported without reading
    // the image.
    const std::string& in = args.positional(1, "IMAGE");
    const std::string out = args.require("o");
    Dib image;
    if (Status s = ReadImage(in, image); !s) return Fail(s);
    ImageRecord record = CreateImageRecord(in);
    // The filter works on a record and not on a bare Dib, so the pixels are moved into one; image
    // must not be used after this.
    record.SetImageUndisplayed(std::move(image));
    // The result replaces record.image, which is then the image written to OUT.
    if (Status s = ApplyGrayFilter(&record, f, TerminalProgress()); !s) return Fail(s, in);
    if (Status s = WriteImage(out, record.image); !s) return Fail(s);
    return kExitOk;
}

const Register reg(
    {"filter",
     "apply a 3 x 3 grey filter (or a Roberts cross) to an 8-bit image",
     "usage: orvel-cli filter KIND IMAGE [--iterations N] [--kernel a,b,c,d,e,f,g,h,i]\n"
     "                        [--divisor D] [--offset O] [--rank R] -o OUT\n\n"
     "KIND: median, averaging, laplacian-4, laplacian-8, prewitt-e, prewitt-n,\n"
     "ranking (--rank R: the R-th largest of nine, 1 … 9), gradient,\n"
     "sobel-magnitude, sobel-angle, roberts-ne, roberts-nw, custom (--kernel, nine\n"
     "weights -99 … 999, top row first as shown on screen).\n"
     "--divisor (1 … 255) and --offset (0 … 255) apply to the convolutions and the\n"
     "Roberts filters; --iterations (1 … 99) to all. Results are C integer\n"
     "arithmetic stored as their low 8 bits; the outermost rows and columns keep\n"
     "their values. Images smaller than 3 x 3 are written unchanged.",
     {"iterations", "kernel", "divisor", "offset", "rank"},
     {},
     &Run});

}  // namespace
}  // namespace orvel::cli
