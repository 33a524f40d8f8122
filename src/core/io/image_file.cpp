/*
 * Opens image files by their content and saves them by the extension of their name. Opening tries
 * a TIFF reader on the open descriptor, then a BMP reader that fills the pixel buffer directly,
 * and at last reads the whole file and lets DecodeImageFile choose. The direct readers return
 * success with `done` false to pass the file on, while an error or `done` true ends the search.
 * Saving picks an encoder and sends its output through a temporary or atomic write; the request
 * carries limits and progress in, and format facts and notes out.
 */
#include "core/io/image_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <span>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/bytes.h"
#include "core/base/file_names.h"
#include "core/base/file_util.h"
#include "core/io/decode_checks.h"
#include "core/io/jpeg_codec.h"
#include "core/io/png_codec.h"
#include "core/io/tiff_codec.h"

namespace orvel {

namespace {

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The decoders' texts say what is wrong; the file's name goes in front.
Status NameFile(const Status& s, const std::string& path) {
    // Cancel and out-of-memory reports keep their own ids, which callers may tell apart; image
    // errors alone get the file name.
    if (s.ok() || s.id() != msg::ImageError) return s;
    return BadImage(FileNamePart(path) + ": " + s.arg().text());
}

// Compares with the Dib already in the request, so it must be called after that is set. A 4-bit
// file held in an 8-bit Dib gets a note, an 8-bit one does not.
void AddDepthNote(ImageFileRequest& request, int fileBits) {
    if (fileBits != request.dib.bitCount())
        request.notes.push_back("the " + std::to_string(fileBits) + "-bit file was converted to " +
                                std::to_string(request.dib.bitCount()) + " bits per pixel");
}

}  // namespace

std::string FormatForName(const std::string& path) {
    const std::string ext = Upper(FileExtension(path));
    if (ext == "BMP" || ext == "DIB") return "BMP";
    // Kept apart from BMP because the saver takes the compression from it.
    if (ext == "RLE") return "RLE";
    if (ext == "TIF" || ext == "TIFF") return "TIF";
    if (ext == "PNG") return "PNG";
    if (ext == "JPG" || ext == "JPEG" || ext == "JPE") return "JPG";
    return {};
}

Status DecodeImageFile(std::span<const uint8_t> data, ImageFileRequest& request) {
    request.dib = Dib();
    request.notes.clear();
    Status s;
    // The order decides for data that more than one test accepts: TIFF wins over BMP, as it does
    // in OpenBmpDirect. The facts are copied after a successful decode; a failed one leaves
    // format, compression and fileBits as they were.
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
            AddDepthNote(request, f.fileBits);
        }
    } else if (LooksLikePng(data)) {
        PngFacts f;
        s = DecodePng(data, request.dib, &f, request.limits);
        if (s) {
            request.format = "PNG";
            request.compression = "Deflate";
            // Bits of a whole pixel, not of one channel: 16-bit samples in 4 channels give 64.
            request.fileBits = f.bitDepth * f.channels;
            request.notes = f.notes;
        }
    } else if (LooksLikeJpeg(data)) {
        JpegFacts f;
        s = DecodeJpeg(data, request.dib, &f, request.limits);
        if (s) {
            request.format = "JPG";
            request.compression = f.progressive ? "JPEG progressive" : "JPEG";
            request.fileBits = 8 * f.components;
            request.notes = f.notes;
        }
    } else {
        s = BadImage(data.empty() ? "the file is empty"
                                  : "the file is not a BMP, TIFF, PNG or JPEG image");
    }
    request.windows = 1;
    return NameFile(s, request.path);
}

