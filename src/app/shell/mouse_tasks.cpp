#include "app/shell/mouse_tasks.h"

#include "app/shell/commands.h"

namespace orvel {

int ModeCommand(int mode) {
    switch (mode) {
        case kFloodMode:
            return cmd::FloodMode;
        case kManualMode:
            return cmd::ManualMode;
        case kAnnotationMode:
            return cmd::AnnotationMode;
        case kSelectionMode:
            return cmd::SelectionMode;
        default:
            return 0;
    }
}

}  // namespace orvel
