/*
 * Builds the record that a computed image gets when it replaces an open one, and first asks
 * whether unsaved changes to the old image or its overlays may be lost.
 */
#include "core/process/result_record.h"

namespace orvel {

bool ImageOrOverlaysModified(const ImageRecord& record) {
    if (record.modified) return true;
    for (int i = 0; i < kUserOverlayCount; ++i)
        if (record.planes[static_cast<size_t>(i)].modified) return true;
    return false;
}

bool ConfirmReplacing(const ImageRecord& record, int questionId, bool confirm, Prompter& prompter) {
    if (!confirm || !ImageOrOverlaysModified(record)) return true;
    return MessageBoxById(prompter, questionId, kButtonsYesNo | kIconQuestion) == kAnswerYes;
}

ImageRecord ResultRecord(const ImageRecord& old, Dib result) {
    ImageRecord r = CreateImageRecord(old.fileName, old.zoom);
    r.SetImage(std::move(result));
    r.hasFile = old.hasFile;
    r.calibration = old.calibration;
    r.modified = 1;
    return r;
}

// The right-hand side reads the old record and builds a finished new one before the assignment
// overwrites it.
void ReplaceWithResult(ImageDocument& document, Dib result) {
    document.record() = ResultRecord(document.record(), std::move(result));
}

}  // namespace orvel
