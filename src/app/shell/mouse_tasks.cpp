#include "app/shell/mouse_tasks.h"

namespace orvel {

int ModeCommand(int mode) {
    switch (mode) {
        case kFloodMode:
            return 6026;
        case kManualMode:
            return 6025;
        case kAnnotationMode:
            return 9009;
        case kSelectionMode:
            return 2008;
        default:
            return 0;
    }
}

}  // namespace orvel
