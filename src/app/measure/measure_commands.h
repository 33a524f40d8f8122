#pragma once
// The measure commands of the menus, carried out for the current image window.

namespace orvel {

class FrameWindow;

/// Registers the handlers of the measure commands with the frame.
void RegisterMeasureCommands(FrameWindow& frame);

}  // namespace orvel
