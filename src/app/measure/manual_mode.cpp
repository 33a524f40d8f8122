/*
 * Feeds mouse events into a ManualTask, which gathers points or polylines for measuring, and keeps
 * the display in step. Started chooses the measure class and begins a fresh task; OnMouse filters
 * the events, passes the rest on with a context and then refreshes the view; PaintOver draws the
 * rubber line from the last vertex to the pointer. An unfinished polyline is tied to the window
 * where it was begun, so that it can be removed from that window's record on leaving the mode.
 */
#include "app/measure/manual_mode.h"

#include <QApplication>
#include <algorithm>

#include "app/measure/measure_state.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_canvas.h"
#include "app/shell/image_window.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/measure/manual_measure.h"

namespace orvel {

namespace {

/// The viewport point at the middle of image pixel `p`.
QPointF PixelCentre(const ZoomView& v, IntPoint p) {
    IntPoint c;
    ImageToClient(v, p, &c);
    const double half = v.zoom > 1.0 ? v.zoom / 2.0 : 0.5;
    return {c.x + half, c.y + half};
}

}  // namespace

// A point task is in place from the start, so task_ is not null even before Started has run.
ManualModeTask::ManualModeTask(FrameWindow& frame)
    : frame_(frame), task_(std::make_unique<ManualTask>(MEAS_POINT)) {}

ManualModeTask::~ManualModeTask() = default;

void ManualModeTask::AbortPolyline() {
    if (!task_->inProgress()) return;
    // Aborting touches the window's record, so the window must still exist and still be listed by
    // the frame.
    if (window_ && frame_.imageWindows().contains(window_.data())) {
        task_->Abort(window_->record());
        window_->view()->OverlaysChanged();
    }
}

void ManualModeTask::Stopped() {
    // Must come before window_ is cleared, since the abort finds the record through it.
    AbortPolyline();
    window_ = nullptr;
}

void ManualModeTask::Started() {
    // The old task has to remove its open line itself, before it is replaced below.
    AbortPolyline();
    MeasureState& state = MeasureStateOf(frame_);
    const int cls =
        SelectCollectionTask(state.set(), &frame_.prompter(), frame_.settings().noviceWarnings);
    task_ = std::make_unique<ManualTask>(cls);
    window_ = nullptr;
    pointerKnown_ = false;
    leftHeld_ = false;
}

void ManualModeTask::OnMouse(ImageWindow& w, const MouseEventInfo& event) {
    MouseEventInfo e = event;
    if (busy_) return;
    if (e.kind == MouseEventKind::LeftUp) {
        leftHeld_ = false;
        task_->LeftUp();
        return;
    }
    if (e.kind == MouseEventKind::RightUp) return;
    // Points stand alone, so a point task never counts as in progress and may move freely between
    // windows.
    bool inProgress = task_->vertexCount() > 0 && task_->measureClass() != MEAS_POINT;
    // A polyline belongs to the window where it was started; when that window has been
    // closed, the line is dropped and this event starts afresh.
    if (inProgress && window_.data() != &w) {
        // While the line's own window is open and visible, events from other windows are ignored.
        if (window_ && window_->isVisible() && frame_.imageWindows().contains(window_.data()))
            return;
        // Replacing the task drops the line without touching the closed window's record; the
        // measure class carries over.
        task_ = std::make_unique<ManualTask>(task_->measureClass());
        window_ = nullptr;
        inProgress = false;
    }
    if (e.kind == MouseEventKind::LeftDown) leftHeld_ = true;
    if (e.kind == MouseEventKind::Move) {
        if (!e.onImage && !inProgress) return;
        // While a polyline is placed the pointer is held to the image: a drag past its
        // edge places vertices on the edge.
        const Dib& image = w.record().image;
        // On an image 640 wide, x = 700 becomes 639 and x = -5 becomes 0.
        e.pixel.x = std::clamp(e.pixel.x, 0, image.width() - 1);
        e.pixel.y = std::clamp(e.pixel.y, 0, image.height() - 1);
        pointer_ = e.pixel;
        pointerKnown_ = true;
        // Moves go on to the task only for an open polyline or for points with the left button
        // held; otherwise just the pointer position is kept.
        if (!inProgress && !(leftHeld_ && task_->measureClass() == MEAS_POINT)) return;
    }
    if (e.kind == MouseEventKind::LeftDown && !e.onImage) {
        QApplication::beep();
        return;
    }

    MeasureState& state = MeasureStateOf(frame_);
    const MeasureOptions options = state.options();
    busy_ = true;
    // The context needs a progress object in each case; this one serves when no box is shown.
    NullProgress quiet;
    std::unique_ptr<Progress> shown;
    // Only closing an outline is long work worth a progress box.
    if (e.kind == MouseEventKind::RightDown && task_->measureClass() == MEAS_OBJECT &&
        task_->vertexCount() > 0)
        shown = frame_.dialogs().MakeProgress(MessageText(msg::AppCaption));
    ManualTask::Context c{w.record(),        state.set(),
                          state.sheet(),     options,
                          frame_.prompter(), shown ? *shown : static_cast<Progress&>(quiet)};
    // Taken before the event so that a move's effect can be seen afterwards: a new vertex or a
    // changed tally calls for a full overlay refresh, anything less only for a repaint.
    const int before = task_->vertexCount();
    const uint16_t tallyBefore = state.set().tally;
    Status st;
    switch (e.kind) {
        case MouseEventKind::LeftDown:
            state.EnsureWorksheet(&w);
            // Claims the window for the line; PaintOver and AbortPolyline go by it later.
            window_ = &w;
            pointer_ = e.pixel;
            pointerKnown_ = true;
            st = task_->LeftDown(c, e.pixel.x, e.pixel.y);
            break;
        case MouseEventKind::Move:
            st = task_->Move(c, e.pixel.x, e.pixel.y, leftHeld_);
            break;
        case MouseEventKind::RightDown:
            st = task_->RightDown(c);
            break;
        default:
            break;
    }
    // Closes the box before the view is refreshed and before an error message can appear.
    shown.reset();
    const bool changed = e.kind != MouseEventKind::Move || task_->vertexCount() != before ||
                         state.set().tally != tallyBefore;
    if (changed) {
        w.view()->OverlaysChanged();
        state.ScrollToMeasureRow();
    } else {
        w.view()->viewport()->update();  // the rubber line follows the pointer
    }
    busy_ = false;
    // A cancelled operation is the user's own choice and is not reported.
    if (!st.ok() && st.id() != msg::OperationCanceled) ReportStatus(frame_.prompter(), st);
}

void ManualModeTask::PaintOver(ImageWindow& w, QPainter& p) {
    if (!pointerKnown_ || window_.data() != &w || task_->measureClass() == MEAS_POINT ||
        task_->vertexCount() == 0 || task_->vertices().empty())
        return;
    const CalPoint last = task_->vertices().back();
    // With the pointer still on the last vertex there is no line to draw.
    if (last.x == pointer_.x && last.y == pointer_.y) return;
    const ZoomView v = w.view()->zoomView();
    p.save();
    // A difference-blended white line stays visible over dark and light pixels alike.
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(PixelCentre(v, {last.x, last.y}), PixelCentre(v, pointer_));
    p.restore();
}

}  // namespace orvel
