/*
 * Turns colour images into 8-bit grey ones and provides the byte-table lookup this needs. The
 * record overload of ConvertToMono settles the confirmation and passes on to the Dib overload,
 * which allocates the output and has ConvertToMonoInto fill it in row bands. For 8-bit input the
 * colour table is reduced once to 256 grey levels and the pixels go through MapBytesThroughTable;
 * 24-bit pixels are computed one by one. The three lookup routines differ only in speed and must
 * give the same bytes.
 */
#include "core/process/mono.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/parallel.h"
#include "core/base/simd.h"

namespace orvel {

namespace {}  // namespace

// Stops at 256 even if count is larger. With a count of 16, pixel values 16 … 255 map to 0; an
// entry (200, 100, 50) becomes 40300 / 376 = 107.
std::array<uint8_t, 256> MonoTable(const Palette& table, int count) {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < count && i < 256; ++i) t[static_cast<size_t>(i)] = MonoLevel(table[i]);
    return t;
}

namespace {

// The null test must stay first, since the other two inspect the image. An 8-bit image that is
// already grey fails here.
bool Convertible(const Dib& image) {
    return !image.null() && (DibIsColor8(image) || image.bitCount() == 24);
}

// Looks up eight pixels per 64-bit load and store. Each block is read completely before it is
// written, here and in the vector versions, so s and d may be the same row.
void MapScalar(const uint8_t* s, uint8_t* d, int n, const std::array<uint8_t, 256>& t) {
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        uint64_t w;
        std::memcpy(&w, s + x, 8);
        uint64_t o = 0;
        // Byte k is taken from and put back at the same shift, so pixels keep their places
        // whatever the byte order of the machine.
        for (int k = 0; k < 8; ++k) o |= static_cast<uint64_t>(t[(w >> (8 * k)) & 0xFF]) << (8 * k);
        std::memcpy(d + x, &o, 8);
    }
    for (; x < n; ++x) d[x] = t[s[x]];
}

#if defined(__x86_64__)
// Four 64-entry quarters of the table in four registers: two two-register permutes look up
// the low and the high half by the index's low seven bits, its top bit picks the half.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void MapVbmi(
    const uint8_t* s, uint8_t* d, int n, const std::array<uint8_t, 256>& t) {
    const __m512i q0 = _mm512_loadu_si512(t.data()), q1 = _mm512_loadu_si512(t.data() + 64);
    const __m512i q2 = _mm512_loadu_si512(t.data() + 128), q3 = _mm512_loadu_si512(t.data() + 192);
    int x = 0;
    for (; x + 64 <= n; x += 64) {
        const __m512i v = _mm512_loadu_si512(s + x);
        // Bit 6 of each index chooses between the two registers and bits 0 … 5 the byte. Value 200
        // has low seven bits 72 = 64 + 8, so hi takes byte 8 of q3, which is t[200].
        const __m512i lo = _mm512_permutex2var_epi8(q0, v, q1);
        const __m512i hi = _mm512_permutex2var_epi8(q2, v, q3);
        // The mask holds the top bit of each pixel: set takes hi, clear takes lo.
        _mm512_storeu_si512(d + x, _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), lo, hi));
    }
    MapScalar(s + x, d + x, n - x, t);
}

// Sixteen 16-entry rows of the table, looked up by the low nibble and chosen by the high one.
__attribute__((target("avx2"))) void MapAvx2(const uint8_t* s, uint8_t* d, int n,
                                             const std::array<uint8_t, 256>& t) {
    __m256i rows[16];
    // Each row is copied to both 128-bit lanes because the byte shuffle looks up only within its
    // own lane.
    for (int h = 0; h < 16; ++h)
        rows[h] = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data() + 16 * h)));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    int x = 0;
    for (; x + 32 <= n; x += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        const __m256i low = _mm256_and_si256(v, nibble);
        // The shift works on 16-bit units and drags in bits of the neighbouring byte; the mask
        // removes them.
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
        __m256i out = _mm256_setzero_si256();
        for (int h = 0; h < 16; ++h) {
            // Exactly one h matches each pixel, so the OR collects a single entry: 0x3A picks row
            // 3, byte 10, which is t[58].
            const __m256i pick = _mm256_cmpeq_epi8(high, _mm256_set1_epi8(static_cast<char>(h)));
            out = _mm256_or_si256(out, _mm256_and_si256(pick, _mm256_shuffle_epi8(rows[h], low)));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), out);
    }
    MapScalar(s + x, d + x, n - x, t);
}
#endif

}  // namespace

// Tests the widest level first, because the comparisons also accept higher levels.
void MapBytesThroughTable(const uint8_t* s, uint8_t* d, int n,
                          const std::array<uint8_t, 256>& table) {
#if defined(__x86_64__)
    const SimdLevel level = ActiveSimd();
    if (level >= SimdLevel::Avx512) return MapVbmi(s, d, n, table);
    if (level >= SimdLevel::Avx2) return MapAvx2(s, d, n, table);
#endif
    MapScalar(s, d, n, table);
}

Status ConvertToMonoInto(const Dib& image, View8 o, Progress& progress) {
    if (!Convertible(image)) return Status(msg::Requires8Or24Bit);
    // The loops take width and height from o alone, so a different size would run past the rows of
    // one side.
    if (o.width != image.width() || o.height != image.height())
        return Status(msg::InternalError, "Converting image to monochrome");
    const int64_t every = StepInterval(o.height, 5);
    progress.SetText(MessageText(msg::ColorToMonoImage),
                     MessageText(msg::ConvertingImageMonochrome));
    if (image.bitCount() == 8) {
        // The lambda refers to this table, so it must outlive all the bands.
        const std::array<uint8_t, 256> t = MonoTable(image.palette(), image.numColors());
        const ConstView8 in = image.view8();
        return RowsInBands(o.height, o.width, every, progress, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) MapBytesThroughTable(in.row(y), o.row(y), o.width, t);
        });
    }
    const ConstView24 in = image.view24();
    return RowsInBands(o.height, o.width, every, progress, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const Bgr* s = in.row(y);
            uint8_t* d = o.row(y);
            // Fields are passed by name because Bgr and Rgb differ in order; swapping them would
            // give red 99 instead of 67.
            for (int x = 0; x < o.width; ++x) d[x] = MonoLevel({s[x].r, s[x].g, s[x].b});
        }
    });
}

Status ConvertToMono(const Dib& image, Dib& result, Progress& progress) {
    if (!Convertible(image)) return Status(msg::Requires8Or24Bit);
    Dib out = DibCreate(image.width(), image.height(), 8);
    if (out.null()) return Status(msg::InsufficientMemory);
    if (Status s = ConvertToMonoInto(image, out.view8(), progress); !s) return s;
    // Handed over only after a complete conversion, as a cancelled one leaves out partly written.
    result = std::move(out);
    return {};
}

Status ConvertToMono(const ImageRecord& record, const MonoOptions& options, Prompter& prompter,
                     Progress& progress, Dib& result) {
    const Dib& image = record.image;
    // Checked before the question, so the user is not asked to confirm a conversion that would be
    // refused.
    if (!Convertible(image)) return Status(msg::Requires8Or24Bit);
    if (record.modified && options.confirmModifications &&
        MessageBoxById(prompter, msg::IrreversibleUnsaved, kButtonsYesNo | kIconQuestion) !=
            kAnswerYes)
        return Status::Cancelled();
    return ConvertToMono(image, result, progress);
}

}  // namespace orvel
