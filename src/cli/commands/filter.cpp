// `orvel-cli filter KIND IMAGE [options] -o OUT`: the grey filters.

#include <cstring>
#include <string>

#include "command.h"
#include "io/image_file.h"
#include "process/gray_filters.h"

namespace orvel::cli {
namespace {

struct Kind {
    const char* name;
    int index;
};
constexpr Kind kKinds[] = {
    {"median", kFilterMedian},
    {"averaging", kFilterAveraging},
    {"laplacian-4", kFilterLaplacian4},
    {"laplacian-8", kFilterLaplacian8},
    {"prewitt-e", kFilterPrewittE},
    {"prewitt-n", kFilterPrewittN},
    {"ranking", kFilterRanking},
    {"gradient", kFilterGradient},
    {"sobel-magnitude", kFilterSobelMagnitude},
    {"sobel-angle", kFilterSobelAngle},
    {"roberts-ne", kFilterRobertsNE},
    {"roberts-nw", kFilterRobertsNW},
    {"custom", kFilterCustom},
};

int Run(const Args& args) {
    args.expectPositionals(2, 2);
    const std::string& kind = args.positional(0, "KIND");
    int index = -1;
    for (const Kind& k : kKinds)
        if (kind == k.name) index = k.index;
    if (index < 0) throw UsageError{"unknown filter kind '" + kind + "'"};
    GrayFilter f = InitialGrayFilterTable()[static_cast<size_t>(index)];

    // Options go through the dialog's own checks, so the messages are the program's.
    GrayFilterFields fields = FieldsOfGrayFilter(f);
    auto take = [&](const char* name, bool used, std::string& box) {
        if (auto v = args.option(name)) {
            if (!used) throw UsageError{kind + " takes no --" + name};
            box = *v;
        }
    };
    take("iterations", true, fields.iterations);
    take("rank", f.fUseRank, fields.rank);
    take("divisor", f.fUseDivisor, fields.divisor);
    take("offset", f.fUseOffset, fields.offset);
    if (auto k = args.option("kernel")) {
        if (index != kFilterCustom) throw UsageError{"only the custom filter takes --kernel"};
        const std::vector<long> w = ParseKernel(*k);
        for (size_t i = 0; i < 9; ++i) fields.kernel[i] = std::to_string(w[i]);
    }
    if (Status s = StoreGrayFilterFields(f, fields); !s) return Fail(s);

    const std::string& in = args.positional(1, "IMAGE");
    const std::string out = args.require("o");
    Dib image;
    if (Status s = ReadImage(in, image); !s) return Fail(s);
    if (Status s = ApplyGrayFilter(image, f, TerminalProgress()); !s) return Fail(s, in);
    if (Status s = WriteImage(out, image); !s) return Fail(s);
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
