#include "process/process_commands.h"

#include "shell/frame_window.h"

namespace orvel {

void RegisterProcessCommands(FrameWindow& frame) { (void)frame; }

}  // namespace orvel
