/*
 * Finds Video4Linux capture devices and turns one of them into a source of packed bitmaps. Open
 * checks the device, has Negotiate settle a pixel format and size, and keeps what the device
 * granted in layout_ and frameBytes_; Grab then reads raw bytes into raw_ and hands them with that
 * layout to ConvertFrame. A non-negative fd_ is what marks the camera as open, and a failed Open
 * ends with it closed. FrameSizes uses a descriptor of its own, so it needs no open Camera.
 */
#include "v4l2_camera.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace orvel::v4l2 {

namespace {

// Repeats a call that a signal interrupted, so callers see -1 only for a real refusal, with errno
// still set.
int Ioctl(int fd, unsigned long request, void* arg) {
    int r;
    do {
        r = v4l2_ioctl(fd, request, arg);
    } while (r == -1 && errno == EINTR);
    return r;
}

// Leaves *out unset when it returns false, so the result must be checked before the format is
// used.
bool FormatOf(uint32_t fourcc, PixelFormat* out) {
    switch (fourcc) {
        case V4L2_PIX_FMT_GREY:
            *out = PixelFormat::Grey;
            return true;
        case V4L2_PIX_FMT_YUYV:
            *out = PixelFormat::Yuyv;
            return true;
        case V4L2_PIX_FMT_RGB24:
            *out = PixelFormat::Rgb24;
            return true;
        case V4L2_PIX_FMT_BGR24:
            *out = PixelFormat::Bgr24;
            return true;
        default:
            return false;
    }
}

}  // namespace

std::vector<std::string> ListDevices() {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code passed in, a /dev that cannot be opened yields an empty list instead of
    // an exception.
    for (const auto& e : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("video", 0) == 0) out.push_back(e.path().string());
    }
    // The order is by text, so /dev/video10 comes before /dev/video2.
    std::sort(out.begin(), out.end());
    return out;
}

std::pair<int, int> ParseSize(const std::string& text) {
    int w = 0, h = 0;
    // Both numbers must parse and lie in 1 to 8192, or the pair is dropped as a whole: "800x600"
    // gives 800 and 600, while "800", "800 x 600" and "9000x600" all give 640 and 480.
    if (std::sscanf(text.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 8192 && h <= 8192)
        return {w, h};
    return {640, 480};
}

std::vector<std::pair<int, int>> FrameSizes(const std::string& device, std::string* card) {
    std::vector<std::pair<int, int>> sizes;
    const int fd = v4l2_open(device.c_str(), O_RDWR | O_NONBLOCK);
    // Returns before *card is touched, so a caller that passed an empty string can tell that
    // nothing answered.
    if (fd < 0) return sizes;
    v4l2_capability cap{};
    if (Ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0 && card)
        *card = reinterpret_cast<const char*>(cap.card);
    v4l2_fmtdesc desc{};
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(fd, VIDIOC_ENUM_FMT, &desc) == 0) {
        v4l2_frmsizeenum fs{};
        fs.pixel_format = desc.pixelformat;
        for (fs.index = 0; Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &fs) == 0; ++fs.index) {
            if (fs.type == V4L2_FRMSIZE_TYPE_DISCRETE)
                sizes.emplace_back(static_cast<int>(fs.discrete.width),
                                   static_cast<int>(fs.discrete.height));
            else {
                // A stepwise or continuous range is a single entry, not a list to walk; its
                // maximum stands for the whole range.
                sizes.emplace_back(static_cast<int>(fs.stepwise.max_width),
                                   static_cast<int>(fs.stepwise.max_height));
                break;
            }
        }
    }
    v4l2_close(fd);
    std::sort(sizes.begin(), sizes.end(),
              [](auto a, auto b) { return a.first * a.second > b.first * b.second; });
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

