#pragma once
// How a computed image takes the place of an open one (image math, splice, clearfield, crop,
// colour to mono): the record that replaces it, and the "discard changes?" question asked
// first.

#include "core/base/prompter.h"
#include "core/image/dib.h"
#include "core/image/image_record.h"

namespace orvel {

/// The image or any of overlays 1 … 4 changed since it was opened or saved.
bool ImageOrOverlaysModified(const ImageRecord& record);

/// When `confirm` is on and `record` (image or overlays) is modified, asks `questionId`
/// (Yes/No, question icon). False when the user declined.
bool ConfirmReplacing(const ImageRecord& record, int questionId, bool confirm, Prompter& prompter);

/// The record that takes `old`'s place for `result`: the same file name (and so title), its
/// has-file flag, zoom and calibration; new overlay planes; the LUT from the result's colour
/// table; marked modified.
ImageRecord ResultRecord(const ImageRecord& old, Dib result);

/// Puts the result in the document's place (the document keeps its identity).
void ReplaceWithResult(ImageDocument& document, Dib result);

}  // namespace orvel
