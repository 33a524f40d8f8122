#include "process/process_commands.h"

#include "process/gray_filters_dialog.h"
#include "process/histogram_dialog.h"
#include "shell/commands.h"
#include "shell/frame_window.h"
#include "shell/image_window.h"

namespace orvel {

void RegisterProcessCommands(FrameWindow& frame) {
    FrameWindow* f = &frame;
    frame.RegisterImageCommand(cmd::GrayFilters, [f](ImageWindow& w, bool) {
        if (!f->ConfirmColourImage(w)) return 0;
        GrayFiltersDialog dialog(*f);
        f->RunDialog(dialog, GrayFiltersDialog::kHelpContext);
        return 0;
    });
    frame.RegisterImageCommand(cmd::Histogram, [f](ImageWindow& w, bool) {
        return HistogramDialog::Run(*f, w);
    });
}

}  // namespace orvel
