#include "shell/user_input.h"

#include <QApplication>
#include <QCursor>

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

int UserInputLockDepth() { return gLockDepth; }
bool MouseTasksEnabled() { return gMouseTasks; }
void SetUserInputHook(std::function<void(bool)> hook) { Hook() = std::move(hook); }

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace orvel
