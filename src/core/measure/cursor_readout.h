#pragma once
// The status-line readout of the pixel under the mouse: its position, uncalibrated and
// calibrated, and its intensity through the LUT that is shown, averaged over the cursor
// window.

#include <string>

#include "core/image/image_record.h"
#include "core/image/zoom.h"
#include "core/measure/cursor_window.h"

namespace orvel {

/// A real value as the readout writes it: "%4.4ld.%3.3ld" (integer part padded to four
/// digits), "-" in front when negative, the thousandths rounded and carried.
std::string ReadoutNumber(double v);

/// The readout for image pixel `p` (from ClientToImage; `onImage` tells whether it is on the
/// image). `displayUnCal` is the setting that adds the uncalibrated parts while calibrated.
std::string CursorReadoutText(const ImageRecord& record, IntPoint p, bool onImage,
                              bool displayUnCal = false, CursorWindow window = {});

}  // namespace orvel
