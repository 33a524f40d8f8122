#pragma once
// The user-interface lock used around message boxes, file dialogs and image loading, and
// the wait cursor. Both nest; only the outermost level changes anything.

#include <functional>

namespace orvel {

/// Disabling increments a nesting count and, on the first level, calls the lock hook with
/// false (the frame disables its menu bar, tool panes and MDI area) and clears the mouse-task
/// flag; enabling decrements it and at zero calls the hook with true. Enabling more often
/// than disabling changes nothing.
void EnableUserInput(bool enable);
/// The nesting level (0 while the interface is enabled).
int UserInputLockDepth();
/// Whether mouse tasks may act (false while the interface is locked).
bool MouseTasksEnabled();
/// Installed by the frame.
void SetUserInputHook(std::function<void(bool enabled)> hook);

/// Scoped lock of the user interface.
class UserInputLock {
  public:
    UserInputLock() { EnableUserInput(false); }
    ~UserInputLock() { EnableUserInput(true); }
    UserInputLock(const UserInputLock&) = delete;
    UserInputLock& operator=(const UserInputLock&) = delete;
};

/// The hourglass while a long operation runs: StartWait on construction, EndWait on
/// destruction, so a pair can never be broken.
class WaitCursor {
  public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace orvel
