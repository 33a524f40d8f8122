#pragma once
// The capture commands: Frame Grabber Setup (File menu) and Capture Control (Image menu).

#include <functional>
#include <optional>
#include <string>

#include "core/capture/capture_driver.h"

namespace orvel {

class FrameWindow;
class Prompter;
class Settings;

/// The settings table the capture dialogs and drivers read and write: the worksheet
/// controller's by default (the program's one table); tests install their own.
std::function<Settings*()>& CaptureSettings();

/// The program's library check for a driver: major version 0, minor 2 or later.
bool CheckDriverVersion(Prompter& prompter, const std::string& library,
                        const std::optional<DriverVersion>& version);

/// Registers both capture commands with the frame.
void RegisterCaptureCommands(FrameWindow& frame);

}  // namespace orvel
