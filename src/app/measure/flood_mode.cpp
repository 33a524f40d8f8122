/*
 * Turns a left click on an image into one flood measurement: it raises the tally, readies the
 * worksheet, runs the fill under a progress box, then refreshes the overlays, the sheet position
 * and the status line. Started prepares the measure set beforehand. A busy flag turns away clicks
 * that arrive while a fill or its messages are running.
 */
#include "app/measure/flood_mode.h"

#include <QApplication>

#include "app/measure/measure_state.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_canvas.h"
#include "app/shell/image_window.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/base/string_table.h"
#include "core/measure/flood_measure_command.h"

namespace orvel {

namespace {}  // namespace

void FloodModeTask::Started() {
    MeasureState& state = MeasureStateOf(frame_);
    EnterFloodMode(state.set());
    // The setup change is announced with the current image's calibration, so without an image it
    // is skipped.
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
        // The inner block ends the progress box's life before the overlays are refreshed and any
        // error is shown.
        auto progress = frame_.dialogs().MakeProgress(MessageText(msg::ObjectFill));
        st = FloodMeasure(w.record(), set, state.sheet(), state.options(), e.pixel.x, e.pixel.y,
                          frame_.prompter(), *progress, &result);
    }
    w.view()->OverlaysChanged();
    state.ScrollToMeasureRow();
    if (st.ok()) {
        // The raw text: it takes three arguments, which MessageText cannot pass.
        const char* format = LookupString(msg::ThresholdCount);
        frame_.SetStatusText(QString::fromStdString(FormatMessageArgs(
            format ? format : "", {MessageArg(e.pixel.x), MessageArg(e.pixel.y),
                                   MessageArg(static_cast<int64_t>(result.threshold))})));
    } else if (st.id() != msg::OperationCanceled) {
        ReportStatus(frame_.prompter(), st);
    }
    busy_ = false;
}

}  // namespace orvel
