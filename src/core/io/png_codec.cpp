/*
 * Turns PNG bytes in memory into a bottom-up Dib and a Dib into PNG bytes, with libpng errors
 * carried out as Status values. A PngState on the stack links the two sides: libpng hands its
 * address back to the error, read and write callbacks, so it must stay in place while the png
 * struct lives. Decoding reads the header and sets the transforms first, since these decide the
 * Dib's depth and the row size, then allocates, copies the palette and reads the rows. 16-bit grey
 * takes a detour through a raw buffer, because its scaling needs the range of the whole image.
 * Encoding picks a Layout from the Dib's colour table and writes the rows top first.
 */
#include "core/io/png_codec.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

#include "core/io/decode_checks.h"

namespace orvel {

namespace {

// libpng reports errors by longjmp. Every call that may fail runs inside one of the small
// guarded functions below, which hold no object with a destructor, so the jump skips only C
// frames; the C++ state lives in the caller.
struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::span<const uint8_t> data;
    size_t at = 0;
    std::vector<uint8_t>* out = nullptr;
    char error[256] = {};
};

// libpng requires that this handler does not return. The text is cut to fit the buffer, and the
// jump goes to the setjmp of the guarded function now running.
void OnError(png_structp png, png_const_charp text) {
    auto* st = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(st->error, sizeof st->error, "%s", text ? text : "unknown error");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}  // damaged ancillary chunks are skipped

void OnRead(png_structp png, png_bytep out, size_t n) {
    auto* st = static_cast<PngState*>(png_get_io_ptr(png));
    // `at` never passes the data's size, so the subtraction cannot wrap. With 100 bytes, `at` 90
    // and a request for 16, the 10 left are too few and nothing is copied.
    if (st->data.size() - st->at < n) png_error(png, "the file ends early");
    std::memcpy(out, st->data.data() + st->at, n);
    st->at += n;
}

void OnWrite(png_structp png, png_bytep in, size_t n) {
    auto* st = static_cast<PngState*>(png_get_io_ptr(png));
    bool ok = true;
    try {
        st->out->insert(st->out->end(), in, in + n);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    // Raised outside the catch block, since a longjmp out of a handler would skip the end of the
    // exception. EncodePng compares this exact text to tell lack of memory from other errors, so
    // the two must change together.
    if (!ok) png_error(png, "out of memory");
}

// Without a flush function libpng may fall back on its stdio one, which would take the PngState
// for a FILE.
void OnFlush(png_structp) {}

// The values describe the file, not the transformed rows: ReadHeader takes them before
// png_read_update_info changes what the info struct reports.
struct Header {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0, channels = 0, passes = 1;
    bool trns = false;
};

// Reads the chunks up to the pixels and sets the transforms that give the Dib's row layout
// (see DecodePng).
bool ReadHeader(PngState& st, Header& h, size_t limitBytes) {
    if (setjmp(png_jmpbuf(st.png))) return false;
    // The limits must be set before png_read_info, which parses IHDR and inflates the chunks they
    // guard.
    png_set_user_limits(st.png, kMaxImageSide, kMaxImageSide);
    // Text and profile chunks are inflated into memory: a small file must not ask for more
    // than libpng's own default allows, whatever the pixel limit.
    png_set_chunk_malloc_max(st.png, std::min<size_t>(limitBytes, 8u << 20));
    png_read_info(st.png, st.info);
    png_get_IHDR(st.png, st.info, &h.width, &h.height, &h.depth, &h.colorType, &h.interlace,
                 nullptr, nullptr);
    h.channels = png_get_channels(st.png, st.info);
    h.trns = png_get_valid(st.png, st.info, PNG_INFO_tRNS) != 0;
    if (h.colorType & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(st.png);
    // 1-bit palette and grey rows get no unpacking, as a 1-bit Dib packs its pixels the same way.
    // 16-bit grey is left at two bytes a sample for DecodePng to scale.
    if (h.colorType == PNG_COLOR_TYPE_PALETTE) {
        if (h.depth == 2 || h.depth == 4) png_set_packing(st.png);  // one index per byte
    } else if (h.colorType & PNG_COLOR_MASK_COLOR) {
        png_set_strip_16(st.png);
        png_set_bgr(st.png);
    } else if (h.depth == 2 || h.depth == 4) {
        // Stretches the values as well as unpacking them: a 2-bit 1 becomes 85 and a 4-bit 7
        // becomes 119.
        png_set_expand_gray_1_2_4_to_8(st.png);
    }
    // Gives 7 for an interlaced file and 1 otherwise. It has to come before png_read_update_info,
    // which fixes the row size that DecodePng checks.
    h.passes = png_set_interlace_handling(st.png);
    png_read_update_info(st.png, st.info);
    return true;
}

// Reads every pass of every row into `rows` (top row first); false on a libpng error.
// `cancelled` is set when the progress sink asks to stop.
bool ReadRows(PngState& st, const Header& h, png_bytep* rows, Progress* progress, bool& cancelled) {
    if (setjmp(png_jmpbuf(st.png))) return false;
    const int64_t total = int64_t{h.passes} * h.height;
    for (int pass = 0; pass < h.passes; ++pass)
        for (png_uint_32 y = 0; y < h.height; ++y) {
            // A pass of an interlaced file fills in only its own pixels, so a row must keep what
            // earlier passes left in it; one shared row buffer would not do.
            png_read_row(st.png, rows[y], nullptr);
            // Progress counts rows over all passes: 7 passes of 100 rows make 700, reported at 256
            // and 512.
            const int64_t done = int64_t{pass} * h.height + y + 1;
            if (progress && done % 256 == 0 && progress->Step(done, total)) {
                cancelled = true;
                return true;
            }
        }
    // Reads the chunks after the pixels, so an error there fails the decode although all rows have
    // arrived.
    png_read_end(st.png, nullptr);
    return true;
}

// The colours returned belong to st.info and live until the png struct is destroyed; the caller
// copies them and must not free them.
bool GetPalette(PngState& st, png_colorp& colors, int& count) {
    if (setjmp(png_jmpbuf(st.png))) return false;
    colors = nullptr;
    count = 0;
    if (!png_get_PLTE(st.png, st.info, &colors, &count)) return false;
    return true;
}

struct Layout {
    int colorType = 0, depth = 8;
    png_colorp palette = nullptr;
    int paletteSize = 0;
    bool bgr = false;
};

bool WriteAll(PngState& st, const Layout& l, const Dib& dib, Progress* progress, bool& cancelled) {
    if (setjmp(png_jmpbuf(st.png))) return false;
    const int h = dib.height();
    png_set_IHDR(st.png, st.info, static_cast<png_uint_32>(dib.width()),
                 static_cast<png_uint_32>(h), l.depth, l.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (l.palette) png_set_PLTE(st.png, st.info, l.palette, l.paletteSize);
    png_write_info(st.png, st.info);
    // Set after the header is written and before the first row: a Dib row holds blue, green, red,
    // while PNG stores red first.
    if (l.bgr) png_set_bgr(st.png);
    for (int y = 0; y < h; ++y) {
        png_write_row(st.png, dib.row(h - 1 - y));
        if (progress && (y + 1) % 256 == 0 && progress->Step(y + 1, h)) {
            cancelled = true;
            return true;
        }
    }
    png_write_end(st.png, st.info);
    return true;
}

Status PngError(const PngState& st) {
    return BadImage(std::string("the PNG file is damaged: ") + st.error);
}

std::string N(int64_t v) {
    return std::to_string(v);
}

}  // namespace

bool LooksLikePng(std::span<const uint8_t> data) {
    return data.size() >= 8 && png_sig_cmp(data.data(), 0, 8) == 0;
}

std::string PngLibraryVersion() {
    return png_get_libpng_ver(nullptr);
}

Status DecodePng(std::span<const uint8_t> data, Dib& out, PngFacts* facts,
                 const DecodeLimits& limits) {
    out = Dib();
    if (!LooksLikePng(data)) return BadImage("the file is not a PNG image");
    PngState st;
    st.data = data;
    st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st, OnError, OnWarning);
    if (!st.png) return Status(msg::InsufficientMemory);
    st.info = png_create_info_struct(st.png);
    // Stands before the info check so that a failed info struct still frees the png struct;
    // st.info is null in that case.
    struct Release {
        PngState& st;
        ~Release() { png_destroy_read_struct(&st.png, st.info ? &st.info : nullptr, nullptr); }
    } release{st};
    if (!st.info) return Status(msg::InsufficientMemory);
    png_set_read_fn(st.png, &st, OnRead);

    Header h;
    const size_t limitBytes =
        static_cast<size_t>(std::min<uint64_t>(limits.maxImageBytes, SIZE_MAX));
    if (!ReadHeader(st, h, limitBytes)) return PngError(st);
    PngFacts f;
    f.bitDepth = h.depth;
    f.channels = h.channels;
    f.interlaced = h.interlace != PNG_INTERLACE_NONE;
    const bool palette = h.colorType == PNG_COLOR_TYPE_PALETTE;
    // The palette colour type also has the colour bit set, so it must be ruled out first or
    // indices would be taken for RGB.
    const bool colour = !palette && (h.colorType & PNG_COLOR_MASK_COLOR);
    const bool alpha = (h.colorType & PNG_COLOR_MASK_ALPHA) != 0;
    f.colorType = palette  ? "palette"
                  : colour ? (alpha ? "RGBA" : "RGB")
                           : (alpha ? "grey+alpha" : "grey");
    if (Status s = CheckImageSides(h.width, h.height); !s) return s;

    const bool grey16 = !palette && !colour && h.depth == 16;
    // Colour gives 24 bits even from 16-bit samples, which the transforms have cut to 8; grey and
    // palette of depth 2, 4, 8 and 16 all give 8.
    const int bits = colour ? 24 : h.depth == 1 ? 1 : 8;
    Dib d;
    if (Status s = AllocateDib(h.width, h.height, bits, limits, d); !s) return s;
    const size_t rowBytes = png_get_rowbytes(st.png, st.info);
    // The unpadded bytes libpng will write for a row: a 1-bit image 10 pixels wide needs (10 + 7)
    // / 8 = 2. A mismatch is refused, because a longer row would run past the Dib's.
    const size_t expected = grey16 ? size_t{2} * h.width : (size_t{h.width} * bits + 7) / 8;
    if (rowBytes != expected) return BadImage("the PNG file has an unexpected row layout");

    std::vector<uint8_t> raw;  // 16-bit grey: the samples, scaled once their range is known
    std::vector<png_bytep> rows(h.height);
    try {
        if (grey16) {
            // The raw samples come on top of the Dib: 4000 by 3000 pixels need 24,000,000 bytes
            // here, so they are checked against the limits on their own.
            if (Status s =
                    CheckAllocation(uint64_t{rowBytes} * h.height, limits, "the 16-bit PNG buffer");
                !s)
                return s;
            raw.resize(rowBytes * h.height);
        }
    } catch (const std::bad_alloc&) {
        return Status(msg::InsufficientMemory);
    }
    // The raw buffer stays top-down, and the scaling loop below turns it over; other rows go
    // straight to their bottom-up place.
    for (png_uint_32 y = 0; y < h.height; ++y)
        rows[y] = grey16 ? raw.data() + rowBytes * y : d.row(static_cast<int>(h.height - 1 - y));

    if (palette) {
        png_colorp colors = nullptr;
        int count = 0;
        if (!GetPalette(st, colors, count)) return BadImage("the PNG palette image has no palette");
        // A file may hold fewer colours than the Dib's table: with 16 in the file, entries from 16
        // on become black.
        for (int i = 0; i < d.numColors(); ++i)
            d.setColor(
                i, i < count ? Rgb{colors[i].red, colors[i].green, colors[i].blue} : Rgb{0, 0, 0});
    }

    bool cancelled = false;
    if (!ReadRows(st, h, rows.data(), limits.progress, cancelled)) return PngError(st);
    if (cancelled) return Status::Cancelled();

    if (grey16) {
        uint16_t mn = 0xFFFF, mx = 0;
        auto sample = [&](size_t i) {
            return static_cast<uint16_t>(raw[2 * i] << 8 | raw[2 * i + 1]);  // big-endian
        };
        const size_t n = size_t{h.width} * h.height;
        for (size_t i = 0; i < n; ++i) {
            mn = std::min(mn, sample(i));
            mx = std::max(mx, sample(i));
        }
        const int64_t span = int64_t{mx} - mn;
        for (png_uint_32 y = 0; y < h.height; ++y) {
            uint8_t* dst = d.row(static_cast<int>(h.height - 1 - y));
            for (png_uint_32 x = 0; x < h.width; ++x) {
                const int64_t v = sample(size_t{y} * h.width + x) - int64_t{mn};
                // Adding half the span rounds to the nearest value. With samples from 1000 to
                // 5000, 3000 gives (2000 * 255 + 2000) / 4000 = 128. An image of one single value
                // has span 0 and becomes all 0, which avoids a division by zero.
                dst[x] = static_cast<uint8_t>(span > 0 ? (v * 255 + span / 2) / span : 0);
            }
        }
        f.notes.push_back("16-bit grey was scaled to 8 bits: " + N(mn) + " … " + N(mx) +
                          " became 0 … 255");
    }
    if (colour && h.depth == 16)
        f.notes.push_back("16-bit colour was reduced to 8 bits per sample");
    if (alpha || h.trns) f.notes.push_back("the transparency in the file was left out");

    // Reached only on success, so a failed or cancelled decode leaves the caller's facts as they
    // were.
    if (facts) *facts = std::move(f);
    out = std::move(d);
    return {};
}

Status EncodePng(const Dib& dib, std::vector<uint8_t>& out, Progress* progress) {
    out.clear();
    if (dib.null()) return BadImage("there is no image to write");
    Layout l;
    std::vector<png_color> table;
    if (dib.bitCount() == 24) {
        l.colorType = PNG_COLOR_TYPE_RGB;
        l.bgr = true;
    } else {
        l.depth = dib.bitCount();
        const int top = dib.numColors() - 1;
        bool ramp = true;
        for (int i = 0; i <= top; ++i) {
            // The plain ramp is 0, 255 for a 1-bit table and the index itself for 256 entries. One
            // differing entry, such as white first in a 1-bit table, leads to a palette file.
            const auto up = static_cast<uint8_t>(i * 255 / top);
            ramp = ramp && dib.color(i) == Rgb{up, up, up};
        }
        if (ramp) {
            l.colorType = PNG_COLOR_TYPE_GRAY;
        } else {
            l.colorType = PNG_COLOR_TYPE_PALETTE;
            for (int i = 0; i <= top; ++i) {
                const Rgb c = dib.color(i);
                table.push_back({c.r, c.g, c.b});
            }
            // Points into `table`, so it is taken after the last push_back, and `table` must
            // outlive WriteAll.
            l.palette = table.data();
            l.paletteSize = static_cast<int>(table.size());
        }
    }
    PngState st;
    st.out = &out;
    st.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &st, OnError, OnWarning);
    if (!st.png) return Status(msg::InsufficientMemory);
    st.info = png_create_info_struct(st.png);
    struct Release {
        PngState& st;
        ~Release() { png_destroy_write_struct(&st.png, st.info ? &st.info : nullptr); }
    } release{st};
    if (!st.info) return Status(msg::InsufficientMemory);
    png_set_write_fn(st.png, &st, OnWrite, OnFlush);
    bool cancelled = false;
    if (!WriteAll(st, l, dib, progress, cancelled)) {
        // OnWrite has appended to `out` as it went, so a failed or cancelled run must drop the
        // partial file.
        out.clear();
        if (std::strcmp(st.error, "out of memory") == 0) return Status(msg::InsufficientMemory);
        return BadImage(std::string("the PNG file cannot be written: ") + st.error);
    }
    if (cancelled) {
        out.clear();
        return Status::Cancelled();
    }
    return {};
}

}  // namespace orvel
