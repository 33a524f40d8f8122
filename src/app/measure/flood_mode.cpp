#include "measure/flood_mode.h"

#include <QApplication>

#include "base/messages.h"
#include "base/prompter.h"
#include "base/string_table.h"
#include "measure/flood_measure.h"
#include "measure/measure_state.h"
#include "shell/frame_window.h"
#include "shell/image_canvas.h"
#include "shell/image_window.h"

namespace orvel {

namespace {
constexpr int kThresholdShown = 18014;  // "Threshold (x,y): T"
}  // namespace

void FloodModeTask::Started() {
    MeasureState& state = MeasureStateOf(frame_);
    EnterFloodMode(state.set());
    if (ImageWindow* w = frame_.currentImageWindow()) state.SetupChanged(w->record().calibration);
}

void FloodModeTask::OnMouse(ImageWindow& w, const MouseEventInfo& e) {
    if (e.kind != MouseEventKind::LeftDown || busy_) return;
    if (!e.onImage) {
        QApplication::beep();
        return;
    }
    busy_ = true;
    MeasureState& state = MeasureStateOf(frame_);
    MeasureSet& set = state.set();
    ++set.tally;
    state.EnsureWorksheet(&w);
    FloodResult result;
    Status st;
    {
        auto progress = frame_.dialogs().MakeProgress(MessageText(22796));
        st = FloodMeasure(w.record(), set, state.sheet(), state.options(), e.pixel.x, e.pixel.y,
                          frame_.prompter(), *progress, &result);
    }
    w.view()->OverlaysChanged();
    state.ScrollToMeasureRow();
    if (st.ok()) {
        // The raw text: it takes three arguments, which MessageText cannot pass.
        const char* format = LookupString(kThresholdShown);
        frame_.SetStatusText(QString::fromStdString(FormatMessageArgs(
            format ? format : "", {MessageArg(e.pixel.x), MessageArg(e.pixel.y),
                                   MessageArg(static_cast<int64_t>(result.threshold))})));
    } else if (st.id() != kCancelled) {
        ReportStatus(frame_.prompter(), st);
    }
    busy_ = false;
}

}  // namespace orvel
