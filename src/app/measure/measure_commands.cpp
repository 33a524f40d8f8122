#include "app/measure/measure_commands.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include "app/measure/calibration_dialogs.h"
#include "app/measure/classify_dialog.h"
#include "app/measure/flood_mode.h"
#include "app/measure/manual_mode.h"
#include "app/measure/measure_setup_dialog.h"
#include "app/measure/measure_state.h"
#include "app/shell/commands.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_window.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/image/dib.h"

namespace orvel {

namespace {

constexpr int kClassifyHelpContext = 51212;

}  // namespace

void RegisterMeasureCommands(FrameWindow& frame) {
    FrameWindow* f = &frame;
    MeasureState& state = MeasureStateOf(frame);
    // The frame is made before the worksheet is connected to it; bind once the program runs.
    QTimer::singleShot(0, &state, [&state] { state.Bind(); });
    // The three setup dialogs share one measurement record. Closing the manual or flood setup
    // while its mode is current chooses the mode's task again for the new selection.
    const std::pair<int, int> setups[] = {
        {cmd::AutoMeasure, kDlgAuto}, {cmd::ManualSetup, kDlgManual}, {cmd::FloodSetup, kDlgFlood}};
    for (const auto& [id, kind] : setups) {
        frame.RegisterImageCommand(id, [f, kind](ImageWindow& w, bool) -> int {
            MeasureSetupDialog dialog(*f, w, MeasureStateOf(*f), kind, f);
            const int result = f->RunDialog(dialog, MeasureSetupDialog::HelpContext(kind));
            const int mode = kind == kDlgManual ? kManualMode : kind == kDlgFlood ? kFloodMode : 0;
            if (mode == 0 || result != QDialog::Accepted) return 0;
            if (f->mode() == mode) {
                f->SetMode(mode);
            } else {
                // The mode starts once the dialog is gone, as its menu command would.
                QPointer<FrameWindow> frame(f);
                QTimer::singleShot(0, f, [frame, mode] {
                    if (frame) frame->Command(ModeCommand(mode));
                });
            }
            return 0;
        });
    }
    frame.RegisterModeTask(kManualMode, [f] { return std::make_shared<ManualModeTask>(*f); });
    frame.RegisterModeTask(kFloodMode, [f] { return std::make_shared<FloodModeTask>(*f); });
    frame.RegisterImageCommand(cmd::SpatialCalibration, [f](ImageWindow& w, bool) -> int {
        RunSpatialCalibration(*f, w, MeasureStateOf(*f));
        return 0;
    });
    frame.RegisterImageCommand(cmd::IntensityCalibration, [f](ImageWindow& w, bool) -> int {
        if (!DibIsGray8(w.record().image)) {
            MessageBoxById(f->prompter(), msg::Requires8BitMono, kButtonOk | kIconWarning);
            return msg::Requires8BitMono;
        }
        RunIntensityCalibration(*f, w, MeasureStateOf(*f));
        return 0;
    });
    // Classification works on the worksheet alone.
    frame.RegisterFrameCommand(cmd::ObjectClassify, [f]() -> int {
        ClassifyDialog dialog(*f, MeasureStateOf(*f), f);
        f->RunDialog(dialog, kClassifyHelpContext);
        return 0;
    });
}

}  // namespace orvel
