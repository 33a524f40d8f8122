#pragma once
// The pixel walk along a segment: visits the pixels from (x1, y1) up to, not including,
// (x2, y2) in Bresenham order (one step per pixel of the major direction). Callers that want
// the end pixel visit it themselves.

#include <cstdlib>

namespace orvel {

template <class Visit>
void WalkLine(int x1, int y1, int x2, int y2, Visit&& visit) {
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int x = x1, y = y1;
    if (dx >= dy) {
        int err = dx / 2;
        for (int i = 0; i < dx; ++i) {
            visit(x, y);
            x += sx;
            err -= dy;
            if (err < 0) {
                y += sy;
                err += dx;
            }
        }
    } else {
        int err = dy / 2;
        for (int i = 0; i < dy; ++i) {
            visit(x, y);
            y += sy;
            err -= dx;
            if (err < 0) {
                x += sx;
                err += dy;
            }
        }
    }
}

}  // namespace orvel
