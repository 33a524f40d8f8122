/*
 * Decodes JPEG bytes in memory into a bottom-up Dib and encodes a Dib back, turning libjpeg errors
 * into Status values. One JpegState per run holds the handlers, the jump target and the messages,
 * and the callbacks find it through the codec struct's err pointer. Decoding goes in a fixed
 * order: attach the state, read the header, check the sides, allocate the Dib, then read rows
 * straight into it through row pointers.
 */
#include "core/io/jpeg_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "core/io/decode_checks.h"

namespace orvel {

namespace {

// A file with more scans than this is a decoding-time bomb, not a photograph.
constexpr int kMaxScans = 1000;

// libjpeg reports errors by longjmp. Every call that may fail runs inside one of the small
// guarded functions below, which hold no object with a destructor, so the jump skips only C
// frames; the C++ state lives in the caller.
struct JpegState {
    jpeg_error_mgr err{};
    jpeg_progress_mgr monitor{};
    std::jmp_buf jump{};
    char error[JMSG_LENGTH_MAX] = {};
    char warning[JMSG_LENGTH_MAX] = {};
    int warnings = 0;
};

// Works only after Attach has pointed c->err at a JpegState; a field placed in front of err would
// break the cast.
JpegState& StateOf(j_common_ptr c) {
    return *reinterpret_cast<JpegState*>(c->err);  // err is the first member
}

// libjpeg requires that error_exit does not return. The text is formatted before the jump, because
// the guarded function then only returns false and its caller reports st.error.
void OnError(j_common_ptr c) {
    (*c->err->format_message)(c, StateOf(c).error);
    std::longjmp(StateOf(c).jump, 1);
}

// Negative levels are warnings, after which decoding goes on; all are counted, but only the first
// one's text is kept.
void OnMessage(j_common_ptr c, int level) {
    if (level >= 0) return;  // trace output
    JpegState& st = StateOf(c);
    if (st.warnings++ == 0) (*c->err->format_message)(c, st.warning);
}

// The library calls this while it works through the scans, so the file is stopped in mid-decode:
// scan 1000 passes, scan 1001 jumps out.
void OnProgress(j_common_ptr c) {
    if (!c->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > kMaxScans) {
        std::snprintf(StateOf(c).error, sizeof StateOf(c).error, "the file has more than %d scans",
                      kMaxScans);
        std::longjmp(StateOf(c).jump, 1);
    }
}

// Must run before the create call, which can already fail and which keeps err while it clears the
// rest of the struct.
void Attach(JpegState& st, j_common_ptr c) {
    c->err = jpeg_std_error(&st.err);
    st.err.error_exit = OnError;
    st.err.emit_message = OnMessage;
}

bool ReadHeader(JpegState& st, jpeg_decompress_struct& c, std::span<const uint8_t> data,
                long maxMemory) {
    // A library error below returns here a second time, with a nonzero value. The target is dead
    // once this function returns, so ReadRows must set it again.
    if (setjmp(st.jump)) return false;
    jpeg_create_decompress(&c);
    // The memory manager exists only after the create call, which also zeroes the progress field,
    // so both are set here.
    c.mem->max_memory_to_use = maxMemory;
    st.monitor.progress_monitor = OnProgress;
    c.progress = &st.monitor;
    jpeg_mem_src(&c, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&c, TRUE);
    // The output space must be chosen after jpeg_read_header, which fills in a default, and before
    // decompression starts. YCCK is requested as CMYK, and ReadRows does the step to BGR;
    // JCS_EXT_BGR already has the byte order of a 24-bit Dib row.
    switch (c.jpeg_color_space) {
        case JCS_GRAYSCALE:
            c.out_color_space = JCS_GRAYSCALE;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            c.out_color_space = JCS_CMYK;
            break;
        default:
            c.out_color_space = JCS_EXT_BGR;
            break;
    }
    return true;
}

// Decodes into `rows` (top row first); a CMYK file's rows go through `cmyk` and are
// converted. `cancelled` is set when the progress sink asks to stop.
bool ReadRows(JpegState& st, jpeg_decompress_struct& c, uint8_t** rows, uint8_t* cmyk,
              Progress* progress, bool& cancelled) {
    if (setjmp(st.jump)) return false;
    jpeg_start_decompress(&c);
    const JDIMENSION h = c.output_height, w = c.output_width;
    // Adobe's writers store CMYK inverted.
    const bool inverted = c.saw_Adobe_marker;
    while (c.output_scanline < h) {
        const JDIMENSION y = c.output_scanline;
        JSAMPROW target = cmyk ? cmyk : rows[y];
        if (jpeg_read_scanlines(&c, &target, 1) != 1) break;
        if (cmyk)
            for (JDIMENSION x = 0; x < w; ++x) {
                const uint8_t* p = cmyk + 4 * x;
                // Gives the light an ink lets through, 255 for no ink, whichever way the file
                // stores it. Yellow then sets blue, magenta green and cyan red, each scaled by
                // black. With an Adobe marker, the bytes 255, 128, 0, 255 become blue 0, green
                // 128, red 255.
                auto ink = [&](int v) { return inverted ? v : 255 - v; };
                const int k = ink(p[3]);
                rows[y][3 * x + 0] = static_cast<uint8_t>(ink(p[2]) * k / 255);
                rows[y][3 * x + 1] = static_cast<uint8_t>(ink(p[1]) * k / 255);
                rows[y][3 * x + 2] = static_cast<uint8_t>(ink(p[0]) * k / 255);
            }
        // A 600-row image reports at 256 and 512. A stop is no library error, so it returns true
        // with `cancelled` set and leaves the unfinished decoder to the caller's Release.
        if (progress && (y + 1) % 256 == 0 && progress->Step(y + 1, h)) {
            cancelled = true;
            return true;
        }
    }
    jpeg_finish_decompress(&c);
    return true;
}

bool Encode(JpegState& st, jpeg_compress_struct& c, const Dib& dib, int quality, bool progressive,
            unsigned char** buffer, unsigned long* size) {
    if (setjmp(st.jump)) return false;
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, buffer, size);
    c.image_width = static_cast<JDIMENSION>(dib.width());
    c.image_height = static_cast<JDIMENSION>(dib.height());
    c.input_components = dib.bitCount() == 24 ? 3 : 1;
    c.in_color_space = dib.bitCount() == 24 ? JCS_EXT_BGR : JCS_GRAYSCALE;
    // The defaults depend on in_color_space, so that comes first; called later, they would undo
    // the quality and progression settings.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // Dib rows run bottom-up: with height 3, scanline 0 takes row 2. libjpeg's row type is not
        // const, though the encoder only reads it.
        JSAMPROW row =
            const_cast<uint8_t*>(dib.row(dib.height() - 1 - static_cast<int>(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    return true;
}

Status JpegError(const JpegState& st) {
    return BadImage(std::string("the JPEG file is damaged: ") + st.error);
}

}  // namespace

bool LooksLikeJpeg(std::span<const uint8_t> data) {
    return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

std::string JpegLibraryVersion() {
#ifdef LIBJPEG_TURBO_VERSION_NUMBER
    constexpr int v = LIBJPEG_TURBO_VERSION_NUMBER;
    // Minor and patch take three decimal digits each: 2001005 splits into 2, 1 and 5.
    return "libjpeg-turbo " + std::to_string(v / 1000000) + "." + std::to_string(v / 1000 % 1000) +
           "." + std::to_string(v % 1000) + " (API " + std::to_string(JPEG_LIB_VERSION) + ")";
#else
    return "libjpeg " + std::to_string(JPEG_LIB_VERSION);
#endif
}

Status DecodeJpeg(std::span<const uint8_t> data, Dib& out, JpegFacts* facts,
                  const DecodeLimits& limits) {
    out = Dib();
    if (!LooksLikeJpeg(data)) return BadImage("the file is not a JPEG image");
    JpegState st;
    jpeg_decompress_struct c{};
    Attach(st, reinterpret_cast<j_common_ptr>(&c));
    // Declared before ReadHeader so that each later return frees the decoder; the destroy call
    // accepts the zeroed struct if creation failed.
    struct Release {
        jpeg_decompress_struct& c;
        ~Release() { jpeg_destroy_decompress(&c); }
    } release{c};
    const long maxMemory =
        static_cast<long>(std::min<uint64_t>(limits.maxImageBytes, uint64_t{1} << 40));
    if (!ReadHeader(st, c, data, maxMemory)) return JpegError(st);
    if (Status s = CheckImageSides(c.image_width, c.image_height); !s) return s;
    JpegFacts f;
    f.components = c.num_components;
    f.progressive = c.progressive_mode;
    const bool grey = c.out_color_space == JCS_GRAYSCALE;
    Dib d;
    if (Status s = AllocateDib(c.image_width, c.image_height, grey ? 8 : 24, limits, d); !s)
        return s;
    std::vector<uint8_t*> rows(c.image_height);
    for (JDIMENSION y = 0; y < c.image_height; ++y)
        rows[y] = d.row(static_cast<int>(c.image_height - 1 - y));
    std::vector<uint8_t> cmyk;
    if (c.out_color_space == JCS_CMYK) {
        cmyk.resize(size_t{4} * c.image_width);
        f.notes.push_back("CMYK was converted to RGB");
    }
    bool cancelled = false;
    if (!ReadRows(st, c, rows.data(), cmyk.empty() ? nullptr : cmyk.data(), limits.progress,
                  cancelled))
        return JpegError(st);
    if (cancelled) return Status::Cancelled();
    if (st.warnings)
        f.notes.push_back(std::string("the JPEG data is damaged; the decoder filled in what "
                                      "it could not read (") +
                          st.warning + ")");
    if (facts) *facts = std::move(f);
    out = std::move(d);
    return {};
}

// The colour table is not consulted: the bytes of an 8-bit image are written as grey levels.
Status EncodeJpeg(const Dib& dib, std::vector<uint8_t>& out, int quality, bool progressive) {
    out.clear();
    if (dib.null() || (dib.bitCount() != 8 && dib.bitCount() != 24))
        return BadImage("JPEG files hold 8-bit grey or 24-bit colour images");
    JpegState st;
    jpeg_compress_struct c{};
    Attach(st, reinterpret_cast<j_common_ptr>(&c));
    // Given a null buffer, jpeg_mem_dest allocates with malloc, hence free and not delete.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = Encode(st, c, dib, quality, progressive, &buffer, &size);
    jpeg_destroy_compress(&c);
    if (ok && buffer) {
        try {
            out.assign(buffer, buffer + size);
        } catch (const std::bad_alloc&) {
            std::free(buffer);
            return Status(msg::InsufficientMemory);
        }
    }
    std::free(buffer);
    if (!ok) return BadImage(std::string("the JPEG file cannot be written: ") + st.error);
    return {};
}

}  // namespace orvel
