#pragma once
// Where a dialog that works on the current image goes: beside the image window, on screen.

namespace orvel {

/// A rectangle in screen coordinates (y grows downwards); right and bottom are exclusive.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const ScreenRect&) const = default;
};

struct ScreenSize {
    int width = 0;
    int height = 0;
};

struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

/// The top-left position for a dialog of `dialog` size beside `reference` (the current image
/// window's frame, restored first when it is minimised) within `screen`. The room on each side
/// is measured between the reference's edges and the screen's, and the first side that fits
/// wins, in this order:
///  - right (room ≥ dialog width): left edge at the reference's right edge, tops aligned;
///  - left: right edge at the reference's left edge, tops aligned;
///  - below (room ≥ dialog height): top at the reference's bottom edge, left edges aligned;
///  - above: bottom at the reference's top edge, left edges aligned;
///  - otherwise a corner: right of the reference, or left of it when the left has more room,
///    and below it, or above it when above has more room.
/// The position is then clamped so the dialog lies on the screen; a dialog larger than the
/// screen keeps its top-left corner at the screen's.
ScreenPoint PlaceWindowBeside(const ScreenRect& reference, ScreenSize dialog,
                              const ScreenRect& screen);

}  // namespace orvel
