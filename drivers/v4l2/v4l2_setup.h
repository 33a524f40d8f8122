#pragma once
// The driver's own setup: which camera, at which frame size.

#include <string>
#include <utility>

namespace orvel::v4l2 {

struct SetupChoice {
    std::string device;
    std::pair<int, int> size{640, 480};
};

/// The device named by the FrameGrabberPort setting.
std::string DeviceFromSetting(const std::string& port);

/// Shows the setup dialog over `parent` (the host's widget, may be null), starting from
/// `choice`; true and `choice` changed when the user pressed OK.
bool RunSetupDialog(void* parent, SetupChoice& choice);

}  // namespace orvel::v4l2
