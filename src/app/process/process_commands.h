#pragma once
// The process commands of the menus, carried out for the current image window.

namespace orvel {

class FrameWindow;

/// Registers the handlers of the process commands with the frame.
void RegisterProcessCommands(FrameWindow& frame);

}  // namespace orvel
