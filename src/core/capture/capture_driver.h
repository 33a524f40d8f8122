#pragma once
// A frame-grabber driver library loaded from the program's driver folder, its entry points,
// the settings table it is handed, and the grab of one frame on a worker thread.
//
// Drivers are loaded only by a name from the board table and only from the driver folder;
// the library stays loaded until the last grab that uses it has returned, even when the
// host has given up waiting for it.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/base/msg.h"
#include "core/base/status.h"
#include "core/image/dib.h"
#include "frame_grabber.h"

namespace orvel {

class Settings;

/// The folder drivers are loaded from: `drivers` beside the executable when it exists
/// (a build tree), else `../lib/orvel/drivers` from it (an installed program).
std::string DriverFolder();
/// Overrides the driver folder (tests; empty restores the default).
void SetDriverFolder(const std::string& folder);

/// The eleven entry points the Capture dialog needs, in lookup order.
inline constexpr const char* kCaptureEntryPoints[] = {
    "FGInit", "FGShutDown", "FGGetBoardName", "FGColorMode", "FGMonoMode", "FGFrameToDib",
    "FGLive", "FGWinLive",  "FGGrabFrame",    "FGPut",       "FGGet",
};

struct DriverEntryPoints {
    FGInitFn init = nullptr;
    FGShutDownFn shutDown = nullptr;
    FGGetBoardNameFn getBoardName = nullptr;
    FGColorModeFn colorMode = nullptr;
    FGMonoModeFn monoMode = nullptr;
    FGFrameToDibFn frameToDib = nullptr;
    FGLiveFn live = nullptr;
    FGWinLiveFn winLive = nullptr;
    FGGrabFrameFn grabFrame = nullptr;
    FGPutFn put = nullptr;
    FGGetFn get = nullptr;
    FGSetupFn setup = nullptr;
};

struct DriverVersion {
    int major = 0, minor = 0;
    std::string text;
};

/// Copies a frame a driver handed over into a bitmap, after checking that its header is a
/// 40-byte BITMAPINFOHEADER of an uncompressed 8- or 24-bit image whose rows and colour
/// table take exactly the bytes given. A frame that fails is refused with msg::FrameHeaderMismatch.
Status CopyDriverFrame(const uint8_t* data, size_t size, Dib* out);

/// The result of one grab step.
struct GrabResult {
    enum Step { Ok, GrabFailed, ConvertFailed, BadFrame } step = GrabFailed;
    Dib dib;
    bool ok() const { return step == Ok; }
};

class CaptureDriver {
  public:
    CaptureDriver() = default;
    ~CaptureDriver();
    CaptureDriver(const CaptureDriver&) = delete;
    CaptureDriver& operator=(const CaptureDriver&) = delete;

    /// Loads library `name` from `folder`. A name with a path in it, a file that is not there
    /// or cannot be loaded gives msg::CantLoadDriver with the name.
    Status Load(const std::string& folder, const std::string& name);
    bool loaded() const { return lib_ != nullptr; }
    const std::string& name() const { return name_; }
    /// Drops this object's hold on the library (a running grab keeps its own).
    void Unload();

    /// The version `IdentifyDLLVersion` gives; nullopt when the library has none.
    std::optional<DriverVersion> Version() const;
    /// Looks up the capture entry points in order and returns the name of the first one
    /// missing, or an empty text when all are there.
    std::string ResolveCaptureEntryPoints();
    /// Looks up FGSetup alone (the board setup needs only it); false when missing.
    bool ResolveSetup();
    const DriverEntryPoints& fn() const { return fn_; }

    /// Starts FGGrabFrame and FGFrameToDib and the frame copy on a worker thread; `done` is
    /// called on that thread with the result. False while another grab is still running.
    bool StartGrab(std::function<void(GrabResult)> done);
    /// Grabs on the worker thread and waits at most `timeout` (for a grab still running
    /// and then its own); nullopt when it did not return in time (the grab is abandoned and
    /// the driver counts as busy until it returns).
    std::optional<GrabResult> Grab(std::chrono::milliseconds timeout);
    /// A grab is running on the worker thread.
    bool busy() const;
    /// Waits at most `timeout` for a running grab to return; true when none runs.
    bool WaitIdle(std::chrono::milliseconds timeout) const;

  private:
    void* Symbol(const char* name) const;

    std::shared_ptr<void> lib_;
    std::string name_;
    DriverEntryPoints fn_;
    std::shared_ptr<std::atomic<bool>> busy_ = std::make_shared<std::atomic<bool>>(false);
};

/// The settings table handed to a driver: reads and writes of the program's settings by
/// index, each index and length checked.
class DriverHost {
  public:
    explicit DriverHost(Settings& settings, void* parentWindow = nullptr);
    const FGHost* table() const { return &table_; }

  private:
    Settings& settings_;
    FGHost table_{};
};

}  // namespace orvel