bool Camera::Open(const std::string& device, int width, int height, bool colour,
                  std::string* error) {
    Close();
    auto fail = [&](const std::string& why) {
        if (error) *error = device + ": " + why;
        Close();
        return false;
    };
    fd_ = v4l2_open(device.c_str(), O_RDWR);
    // The message is built from errno before fail runs Close, whose own calls could overwrite it.
    if (fd_ < 0) return fail(std::strerror(errno));
    v4l2_capability cap{};
    if (Ioctl(fd_, VIDIOC_QUERYCAP, &cap) != 0) return fail("not a video device");
    // One physical device can have several nodes; capabilities covers them all, device_caps just
    // the node opened here. Without this choice a metadata node could pass as a capture node.
    const uint32_t caps =
        (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE)) return fail("not a capture device");
    card_ = reinterpret_cast<const char*>(cap.card);
    device_ = device;
    // Negotiate reads the wanted size from these members, and SetColour reuses them when it
    // reopens the device.
    wantWidth_ = width;
    wantHeight_ = height;
    if (!Negotiate(colour)) return fail("no usable pixel format");
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Stays 0 when the device reports no rate. One thirtieth of a second gives 1000000 * 1 / 30 =
    // 33333; the 64-bit constant keeps the product from overflowing 32 bits.
    interval_ = 0;
    if (Ioctl(fd_, VIDIOC_G_PARM, &parm) == 0 && parm.parm.capture.timeperframe.denominator)
        interval_ = static_cast<int>(1'000'000ull * parm.parm.capture.timeperframe.numerator /
                                     parm.parm.capture.timeperframe.denominator);
    return true;
}

bool Camera::Negotiate(bool colour) {
    // Grey cameras and grey frames are asked for as GREY; libv4l2 can always give RGB24.
    const uint32_t wanted[] = {colour ? V4L2_PIX_FMT_RGB24 : V4L2_PIX_FMT_GREY, V4L2_PIX_FMT_RGB24};
    for (uint32_t fourcc : wanted) {
        v4l2_format fmt{};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        fmt.fmt.pix.width = static_cast<uint32_t>(wantWidth_);
        fmt.fmt.pix.height = static_cast<uint32_t>(wantHeight_);
        fmt.fmt.pix.pixelformat = fourcc;
        fmt.fmt.pix.field = V4L2_FIELD_ANY;
        // S_FMT may succeed yet change the request, so the granted format, size and row length are
        // read back from fmt below.
        if (Ioctl(fd_, VIDIOC_S_FMT, &fmt) != 0) continue;
        PixelFormat pf;
        if (!FormatOf(fmt.fmt.pix.pixelformat, &pf)) continue;
        layout_ = {pf, static_cast<int>(fmt.fmt.pix.width), static_cast<int>(fmt.fmt.pix.height),
                   fmt.fmt.pix.bytesperline};
        frameBytes_ = fmt.fmt.pix.sizeimage;
        // Raises the read buffer to what the rows need if sizeimage is smaller: RGB24 at 640 by
        // 480 with no row length stated needs 640 * 3 * 480 = 921600 bytes.
        const size_t least =
            (layout_.bytesPerLine ? layout_.bytesPerLine : MinBytesPerLine(pf, layout_.width)) *
            static_cast<size_t>(layout_.height);
        frameBytes_ = std::max(frameBytes_, least);
        colour_ = colour;
        return true;
    }
    return false;
}

bool Camera::SetColour(bool colour) {
    if (!isOpen()) return false;
    if (colour == colour_) return true;
    // Once frames have been read the device is streaming and refuses a new format; opening
    // it again is the one change every device takes.
    const std::string device = device_;
    std::string error;
    // Open closes the old descriptor first, so a failure here leaves the camera closed, not in its
    // former mode.
    return Open(device, wantWidth_, wantHeight_, colour, &error);
}

bool Camera::Grab(std::vector<uint8_t>& dib) {
    if (!isOpen()) return false;
    // Sized on each grab because a reopen may have changed frameBytes_; at an unchanged size the
    // buffer is reused.
    raw_.resize(frameBytes_);
    ssize_t n;
    do {
        n = v4l2_read(fd_, raw_.data(), raw_.size());
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    // Passes the count actually read, so ConvertFrame rejects a short frame instead of using
    // leftover bytes in raw_.
    return ConvertFrame(layout_, raw_.data(), static_cast<size_t>(n), colour_, dib);
}

// May be called repeatedly: resetting fd_ keeps a second call, or the destructor, from closing the
// descriptor twice.
void Camera::Close() {
    if (fd_ >= 0) v4l2_close(fd_);
    fd_ = -1;
}

}  // namespace orvel::v4l2
