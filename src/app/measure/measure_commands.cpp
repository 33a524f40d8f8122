#include "measure/measure_commands.h"

#include <QTimer>

#include "base/messages.h"
#include "base/prompter.h"
#include "image/dib.h"
#include "measure/calibration_dialogs.h"
#include "measure/classify_dialog.h"
#include "measure/measure_setup_dialog.h"
#include "measure/measure_state.h"
#include "shell/commands.h"
#include "shell/frame_window.h"
#include "shell/image_window.h"

namespace orvel {

namespace {

constexpr int kSpatialHelpContext = 58376;
constexpr int kIntensityHelpContext = 58377;
constexpr int kClassifyHelpContext = 51212;

}  // namespace

void RegisterMeasureCommands(FrameWindow& frame) {
    FrameWindow* f = &frame;
    MeasureState& state = MeasureStateOf(frame);
    // The frame is made before the worksheet is connected to it; bind once the program runs.
    QTimer::singleShot(0, &state, [&state] { state.Bind(); });
    // The three setup dialogs share one measurement record. The manual and flood setups do
    // not switch the mouse mode: those modes come with the measuring mouse tasks.
    const std::pair<int, int> setups[] = {
        {cmd::AutoMeasure, kDlgAuto}, {cmd::ManualSetup, kDlgManual}, {cmd::FloodSetup, kDlgFlood}};
    for (const auto& [id, kind] : setups) {
        frame.RegisterImageCommand(id, [f, kind](ImageWindow& w, bool) -> int {
            MeasureSetupDialog dialog(*f, w, MeasureStateOf(*f), kind, f);
            f->RunDialog(dialog, MeasureSetupDialog::HelpContext(kind));
            return 0;
        });
    }
    frame.RegisterImageCommand(cmd::SpatialCalibration, [f](ImageWindow& w, bool) -> int {
        SpatialCalibrationDialog dialog(*f, w, MeasureStateOf(*f), f);
        f->RunDialog(dialog, kSpatialHelpContext);
        return 0;
    });
    frame.RegisterImageCommand(cmd::IntensityCalibration, [f](ImageWindow& w, bool) -> int {
        if (!DibIsGray8(w.record().hbi)) {
            MessageBoxById(f->prompter(), 19010, MB_OK | MB_ICONWARNING);
            return 19010;
        }
        IntensityCalibrationDialog dialog(*f, w, MeasureStateOf(*f), f);
        f->RunDialog(dialog, kIntensityHelpContext);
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
