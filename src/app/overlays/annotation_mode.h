#pragma once
// Annotation mode: drawing into one overlay plane of the active image with the mouse, chosen
// on the floating "Annotation Tools" pane (target overlay, pen width and ten tools). Every
// stroke goes into the plane through the core's rasterisers; the window then repaints the
// changed part from the plane, so the screen shows exactly the plane's pixels. Rubber lines
// and shapes are painted by the image window over the image while the mouse moves.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/shell/mouse_tasks.h"
#include "core/overlay/drawing.h"

class QButtonGroup;
class QToolButton;

namespace orvel {

class FrameWindow;
class ImageWindow;
class OverlayDrawing;
struct ImageRecord;

/// The pane's button ids; 203 … 212 are the tools.
enum AnnotationButton : int {
    kAnnTargetButton = 201,
    kAnnPenButton = 202,
    kAnnFreehand = 203,
    kAnnEraser = 204,
    kAnnText = 205,
    kAnnArrow = 206,
    kAnnGrid = 207,
    kAnnHvLine = 208,
    kAnnRectangle = 209,
    kAnnEllipse = 210,
    kAnnFill = 211,
    kAnnEraseFill = 212,
};

class AnnotationMode : public QObject {
  public:
    explicit AnnotationMode(FrameWindow& frame);
    ~AnnotationMode() override;

    /// The controller registered on `frame` (null before RegisterAnnotationCommands).
    static AnnotationMode* Of(FrameWindow& frame);

    /// Entering the mode: shows the pane (creating it, with the zoom set to 1), chooses the
    /// target plane and starts with the freehand tool.
    void Begin();
    /// Leaving it: ends a stroke, resets the pen to 1 pixel and destroys the pane. The target
    /// overlay is kept.
    void End();
    /// A pane button was clicked.
    void Button(int id);

    QWidget* pane() const { return pane_; }
    QToolButton* button(int id) const;
    int targetOverlay() const { return target_; }
    int penIndex() const { return penIndex_; }
    int penWidth() const { return kPenWidths[penIndex_]; }
    int tool() const { return tool_; }
    bool strokeInProgress() const;
    /// The mode's mouse task (one for the controller's life).
    std::shared_ptr<MouseTask> task() const { return task_; }

    /// The sound of a press outside the image (replaceable in tests).
    std::function<void()> beep;

    // The mouse task's side.
    void OnMouse(ImageWindow& window, const MouseEventInfo& event);
    void PaintOver(ImageWindow& window, QPainter& painter);
    QCursor cursor() const;
    void TaskStarted();
    void TaskStopped();

  private:
    struct Stroke;

    void CreatePane();
    void PlacePane();
    void SetButtonsEnabled(bool enabled);
    void UpdateButtonIcons();
    void ForceZoomOne(ImageWindow& window, bool withNote);
    void WindowActivated(ImageWindow* window);

    bool StartStroke(ImageWindow& window, IntPoint p);
    void Segment(IntPoint p);
    void EndStroke(bool repaint = true);
    void DropStroke();
    void WatchStrokeWindow(ImageWindow& window);
    bool StrokeValid(ImageWindow& window) const;
    IntPoint Clamp(ImageWindow& window, IntPoint p) const;
    void RepaintPixels(ImageWindow& window, int x0, int y0, int x1, int y1);
    void RepaintWhole(ImageWindow& window);
    void SetRubber(IntPoint p);

    void OnStrokeTool(ImageWindow& window, const MouseEventInfo& event);
    void OnEraser(ImageWindow& window, const MouseEventInfo& event);
    void OnFill(ImageWindow& window, const MouseEventInfo& event);
    void OnText(ImageWindow& window, const MouseEventInfo& event);

    FrameWindow& frame_;
    std::shared_ptr<MouseTask> task_;
    QPointer<QWidget> pane_;
    QButtonGroup* group_ = nullptr;
    int target_ = 1;
    int penIndex_ = 0;
    int tool_ = kAnnFreehand;
    bool leftDown_ = false;
    bool buttonsLocked_ = false;
    std::unique_ptr<Stroke> stroke_;
    QMetaObject::Connection watch_;
};

/// Registers Annotation Mode (cmd::AnnotationMode) and its controller on the frame.
void RegisterAnnotationCommands(FrameWindow& frame);

}  // namespace orvel
