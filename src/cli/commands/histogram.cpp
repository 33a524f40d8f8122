// `orvel-cli histogram`: the 256 counts of an 8-bit image.

#include <cstdio>
#include <string>

#include "cli/command.h"
#include "core/base/file_util.h"
#include "core/io/image_file.h"
#include "core/io/overlay_files.h"
#include "core/process/histogram.h"

namespace orvel::cli {
namespace {

int Run(const Args& args) {
    args.expectPositionals(1, 1);
    const std::string& path = args.positional(0, "IMAGE");
    Dib image;
    if (Status s = ReadImage(path, image); !s) return Fail(s);
    // The empty braces set all 256 counts to zero.
    Histogram counts{};
    if (Status s = ComputeHistogram(image, counts, TerminalProgress()); !s) return Fail(s, path);
    std::string out;
    if (args.flag("json")) {
        // JsonString supplies the quotes around the path, so the literal has none of its own.
        out = "{\"file\":" + JsonString(path) + ",\"counts\":[";
        for (int v = 0; v < 256; ++v) {
            // A comma goes before each number but the first, which gives 255 commas for 256 counts
            // and none trailing.
            if (v) out += ',';
            out += std::to_string(counts[static_cast<size_t>(v)]);
        }
        out += "]}\n";
    } else {
        out = "value,count\n";
        // Values that do not occur are listed too, with a count of 0, so the table has 256 rows
        // below its heading whatever the image.
        for (int v = 0; v < 256; ++v)
            out += std::to_string(v) + "," + std::to_string(counts[static_cast<size_t>(v)]) + "\n";
    }
    const std::string csv = args.option("csv").value_or("-");
    // JSON always goes to standard output: when --json and --csv are both given, the file name is
    // ignored. Without --csv the name defaults to "-", which selects the same path.
    if (csv == "-" || args.flag("json")) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        return kExitOk;
    }
    // The span only refers to the bytes of out, which stays alive until the write has returned.
    if (Status s = WriteFileAtomic(
            csv, std::span(reinterpret_cast<const uint8_t*>(out.data()), out.size()));
        !s)
        return Fail(s, csv);
    return kExitOk;
}

const Register reg({"histogram",
                    "the 256 counts of an 8-bit image",
                    "usage: orvel-cli histogram IMAGE [--csv FILE] [--json]\n\n"
                    "Counts the pixel values of an 8-bit image (grey or palette) and writes one\n"
                    "row per value: value,count. --csv - (the default) writes to standard output;\n"
                    "--json prints {\"file\":…,\"counts\":[256 numbers]}.",
                    {},
                    {},
                    &Run});

}  // namespace
}  // namespace orvel::cli
