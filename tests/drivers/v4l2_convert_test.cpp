// The camera driver's frame conversions, on frames made here byte by byte, and its device
// opening without a camera.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/base/settings.h"
#include "core/capture/capture_driver.h"
#include "v4l2_camera.h"
#include "v4l2_convert.h"

namespace orvel::v4l2 {
namespace {

// The bitmap the driver hands over, read back through the host's own check.
Dib Host(const std::vector<uint8_t>& packed) {
    Dib dib;
    EXPECT_TRUE(CopyDriverFrame(packed.data(), packed.size(), &dib).ok());
    return dib;
}

TEST(V4l2Convert, GreyRowsArriveBottomUpWithTheirPaddingDropped) {
    // 3 × 2 GREY, top row first, each line padded to 4 bytes by the camera.
    const std::vector<uint8_t> raw = {10, 20, 30, 0xEE, 40, 50, 60, 0xEE};
    std::vector<uint8_t> out;
    ASSERT_TRUE(ConvertFrame({PixelFormat::Grey, 3, 2, 4}, raw.data(), raw.size(), false, out));
    const Dib grey = Host(out);
    ASSERT_EQ(grey.bitCount(), 8);
    EXPECT_TRUE(grey.palette()[200] == (Rgb{200, 200, 200}));
    EXPECT_EQ(std::vector<uint8_t>(grey.row(0), grey.row(0) + 3),
              (std::vector<uint8_t>{40, 50, 60}));
    EXPECT_EQ(std::vector<uint8_t>(grey.row(1), grey.row(1) + 3),
              (std::vector<uint8_t>{10, 20, 30}));
    ASSERT_TRUE(ConvertFrame({PixelFormat::Grey, 3, 2, 4}, raw.data(), raw.size(), true, out));
    const Dib colour = Host(out);
    ASSERT_EQ(colour.bitCount(), 24);
    EXPECT_EQ(std::vector<uint8_t>(colour.row(1), colour.row(1) + 3),
              (std::vector<uint8_t>{10, 10, 10}));
}

TEST(V4l2Convert, YuyvToGreyAndColour) {
    // One row of two pixel pairs: (Y0 U Y1 V). Values chosen against BT.601 studio range:
    // Y 16 is black and 235 white; U = V = 128 has no colour; V high is red.
    const std::vector<uint8_t> raw = {16, 128, 235, 128, 81, 90, 81, 240};
    std::vector<uint8_t> out;
    ASSERT_TRUE(ConvertFrame({PixelFormat::Yuyv, 4, 1, 0}, raw.data(), raw.size(), false, out));
    const Dib grey = Host(out);
    EXPECT_EQ(grey.row(0)[0], 0);
    EXPECT_EQ(grey.row(0)[1], 255);
    ASSERT_TRUE(ConvertFrame({PixelFormat::Yuyv, 4, 1, 0}, raw.data(), raw.size(), true, out));
    const Dib colour = Host(out);
    const uint8_t* px = colour.row(0);  // B, G, R
    EXPECT_EQ(std::vector<uint8_t>(px, px + 6), (std::vector<uint8_t>{0, 0, 0, 255, 255, 255}));
    // Y 81, U 90, V 240 is the studio-range red: R near 255, G and B near 0.
    EXPECT_GE(px[3 * 2 + 2], 250);
    EXPECT_LE(px[3 * 2 + 1], 5);
    EXPECT_LE(px[3 * 2 + 0], 5);
    EXPECT_EQ(px[3 * 2 + 2], px[3 * 3 + 2]) << "both pixels of a pair share its colour";
}

TEST(V4l2Convert, Rgb24SwapsToBgrAndGivesLumaForGrey) {
    const std::vector<uint8_t> raw = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    std::vector<uint8_t> out;
    ASSERT_TRUE(ConvertFrame({PixelFormat::Rgb24, 4, 1, 0}, raw.data(), raw.size(), true, out));
    const Dib colour = Host(out);
    EXPECT_EQ(std::vector<uint8_t>(colour.row(0), colour.row(0) + 6),
              (std::vector<uint8_t>{0, 0, 255, 0, 255, 0}));
    ASSERT_TRUE(ConvertFrame({PixelFormat::Rgb24, 4, 1, 0}, raw.data(), raw.size(), false, out));
    const Dib grey = Host(out);
    // Weights 77, 150, 29 of 256 on a full channel of 255, rounded.
    EXPECT_EQ(grey.row(0)[0], 77);
    EXPECT_EQ(grey.row(0)[1], 149);
    EXPECT_EQ(grey.row(0)[2], 29);
    EXPECT_EQ(grey.row(0)[3], 255);
}

TEST(V4l2Convert, RefusesFramesShorterThanTheirLayout) {
    const std::vector<uint8_t> raw(4 * 3 * 2 - 1, 0);
    std::vector<uint8_t> out{1};
    EXPECT_FALSE(ConvertFrame({PixelFormat::Rgb24, 4, 2, 0}, raw.data(), raw.size(), true, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(ConvertFrame({PixelFormat::Grey, 4, 2, 2}, raw.data(), raw.size(), true, out));
    EXPECT_FALSE(ConvertFrame({PixelFormat::Grey, 0, 2, 0}, raw.data(), raw.size(), true, out));
    EXPECT_FALSE(ConvertFrame({PixelFormat::Yuyv, 2, 1, 0}, nullptr, 4, true, out));
    // The last row may come without the padding after it.
    const std::vector<uint8_t> tight = {1, 2, 3, 0, 4, 5, 6};
    EXPECT_TRUE(ConvertFrame({PixelFormat::Grey, 3, 2, 4}, tight.data(), tight.size(), false, out));
}

TEST(V4l2Camera, OpeningWithoutACameraFailsCleanly) {
    Camera camera;
    std::string error;
    EXPECT_FALSE(camera.Open("/dev/video-orvel-none", 640, 480, true, &error));
    EXPECT_FALSE(camera.isOpen());
    EXPECT_NE(error.find("/dev/video-orvel-none"), std::string::npos);
    // A device that is not a camera is refused too.
    EXPECT_FALSE(camera.Open("/dev/null", 640, 480, false, &error));
    EXPECT_FALSE(camera.isOpen());
    std::vector<uint8_t> dib;
    EXPECT_FALSE(camera.Grab(dib));
    EXPECT_TRUE(FrameSizes("/dev/video-orvel-none").empty());
    EXPECT_EQ(ParseSize("NTSC"), std::make_pair(640, 480));
    EXPECT_EQ(ParseSize("1280x720"), std::make_pair(1280, 720));
}

TEST(V4l2Driver, InitFailsWithoutACamera) {
#ifndef ORVEL_HAVE_V4L2_DRIVER
    GTEST_SKIP() << "the camera driver is built only with the Qt program";
#endif
    Settings settings;
    settings.SetFrameGrabberPort("/dev/video-orvel-none");
    DriverHost host(settings);
    CaptureDriver driver;
    ASSERT_TRUE(
        driver.Load(std::string(ORVEL_TEST_DRIVER_ROOT) + "/drivers", "libfg_v4l2.so").ok());
    const auto v = driver.Version();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->major, 0);
    EXPECT_GE(v->minor, 2);
    ASSERT_EQ(driver.ResolveCaptureEntryPoints(), "");
    EXPECT_NE(driver.fn().init(0, host.table()), 0);
    FGFrame frame{};
    EXPECT_NE(driver.fn().grabFrame(0, 0), 0);
    EXPECT_NE(driver.fn().frameToDib(&frame), 0);
    EXPECT_EQ(driver.fn().shutDown(0, 0), 0);
}

}  // namespace
}  // namespace orvel::v4l2
