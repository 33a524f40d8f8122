#pragma once
// The preferences the measuring operations read, filled by the caller from the settings.

#include "core/measure/cursor_window.h"

namespace orvel {

struct MeasureOptions {
    int sourceOverlay = 0;       ///< plane measured (0 … 3 = overlays 1 … 4)
    int labelingOverlay = 2;     ///< plane receiving object numbers
    int majMinLabelOverlay = 3;  ///< plane receiving the axes
    bool drawObjNumbers = true;
    bool drawMajMinAxes = false;
    bool anglesInDegrees = true;
    bool noviceWarnings = false;
    int axisSampleFreq = 1;      ///< cap of the axis search's sampling steps (at least 1)
    int lineIntenWidth = 1;      ///< odd width of the line-intensity band
    bool xyContinuous = false;   ///< X,Y collected while dragging in the point task
    CursorWindow cursorWindow;   ///< the window the Inten measurement averages over
    bool countLimitOff = false;  ///< counts label every row, past 65,535 provisional labels
};

}  // namespace orvel
