/*
 * Collects clicked pixels on one image and hands them to a callback. Start shows the modeless box,
 * disables the menus and tool bars and swaps the task into the frame, keeping the one it replaced;
 * OnMouse then appends points until the wanted number is reached. The box's buttons, the last
 * click, the end of the image window and Drop all lead to Finish, which undoes those steps and
 * calls the done function last. A shared pointer to the running task, set by Start and cleared by
 * Finish or the destructor, keeps a second mode from starting.
 */
#include "app/measure/calibration_pick.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenuBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/shell/frame_window.h"
#include "app/shell/image_canvas.h"
#include "app/shell/image_window.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"

namespace orvel {

namespace {

// Added after the conversion to viewport coordinates, so the crosses keep their size at each zoom.
constexpr int kMarkRadius = 4;

// Only one calibration mode at a time, whichever dialog started it.
CalibrationPickTask* g_active = nullptr;

// Moves from the converted position by half a magnified pixel: 2 at zoom 4, and a fixed 0.5 at
// zoom 1 or below.
QPointF PixelCentre(const ZoomView& v, IntPoint p) {
    IntPoint c;
    ImageToClient(v, p, &c);
    const double half = v.zoom > 1.0 ? v.zoom / 2.0 : 0.5;
    return {c.x + half, c.y + half};
}

}  // namespace

CalibrationPickTask::CalibrationPickTask(FrameWindow& frame, ImageWindow& image, int wanted,
                                         PromptFn prompt, DoneFn done)
    : frame_(frame),
      image_(&image),
      wanted_(wanted),
      prompt_(std::move(prompt)),
      done_(std::move(done)) {}

// Covers a task released without Finish. The box pointer is null if Finish or the parent frame has
// disposed of the box, and deleting null does nothing.
CalibrationPickTask::~CalibrationPickTask() {
    if (g_active == this) g_active = nullptr;
    delete box_.data();
}

bool CalibrationPickTask::Active() {
    return g_active != nullptr;
}

void CalibrationPickTask::Drop() {
    if (!g_active) return;
    CalibrationPickTask* t = g_active;
    // Cleared first, so that Finish restores the frame but has nothing to call.
    t->done_ = nullptr;
    t->Finish(false);
}

bool CalibrationPickTask::Start(FrameWindow& frame,
                                const std::shared_ptr<CalibrationPickTask>& task) {
    if (g_active) {
        MessageBoxById(frame.prompter(), msg::InternalError, kButtonOk | kIconError,
                       MessageText(msg::CalibrationModeEnteredWhen));
        return false;
    }
    // Not an owning reference: the task lives on through the shared pointer given to SetMouseTask
    // below.
    g_active = task.get();
    auto* box = new QDialog(&frame);
    box->setObjectName("CalMode");
    box->setWindowTitle("Calibration Mode");
    box->setModal(false);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(
        new QLabel("Select the calibration points.  Click \"OK\" when done, or \"Cancel\" to end "
                   "calibration mode."));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    // The handlers hold the task weakly, so the box's connections never keep a finished task
    // alive.
    std::weak_ptr<CalibrationPickTask> weak = task;
    QObject::connect(buttons, &QDialogButtonBox::accepted, box, [weak] {
        if (auto t = weak.lock()) t->Finish(true);
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, box, [weak] {
        if (auto t = weak.lock()) t->Finish(false);
    });
    // Closing the box by its frame is Cancel.
    QObject::connect(box, &QDialog::rejected, box, [weak] {
        if (auto t = weak.lock()) t->Finish(false);
    });
    task->box_ = box;
    // Points on a window that is gone mean nothing: its closing is Cancel.
    if (task->image_)
        QObject::connect(task->image_.data(), &QObject::destroyed, box, [weak] {
            if (auto t = weak.lock()) t->Finish(false);
        });
    if (task->image_) {
        const QRect r = task->image_->frameGeometry();
        box->move(task->image_->mapTo(&frame, QPoint(r.width(), 0)));
    }
    box->show();
    task->LockCommands(true);
    task->previous_ = frame.SetMouseTask(task);
    // No pointer position is known yet, so the first prompt is given pixel 0, 0.
    task->Prompt({0, 0});
    return true;
}

void CalibrationPickTask::LockCommands(bool lock) {
    if (lock) {
        std::vector<QWidget*> bars = {frame_.menuBar()};
        for (QToolBar* t : frame_.findChildren<QToolBar*>()) bars.push_back(t);
        for (QWidget* b : bars) {
            // The earlier state is kept for each bar, so one that was already disabled stays so
            // after unlocking.
            locked_.emplace_back(b, b->isEnabled());
            b->setEnabled(false);
        }
        return;
    }
    for (auto& [bar, enabled] : locked_)
        if (bar) bar->setEnabled(enabled);
    locked_.clear();
}

void CalibrationPickTask::Prompt(IntPoint pointer) {
    frame_.SetStatusText(prompt_(int(points_.size()) + 1, pointer));
}

void CalibrationPickTask::OnMouse(ImageWindow& window, const MouseEventInfo& event) {
    if (finished_ || &window != image_.data()) return;
    if (event.kind == MouseEventKind::Move) {
        Prompt(event.pixel);
        return;
    }
    if (event.kind != MouseEventKind::LeftDown || !event.onImage) return;
    points_.push_back(event.pixel);
    window.view()->viewport()->update();
    // With three points wanted, the third click ends the mode as OK would.
    if (int(points_.size()) >= wanted_) {
        Finish(true);
        return;
    }
    Prompt(event.pixel);
}

void CalibrationPickTask::PaintOver(ImageWindow& window, QPainter& p) {
    if (&window != image_.data() || points_.empty()) return;
    const ZoomView v = window.view()->zoomView();
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    p.setPen(QPen(Qt::white, 1));
    for (size_t i = 0; i < points_.size(); ++i) {
        const QPointF c = PixelCentre(v, points_[i]);
        p.drawLine(c - QPointF(kMarkRadius, 0), c + QPointF(kMarkRadius, 0));
        p.drawLine(c - QPointF(0, kMarkRadius), c + QPointF(0, kMarkRadius));
        p.drawText(c + QPointF(kMarkRadius + 1, -kMarkRadius - 1), QString::number(i + 1));
    }
    p.restore();
}

void CalibrationPickTask::Finish(bool accepted) {
    if (finished_) return;
    // Set before the teardown, so that a signal raised during it stops at the check above.
    finished_ = true;
    // The frame drops its reference when the previous task goes back in.
    std::shared_ptr<CalibrationPickTask> self = shared_from_this();
    if (g_active == this) g_active = nullptr;
    if (box_) {
        QDialog* box = box_.data();
        box_ = nullptr;
        box->hide();
        // Finish may be running inside a signal from this box's own buttons, so the box must
        // outlive the call.
        box->deleteLater();
    }
    LockCommands(false);
    frame_.SetMouseTask(previous_);
    previous_.reset();
    frame_.SetStatusText({});
    // QPointers are already null when QObject emits destroyed, so this is skipped if the window's
    // end brought us here.
    if (image_) image_->view()->viewport()->update();
    // Last, with the mode off and the frame restored, so the callback may open a dialog or start
    // the mode again. OK can come early, so there may be fewer points than wanted.
    if (done_) done_(accepted, points_);
}

}  // namespace orvel
