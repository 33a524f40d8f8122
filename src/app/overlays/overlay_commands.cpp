#include "overlays/overlay_commands.h"

#include "shell/frame_window.h"

namespace orvel {

void RegisterOverlayCommands(FrameWindow& frame) { (void)frame; }

}  // namespace orvel
