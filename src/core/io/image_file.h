#pragma once
// Opening and saving image files. The format is chosen by the file's content when reading
// (BMP/DIB/RLE, TIFF, PNG or JPEG) and by the name's extension when writing: ".bmp" and ".dib"
// give an uncompressed BMP, ".rle" an RLE8 BMP (8-bit images; other depths are written
// uncompressed), ".tif" and ".tiff" an LZW TIFF, ".png" a PNG. JPEG is read, never written.
// A name with none of these takes `format`.
//
// The file dialogs are the program's; these calls take the name as it is.

#include <string>
#include <vector>

#include "core/base/msg.h"
#include "core/base/status.h"
#include "core/image/dib.h"
#include "core/io/bmp_codec.h"

namespace orvel {

struct ImageFileRequest {
    std::string path;
    /// Open: the image read (null on failure). Save: the image to write.
    Dib dib;
    /// Open: filled with "BMP", "TIF", "PNG" or "JPG". Save: the format for a name whose
    /// extension names none ("BMP", "RLE", "TIF" or "PNG"); empty refuses such names.
    std::string format = "BMP";
    /// Open: the file's compression ("none", "RLE8", "RLE4", "bit fields", or libtiff's codec
    /// name such as "LZW"). Save: filled with what was written.
    std::string compression;
    /// Open: bits per pixel as stored in the file (bits per sample × samples for TIFF).
    int fileBits = 0;
    /// What the reader or writer changed, one sentence each (a 16-bit image scaled to 8
    /// bits, a depth converted, compression left out).
    std::vector<std::string> notes;
    /// Open: how many windows the image wants (always 1 here).
    int windows = 1;
    /// Limits for reading, and the progress sink for both directions.
    DecodeLimits limits;
};

/// Reads `request.path`. Failures give msg::ImageError "Image Error: %s" with a text saying what is
/// wrong (naming the file), msg::InsufficientMemory when memory runs out, msg::OperationCanceled
/// when cancelled; the request's Dib then stays null.
Status ImageFileOpen(ImageFileRequest& request);

/// Writes `request.dib` to `request.path` through a temporary file and a rename: on failure
/// or cancel the old file, if any, is untouched and no partial file is left.
Status ImageFileSave(ImageFileRequest& request);
/// The same for `dib` in place of request.dib (which is left alone), so that saving an image
/// held elsewhere needs no copy of it.
Status ImageFileSave(ImageFileRequest& request, const Dib& dib);

/// Decodes a whole file held in memory, choosing the format by content (the request's path
/// is only used in texts).
Status DecodeImageFile(std::span<const uint8_t> data, ImageFileRequest& request);

/// Reads an image file into `image` (any format ImageFileOpen takes).
Status ReadImage(const std::string& path, Dib& image);
/// Writes `image` in the format of the name's extension (ImageFileSave).
Status WriteImage(const std::string& path, const Dib& image);

/// The format a name's extension gives ("BMP", "RLE", "TIF", "PNG", "JPG"), empty when none.
std::string FormatForName(const std::string& path);

}  // namespace orvel
