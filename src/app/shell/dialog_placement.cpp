/*
 * Turns the free room on the four sides of a reference rectangle into one top-left point; the
 * first side that fits the dialog wins, and the result is clamped last.
 */
#include "shell/dialog_placement.h"

#include <algorithm>

namespace orvel {

QPoint PlaceWindowBeside(const QRect& ref, const QSize& size, const QRect& screen) {
    // Edges as exclusive coordinates, so the room is a plain difference.
    const int refRight = ref.x() + ref.width(), refBottom = ref.y() + ref.height();
    const int scrRight = screen.x() + screen.width(), scrBottom = screen.y() + screen.height();
    const int right = scrRight - refRight, left = ref.x() - screen.x();
    const int below = scrBottom - refBottom, above = ref.y() - screen.y();
    QPoint p;
    if (right >= size.width()) {
        p = {refRight, ref.y()};
    } else if (left >= size.width()) {
        p = {ref.x() - size.width(), ref.y()};
    } else if (below >= size.height()) {
        p = {ref.x(), refBottom};
    } else if (above >= size.height()) {
        p = {ref.x(), ref.y() - size.height()};
    } else {
        p.setX(left > right ? ref.x() - size.width() : refRight);
        p.setY(above > below ? ref.y() - size.height() : refBottom);
    }
    // std::clamp needs an upper bound no lower than the lower one. A 900-wide dialog on an
    // 800-wide screen at 0 would give -100, so std::max raises it to 0.
    p.setX(std::clamp(p.x(), screen.x(), std::max(screen.x(), scrRight - size.width())));
    p.setY(std::clamp(p.y(), screen.y(), std::max(screen.y(), scrBottom - size.height())));
    return p;
}

}  // namespace orvel
