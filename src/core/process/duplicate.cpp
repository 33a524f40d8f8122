/*
 * Makes an unsaved record that looks like the source from its display copy, or its image when
 * there is none, with overlays and calibration, and hands it over only once complete.
 */
#include "core/process/duplicate.h"

#include <new>

#include "core/base/msg.h"
#include "core/process/image_names.h"

namespace orvel {

static Status DuplicateImageUnguarded(const ImageRecord& source, ImageRecord& out) {
    const Dib& shown = source.display.null() ? source.image : source.display;
    if (shown.null()) return Status(msg::GeneralError);
    Dib copy = shown;
    // The LUT goes into the copy's table, so the source keeps its own; other depths are left as
    // they are.
    if (copy.bitCount() == 8) DibUseRgbColors(copy, source.palette);
    ImageRecord r = CreateImageRecord(MakeImageName(), source.zoom);
    r.SetImage(std::move(copy));
    r.hasFile = 0;
    r.modified = 1;
    for (int i = 0; i < kUserOverlayCount; ++i) {
        const OverlayPlane& from = source.planes[static_cast<size_t>(i)];
        OverlayPlane& to = r.planes[static_cast<size_t>(i)];
        // An overlay without a plane still passes on its display settings and modified flag below.
        if (from.created()) to.bitmap = from.bitmap;
        to.displayed = from.displayed;
        to.rgbColor = from.rgbColor;
        to.modified = from.modified;
    }
    r.calibration = source.calibration;
    out = std::move(r);
    return {};
}

// Memory runs out only in allocations made before anything is committed, so the
// inputs are still as they were.
Status DuplicateImage(const ImageRecord& source, ImageRecord& out) {
    try {
        return DuplicateImageUnguarded(source, out);
    } catch (const std::bad_alloc&) {
        return Status(msg::InsufficientMemory);
    }
}

}  // namespace orvel
