#pragma once
// Calibration mode: a temporary mouse task that collects calibration points by clicking on
// one image window, with a small modeless "Calibration Mode" box whose OK or Cancel ends it
// early. While it runs it replaces the current mouse task and puts it back when it ends.

#include <QPointer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/shell/mouse_tasks.h"
#include "core/base/msg.h"

class QDialog;
class QWidget;

namespace orvel {

class FrameWindow;

class CalibrationPickTask : public MouseTask,
                            public std::enable_shared_from_this<CalibrationPickTask> {
  public:
    /// The status-line prompt for point `n` (from 1) with the pixel under the pointer.
    using PromptFn = std::function<QString(int n, IntPoint pointer)>;
    /// Called once when the task has ended (the previous task is back): `accepted` is false
    /// for Cancel; `points` are those clicked, in order.
    using DoneFn = std::function<void(bool accepted, const std::vector<IntPoint>& points)>;

    CalibrationPickTask(FrameWindow& frame, ImageWindow& image, int wanted, PromptFn prompt,
                        DoneFn done);
    ~CalibrationPickTask() override;

    /// Enters calibration mode with `task`; false (msg::CalibrationModeEnteredWhen reported) when
    /// it is on already.
    static bool Start(FrameWindow& frame, const std::shared_ptr<CalibrationPickTask>& task);
    /// Whether calibration mode is on.
    static bool Active();
    /// Ends calibration mode, if on, without a result (its done function is not called).
    static void Drop();

    void OnMouse(ImageWindow& window, const MouseEventInfo& event) override;
    void PaintOver(ImageWindow& window, QPainter& painter) override;

    /// Ends calibration mode as the box's OK (true) or Cancel (false) does.
    void Finish(bool accepted);

    const std::vector<IntPoint>& points() const { return points_; }
    /// The modeless "Calibration Mode" box (null once the task ended).
    QDialog* box() const { return box_.data(); }

  private:
    void Prompt(IntPoint pointer);
    /// Menus and tool bars are off while points are collected; they get back their state.
    void LockCommands(bool lock);

    FrameWindow& frame_;
    QPointer<ImageWindow> image_;
    int wanted_;
    PromptFn prompt_;
    DoneFn done_;
    std::vector<IntPoint> points_;
    std::shared_ptr<MouseTask> previous_;
    QPointer<QDialog> box_;
    bool finished_ = false;
    std::vector<std::pair<QPointer<QWidget>, bool>> locked_;
};

}  // namespace orvel
