/*
 * Decides which pixels belong to the cursor window and averages their colours. CursorWindowAverage
 * walks the square around the centre, lets InCursorWindow drop offsets outside the shape, and sums
 * colour and calibrated intensity over what remains. Round shapes come from the ring table, read
 * through CursorRing.
 */
#include "core/measure/cursor_window.h"

#include <cstdlib>

#include "core/measure/intensity_calibration.h"

namespace orvel {

namespace {
// Ring numbers by |dx| (row) and |dy| (column); −1: in no round window.
constexpr signed char kRings[10][10] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},     {1, 1, 2, 3, 4, 5, 6, 7, 8, 9},
    {2, 2, 3, 4, 5, 5, 6, 7, 8, 9},     {3, 3, 4, 4, 5, 6, 7, 8, 9, -1},
    {4, 4, 5, 5, 6, 6, 7, 8, 9, -1},    {5, 5, 5, 6, 6, 7, 8, 9, 9, -1},
    {6, 6, 6, 7, 7, 8, 8, 9, -1, -1},   {7, 7, 7, 8, 8, 9, 9, -1, -1, -1},
    {8, 8, 8, 9, 9, 9, -1, -1, -1, -1}, {9, 9, 9, -1, -1, -1, -1, -1, -1, -1},
};
}  // namespace

// The table covers one quadrant, and the absolute values fold the other three onto it: (−3, 4)
// reads row 3, column 4 and gives ring 5.
int CursorRing(int dx, int dy) {
    dx = std::abs(dx);
    dy = std::abs(dy);
    if (dx > 9 || dy > 9) return -1;
    return kRings[dx][dy];
}

bool InCursorWindow(const CursorWindow& window, int dx, int dy) {
    const int k = window.index >= 0 && window.index <= kMaxCursorWindowIndex ? window.index : 0;
    if (std::abs(dx) > k || std::abs(dy) > k) return false;
    if (!window.round) return true;
    // Without the test for ring ≥ 0, the −1 of offsets in no round window would pass as ≤ k. At k
    // = 2 the corners (±2, ±2) have ring 3 and drop out, leaving 21 of 25 pixels.
    const int ring = CursorRing(dx, dy);
    return ring >= 0 && ring <= k;
}

CursorAverage CursorWindowAverage(const ImageRecord& record, int x, int y,
                                  const CursorWindow& window) {
    CursorAverage out;
    const Dib& dib = record.display.null() ? record.image : record.display;
    if (dib.null()) return out;
    const int k = window.index >= 0 && window.index <= kMaxCursorWindowIndex ? window.index : 0;
    long long sr = 0, sg = 0, sb = 0, n = 0;
    double cal = 0;
    for (int dy = -k; dy <= k; ++dy) {
        for (int dx = -k; dx <= k; ++dx) {
            if (!InCursorWindow({k, window.round}, dx, dy)) continue;
            const int32_t v = DibGetPixel(dib, x + dx, y + dy);
            // Skipped pixels do not count in n, so near an edge the mean is taken over fewer
            // pixels instead of being darkened.
            if (v < 0) continue;
            Rgb c;
            if (dib.bitCount() == 24)
                c = {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                     static_cast<uint8_t>(v)};
            else
                c = record.palette[v & 0xFF];
            sr += c.r;
            sg += c.g;
            sb += c.b;
            cal += CalibrateIntensity(record.calibration, c.r);
            ++n;
        }
    }
    // Leaves found false and avoids dividing by zero.
    if (n == 0) return out;
    // Rounds in integers: sum 5 over 2 pixels gives 10 / 2 = 5, then (5 + 1) / 2 = 3, so 2.5 goes
    // up; sum 4 over 3 gives 8 / 3 = 2, then 3 / 2 = 1.
    out.red = static_cast<int>((2 * sr / n + 1) / 2);
    out.green = static_cast<int>((2 * sg / n + 1) / 2);
    out.blue = static_cast<int>((2 * sb / n + 1) / 2);
    out.calibrated = cal / static_cast<double>(n);
    out.found = true;
    return out;
}

}  // namespace orvel
