#include "core/overlay/threshold.h"

#include <algorithm>
#include <cstring>

#include "core/base/field_checks.h"
#include "core/base/parallel.h"
#include "core/base/simd.h"
#include "core/overlay/overlay_status.h"
#include "core/overlay/plane_operations.h"

#if defined(__x86_64__)
#include <immintrin.h>
#include "core/base/msg.h"
#endif

namespace orvel {

namespace {

// A grey level typed into a range box.
std::optional<int> ParseLevel(std::string_view s) {
    return CheckIntegerInRange(s, 0, 255);
}

bool Blank(std::string_view s) {
    return s.find_first_not_of(' ') == std::string_view::npos;
}

// A row through a 0/1 table, eight pixels per output byte.
void TableRow(const uint8_t* in, int width, const std::array<uint8_t, 256>& t, uint8_t* out) {
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const uint8_t* p = in + x;
        out[x >> 3] =
            static_cast<uint8_t>((t[p[0]] << 7) | (t[p[1]] << 6) | (t[p[2]] << 5) | (t[p[3]] << 4) |
                                 (t[p[4]] << 3) | (t[p[5]] << 2) | (t[p[6]] << 1) | t[p[7]]);
    }
    if (x < width) {
        uint8_t b = 0;
        for (int k = 0; x + k < width; ++k) b = static_cast<uint8_t>(b | (t[in[x + k]] << (7 - k)));
        out[x >> 3] = b;
    }
}

#if defined(__x86_64__)
// Bits of each byte in reverse order (the compare masks come least significant bit first).
inline uint32_t ReverseBitsInBytes(uint32_t x) {
    x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
    x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
    return ((x >> 4) & 0x0F0F0F0Fu) | ((x & 0x0F0F0F0Fu) << 4);
}

// A row by comparing against up to four ranges, 32 pixels at a time.
__attribute__((target("avx2"))) void RangeRowAvx2(const uint8_t* in, int width,
                                                  const RangeList& ranges,
                                                  const std::array<uint8_t, 256>& t, uint8_t* out) {
    __m256i lo[4], span[4];
    const size_t n = ranges.size();
    for (size_t i = 0; i < n; ++i) {
        lo[i] = _mm256_set1_epi8(static_cast<char>(ranges[i].lower));
        span[i] = _mm256_set1_epi8(static_cast<char>(ranges[i].upper - ranges[i].lower));
    }
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
        __m256i m = _mm256_setzero_si256();
        for (size_t i = 0; i < n; ++i) {
            const __m256i d = _mm256_sub_epi8(v, lo[i]);
            m = _mm256_or_si256(m, _mm256_cmpeq_epi8(_mm256_min_epu8(d, span[i]), d));
        }
        const uint32_t bits = ReverseBitsInBytes(static_cast<uint32_t>(_mm256_movemask_epi8(m)));
        std::memcpy(out + (x >> 3), &bits, 4);
    }
    if (x < width) TableRow(in + x, width - x, t, out + (x >> 3));
}

// The same sixteen pixels at a time, for processors without AVX2.
void RangeRowSse2(const uint8_t* in, int width, const RangeList& ranges,
                  const std::array<uint8_t, 256>& t, uint8_t* out) {
    __m128i lo[4], span[4];
    const size_t n = ranges.size();
    for (size_t i = 0; i < n; ++i) {
        lo[i] = _mm_set1_epi8(static_cast<char>(ranges[i].lower));
        span[i] = _mm_set1_epi8(static_cast<char>(ranges[i].upper - ranges[i].lower));
    }
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        __m128i m = _mm_setzero_si128();
        for (size_t i = 0; i < n; ++i) {
            const __m128i d = _mm_sub_epi8(v, lo[i]);
            m = _mm_or_si128(m, _mm_cmpeq_epi8(_mm_min_epu8(d, span[i]), d));
        }
        const auto bits =
            static_cast<uint16_t>(ReverseBitsInBytes(static_cast<uint32_t>(_mm_movemask_epi8(m))));
        std::memcpy(out + (x >> 3), &bits, 2);
    }
    if (x < width) TableRow(in + x, width - x, t, out + (x >> 3));
}

