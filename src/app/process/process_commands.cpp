/*
 * Connects the image processing commands to the dialogs and functions that carry them out. Each
 * handler captures the frame's address, so the frame must exist for as long as a handler can be
 * called. Handlers return 0 or a report's id; dialogs with a static Run decide that value
 * themselves.
 */
#include "app/process/process_commands.h"

#include "app/process/clearfield_dialog.h"
#include "app/process/crop_dialog.h"
#include "app/process/gray_filters_dialog.h"
#include "app/process/histogram_dialog.h"
#include "app/process/image_math_dialog.h"
#include "app/process/selection_mode.h"
#include "app/process/splice_dialog.h"
#include "app/process/stretch_dialog.h"
#include "app/shell/commands.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_window.h"

namespace orvel {

void RegisterProcessCommands(FrameWindow& frame) {
    FrameWindow* f = &frame;
    frame.RegisterImageCommand(cmd::GrayFilters, [f](ImageWindow& w, bool) {
        // Declining the colour question returns 0: the command simply ends, without a report.
        if (!f->ConfirmColourImage(w)) return 0;
        GrayFiltersDialog dialog(*f);
        f->RunDialog(dialog, GrayFiltersDialog::kHelpContext);
        // The dialog shows its own reports, so the command returns 0 however it ended.
        return 0;
    });
    frame.RegisterImageCommand(cmd::Histogram,
                               [f](ImageWindow& w, bool) { return HistogramDialog::Run(*f, w); });
    frame.RegisterImageCommand(cmd::HistogramStretch,
                               [f](ImageWindow& w, bool) { return StretchDialog::Run(*f, w); });
    // The current window serves only for the colour question; the dialog offers its images from
    // all open windows.
    frame.RegisterImageCommand(cmd::ImageMath, [f](ImageWindow& w, bool) {
        if (!f->ConfirmColourImage(w)) return 0;
        return ImageMathDialog::Run(*f);
    });
    frame.RegisterImageCommand(cmd::ImageSplice,
                               [f](ImageWindow&, bool) { return SpliceCommand(*f); });
    frame.RegisterImageCommand(cmd::Clearfield,
                               [f](ImageWindow&, bool) { return ClearfieldDialog::Run(*f); });
    // The Edit menu's image items: Selection Mode, Crop and the clipboard commands, and
    // Duplicate, which acts on the current image window.
    RegisterSelectionCommands(frame);
    frame.RegisterFrameCommand(cmd::DuplicateImage, [f] {
        // A frame command is given no window, so the current one is looked up at each call;
        // without one nothing happens.
        ImageWindow* w = f->currentImageWindow();
        return w ? DuplicateImageCommand(*f, *w) : 0;
    });
}

}  // namespace orvel
