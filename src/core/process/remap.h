#pragma once
// The two ways in which a lookup-table change becomes pixel data of an image record: commit
// the display copy with the LUT's colours as the image, or rewrite the pixel values through
// the LUT and reset it to the identity ramp.

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/base/status.h"
#include "core/image/image_record.h"

namespace orvel {

/// Makes the display copy `bitmap`, with the LUT's colours (`palette`) as its colour table, the new
/// image `image`; `bitmap` gets the same table, so both stay alike. The copy is made first and
/// swapped in after, so a failure (msg::InsufficientMemory out of memory, msg::GeneralError no
/// display copy) leaves the record as it was. The modified flag is the caller's.
Status CommitDisplayBitmap(ImageRecord& record);

/// Replaces every pixel value v of the 8-bit display copy by the green component of LUT entry
/// v (red = green = blue for the grey tables the program makes), sets the LUT and both colour
/// tables to the identity grey ramp and commits (CommitDisplayBitmap). The work is done on a
/// copy: Cancel (Status::Cancelled()) and failures change nothing. A display copy that is not
/// 8 bits gives msg::GeneralError. Invalidates the histogram cache; the modified flag is the
/// caller's.
Status RemapPixelsThroughLut(ImageRecord& record, Progress& progress);

}  // namespace orvel
