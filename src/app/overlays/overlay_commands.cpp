/*
 * Connects the overlay and colour table commands to the frame. RegisterOverlayCommands() installs
 * the handlers, which receive the image window to work on. A handler checks the image where
 * needed, runs its dialog or operation and then does what the dialog leaves to its caller, such as
 * undoing a preview or storing the last choices. It returns 0, a message id or the result of the
 * call it ends with.
 */
#include "app/overlays/overlay_commands.h"

#include <QDialog>

#include "app/overlays/annotation_mode.h"
#include "app/overlays/binary_filter_dialog.h"
#include "app/overlays/lut_dialog.h"
#include "app/overlays/overlay_control_dialog.h"
#include "app/overlays/overlay_math_dialog.h"
#include "app/overlays/overlay_ui.h"
#include "app/overlays/threshold_dialog.h"
#include "app/shell/commands.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_window.h"
#include "app/worksheet/worksheet_controller.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/overlay/plane_operations.h"
#include "core/process/mono.h"

namespace orvel {

namespace {

int RunThreshold(FrameWindow& frame, ImageWindow& w) {
    const Dib& image = w.record().image;
    // The null test comes first, so bitCount() is asked only of an image that exists.
    if (image.null() || image.bitCount() != 8) {
        MessageBoxById(frame.prompter(), msg::Requires8BitTypo, kButtonOk | kIconWarning);
        return msg::Requires8BitTypo;
    }
    frame.SetStatusText({});
    ThresholdDialog dialog(frame, w, &frame);
    // Finish() runs on this path too, although the dialog was never shown, and the report comes
    // after it.
    if (!dialog.opened().ok()) {
        dialog.Finish(QDialog::Rejected);
        return ReportStatus(frame.prompter(), dialog.opened());
    }
    if (frame.settings().noviceWarnings)
        MessageBoxById(frame.prompter(), msg::ThresholdShowsOneOverlay,
                       kButtonOk | kIconInformation);
    const int result = frame.RunDialog(dialog, ThresholdDialog::kHelpContext);
    return dialog.Finish(result);
}

int ClearCommand(FrameWindow& frame, ImageWindow& w, int index, bool all) {
    ClearOverlaysOptions options;
    options.confirmModifications = frame.settings().confirmModifications;
    const Status s = ClearOverlays(&w.record(), index, all, options, frame.prompter());
    // Runs after a refusal or failure as well, and before ReportOutcome() can show a message.
    RepaintOverlays(w);
    return ReportOutcome(frame.prompter(), s, false);
}

int RunOverlayControl(FrameWindow& frame, ImageWindow& w) {
    OverlayControlDialog dialog(frame, w, &frame);
    // Any result but Accepted ends in Restore(), closing the dialog by its frame included.
    if (frame.RunDialog(dialog, OverlayControlDialog::kHelpContext) != QDialog::Accepted)
        dialog.Restore();
    return 0;
}

int RunOverlayMath(FrameWindow& frame, ImageWindow& w) {
    OverlayMathDialog dialog(frame, w, &frame);
    frame.RunDialog(dialog, OverlayMathDialog::kHelpContext);
    // The request is kept however the dialog was closed, as the result of RunDialog() is not
    // looked at.
    dialog.Remembered() = dialog.request();
    return 0;
}

int RunBinaryFilters(FrameWindow& frame, ImageWindow& w) {
    BinaryFilterDialog dialog(frame, w, &frame);
    frame.RunDialog(dialog, BinaryFilterDialog::kHelpContext);
    // Apply() stores only what it ran; this also keeps choices made after the last Apply.
    dialog.RememberChoices();
    return 0;
}

int RunLutSetup(FrameWindow& frame, ImageWindow& w) {
    if (!frame.ConfirmColourImage(w)) return msg::OperationCanceled;
    // A table maps pixel values to colours: a 24-bit image has none to map.
    if (w.record().image.null() || w.record().image.bitCount() != 8) {
        MessageBoxById(frame.prompter(), msg::Requires8BitTypo, kButtonOk | kIconWarning);
        return msg::Requires8BitTypo;
    }
    const WorksheetAccess* sheet = nullptr;
    // Without a worksheet controller the dialog gets a null sheet, which its constructor allows.
    if (auto* ws = frame.findChild<WorksheetController*>()) sheet = &ws->sheet();
    LutDialog dialog(frame, w, sheet, &frame);
    // The previews have already changed the window's palette, so leaving without OK must put it
    // back.
    if (frame.RunDialog(dialog, LutDialog::kHelpContext) != QDialog::Accepted) dialog.Restore();
    return 0;
}

int RunColourToMono(FrameWindow& frame, ImageWindow& w) {
    MonoOptions options;
    options.confirmModifications = frame.settings().confirmModifications;
    Dib grey;
    auto box = frame.dialogs().MakeProgress(MessageText(msg::ColorToMonoImage));
    CancelTracker progress(*box);
    const Status s = ConvertToMono(w.record(), options, frame.prompter(), progress, grey);
    box.reset();
    if (!s.ok()) return ReportOutcome(frame.prompter(), s, progress.cancelled());
    // Copied now, because w is not to be relied on once ReplaceImageWindow() has run.
    const Calibration calibration = w.record().calibration;
    const QList<ImageWindow*> before = frame.imageWindows();
    if (const int rc = frame.ReplaceImageWindow(w, std::move(grey))) return rc;
    // The new window is the one absent from the earlier list: with A and B before and C and B
    // after, only C gets the calibration.
    for (ImageWindow* n : frame.imageWindows())
        if (!before.contains(n)) n->record().calibration = calibration;
    return 0;
}

}  // namespace

void RegisterOverlayCommands(FrameWindow& frame) {
    // The handlers hold the frame by reference, so it has to outlive them.
    frame.RegisterImageCommand(cmd::Threshold,
                               [&frame](ImageWindow& w, bool) { return RunThreshold(frame, w); });
    frame.RegisterImageCommand(cmd::OverlayControl, [&frame](ImageWindow& w, bool) {
        return RunOverlayControl(frame, w);
    });
    frame.RegisterImageCommand(cmd::OverlayMath,
                               [&frame](ImageWindow& w, bool) { return RunOverlayMath(frame, w); });
    frame.RegisterImageCommand(
        cmd::BinaryFilters, [&frame](ImageWindow& w, bool) { return RunBinaryFilters(frame, w); });
    frame.RegisterImageCommand(cmd::SetLuts,
                               [&frame](ImageWindow& w, bool) { return RunLutSetup(frame, w); });
    frame.RegisterImageCommand(
        cmd::ColorToMono, [&frame](ImageWindow& w, bool) { return RunColourToMono(frame, w); });
    // Relies on consecutive command ids: i = 2 registers ClearOverlay1 + 2 and clears index 2. i
    // is captured by value, since the loop variable is gone when the command runs.
    for (int i = 0; i < kUserOverlayCount; ++i)
        frame.RegisterImageCommand(cmd::ClearOverlay1 + i, [&frame, i](ImageWindow& w, bool) {
            return ClearCommand(frame, w, i, false);
        });
    frame.RegisterImageCommand(cmd::ClearAllOverlays, [&frame](ImageWindow& w, bool) {
        return ClearCommand(frame, w, 0, true);
    });
    RegisterAnnotationCommands(frame);
}

}  // namespace orvel
