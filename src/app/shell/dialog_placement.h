#pragma once
// Where a dialog that works on an image goes: beside the image window, within the screen.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace orvel {

/// The top-left corner for a dialog of `size` next to `reference` (both in screen
/// coordinates): to the right when there is room, else to the left, else below, else above,
/// else into the corner with the most room; then clamped to `screen`.
QPoint PlaceWindowBeside(const QRect& reference, const QSize& size, const QRect& screen);

}  // namespace orvel
