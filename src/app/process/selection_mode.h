#pragma once
// Selection Mode: the rectangle dragged with the left button in an image window, in image
// pixels (y from the bottom row), and the Edit commands that act on it: Crop Image, Cut, Copy
// and Delete of the selected pixels, and Paste of a clipboard picture as a new image.

#include <QPointer>

#include "app/shell/mouse_tasks.h"
#include "core/base/msg.h"
#include "core/process/crop.h"

namespace orvel {

class FrameWindow;
class ImageWindow;

/// The program-wide selection: at most one image window has one at a time. `sel` holds the
/// anchor (x0, y0) and the moving corner (x1, y1), each clamped to that window's image.
struct ImageSelection {
    QPointer<ImageWindow> window;
    EditSelection sel;
    bool dragging = false;

    /// A selection exists for `w` (and its window still exists).
    bool of(const ImageWindow& w) const { return sel.selected && window == &w; }
    /// Ends the selection and repaints the window it belonged to.
    void Clear();
};

/// The one selection of the program.
ImageSelection& CurrentSelection();

/// The selection mouse task: a press starts a new selection at the pixel (Shift with a
/// selection in this window moves its moving corner instead), dragging moves the moving
/// corner, a release ends the drag. A click without a drag leaves a single-pixel selection,
/// which shows nothing and which the commands refuse. The outline encloses whole zoomed
/// pixels. Stopping the task (another mode) ends the selection.
class SelectionTask : public MouseTask {
  public:
    void OnMouse(ImageWindow& window, const MouseEventInfo& event) override;
    void PaintOver(ImageWindow& window, QPainter& painter) override;
    void Stopped() override;
};

/// The viewport rectangle the outline of `sel` takes in `window` (empty for one pixel).
QRect SelectionOutlineRect(ImageWindow& window, const EditSelection& sel);

/// Crop Image with the selection of `window`; without one the typed-rectangle dialog stands
/// in. Returns 0 or the report's id (msg::OperationCanceled when declined).
int CropFromSelection(FrameWindow& frame, ImageWindow& window);

/// Cut, Copy or Delete (cmd::Cut, cmd::Copy, cmd::Delete) of the selected pixels of `window`. Copy
/// and Cut put the pixels, with the colours they show, on the clipboard as a packed DIB
/// ("image/bmp") and as a picture; Cut and Delete then set the rectangle to the pixel value nearest
/// the "cut" grey. Copy without a selection copies the whole image.
int ClipboardCommand(FrameWindow& frame, ImageWindow& window, int command);

/// Paste: the clipboard's packed DIB, or else its picture turned into 8-bit grey (grey
/// pictures) or 24 bits, opens as a new never-saved image "Image%d". Anything else goes to
/// the worksheet when it can paste it; msg::ClipboardFormatUnusable when nothing can take it.
int PasteImage(FrameWindow& frame);

/// The Edit menu as it opens: with the worksheet active, Cut, Copy, Paste and Delete read as
/// data commands and are left to it; otherwise they read as image commands, Cut and Delete
/// enabled only while the active image window has a selection, Copy while an image window is
/// active, and Paste while the clipboard holds a picture. The menu's closing puts the usual
/// states back, so the keys keep reaching the commands (which report what is missing).
void UpdateEditMenu(FrameWindow& frame);

/// Registers Selection Mode and the Edit commands on images with the frame.
void RegisterSelectionCommands(FrameWindow& frame);

}  // namespace orvel