void RangeRow(const uint8_t* in, int width, const RangeList& ranges,
              const std::array<uint8_t, 256>& t, uint8_t* out) {
    if (UseAvx2())
        RangeRowAvx2(in, width, ranges, t, out);
    else if (UseSse2())
        RangeRowSse2(in, width, ranges, t, out);
    else
        TableRow(in, width, t, out);
}
#endif

}  // namespace

RangeList RangesFromLevelSet(const LevelSet& set) {
    RangeList r;
    for (int v = 0; v < 256;) {
        if (!LevelInSet(set, v)) {
            ++v;
            continue;
        }
        const int start = v;
        while (v < 256 && LevelInSet(set, v)) ++v;
        r.push_back({static_cast<int16_t>(start), static_cast<int16_t>(v - 1)});
    }
    return r;
}

LevelSet LevelSetFromRanges(const RangeList& ranges) {
    LevelSet s{};
    for (const ThresholdRange& r : ranges)
        for (int v = std::max<int>(0, r.lower); v <= std::min<int>(255, r.upper); ++v)
            SetLevel(s, v, true);
    return s;
}

LevelSet MapLevelSet(const LevelSet& set, const std::array<uint16_t, 256>& map) {
    LevelSet out{};
    for (int v = 0; v < 256; ++v)
        if (LevelInSet(set, v)) SetLevel(out, map[static_cast<size_t>(v)] & 255, true);
    return out;
}

RangeList RangesForPlane(const LevelSet& levels, const HistogramView& view) {
    return RangesFromLevelSet(view.grayOrder ? levels : MapLevelSet(levels, view.order.entryToBin));
}

LevelSet LevelsForRanges(const RangeList& ranges, const HistogramView& view) {
    const LevelSet bins = LevelSetFromRanges(ranges);
    return view.grayOrder ? bins : MapLevelSet(bins, view.order.binToEntry);
}

void ThresholdRanges::Load(RangeList ranges) {
    ranges_ = std::move(ranges);
    current_ = static_cast<int>(ranges_.size()) - 1;
}

void ThresholdRanges::Add() {
    ranges_.push_back({0, static_cast<int16_t>(std::min(19, maxBin_))});
    current_ = static_cast<int>(ranges_.size()) - 1;
}

void ThresholdRanges::DeleteCurrent() {
    if (current_ < 0) return;
    ranges_[static_cast<size_t>(current_)] = ranges_.back();
    ranges_.pop_back();
    current_ = static_cast<int>(ranges_.size()) - 1;
}

void ThresholdRanges::DragEnd(int i, bool upper, int value) {
    if (i < 0 || i >= static_cast<int>(ranges_.size())) return;
    ThresholdRange& r = ranges_[static_cast<size_t>(i)];
    value = upper ? std::max<int>(value, r.lower) : std::min<int>(value, r.upper);
    value = std::clamp(value, 0, maxBin_);
    (upper ? r.upper : r.lower) = static_cast<int16_t>(value);
    current_ = i;
}

bool ThresholdRanges::TypedEdit(std::string_view lower, std::string_view upper) {
    if (Blank(lower) && Blank(upper)) {
        if (current_ < 0) return false;
        DeleteCurrent();
        return true;
    }
    const auto lo = ParseLevel(lower), hi = ParseLevel(upper);
    if (!lo || !hi || *lo > *hi) return false;
    if (ranges_.empty()) {
        ranges_.push_back(
            {static_cast<int16_t>(*lo), static_cast<int16_t>(std::min(*hi, maxBin_))});
        current_ = 0;
        return true;
    }
    if (current_ < 0) current_ = static_cast<int>(ranges_.size()) - 1;
    ranges_[static_cast<size_t>(current_)] = {static_cast<int16_t>(*lo), static_cast<int16_t>(*hi)};
    return true;
}

ThresholdEditCheck ValidateThresholdEdits(std::string_view lower, std::string_view upper) {
    if (Blank(lower) && Blank(upper)) return {};
    const auto lo = ParseLevel(lower);
    if (!lo) return {Status(msg::InvalidIntensityValue), false};
    const auto hi = ParseLevel(upper);
    if (!hi) return {Status(msg::InvalidIntensityValue), true};
    if (*lo > *hi) return {Status(msg::LowerAboveUpperThreshold), false};
    return {};
}

