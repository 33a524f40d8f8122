/*
 * Burns the shown overlays of a record into its 8-bit pixels by giving each overlay a pixel value
 * and a palette entry of its own. The merge counts the display copy's values, reserves one per
 * overlay, repoints the palette and works out where displaced image pixels go, then rewrites a
 * copy row by row. The record changes only after that copy has been committed, so each earlier
 * return leaves it as it was. Clearing the merged planes is a separate call that follows a
 * successful merge.
 */
#include "core/overlay/overlay_merge.h"

#include <limits>

#include "core/base/msg.h"
#include "core/overlay/overlay_status.h"
#include "core/overlay/plane_operations.h"
#include "core/process/remap.h"

namespace orvel {}  // namespace orvel

namespace orvel {

namespace {}  // namespace

// Values that no pixel uses cost the image nothing, so they go first. If 0 … 250 are all in use
// and n is 2, the result is 255, 254, whether or not pixels hold them.
std::vector<int> ReserveOverlayValues(const Histogram& counts, int n) {
    std::vector<int> chosen;
    std::array<bool, 256> taken{};
    for (int v = 0; v <= 250 && static_cast<int>(chosen.size()) < n; ++v)
        if (counts[static_cast<size_t>(v)] == 0) {
            chosen.push_back(v);
            taken[static_cast<size_t>(v)] = true;
        }
    // With n ≤ 4 this loop stays within 255 … 252; `taken` prevents duplicates only when a larger
    // n brings it down to 250 or lower.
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
        if (p.created() && p.displayed) merged.push_back(i);
    }
    if (merged.empty()) return {};
    const Dib& display = record.display.null() ? record.image : record.display;
    if (display.null() || display.bitCount() != 8) return Status(msg::OverlaysNotCombined);
    // The pixel loop reads plane rows with the image's width and height, so a plane of another
    // size must stop here.
    for (int i : merged) {
        const Dib& p = record.planes[static_cast<size_t>(i)].bitmap;
        if (p.width() != display.width() || p.height() != display.height())
            return WrappedStatus(msg::InternalError, msg::BadDibHandle);
    }
    SubProgress counting(progress, 0, 20);
    Histogram counts{};
    if (Status s = ComputeHistogram(display, counts, counting); !s) return s;
    const int n = static_cast<int>(merged.size());
    const std::vector<int> reserved = ReserveOverlayValues(counts, n);

    Palette pal = record.palette;
    LevelSet excluded{};
    // The old colours have to be saved before the palette entries are overwritten, since the
    // search below looks for their nearest substitutes.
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
    // Excluding all reserved values keeps image pixels from taking an overlay's colour. On a grey
    // ramp with 255 and 254 reserved, white pixels move to 253.
    for (int k = 0; k < n; ++k) {
        const int r = NearestPixelValue(pal, 256, old[static_cast<size_t>(k)], excluded);
        if (r < 0) return Status(msg::InsufficientMemory);
        moved[static_cast<size_t>(reserved[static_cast<size_t>(k)])] = static_cast<uint8_t>(r);
    }

    Dib work = display;
    const View8 img = work.view8();
    progress.SetText(kAppTitle, MessageText(msg::AddingOverlaysImage));
    std::vector<ConstPlaneView> planes;
    for (int i : merged) planes.push_back(record.planes[static_cast<size_t>(i)].bitmap.plane());
    SubProgress pixels(progress, 20, 100);
    const int64_t every = StepInterval(img.height, 26);
    for (int y = 0; y < img.height; ++y) {
        if (y % every == 0 && pixels.Step(y, img.height)) return Status::Cancelled();
        uint8_t* row = img.row(y);
        // Remapping comes before the overlays are laid on; afterwards it would also move the
        // reserved values just written.
        for (int x = 0; x < img.width; ++x) row[x] = moved[row[x]];
        for (int k = 0; k < n; ++k) {
            const uint8_t* bits = planes[static_cast<size_t>(k)].row(y);
            const auto value = static_cast<uint8_t>(reserved[static_cast<size_t>(k)]);
            // A width of 10 reads two bytes, and the second gives only its top two bits.
            for (int xb = 0; xb * 8 < img.width; ++xb) {
                const uint8_t b = bits[xb];
                if (!b) continue;
                for (int j = 0; j < 8 && xb * 8 + j < img.width; ++j)
                    if ((b >> (7 - j)) & 1) row[xb * 8 + j] = value;
            }
        }
    }
    // A temporary record takes the commit, so a failure there cannot touch the caller's.
    ImageRecord next;
    next.display = std::move(work);
    next.palette = pal;
    if (Status s = CommitDisplayBitmap(next); !s) return s;
    record.display = std::move(next.display);
    record.image = std::move(next.image);
    record.palette = pal;
    record.histState = 0;
    return {};
}

// Goes by the display state at the time of the call, and asks no question.
void ClearMergedOverlays(ImageRecord& record) {
    for (int i = 0; i < kUserOverlayCount; ++i)
        if (PlaneDisplayed(record.planes[static_cast<size_t>(i)])) ClearOverlayPlane(record, i);
}

}  // namespace orvel
