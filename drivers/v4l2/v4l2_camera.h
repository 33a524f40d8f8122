#pragma once
// One camera opened through libv4l2, which also turns compressed (MJPEG) and other formats
// into RGB24 for us; frames are read with read(), which libv4l2 provides for every device.

#include <string>
#include <utility>
#include <vector>

#include "v4l2_convert.h"

namespace orvel::v4l2 {

/// The capture devices present (/dev/video*), sorted.
std::vector<std::string> ListDevices();

/// The frame sizes `device` offers for its first format (discrete sizes, largest first);
/// empty when it cannot be opened.
std::vector<std::pair<int, int>> FrameSizes(const std::string& device, std::string* card = nullptr);

/// "WxH" parsed from `text`; 640 × 480 when it is none.
std::pair<int, int> ParseSize(const std::string& text);

class Camera {
  public:
    ~Camera() { Close(); }
    /// Opens `device` for capture at about `width` × `height`. False with `error` set when it
    /// is not there, not a capture device, or refuses every format we take.
    bool Open(const std::string& device, int width, int height, bool colour, std::string* error);
    bool isOpen() const { return fd_ >= 0; }
    void Close();
    /// Switches between grey and colour frames.
    bool SetColour(bool colour);
    /// Reads one frame and converts it into `dib` (a packed bitmap).
    bool Grab(std::vector<uint8_t>& dib);
    /// Microseconds between frames, 0 when the device does not say.
    int frameInterval() const { return interval_; }
    const std::string& card() const { return card_; }

  private:
    bool Negotiate(bool colour);

    int fd_ = -1;
    std::string device_;
    FrameLayout layout_;
    size_t frameBytes_ = 0;
    bool colour_ = true;
    int wantWidth_ = 640, wantHeight_ = 480;
    int interval_ = 0;
    std::string card_;
    std::vector<uint8_t> raw_;
};

}  // namespace orvel::v4l2
