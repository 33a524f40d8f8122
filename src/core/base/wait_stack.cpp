/*
 * Stacks replaced cursors, storing before the depth test, which is why kSlots is one more than
 * kMaxDepth.
 */
#include "core/base/wait_stack.h"

namespace orvel {

bool WaitStack::Start(CursorToken replaced) {
    slots_[depth_] = replaced;
    if (depth_ >= kMaxDepth) return false;
    ++depth_;
    return true;
}

std::optional<CursorToken> WaitStack::End() {
    if (depth_ == 0) return std::nullopt;
    --depth_;
    return slots_[depth_];
}

}  // namespace orvel
