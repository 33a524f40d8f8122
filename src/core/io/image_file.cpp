#include "io/image_file.h"

#include <algorithm>
#include <cctype>

#include "base/file_util.h"
#include "io/decode_checks.h"
#include "io/file_names.h"
#include "io/tiff_codec.h"

namespace orvel {

namespace {

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The decoders' texts say what is wrong; the file's name goes in front.
Status NameFile(const Status& s, const std::string& path) {
    if (s.ok() || s.id() != kImageErrorId) return s;
    return BadImage(FileNamePart(path) + ": " + s.arg().text());
}

}  // namespace

std::string FormatForName(const std::string& path) {
    const std::string ext = Upper(FileExtension(path));
    if (ext == "BMP" || ext == "DIB") return "BMP";
    if (ext == "RLE") return "RLE";
    if (ext == "TIF" || ext == "TIFF") return "TIF";
    return {};
}

Status DecodeImageFile(std::span<const uint8_t> data, ImageFileRequest& request) {
    request.dib = Dib();
    request.notes.clear();
    Status s;
    if (LooksLikeTiff(data)) {
        TiffFacts f;
        s = DecodeTiff(data, request.dib, &f, request.limits);
        if (s) {
            request.format = "TIF";
            request.compression = f.compression;
            request.fileBits = f.bitsPerSample * f.samplesPerPixel;
            request.notes = f.notes;
        }
    } else if (LooksLikeBmp(data)) {
        BmpFacts f;
        s = DecodeBmp(data, request.dib, &f, request.limits);
        if (s) {
            request.format = "BMP";
            request.compression = f.compression;
            request.fileBits = f.fileBits;
            if (f.fileBits != request.dib.bitCount())
                request.notes.push_back("the " + std::to_string(f.fileBits) +
                                        "-bit file was converted to " +
                                        std::to_string(request.dib.bitCount()) + " bits per pixel");
        }
    } else {
        s = BadImage(data.empty() ? "the file is empty"
                                  : "the file is neither a BMP nor a TIFF image");
    }
    request.windows = 1;
    return NameFile(s, request.path);
}

Status ImageFileOpen(ImageFileRequest& request) {
    request.dib = Dib();
    std::vector<uint8_t> data;
    if (Status s = ReadWholeFile(request.path, data); !s) return s;
    return DecodeImageFile(data, request);
}

Status ImageFileSave(ImageFileRequest& request) {
    request.notes.clear();
    const Dib& dib = request.dib;
    if (dib.null()) return BadImage("there is no image to save as " + FileNamePart(request.path));
    std::string format = FormatForName(request.path);
    if (format.empty()) format = Upper(request.format);
    if (format == "TIFF") format = "TIF";
    if (format == "DIB") format = "BMP";
    std::vector<uint8_t> bytes;
    if (format == "BMP" || format == "RLE") {
        const bool rle = format == "RLE" && dib.bitCount() == 8;
        if (format == "RLE" && !rle)
            request.notes.push_back("RLE compression needs 8 bits per pixel; the " +
                                    std::to_string(dib.bitCount()) +
                                    "-bit image was written uncompressed");
        bytes = EncodeBmp(dib, rle);
        request.compression = rle ? "RLE8" : "none";
    } else if (format == "TIF") {
        if (Status s = EncodeTiff(dib, bytes, request.limits.progress); !s)
            return NameFile(s, request.path);
        request.compression = "LZW";
    } else {
        return BadImage(FileNamePart(request.path) +
                        ": the name has no image extension (.bmp, .dib, .rle, .tif or .tiff)");
    }
    return WriteFileAtomic(request.path, bytes);
}

}  // namespace orvel
