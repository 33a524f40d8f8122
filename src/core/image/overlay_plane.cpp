/*
 * Supplies the default plane colours and builds a new record's planes from them.
 */
#include "core/image/overlay_plane.h"

namespace orvel {

ColorRef DefaultOverlayColor(int index) {
    switch (index) {
        case 0:
            return MakeColorRef(255, 0, 0);
        case 1:
            return MakeColorRef(0, 255, 0);
        case 2:
            return MakeColorRef(0, 0, 255);
        case 3:
            return MakeColorRef(255, 255, 0);
        default:
            return MakeColorRef(255, 255, 255);
    }
}

std::array<OverlayPlane, kOverlayCount> InitialOverlayPlanes() {
    std::array<OverlayPlane, kOverlayCount> planes;
    // Only the colour is set here; each bitmap stays null, so created() is false until one is
    // assigned.
    for (int i = 0; i < kOverlayCount; ++i)
        planes[static_cast<size_t>(i)].rgbColor = DefaultOverlayColor(i);
    return planes;
}

}  // namespace orvel
