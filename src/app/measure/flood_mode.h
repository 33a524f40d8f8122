#pragma once
// Flood object measurement mode: a click on an object of an 8-bit grey image grows it by the
// flood setup's threshold, marks it in the source overlay and writes one worksheet row.

#include "app/shell/mouse_tasks.h"

namespace orvel {

class FrameWindow;

class FloodModeTask : public MouseTask {
  public:
    explicit FloodModeTask(FrameWindow& frame) : frame_(frame) {}

    void OnMouse(ImageWindow& window, const MouseEventInfo& event) override;
    QCursor cursor() const override { return QCursor(Qt::PointingHandCursor); }
    /// Entering the mode drops the point and line measures, which a flood never writes.
    void Started() override;

  private:
    FrameWindow& frame_;
    bool busy_ = false;  // a fill is running; its message and progress boxes keep clicks out
};

}  // namespace orvel
