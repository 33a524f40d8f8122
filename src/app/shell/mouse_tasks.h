#pragma once
// Mouse tasks: what a mouse action in an image window does. One program-wide mode
// (1 flood object measurement, 2 manual measurement, 4 annotation, 5 selection) installs its
// task; a temporary task (point picking) installs its own on top and puts the previous one
// back when it ends. Tasks receive image pixels (x from the left, y from the bottom row).

#include <QCursor>
#include <QPainter>
#include <memory>

#include "core/image/zoom.h"

namespace orvel {

class ImageWindow;

enum class MouseEventKind { Move, LeftDown, LeftUp, RightDown, RightUp };

struct MouseEventInfo {
    MouseEventKind kind = MouseEventKind::Move;
    IntPoint pixel;        ///< the image pixel under the mouse (ClientToImage)
    bool onImage = false;  ///< whether that pixel lies on the image
    QPoint client;         ///< the viewport point
    Qt::KeyboardModifiers modifiers;
};

class MouseTask {
  public:
    virtual ~MouseTask() = default;
    /// Handles one mouse event of `window`.
    virtual void OnMouse(ImageWindow& window, const MouseEventInfo& event) = 0;
    /// The image-window cursor while the task is installed.
    virtual QCursor cursor() const { return QCursor(Qt::CrossCursor); }
    /// Draws what the task shows over `window`'s image (a rubber band, a line being drawn),
    /// in viewport coordinates.
    virtual void PaintOver(ImageWindow& window, QPainter& painter) {
        (void)window;
        (void)painter;
    }
    /// The task was installed or removed.
    virtual void Started() {}
    virtual void Stopped() {}
};

/// Mode numbers.
inline constexpr int kFloodMode = 1;
inline constexpr int kManualMode = 2;
inline constexpr int kAnnotationMode = 4;
inline constexpr int kSelectionMode = 5;

/// The menu command of a mode (cmd::FloodMode, cmd::ManualMode, cmd::AnnotationMode,
/// cmd::SelectionMode), 0 for another value.
int ModeCommand(int mode);

}  // namespace orvel
