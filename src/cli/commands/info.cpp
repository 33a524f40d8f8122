// `orvel-cli info IMAGE [--json]`: the facts of an image file.

#include <cstdio>
#include <string>

#include "cli/command.h"
#include "core/io/image_file.h"

namespace orvel::cli {
namespace {

// The size of the table is tested first, so an image with direct colour is reported as "none" and
// DibIsGray is asked only about images that have a table.
const char* TableKind(const Dib& dib) {
    if (dib.numColors() == 0) return "none";
    return DibIsGray(dib) ? "grey" : "colour";
}

int Run(const Args& args) {
    args.expectPositionals(1, 1);
    ImageFileRequest req;
    req.path = args.positional(0, "IMAGE");
    req.limits.progress = &TerminalProgress();
    if (Status s = ImageFileOpen(req); !s) return Fail(s);
    // A reference into the request, so req has to outlive every use of d.
    const Dib& d = req.dib;
    if (args.flag("json")) {
        // Joins the notes into the inside of a JSON array: two notes a and b become "a","b", and
        // no notes leave it empty, which prints as [].
        std::string notes;
        for (const auto& n : req.notes) {
            if (!notes.empty()) notes += ',';
            notes += JsonString(n);
        }
        // The %s places carry no quotes because JsonString already adds them. The temporary
        // strings behind the c_str() pointers live until printf has returned, so they can be
        // passed directly.
        std::printf(
            "{\"file\":%s,\"format\":%s,\"compression\":%s,\"file_bits_per_pixel\":%d,"
            "\"width\":%d,\"height\":%d,\"bits_per_pixel\":%d,\"table\":%s,"
            "\"colors\":%d,\"notes\":[%s]}\n",
            JsonString(req.path).c_str(), JsonString(req.format).c_str(),
            JsonString(req.compression).c_str(), req.fileBits, d.width(), d.height(), d.bitCount(),
            JsonString(TableKind(d)).c_str(), d.numColors(), notes.c_str());
        return kExitOk;
    }
    std::printf("file: %s\n", req.path.c_str());
    // fileBits describes the file and bitCount, printed below, the image in memory. They differ
    // when reading converts: a 16-bit image scaled to 8 bits shows 16 here and 8 there.
    std::printf("format: %s, compression %s, %d bits per pixel in the file\n", req.format.c_str(),
                req.compression.c_str(), req.fileBits);
    std::printf("size: %d x %d pixels\n", d.width(), d.height());
    std::printf("bits per pixel: %d\n", d.bitCount());
    // The same test as in TableKind, so its "none" never appears in the line with the number of
    // entries.
    if (d.numColors() == 0)
        std::printf("colour table: none (direct colour)\n");
    else
        std::printf("colour table: %s, %d entries\n", TableKind(d), d.numColors());
    // In the text form the notes are part of the report on standard output, one line each, and no
    // line appears when reading changed nothing worth a note.
    for (const auto& n : req.notes) std::printf("note: %s\n", n.c_str());
    return kExitOk;
}

const Register reg(
    {"info",
     "width, height, depth, table, format and compression of an image",
     "usage: orvel-cli info IMAGE [--json]\n\n"
     "Reads IMAGE (BMP, DIB, RLE, TIFF, PNG or JPEG, chosen by content) and prints\n"
     "its width, height, bits per pixel, whether its colour table is grey or\n"
     "colour, the file format and compression, and what reading changed (for\n"
     "example a 16-bit image scaled to 8 bits). --json prints one JSON object with the keys\n"
     "file, format, compression, file_bits_per_pixel, width, height,\n"
     "bits_per_pixel, table (grey, colour or none), colors and notes.",
     {},
     {"json"},
     &Run});

}  // namespace
}  // namespace orvel::cli
