#include "app/shell/user_input.h"

#include <QApplication>
#include <QCursor>

#include "core/base/wait_stack.h"

namespace orvel {

namespace {
int gLockDepth = 0;
bool gMouseTasks = true;
std::function<void(bool)>& Hook() {
    static std::function<void(bool)> hook;
    return hook;
}
}  // namespace

void EnableUserInput(bool enable) {
    if (!enable) {
        if (gLockDepth++ == 0) {
            gMouseTasks = false;
            if (Hook()) Hook()(false);
        }
        return;
    }
    if (gLockDepth == 0) return;
    if (--gLockDepth == 0) {
        gMouseTasks = true;
        if (Hook()) Hook()(true);
    }
}

int UserInputLockDepth() {
    return gLockDepth;
}
bool MouseTasksEnabled() {
    return gMouseTasks;
}
void SetUserInputHook(std::function<void(bool)> hook) {
    Hook() = std::move(hook);
}

namespace {
WaitStack& Waits() {
    static WaitStack stack;
    return stack;
}
}  // namespace

// The stack decides; Qt's override cursors follow it one for one, so nesting deeper than the
// stack keeps loses the extra levels exactly as the stack says.
WaitCursor::WaitCursor() {
    if (Waits().Start(0)) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}
WaitCursor::~WaitCursor() {
    if (Waits().End()) QApplication::restoreOverrideCursor();
}

}  // namespace orvel
