/*
 * Measures the free room on each side of the reference, takes the first side that fits the dialog,
 * and clamps the result to the screen.
 */
#include "core/base/window_placement.h"

#include <algorithm>

namespace orvel {

ScreenPoint PlaceWindowBeside(const ScreenRect& reference, ScreenSize dialog,
                              const ScreenRect& screen) {
    const int roomRight = screen.right - reference.right;
    const int roomLeft = reference.left - screen.left;
    const int roomBelow = screen.bottom - reference.bottom;
    const int roomAbove = reference.top - screen.top;

    const int toRight = reference.right;
    const int toLeft = reference.left - dialog.width;
    const int below = reference.bottom;
    const int above = reference.top - dialog.height;

    ScreenPoint p;
    if (roomRight >= dialog.width) {
        p = {toRight, reference.top};
    } else if (roomLeft >= dialog.width) {
        p = {toLeft, reference.top};
    } else if (roomBelow >= dialog.height) {
        p = {reference.left, below};
    } else if (roomAbove >= dialog.height) {
        p = {reference.left, above};
    } else {
        // Example across: screen 0 to 1000, reference 300 to 800, dialog 400 wide. Neither 200 on
        // the right nor 300 on the left fits, so the larger left gives x = -100, which the clamp
        // moves to 0.
        p = {roomLeft > roomRight ? toLeft : toRight, roomAbove > roomBelow ? above : below};
    }
    // The upper bound first, so that a dialog larger than the screen starts at its corner.
    p.x = std::max(std::min(p.x, screen.right - dialog.width), screen.left);
    // This also lifts a dialog placed sideways whose aligned top would push it past the bottom
    // edge.
    p.y = std::max(std::min(p.y, screen.bottom - dialog.height), screen.top);
    return p;
}

}  // namespace orvel
