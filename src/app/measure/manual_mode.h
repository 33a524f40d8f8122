#pragma once
// Manual measurement mode: clicks on an image drive the manual task that the selected
// measurements call for (point, slope, angle, line or outline); its values go to the data
// worksheet and its marks to the source overlay. A rubber line follows the pointer from the
// last vertex while a polyline is being placed.

#include <QPointer>
#include <memory>

#include "app/shell/mouse_tasks.h"
#include "core/image/zoom.h"

namespace orvel {

class FrameWindow;
class ManualTask;

class ManualModeTask : public MouseTask {
  public:
    explicit ManualModeTask(FrameWindow& frame);
    ~ManualModeTask() override;

    void OnMouse(ImageWindow& window, const MouseEventInfo& event) override;
    QCursor cursor() const override { return QCursor(Qt::CrossCursor); }
    void PaintOver(ImageWindow& window, QPainter& painter) override;
    /// Chooses the task from the selected measurements (the collection restarts).
    void Started() override;
    /// A polyline or outline left unfinished is dropped with its marks.
    void Stopped() override;

    /// The running core task (for tests and the status line).
    const ManualTask* task() const { return task_.get(); }

  private:
    void AbortPolyline();

    FrameWindow& frame_;
    std::unique_ptr<ManualTask> task_;
    QPointer<ImageWindow> window_;  // the window that received the first vertex
    IntPoint pointer_{};
    bool pointerKnown_ = false;
    bool leftHeld_ = false;
    bool busy_ = false;  // a click is being handled (its message boxes may deliver more)
};

}  // namespace orvel
