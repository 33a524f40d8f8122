#pragma once
// Edit › Undo, Redo and History for the active image window. Every command dispatched by the
// frame passes through an UndoWatch, which copies what the command may change before it runs
// and keeps the difference as an undo step once it returns, so commands need not know about
// undo.

#include <cstdint>
#include <string>
#include <vector>

#include "app/shell/commands.h"
#include "core/base/msg.h"
#include "core/image/undo_history.h"

namespace orvel {

class FrameWindow;
class ImageWindow;

/// The history of `window` (made on first use; it is freed with the window).
UndoHistory& UndoHistoryOf(FrameWindow& frame, ImageWindow& window);

/// Lives for one command on the current image window.
class UndoWatch {
  public:
    UndoWatch(FrameWindow& frame, int id);
    ~UndoWatch();
    UndoWatch(const UndoWatch&) = delete;
    UndoWatch& operator=(const UndoWatch&) = delete;

    struct Seen;  // a window's history and its state before the command

  private:
    FrameWindow& frame_;
    int id_;
    std::vector<Seen> seen_;
    size_t recordedLines_ = 0;
    bool strokeEnded_ = false;
};

/// Work that ends outside the command that began it (a splice finishes on the second point)
/// keeps its step with this around the change to `window`.
class UndoScope {
  public:
    UndoScope(FrameWindow& frame, ImageWindow& window, std::string name);
    ~UndoScope();
    UndoScope(const UndoScope&) = delete;
    UndoScope& operator=(const UndoScope&) = delete;

  private:
    FrameWindow& frame_;
    std::string name_;
    std::vector<UndoWatch::Seen> seen_;
};

/// The name of command `id` as its menu item shows it ("Median filter", "Crop Image").
std::string UndoCommandName(FrameWindow& frame, int id);

/// Hands `from`'s history to the window that replaces it.
void MoveUndoHistory(ImageWindow& from, ImageWindow& to);

/// Strokes and clicks of the mouse modes change the image outside any command: a press takes
/// the copy, the release keeps the step.
void UndoMousePress(FrameWindow& frame, ImageWindow& window);
void UndoMouseRelease(FrameWindow& frame, ImageWindow& window, int mode);

/// Brings the Undo, Redo and History items up to date with the current image window.
void RefreshUndoItems(FrameWindow& frame);

/// Registers Undo, Redo and the History items.
void RegisterUndoCommands(FrameWindow& frame);

}  // namespace orvel
