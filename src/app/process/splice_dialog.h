#pragma once
// Image Splice: the dialog choosing the top and bottom images (held by identity, from the
// open 8-bit images), then a temporary mouse task collecting one registration point in each
// image (or typed in its small modeless box), then the splice, which replaces the bottom
// image in its window.

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <memory>

#include "app/shell/mouse_tasks.h"
#include "core/base/msg.h"
#include "core/process/splice.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace orvel {

class FrameWindow;
class ImageWindow;

class SpliceDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 55302;

    explicit SpliceDialog(FrameWindow& frame);
    /// 0, or the report made while filling the lists (msg::SpliceNot8Bit when no 8-bit image is
    /// open).
    int openResult() const { return openResult_; }
    QComboBox* topList() const { return top_; }
    QComboBox* bottomList() const { return bottom_; }
    /// OK: checks the chosen pair; ends the dialog accepted when it passes, else it stays.
    bool Ok();
    ImageWindow* topWindow() const;
    ImageWindow* bottomWindow() const;

  private:
    ImageWindow* WindowOf(uint64_t id) const;

    FrameWindow& frame_;
    QComboBox* top_ = nullptr;
    QComboBox* bottom_ = nullptr;
    int openResult_ = 0;
};

/// The modeless "Splice Registration Points" box: the prompt, Cancel, Help, and x / y boxes
/// with Set Point for typing a point instead of clicking it.
class SplicePointDialog : public QDialog {
    Q_OBJECT
  public:
    explicit SplicePointDialog(QWidget* parent);
    QLabel* prompt() const { return prompt_; }
    QLineEdit* xBox() const { return x_; }
    QLineEdit* yBox() const { return y_; }
    void reject() override;

  signals:
    void pointTyped(int x, int y);
    void cancelled();
    void helpRequested();

  private:
    void TypePoint();
    QLabel* prompt_ = nullptr;
    QLineEdit* x_ = nullptr;
    QLineEdit* y_ = nullptr;
};

/// Point collection: installed over the current task for the top point, then the bottom one;
/// a press on the image of the expected window takes the point, a press in another window
/// shows msg::ClickPointInWindow and takes nothing. Menus are disabled meanwhile. When both points
/// are in, the previous task is back and the splice runs. Cancel, or a window of the pair closed,
/// starts the command over.
class SplicePointTask : public MouseTask, public std::enable_shared_from_this<SplicePointTask> {
  public:
    SplicePointTask(FrameWindow& frame, ImageWindow& top, ImageWindow& bottom);
    ~SplicePointTask() override;

    /// Installs the task and asks for the top point.
    void Begin();
    /// Takes point `p` for the window being asked for (clicked or typed); a point off that
    /// image is not taken (false).
    bool TakePoint(SplicePoint p);
    /// Cancel of the point box: ends collection and starts the command over.
    void Cancel();
    int pointsTaken() const { return count_; }
    SplicePointDialog* pointDialog() const { return dialog_; }

    void OnMouse(ImageWindow& window, const MouseEventInfo& event) override;
    void PaintOver(ImageWindow& window, QPainter& painter) override;

  private:
    ImageWindow* Live(ImageWindow* w) const;
    ImageWindow* Expected() const;
    void Enter();
    void Leave(bool restart);
    void Splice();
    void LockMenus(bool locked);
    void PlaceBeside(ImageWindow& w);
    void ShowLocation(int x, int y);

    FrameWindow& frame_;
    QPointer<ImageWindow> top_, bottom_;
    SplicePoint points_[2];
    int count_ = 0;
    bool installed_ = false;
    std::shared_ptr<MouseTask> previous_;
    QPointer<SplicePointDialog> dialog_;
    QPointer<QObject> blocker_;
};

/// The frame's running point collection, if any (for the tests and the command's own re-entry).
std::shared_ptr<SplicePointTask> ActiveSplice(FrameWindow& frame);

/// Image Splice: the SPLICE dialog, then point collection. 0, msg::OperationCanceled when
/// cancelled, or the report's id.
int SpliceCommand(FrameWindow& frame);

}  // namespace orvel
