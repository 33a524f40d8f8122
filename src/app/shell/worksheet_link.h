#pragma once
// The data worksheet in the frame: its menu commands, check marks, status notes and help, its
// own Cut, Copy, Paste and Delete while it is the active window, and its steps of start-up
// and shutdown.

#include <functional>

#include "core/base/status.h"

namespace orvel {

class FrameWindow;
class Settings;
class WorksheetController;

/// Wires `worksheet` into `frame`. `settings` is the table the preference dialogs change (the
/// frame takes the new values); `rewriteSettings` writes ORVEL.INI again when the worksheet's
/// name changed during the exit question. Call StartWorksheet once the frame is shown.
void ConnectWorksheet(FrameWindow& frame, WorksheetController& worksheet, const Settings& settings,
                      std::function<Status()> rewriteSettings);

/// Start-up: the worksheet window, then the windows of the last session.
void StartWorksheet(FrameWindow& frame, WorksheetController& worksheet, bool restoreSession);

}  // namespace orvel
