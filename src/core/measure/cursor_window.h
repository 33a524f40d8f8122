#pragma once
// The cursor window: the square or round neighbourhood of (2k + 1) × (2k + 1) pixels, size
// index k = 0 … 9, that readouts and point measurements average over.

#include "core/image/image_record.h"

namespace orvel {

inline constexpr int kMaxCursorWindowIndex = 9;

struct CursorWindow {
    int index = 0;      ///< k: the window is (2k + 1) × (2k + 1) pixels
    bool round = true;  ///< the `CursorWindowShape` setting: 0 square, 1 round
};

/// The ring of offset (dx, dy) from the centre: the smallest index whose round window holds
/// it, or −1 when no round window does. The rings follow dx² + dy² ≤ k(k + 1), except that
/// (±2, ±4) and (±4, ±2) first belong to index 5 and (±3, ±9), (±9, ±3) belong to none.
int CursorRing(int dx, int dy);

/// Whether offset (dx, dy) lies in `window` (an index outside 0 … 9 counts as 0).
bool InCursorWindow(const CursorWindow& window, int dx, int dy);

struct CursorAverage {
    int red = 0, green = 0, blue = 0;  ///< rounded means of the shown colours
    double calibrated = 0;             ///< mean calibrated intensity (of the red values)
    bool found = false;                ///< some pixel of the window lies on the image
};

/// Averages the window centred on image pixel (x, y), y from the bottom row, over the pixels
/// on the image: each 8-bit pixel's colour is its entry of the LUT being shown; a 24-bit
/// pixel is its own colour. Means are (2·sum / n + 1) / 2 cut to integers; the calibrated
/// intensity is the mean of the intensity calibration of each red value.
CursorAverage CursorWindowAverage(const ImageRecord& record, int x, int y,
                                  const CursorWindow& window);

}  // namespace orvel
