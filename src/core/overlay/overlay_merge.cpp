#include "overlay/overlay_merge.h"

#include <limits>

#include "overlay/overlay_status.h"
#include "overlay/plane_operations.h"
#include "process/remap.h"

namespace orvel {

namespace {

int Nearest(const Palette& table, int count, Rgb colour, const LevelSet* excluded) {
    if (count > 256) count = 256;
    int best = -1;
    int bestDist = std::numeric_limits<int>::max();
    for (int v = 0; v < count; ++v) {
        if (excluded && LevelInSet(*excluded, v)) continue;
        const Rgb c = table[v];
        const int dr = c.r - colour.r, dg = c.g - colour.g, db = c.b - colour.b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = v;
        }
    }
    return best;
}

}  // namespace

int NearestPixelValue(const Palette& table, int count, Rgb colour) {
    return Nearest(table, count, colour, nullptr);
}

int NearestPixelValue(const Palette& table, int count, Rgb colour, const LevelSet& excluded) {
    return Nearest(table, count, colour, &excluded);
}

}  // namespace orvel

namespace orvel {

namespace {
constexpr int kNot8BitMerge = 22738;
constexpr int kNoMemoryForMerge = 16290;
}  // namespace

std::vector<int> ReserveOverlayValues(const Histogram& counts, int n) {
    std::vector<int> chosen;
    std::array<bool, 256> taken{};
    for (int v = 0; v <= 250 && static_cast<int>(chosen.size()) < n; ++v)
        if (counts[static_cast<size_t>(v)] == 0) {
            chosen.push_back(v);
            taken[static_cast<size_t>(v)] = true;
        }
    for (int v = 255; v >= 0 && static_cast<int>(chosen.size()) < n; --v)
        if (!taken[static_cast<size_t>(v)]) {
            chosen.push_back(v);
            taken[static_cast<size_t>(v)] = true;
        }
    return chosen;
}

Status MergeOverlaysIntoImage(ImageRecord& record, Progress& progress) {
    std::vector<int> merged;
    for (int i = 0; i < kUserOverlayCount; ++i) {
        const OverlayPlane& p = record.planes[static_cast<size_t>(i)];
        if (p.created() && p.fDisplayed) merged.push_back(i);
    }
    if (merged.empty()) return {};
    const Dib& display = record.hdib.null() ? record.hbi : record.hdib;
    if (display.null() || display.bitCount() != 8) return Status(kNot8BitMerge);
    for (int i : merged) {
        const Dib& p = record.planes[static_cast<size_t>(i)].hdib;
        if (p.width() != display.width() || p.height() != display.height())
            return WrappedStatus(kInternalErrorClass, 18064);
    }
    SubProgress counting(progress, 0, 20);
    Histogram counts{};
    if (Status s = ComputeHistogram(display, counts, counting); !s) return s;
    const int n = static_cast<int>(merged.size());
    const std::vector<int> reserved = ReserveOverlayValues(counts, n);

    Palette pal = record.hpal;
    LevelSet excluded{};
    std::array<Rgb, kUserOverlayCount> old{};
    for (int k = 0; k < n; ++k) {
        old[static_cast<size_t>(k)] = pal[reserved[static_cast<size_t>(k)]];
        SetLevel(excluded, reserved[static_cast<size_t>(k)], true);
    }
    for (int k = 0; k < n; ++k)
        pal[reserved[static_cast<size_t>(k)]] =
            GetOverlayColor(record.planes[static_cast<size_t>(merged[static_cast<size_t>(k)])]);
    // Pixel value → its new value when no overlay covers it.
    std::array<uint8_t, 256> moved;
    for (int v = 0; v < 256; ++v) moved[static_cast<size_t>(v)] = static_cast<uint8_t>(v);
    for (int k = 0; k < n; ++k) {
        const int r = NearestPixelValue(pal, 256, old[static_cast<size_t>(k)], excluded);
        if (r < 0) return Status(kNoMemoryForMerge);
        moved[static_cast<size_t>(reserved[static_cast<size_t>(k)])] = static_cast<uint8_t>(r);
    }

    Dib work = display;
    const View8 img = work.view8();
    progress.SetText(kAppTitle, MessageText(22740));
    std::vector<ConstPlaneView> planes;
    for (int i : merged) planes.push_back(record.planes[static_cast<size_t>(i)].hdib.plane());
    SubProgress pixels(progress, 20, 100);
    const int64_t every = StepInterval(img.height, 26);
    for (int y = 0; y < img.height; ++y) {
        if (y % every == 0 && pixels.Step(y, img.height)) return Status::Cancelled();
        uint8_t* row = img.row(y);
        for (int x = 0; x < img.width; ++x) row[x] = moved[row[x]];
        for (int k = 0; k < n; ++k) {
            const uint8_t* bits = planes[static_cast<size_t>(k)].row(y);
            const auto value = static_cast<uint8_t>(reserved[static_cast<size_t>(k)]);
            for (int xb = 0; xb * 8 < img.width; ++xb) {
                const uint8_t b = bits[xb];
                if (!b) continue;
                for (int j = 0; j < 8 && xb * 8 + j < img.width; ++j)
                    if ((b >> (7 - j)) & 1) row[xb * 8 + j] = value;
            }
        }
    }
    ImageRecord next;
    next.hdib = std::move(work);
    next.hpal = pal;
    if (Status s = CommitDisplayBitmap(next); !s) return s;
    record.hdib = std::move(next.hdib);
    record.hbi = std::move(next.hbi);
    record.hpal = pal;
    record.histState = 0;
    return {};
}

void ClearMergedOverlays(ImageRecord& record) {
    for (int i = 0; i < kUserOverlayCount; ++i)
        if (PlaneDisplayed(record.planes[static_cast<size_t>(i)])) ClearOverlayPlane(record, i);
}

}  // namespace orvel
