// The frame-grabber driver for Video4Linux cameras (USB microscope cameras and the like).
//
// Settings it reads: FrameGrabberPort, the device (a path under /dev; anything else, such as
// the default "300", means /dev/video0), and FrameGrabberVideoStandard, the frame size as
// "WxH" (anything else means 640x480). The camera opens at FGInit and closes at FGShutDown.

#define FG_DRIVER_BUILD
#include "frame_grabber.h"

#include <cstdio>
#include <string>
#include <vector>

#include "v4l2_camera.h"
#include "v4l2_setup.h"

namespace {

using orvel::v4l2::Camera;

// Shared by the entry points below and not locked, so a grab must not overlap a mode change or a
// shutdown. The host is given a pointer into frame, and grabbed says whether that buffer holds a
// usable bitmap.
struct State {
    Camera camera;
    std::vector<uint8_t> frame;
    bool grabbed = false;
    bool colour = true;
    bool mono = false;  // the camera delivers only grey
};

State& S() {
    static State s;
    return s;
}

// Gives an empty string when the host, its getText or the setting is missing. DeviceFromSetting
// and ParseSize turn that into /dev/video0 and 640 by 480.
std::string Text(const FGHost* host, int index) {
    char buffer[FG_TEXT_SETTING_CHARS + 1] = "";
    if (host && host->getText && host->getText(host->context, index, buffer, sizeof buffer) != 0)
        buffer[0] = 0;
    return buffer;
}

}  // namespace

namespace orvel::v4l2 {

// Tests the prefix alone: "video1" becomes /dev/video0, while a /dev path that does not exist
// passes and fails later in Camera::Open.
std::string DeviceFromSetting(const std::string& port) {
    return port.rfind("/dev/", 0) == 0 ? port : std::string("/dev/video0");
}

}  // namespace orvel::v4l2

extern "C" {

FG_EXPORT uint32_t IdentifyDLLVersion(char* text, int, int) {
    if (text) std::snprintf(text, 256, "Orvel Video4Linux driver 0.2");
    // Major version in the high 16 bits, minor in the low 16.
    return (0u << 16) | 2u;
}

FG_EXPORT int FGInit(int, const FGHost* host) {
    State& s = S();
    const std::string device = orvel::v4l2::DeviceFromSetting(Text(host, FG_SETTING_PORT));
    const auto [w, h] = orvel::v4l2::ParseSize(Text(host, FG_SETTING_VIDEO_STANDARD));
    std::string error;
    // Opens in colour; FGMonoMode switches afterwards. The host gets just a non-zero code, so the
    // reason goes to stderr.
    if (!s.camera.Open(device, w, h, true, &error)) {
        std::fprintf(stderr, "orvel v4l2 driver: %s\n", error.c_str());
        return 1;
    }
    s.colour = true;
    s.grabbed = false;
    return 0;
}

FG_EXPORT int FGShutDown(int, int) {
    S().camera.Close();
    // Ends the use of any pointer that FGFrameToDib handed out.
    S().frame.clear();
    S().grabbed = false;
    return 0;
}

FG_EXPORT int FGGetBoardName(char* name) {
    if (!name) return 1;
    // Before a successful open the card name is empty and the general name is used; Camera::Close
    // does not erase it.
    const std::string card = S().camera.card().empty() ? "Video4Linux camera" : S().camera.card();
    std::snprintf(name, FG_BOARD_NAME_CHARS, "%s", card.c_str());
    return 0;
}

FG_EXPORT int FGColorMode(int, int) {
    S().colour = true;
    // Costs nothing when the camera is already in colour; otherwise the device is reopened, and a
    // failure leaves it closed until a later FGInit.
    return S().camera.SetColour(true) ? 0 : 1;
}

FG_EXPORT int FGMonoMode(int, int) {
    S().colour = false;
    // The device may still deliver RGB24 after this; ConvertFrame then reduces it to luma, so the
    // host gets 8-bit frames either way.
    return S().camera.SetColour(false) ? 0 : 1;
}

FG_EXPORT int FGGrabFrame(int, int) {
    State& s = S();
    // A failed read can leave older bytes in frame; clearing grabbed keeps FGFrameToDib from
    // handing them out.
    s.grabbed = s.camera.Grab(s.frame);
    return s.grabbed ? 0 : 1;
}

// Lends the buffer without copying it. The pointer holds until the next FGGrabFrame or FGShutDown,
// so the host must be done with it, or have copied it, by then.
FG_EXPORT int FGFrameToDib(FGFrame* frame) {
    if (!frame || !S().grabbed) return 1;
    frame->data = S().frame.data();
    frame->size = S().frame.size();
    return 0;
}

// A camera has no monitor of its own.
FG_EXPORT int FGLive(int, int) {
    return 1;
}

FG_EXPORT int FGWinLive(int, uintptr_t) {
    return FG_SHOW_LIVE_YOURSELF;
}

FG_EXPORT int FGPut(int, int32_t) {
    return 1;
}

FG_EXPORT int FGGet(int item, int32_t* value) {
    if (!value) return 1;
    // With the value 2 the test-pattern driver accepts both FGColorMode and FGMonoMode; 0 makes it
    // refuse colour and 1 mono.
    if (item == FG_ITEM_CAPABILITY) {
        *value = 2;
        return 0;
    }
    // An unknown interval (0) falls through to the failure return, so the host never receives 0 as
    // an interval.
    if (item == FG_ITEM_FRAME_INTERVAL && S().camera.frameInterval() > 0) {
        *value = S().camera.frameInterval();
        return 0;
    }
    return 1;
}

// Needs no open camera and leaves an open one as it is: the choice goes into the host's settings,
// which FGInit reads when it next opens a device. A cancelled dialog writes nothing.
FG_EXPORT int FGSetup(int, const FGHost* host) {
    if (!host || !host->setText) return 1;
    orvel::v4l2::SetupChoice choice;
    choice.device = orvel::v4l2::DeviceFromSetting(Text(host, FG_SETTING_PORT));
    choice.size = orvel::v4l2::ParseSize(Text(host, FG_SETTING_VIDEO_STANDARD));
    if (!orvel::v4l2::RunSetupDialog(host->parentWindow, choice)) return 1;
    // Written without spaces because ParseSize would not accept "800 x 600", the form the dialog
    // displays.
    const std::string size =
        std::to_string(choice.size.first) + "x" + std::to_string(choice.size.second);
    if (host->setText(host->context, FG_SETTING_PORT, choice.device.c_str()) != 0) return 1;
    if (host->setText(host->context, FG_SETTING_VIDEO_STANDARD, size.c_str()) != 0) return 1;
    return 0;
}

}  // extern "C"