namespace {

// An open file read with pread; closed on scope exit.
class InputFile {
  public:
    // Non-blocking, so that a named pipe cannot stall the open.
    explicit InputFile(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ~InputFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time, perhaps after the number had been
    // given to another file.
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The size of a regular file, or -1.
    int64_t size() const {
        struct stat st {};
        if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
        return st.st_size;
    }
    // Reads exactly `n` bytes at `offset`; false on an error or an early end.
    bool ReadAt(uint8_t* out, uint64_t n, uint64_t offset) const {
        while (n > 0) {
            // One call asks for at most 1 GiB and may return less, so the loop goes on from where
            // the last read ended. An interrupted call is repeated; 0 bytes means the file ended
            // early.
            const size_t chunk = static_cast<size_t>(std::min<uint64_t>(n, 1u << 30));
            const ssize_t got = ::pread(fd_, out, chunk, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            out += got;
            n -= static_cast<uint64_t>(got);
            offset += static_cast<uint64_t>(got);
        }
        return true;
    }

  private:
    int fd_ = -1;
};

// Large uncompressed BMP files are read straight into the image: one read of the rows, no
// copy of the whole file. Sets `done` when it handled the file.
Status OpenBmpDirect(ImageFileRequest& request, bool& done) {
    done = false;
    constexpr uint64_t kHead = 64 << 10;
    InputFile file(request.path);
    // Not reported here: the whole-file read that follows in ImageFileOpen tries the name again
    // and gives the error.
    if (!file.ok()) return {};
    const int64_t size = file.size();
    // Ends the open for pipes, devices and directories, so the whole-file read is not tried on
    // them.
    if (size < 0) return BadImage(FileNamePart(request.path) + ": not a regular file");
    // Files under 65536 bytes cannot fill the head buffer and go to the whole-file decoder.
    if (size < static_cast<int64_t>(kHead)) return {};
    std::vector<uint8_t> head(kHead);
    if (!file.ReadAt(head.data(), head.size(), 0) || !LooksLikeBmp(head) || LooksLikeTiff(head))
        return {};
    BmpDirectRead r;
    if (!StartBmpDirectRead(head, static_cast<uint64_t>(size), r, request.limits).ok())
        return {};  // the whole-file decoder gives the report
    if (r.rle) {    // the codes are read a window at a time
        // Holds `file` by reference, which is valid because the decoder runs within this scope.
        const BmpByteReader read = [&](uint8_t* out, uint64_t n, uint64_t offset) {
            return file.ReadAt(out, n, offset);
        };
        BmpFacts f;
        Status s = DecodeBmpRleStream(head, static_cast<uint64_t>(size), read, request.dib, &f,
                                      request.limits);
        // From here a failure is final; the whole-file decoder is not tried after the stream
        // decoder.
        if (!s) return NameFile(s, request.path);
        done = true;
        request.format = "BMP";
        request.compression = f.compression;
        request.fileBits = f.fileBits;
        request.notes.clear();
        AddDepthNote(request, f.fileBits);
        request.windows = 1;
        return {};
    }
    // A successful start without a Dib means the file is not suited to direct reading; `done` is
    // still false, so the caller goes on.
    if (r.dib.null()) return {};
    // In slices, so that Cancel is heard on slow disks.
    const uint64_t total = r.dib.sizeImage(), slice = 16 << 20;
    const bool rowByRow = r.facts.topDown || r.convert;
    if (rowByRow) {  // top-down files land in reverse order; other depths are converted
        const int h = r.dib.height();
        // Holds one row in the file's depth. Without a converter it stays empty and rows are read
        // straight into the Dib, so fileStride must then fit a Dib row.
        std::vector<uint8_t> fileRow(r.convert ? r.fileStride : 0);
        for (int fy = 0; fy < h; ++fy) {
            // In a top-down file of 100 rows, file row 0 goes to Dib row 99 and file row 99 to row
            // 0.
            uint8_t* dst = r.dib.row(r.facts.topDown ? h - 1 - fy : fy);
            uint8_t* into = r.convert ? fileRow.data() : dst;
            if (!file.ReadAt(into, r.fileStride,
                             r.rowsOffset + r.fileStride * static_cast<uint64_t>(fy)))
                return BadImage(FileNamePart(request.path) +
                                ": the file cannot be read to its end");
            if (r.convert) r.convert(into, dst);
            // Progress is told after every 256 rows, first at fy = 255. A true result from Step
            // means cancel; the partly filled Dib is local and is dropped.
            if (request.limits.progress && fy % 256 == 255 &&
                request.limits.progress->Step(fy + 1, h))
                return Status::Cancelled();
        }
    }
    // Skipped when the rows were handled above. A 40 MiB image is read as 16, 16 and 8 MiB, and
    // progress is told after the first two slices but not at the end.
    for (uint64_t at = 0; !rowByRow && at < total; at += slice) {
        const uint64_t n = std::min(slice, total - at);
        if (!file.ReadAt(r.dib.bits() + at, n, r.rowsOffset + at))
            return BadImage(FileNamePart(request.path) + ": the file cannot be read to its end");
        if (request.limits.progress && at + n < total &&
            request.limits.progress->Step(at + n, total))
            return Status::Cancelled();
    }
    // Runs before anything is handed over, so a failure here leaves the request's Dib as it was.
    if (Status s = FinishBmpDirectRead(r); !s) return NameFile(s, request.path);
    done = true;
    // Has to precede AddDepthNote, which reads the bit count from the request's Dib.
    request.dib = std::move(r.dib);
    request.format = "BMP";
    request.compression = r.facts.compression;
    request.fileBits = r.facts.fileBits;
    request.notes.clear();
    AddDepthNote(request, r.facts.fileBits);
    request.windows = 1;
    return {};
}

// Writes `bytes` to an output that is written in place (a device or FIFO).
Status WriteStream(const std::string& path, std::span<const uint8_t> bytes) {
    // No O_CREAT or O_TRUNC: the output must exist already and is not replaced.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return BadImage("can't open " + path + ": " + std::strerror(errno));
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
    while (n > 0) {
        const ssize_t w = ::write(fd, p, std::min<size_t>(n, 1u << 30));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // Saved first because close may overwrite errno.
            const int err = errno;
            ::close(fd);
            return BadImage("can't write " + path + ": " + std::strerror(err));
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    // Some file systems report a failed write as late as close, so its result counts as well.
    if (::close(fd) != 0) return BadImage("can't write " + path + ": " + std::strerror(errno));
    return {};
}

// Creates `temp` and lets `fill` write it through `put(bytes, n)`, which writes all of them.
Status WriteNewFile(
    const std::string& temp, const std::string& path,
    const std::function<bool(const std::function<bool(const uint8_t*, size_t)>&)>& fill) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return BadImage("can't create " + temp + ": " + std::strerror(errno));
    // Keeps the errno of the first failed write until after the close. It stays 0 when `fill`
    // gives up for a reason of its own, and the report then uses EIO.
    int err = 0;
    // Goes on after short writes and returns false at the first error; `fill` has to pass that
    // false back for the failure to be seen.
    auto put = [&](const uint8_t* p, size_t n) {
        while (n > 0) {
            const ssize_t w = ::write(fd, p, std::min<size_t>(n, 1u << 30));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                err = errno;
                return false;
            }
            p += w;
            n -= static_cast<size_t>(w);
        }
        return true;
    };
    const bool ok = fill(put);
    // A close error is recorded when the writing itself went well, so it does not hide an earlier
    // cause.
    if (::close(fd) != 0 && ok) err = errno;
    if (!ok || err != 0)
        return BadImage("can't write " + path + ": " + std::strerror(err ? err : EIO));
    return {};
}

// An uncompressed BMP is the file header followed by the Dib's own bytes: they are written
// from where they lie, without building the file in memory.
Status WriteBmpDirect(const std::string& path, const Dib& dib) {
    uint8_t header[14] = {'B', 'M'};
    // Offset 2 takes the file size and offset 10 the start of the pixels, both counted from the
    // start of the file. A Dib of 5000 bytes with its pixels at 1064 gives 5014 and 1078; the
    // bytes between stay 0.
    PutLe32(header + 2, static_cast<uint32_t>(sizeof header + dib.bytes().size()));
    PutLe32(header + 10, static_cast<uint32_t>(sizeof header + dib.bitsOffset()));
    return WriteThroughTemp(path, [&](const std::string& temp) -> Status {
        return WriteNewFile(temp, path, [&](const auto& put) {
            return put(header, sizeof header) && put(dib.bytes().data(), dib.bytes().size());
        });
    });
}

// An RLE8 file is encoded and written a chunk of rows at a time.
Status WriteRleDirect(const std::string& path, const Dib& dib) {
    return WriteThroughTemp(path, [&](const std::string& temp) -> Status {
        return WriteNewFile(temp, path, [&](const auto& put) {
            // The result of `put` goes back to the encoder piece by piece, so that it can learn of
            // a failed write.
            return WriteBmpRle8(dib, [&](std::span<const uint8_t> piece) {
                return put(piece.data(), piece.size());
            });
        });
    });
}

// TIFF files are read through libtiff straight from the file, strip by strip. Sets `done`
// when the file is a TIFF file.
Status OpenTiffDirect(ImageFileRequest& request, bool& done) {
    done = false;
    InputFile file(request.path);
    if (!file.ok()) return {};
    const int64_t size = file.size();
    uint8_t head[4] = {};
    // The size test also turns away the -1 of something that is not a regular file; OpenBmpDirect
    // then reports it.
    if (size < 4 || !file.ReadAt(head, 4, 0) || !LooksLikeTiff(head)) return {};
    // Set before decoding: once the signature matches, a damaged TIFF is reported as such and not
    // offered to the other readers.
    done = true;
    request.dib = Dib();
    request.notes.clear();
    TiffFacts f;
    Status s =
        DecodeTiffFile(file.fd(), static_cast<uint64_t>(size), request.dib, &f, request.limits);
    if (s) {
        request.format = "TIF";
        request.compression = f.compression;
        request.fileBits = f.bitsPerSample * f.samplesPerPixel;
        request.notes = f.notes;
    }
    request.windows = 1;
    return NameFile(s, request.path);
}

}  // namespace

Status ImageFileOpen(ImageFileRequest& request) {
    // Clears an image left from an earlier use, so that a failure before decoding does not leave
    // the old one in the request.
    request.dib = Dib();
    bool done = false;
    if (Status s = OpenTiffDirect(request, done); !s || done) return s;
    if (Status s = OpenBmpDirect(request, done); !s || done) return s;
    std::vector<uint8_t> data;
    if (Status s = ReadWholeFile(request.path, data); !s) return s;
    return DecodeImageFile(data, request);
}

Status ImageFileSave(ImageFileRequest& request) {
    return ImageFileSave(request, request.dib);
}

Status ImageFileSave(ImageFileRequest& request, const Dib& dib) {
    request.notes.clear();
    if (dib.null()) return BadImage("there is no image to save as " + FileNamePart(request.path));
    // The name's extension wins over request.format, which is used for names with no known
    // extension. It may be in lower case or one of the aliases mapped below.
    std::string format = FormatForName(request.path);
    if (format.empty()) format = Upper(request.format);
    if (format == "TIFF") format = "TIF";
    if (format == "DIB") format = "BMP";
    std::vector<uint8_t> bytes;
    if (format == "BMP" || format == "RLE") {
        const bool rle = format == "RLE" && dib.bitCount() == 8;
        // A 24-bit image saved as .rle is still written, as a plain BMP, and the note tells the
        // user why.
        if (format == "RLE" && !rle)
            request.notes.push_back("RLE compression needs 8 bits per pixel; the " +
                                    std::to_string(dib.bitCount()) +
                                    "-bit image was written uncompressed");
        request.compression = rle ? "RLE8" : "none";
        return rle ? WriteRleDirect(request.path, dib) : WriteBmpDirect(request.path, dib);
    } else if (format == "TIF") {
        request.compression = "LZW";
        return WriteThroughTemp(request.path, [&](const std::string& file) -> Status {
            struct stat st {};
            // A name that does not exist yet counts as an ordinary file here and is created by
            // libtiff; an existing device or FIFO takes the in-memory way.
            if (::stat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode))
                return NameFile(WriteTiffFile(dib, file, request.limits.progress), request.path);
            // libtiff seeks back and reads what it wrote, which a device or FIFO cannot do: the
            // file is made in memory and sent in one pass.
            std::vector<uint8_t> encoded;
            if (Status s = EncodeTiff(dib, encoded, request.limits.progress); !s)
                return NameFile(s, request.path);
            return WriteStream(file, encoded);
        });
    } else if (format == "PNG") {
        request.compression = "Deflate";
        if (Status s = EncodePng(dib, bytes, request.limits.progress); !s)
            return NameFile(s, request.path);
    } else if (format == "JPG" || format == "JPEG") {
        // A lossy save would change the pixel values the measurements are made on.
        return BadImage(FileNamePart(request.path) +
                        ": JPEG files are read only; save as .png, .tif or .bmp to keep the "
                        "pixel values");
    } else {
        return BadImage(FileNamePart(request.path) +
                        ": the name has no image extension (.bmp, .dib, .rle, .tif, .tiff or "
                        ".png)");
    }
    // PNG alone gets here, since the other branches have returned. It is encoded in full first, so
    // a failed encode does not touch the target.
    return WriteFileAtomic(request.path, bytes);
}

Status ReadImage(const std::string& path, Dib& image) {
    ImageFileRequest request;
    request.path = path;
    // On failure `image` keeps what it held, because the result is moved over at the end.
    if (Status s = ImageFileOpen(request); !s) return s;
    image = std::move(request.dib);
    return {};
}

Status WriteImage(const std::string& path, const Dib& image) {
    ImageFileRequest request;
    request.path = path;
    // The request's default is "BMP"; left in place, it would let a name without an image
    // extension be saved as a BMP instead of being refused.
    request.format.clear();
    return ImageFileSave(request, image);
}

}  // namespace orvel
