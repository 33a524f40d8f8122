#pragma once
// The overlay commands of the menus, carried out for the current image window.

namespace orvel {

class FrameWindow;

/// Registers the handlers of the overlay commands with the frame.
void RegisterOverlayCommands(FrameWindow& frame);

}  // namespace orvel
