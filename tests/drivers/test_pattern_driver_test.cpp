// The host's side of the driver contract against the test-pattern driver and its builds
// with faults: loading, the version, the entry points, grabbing on the worker thread.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "core/base/settings.h"
#include "core/capture/capture_driver.h"

namespace orvel {
namespace {

const std::string kRoot = ORVEL_TEST_DRIVER_ROOT;
const std::string kDrivers = kRoot + "/drivers";
constexpr const char* kName = "libfg_testpattern.so";

struct OpenDriver {
    // The host is built from a reference to the settings, so the settings must be declared first;
    // members are built in this order and destroyed in reverse.
    Settings settings;
    DriverHost host{settings};
    CaptureDriver driver;
    // The options have to be in the settings before init runs, and the entry points must be
    // resolved before fn() is used. The checks are EXPECT because a constructor cannot use ASSERT,
    // so a failed step does not stop the next.
    explicit OpenDriver(const std::string& options, const std::string& folder = kDrivers) {
        settings.SetFrameGrabberBuffer(options);
        EXPECT_TRUE(driver.Load(folder, kName).ok());
        EXPECT_EQ(driver.ResolveCaptureEntryPoints(), "");
        EXPECT_EQ(driver.fn().init(0, host.table()), 0);
    }
    ~OpenDriver() {
        // shutDown calls into the library, so it is left out when the library is no longer loaded
        // or a grab is still running inside it.
        if (driver.loaded() && !driver.busy()) driver.fn().shutDown(0, 0);
    }
};

TEST(TestPatternDriver, VersionAndEntryPointsOfEachBuild) {
    struct Case {
        const char* folder;
        int minor;
        const char* missing;
    };
    // The last column names the entry point that the build lacks. Loading, the version and the
    // setup entry must work even there, so that the host can still say which driver is incomplete.
    const Case cases[] = {
        {"/drivers", 2, ""},
        {"/tests/drivers-old-version", 1, ""},
        {"/tests/drivers-no-fgget", 2, "FGGet"},
    };
    for (const auto& c : cases) {
        CaptureDriver d;
        ASSERT_TRUE(d.Load(kRoot + c.folder, kName).ok()) << c.folder;
        const auto v = d.Version();
        ASSERT_TRUE(v) << c.folder;
        EXPECT_EQ(v->major, 0);
        EXPECT_EQ(v->minor, c.minor) << c.folder;
        EXPECT_NE(v->text.find("test-pattern"), std::string::npos);
        EXPECT_EQ(d.ResolveCaptureEntryPoints(), c.missing) << c.folder;
        EXPECT_TRUE(d.ResolveSetup());
    }
}

TEST(TestPatternDriver, GrabsMovingGreyAndColourFrames) {
    OpenDriver o("size=40x30");
    const auto& fn = o.driver.fn();
    int32_t capability = -1;
    EXPECT_EQ(fn.get(FG_ITEM_CAPABILITY, &capability), 0);
    EXPECT_EQ(capability, 2);
    ASSERT_EQ(fn.monoMode(0, 0), 0);
    auto a = o.driver.Grab(std::chrono::seconds(5));
    // An empty result means that the wait ran out, so it is tested before the grab's own outcome
    // is read.
    ASSERT_TRUE(a && a->ok());
    EXPECT_EQ(a->dib.bitCount(), 8);
    EXPECT_EQ(a->dib.width(), 40);
    EXPECT_EQ(a->dib.height(), 30);
    auto b = o.driver.Grab(std::chrono::seconds(5));
    ASSERT_TRUE(b && b->ok());
    EXPECT_FALSE(a->dib == b->dib) << "the pattern moves";
    // The same open driver changes from 8-bit to 24-bit frames without being loaded again.
    ASSERT_EQ(fn.colorMode(0, 0), 0);
    auto c = o.driver.Grab(std::chrono::seconds(5));
    ASSERT_TRUE(c && c->ok());
    EXPECT_EQ(c->dib.bitCount(), 24);
}

TEST(TestPatternDriver, FailedStepsAreToldApart) {
    {
        OpenDriver o("grabfail=-1");
        auto r = o.driver.Grab(std::chrono::seconds(5));
        // In both faults the driver does answer, so a result is present and its step tells a
        // failed grab from a frame with a bad header. The bad frame carries no image.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->step, GrabResult::GrabFailed);
    }
    {
        OpenDriver o("badheader=1");
        auto r = o.driver.Grab(std::chrono::seconds(5));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->step, GrabResult::BadFrame);
        EXPECT_TRUE(r->dib.null());
    }
}

TEST(TestPatternDriver, AStuckGrabTimesOutAndKeepsTheLibraryUntilItReturns) {
    // The grab hangs for 400 ms but is waited for only 50 ms. The pointer lets the test destroy
    // the driver object before the end of the function.
    auto o = std::make_unique<OpenDriver>("hang=400");
    const auto r = o->driver.Grab(std::chrono::milliseconds(50));
    EXPECT_FALSE(r) << "gave up waiting";
    EXPECT_TRUE(o->driver.busy());
    // A second grab is refused while the first is still inside the driver.
    EXPECT_FALSE(o->driver.StartGrab([](GrabResult) {}));
    o->driver.Unload();
    // The worker still holds the library: its code is mapped until the grab returns.
    const std::string path = kDrivers + "/" + kName;
    // RTLD_NOLOAD loads nothing and gives a handle only if the library is already mapped. That
    // handle adds a reference of its own, so it has to be closed again.
    void* still = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(still, nullptr);
    if (still) ::dlclose(still);
    o.reset();
    // The pauses add up to at least one second, well beyond the 400 ms hang, to let the worker
    // come back from the driver before the test ends.
    for (int i = 0; i < 100; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace
}  // namespace orvel
