#include "measure/measure_commands.h"

#include "shell/frame_window.h"

namespace orvel {

void RegisterMeasureCommands(FrameWindow& frame) { (void)frame; }

}  // namespace orvel
