/*
 * Holds the helpers the overlay dialogs share for reporting results, repainting and naming
 * overlays; the repaint calls do nothing while the window has no view.
 */
#include "app/overlays/overlay_ui.h"

#include "app/shell/image_canvas.h"
#include "app/shell/image_window.h"

namespace orvel {

// A cancel that did not come from the progress box returns its id without a message, so callers
// still see a nonzero result.
int ReportOutcome(Prompter& prompter, const Status& status, bool progressCancelled) {
    if (status.ok()) return 0;
    if (status.cancelled() && !progressCancelled) return status.id();
    return ReportStatus(prompter, status);
}

void RepaintOverlays(ImageWindow& window) {
    if (window.view()) window.view()->OverlaysChanged();
}

void RepaintLut(ImageWindow& window) {
    if (window.view()) window.view()->LutChanged();
}

void RepaintImage(ImageWindow& window) {
    if (window.view()) window.view()->RebuildDisplay();
}

QString OverlayName(int index) {
    static const char* const kNames[] = {"Overlay 1 (Red)", "Overlay 2 (Green)", "Overlay 3 (Blue)",
                                         "Overlay 4 (Yellow)"};
    return index >= 0 && index < 4 ? QString(kNames[index]) : QString();
}

}  // namespace orvel