Rgb ThresholdBarColour(const OverlayPlane& plane, int index) {
    if (plane.rgbColor != 0) return ToRgb(plane.rgbColor);
    return ToRgb(DefaultOverlayColor(index));
}

Palette ThresholdLut(const Palette& base, const LevelSet& levels, Rgb colour) {
    Palette p = base;
    for (int v = 0; v < 256; ++v)
        if (LevelInSet(levels, v)) p[v] = colour;
    return p;
}

Status FillThresholdPlane(const Dib& image, const LevelSet& levels, Dib& plane,
                          Progress& progress) {
    if (image.null() || image.bitCount() != 8) return Status(msg::Requires8BitTypo);
    if (plane.null() || plane.bitCount() != 1 || plane.width() != image.width() ||
        plane.height() != image.height())
        return WrappedStatus(msg::InternalError, msg::OverlaysInternalFailure);
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) t[static_cast<size_t>(v)] = LevelInSet(levels, v) ? 1 : 0;
    const RangeList ranges = RangesFromLevelSet(levels);
    const ConstView8 in = image.view8();
    const PlaneView out = plane.plane();
    const int h = in.height, w = in.width;
    const int64_t every = h / 19 + 1;
    progress.SetText(kAppTitle, MessageText(msg::CreatingThresholdOverlay));
    // Each band writes only its own rows of the plane.
    const auto band = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* o = out.row(y);
            // Whole bytes are all written below; the partial byte and the padding start clear.
            const size_t whole = ranges.empty() ? 0 : static_cast<size_t>(w / 8);
            std::memset(o + whole, 0, static_cast<size_t>(out.stride) - whole);
#if defined(__x86_64__)
            if (!ranges.empty() && ranges.size() <= 4) {
                RangeRow(in.row(y), w, ranges, t, o);
                continue;
            }
#endif
            if (!ranges.empty()) TableRow(in.row(y), w, t, o);
        }
    };
    const bool done = ParallelRows(
        0, h, RowsForPixels(w, 1 << 16), [&](int y) { return y % every == 0; },
        [&](int y) { return progress.Step(y, h); }, band);
    return done ? Status{} : Status::Cancelled();
}

Status BuildThresholdOverlay(ImageRecord& record, int index, Prompter& prompter,
                             Progress& progress) {
    if (record.image.null()) return Status(msg::InternalError);
    if (!ValidPlaneIndex(index))
        return WrappedStatus(msg::InternalError, msg::OverlaysInternalFailure);
    if (record.image.bitCount() != 8) return Status(msg::Requires8BitTypo);
    OverlayPlane& p = record.planes[static_cast<size_t>(index)];
    if (p.created() && p.modified &&
        MessageBoxById(prompter, msg::ThresholdOverlayInUse, kButtonsYesNo | kIconQuestion,
                       index + 1) != kAnswerYes)
        return Status(msg::ThresholdOverlayInUse);
    Dib plane = DibCreate(record.image.width(), record.image.height(), 1);
    if (plane.null() || !MaskPrepare(plane)) return Status(msg::InsufficientMemory);
    if (Status s = FillThresholdPlane(record.image, p.thresholdLevels, plane, progress); !s)
        return s;
    p.bitmap = std::move(plane);
    p.rcExtent = OverlayExtent{};
    p.fromThreshold = 1;
    p.modified = 1;
    p.displayed = 1;
    SetOverlayColor(record, index, ToRgb(p.rgbColor));
    return {};
}

Status ApplyThresholds(ImageRecord& record,
                       const std::array<std::optional<LevelSet>, kUserOverlayCount>& changes,
                       Prompter& prompter, Progress& progress) {
    for (int i = 0; i < kUserOverlayCount; ++i) {
        const auto& change = changes[static_cast<size_t>(i)];
        if (!change) continue;
        OverlayPlane& p = record.planes[static_cast<size_t>(i)];
        const LevelSet old = p.thresholdLevels;
        p.thresholdLevels = *change;
        Status s = BuildThresholdOverlay(record, i, prompter, progress);
        if (s.ok()) continue;
        p.thresholdLevels = old;
        if (s.id() == msg::ThresholdOverlayInUse) continue;
        return s;
    }
    return {};
}

}  // namespace orvel
