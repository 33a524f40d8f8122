#pragma once
// What the user sees of an image: the image through its lookup table with the shown overlays
// on top. Overlays 1 … 4 are laid on in that order, so a higher number covers a lower one;
// the scratch plane is never shown, and a record whose display switch (ovlDisplay) is 0 shows
// no overlay. A set pixel always shows exactly its overlay's colour (colour-table entry 1 of
// its plane); a clear pixel shows the image.

#include <cstddef>
#include <cstdint>

#include "core/image/image_record.h"
#include "core/image/palette.h"

namespace orvel {

/// The displayed colour of image pixel (x, y), y from the bottom row.
Rgb DisplayedColour(const ImageRecord& record, int x, int y);

/// A rectangle of image pixels: x from the left, y of its bottom row, width and height.
struct SourceRect {
    int x = 0, y = 0, width = 0, height = 0;
};

/// How one call of ComposeDisplay fills the caller's buffer.
struct ComposeTarget {
    uint32_t* pixels = nullptr;  ///< 32-bit 0xAARRGGBB values (alpha 255), e.g. a QImage's
                                 ///< Format_RGB32 / Format_ARGB32 bits
    ptrdiff_t stride = 0;        ///< bytes between the starts of two buffer rows
    bool topDown = true;         ///< buffer row 0 shows the rectangle's top image row
};

/// Output size of ComposeDisplay for a source side and a zoom step: side × step when
/// step ≥ 1, ⌈side / −step⌉ when step ≤ −1 (step 0 counts as 1).
int ComposedSide(int side, int zoomStep);

/// Fills `target` with the displayed colours of `source` (clipped to the image) at an integer
/// zoom step: step n ≥ 1 repeats each image pixel n × n times; step −n shrinks each n × n
/// block of image pixels (aligned on the rectangle's top-left corner) to one buffer pixel,
/// whose image colour is the block's top-left pixel and which takes an overlay's colour when
/// that overlay is set anywhere in the block, so a one-pixel line stays visible. The buffer
/// must hold ComposedSide(width) × ComposedSide(height) pixels of the clipped rectangle.
/// Returns false (nothing written) for an empty rectangle or a record without an image.
bool ComposeDisplay(const ImageRecord& record, SourceRect source, int zoomStep,
                    const ComposeTarget& target);

}  // namespace orvel
