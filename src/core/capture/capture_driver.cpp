/*
 * Loads a frame-grabber driver as a shared library, runs its grabs on a detached thread and gives
 * it access to the settings. Load() must succeed before entry points can be resolved, and
 * StartGrab() needs those entry points. Each grab goes through RunGrab(), which checks and
 * converts the frame with CopyDriverFrame(); Grab() is the blocking form built on StartGrab(). The
 * library handle and the busy flag are shared with the grab thread, so both outlive an Unload()
 * made meanwhile.
 */
#include "core/capture/capture_driver.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/base/bytes.h"
#include "core/base/msg.h"
#include "core/base/settings.h"

namespace orvel {

namespace {

std::string& FolderOverride() {
    static std::string folder;
    return folder;
}

std::filesystem::path ExecutableDir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

// `step` is set ahead of each stage, so an early return already names the stage that failed; a
// failed grabFrame leaves the default.
GrabResult RunGrab(const DriverEntryPoints& fn) {
    GrabResult r;
    if (fn.grabFrame(0, 0) != FG_OK) return r;
    FGFrame frame{};
    r.step = GrabResult::ConvertFailed;
    if (fn.frameToDib(&frame) != FG_OK || !frame.data || frame.size == 0) return r;
    r.step = GrabResult::BadFrame;
    if (!CopyDriverFrame(frame.data, frame.size, &r.dib).ok()) return r;
    r.step = GrabResult::Ok;
    return r;
}

}  // namespace

// An override wins, then a "drivers" folder beside the executable. The last choice is returned
// without checking that it exists: for a program in /usr/bin it is /usr/lib/orvel/drivers.
std::string DriverFolder() {
    if (!FolderOverride().empty()) return FolderOverride();
    const auto dir = ExecutableDir();
    std::error_code ec;
    if (std::filesystem::is_directory(dir / "drivers", ec)) return (dir / "drivers").string();
    return (dir / ".." / "lib" / "orvel" / "drivers").lexically_normal().string();
}

void SetDriverFolder(const std::string& folder) {
    FolderOverride() = folder;
}

Status CopyDriverFrame(const uint8_t* data, size_t size, Dib* out) {
    // The length test must precede the header reads below.
    if (!data || size < kInfoHeaderSize) return Status(msg::FrameHeaderMismatch);
    const uint32_t header = GetLe32(data);
    const auto width = static_cast<int32_t>(GetLe32(data + 4));
    const auto height = static_cast<int32_t>(GetLe32(data + 8));
    const int bits = GetLe16(data + 14);
    const uint32_t compression = GetLe32(data + 16);
    const uint32_t used = GetLe32(data + 32);
    if (header != kInfoHeaderSize || compression != 0 || (bits != 8 && bits != 24))
        return Status(msg::FrameHeaderMismatch);
    // This also refuses negative heights, which mark top-down rows in a DIB header.
    if (width < 1 || width > kMaxImageSide || height < 1 || height > kMaxImageSide)
        return Status(msg::FrameHeaderMismatch);
    // In an 8-bit header a colour count of 0 means the full 256 entries.
    const size_t colors = bits == 8 ? (used == 0 ? 256 : used) : 0;
    if (colors > 256) return Status(msg::FrameHeaderMismatch);
    const size_t need =
        kInfoHeaderSize + 4 * colors + DibStride(width, bits) * static_cast<size_t>(height);
    // The size must match exactly, neither short nor long. With a 40-byte header and rows padded
    // to four bytes, an 8-bit frame of 10 x 2 with `used` 0 needs 40 + 1024 + 24 = 1088 bytes.
    if (size != need) return Status(msg::FrameHeaderMismatch);
    int error = 0;
    Dib dib = DibFromMemory(std::span<const uint8_t>(data, size), &error);
    if (dib.null()) return Status(msg::FrameHeaderMismatch);
    *out = std::move(dib);
    return Status::Ok();
}

CaptureDriver::~CaptureDriver() {
    Unload();
}

// The old driver goes first, so a failed load leaves none loaded.
Status CaptureDriver::Load(const std::string& folder, const std::string& name) {
    Unload();
    // Only a bare file name: the folder is ours, never the current directory or the loader's
    // search path.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return Status(msg::CantLoadDriver, name);
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_regular_file(path, ec))
        return Status(msg::CantLoadDriver, name);
    // RTLD_NOW makes unresolved functions fail here instead of in a later call; RTLD_LOCAL keeps
    // the driver's symbols from serving other libraries.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return Status(msg::CantLoadDriver, name);
    // dlclose runs when the last owner lets go, which may be the grab thread.
    lib_ = std::shared_ptr<void>(handle, [](void* h) { ::dlclose(h); });
    name_ = name;
    fn_ = {};
    return Status::Ok();
}

// busy_ is left alone: a grab still running blocks new ones, even after another driver is loaded.
void CaptureDriver::Unload() {
    lib_.reset();
    fn_ = {};
    name_.clear();
}

void* CaptureDriver::Symbol(const char* name) const {
    return lib_ ? ::dlsym(lib_.get(), name) : nullptr;
}

std::optional<DriverVersion> CaptureDriver::Version() const {
    auto identify = reinterpret_cast<FGIdentifyVersionFn>(Symbol("IdentifyDLLVersion"));
    if (!identify) return std::nullopt;
    char text[257] = {};
    const uint32_t v = identify(text, 0, 0);
    // Keeps the text terminated even if the driver filled the whole buffer. A result of 0x00020005
    // reads as version 2, 5.
    text[256] = 0;
    return DriverVersion{static_cast<int>(v >> 16), static_cast<int>(v & 0xFFFF), text};
}

// Returns an empty string on success, otherwise the first name not found. The slots must follow
// the order of kCaptureEntryPoints, as the assertion compares only the counts.
std::string CaptureDriver::ResolveCaptureEntryPoints() {
    void** slots[] = {
        reinterpret_cast<void**>(&fn_.init),         reinterpret_cast<void**>(&fn_.shutDown),
        reinterpret_cast<void**>(&fn_.getBoardName), reinterpret_cast<void**>(&fn_.colorMode),
        reinterpret_cast<void**>(&fn_.monoMode),     reinterpret_cast<void**>(&fn_.frameToDib),
        reinterpret_cast<void**>(&fn_.live),         reinterpret_cast<void**>(&fn_.winLive),
        reinterpret_cast<void**>(&fn_.grabFrame),    reinterpret_cast<void**>(&fn_.put),
        reinterpret_cast<void**>(&fn_.get),
    };
    static_assert(std::size(slots) == std::size(kCaptureEntryPoints));
    for (size_t i = 0; i < std::size(slots); ++i) {
        *slots[i] = Symbol(kCaptureEntryPoints[i]);
        if (!*slots[i]) {
            // A partial table is cleared so that StartGrab() refuses it; `setup` survives because
            // ResolveSetup() fills it separately.
            const DriverEntryPoints none;
            const auto setup = fn_.setup;
            fn_ = none;
            fn_.setup = setup;
            return kCaptureEntryPoints[i];
        }
    }
    return {};
}

bool CaptureDriver::ResolveSetup() {
    fn_.setup = reinterpret_cast<FGSetupFn>(Symbol("FGSetup"));
    return fn_.setup != nullptr;
}

bool CaptureDriver::busy() const {
    return busy_->load();
}

bool CaptureDriver::StartGrab(std::function<void(GrabResult)> done) {
    if (!lib_ || !fn_.grabFrame || !fn_.frameToDib) return false;
    bool expected = false;
    // The atomic exchange lets just one of several simultaneous callers through.
    if (!busy_->compare_exchange_strong(expected, true)) return false;
    // The thread holds the library and the busy flag itself, so giving up on it (or closing
    // the dialog) never unloads code that is still running.
    std::thread([lib = lib_, fn = fn_, busy = busy_, done = std::move(done)] {
        GrabResult r = RunGrab(fn);
        // Cleared before the callback, so `done`, which runs on this thread, may start the next
        // grab.
        busy->store(false);
        if (done) done(std::move(r));
        (void)lib;
    }).detach();
    return true;
}

bool CaptureDriver::WaitIdle(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (busy()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::optional<GrabResult> CaptureDriver::Grab(std::chrono::milliseconds timeout) {
    // A live grab that was still under way when live video stopped finishes first.
    const auto start = std::chrono::steady_clock::now();
    if (!WaitIdle(timeout)) return std::nullopt;
    // Both waits share one limit: 120 ms spent here out of 500 leaves 380 for the grab.
    timeout -= std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        std::optional<GrabResult> result;
    };
    // Shared ownership lets a grab that finishes after the timeout still store its result in live
    // memory.
    auto shared = std::make_shared<Shared>();
    if (!StartGrab([shared](GrabResult r) {
            std::lock_guard lock(shared->m);
            shared->result = std::move(r);
            shared->cv.notify_all();
        }))
        return std::nullopt;
    std::unique_lock lock(shared->m);
    // The predicate covers a result that arrived before the wait began, and spurious wakeups.
    if (!shared->cv.wait_for(lock, timeout, [&] { return shared->result.has_value(); }))
        return std::nullopt;
    return std::move(shared->result);
}

// ---------------------------------------------------------------- settings table

namespace {

Settings& Of(void* context) {
    return *static_cast<Settings*>(context);
}

// These callbacks turn the settings' true into 0 and false into 1, and answer 1 for null pointers.
int GetNumeric(void* context, int index, int16_t* value) {
    if (!context || !value) return 1;
    return Of(context).GetNumeric(index, value) ? 0 : 1;
}

int SetNumeric(void* context, int index, int16_t value) {
    if (!context) return 1;
    return Of(context).SetNumeric(index, value) ? 0 : 1;
}

int GetText(void* context, int index, char* buffer, size_t size) {
    if (!context || !buffer || size == 0) return 1;
    return Of(context).GetText(index, buffer, size) ? 0 : 1;
}

int SetText(void* context, int index, const char* text) {
    if (!context || !text) return 1;
    // strnlen bounds the scan if the driver's text has no terminator.
    return Of(context).SetText(index, text, ::strnlen(text, kTextSettingChars)) ? 0 : 1;
}

}  // namespace

DriverHost::DriverHost(Settings& settings, void* parentWindow) : settings_(settings) {
    table_.size = sizeof(FGHost);
    // The callbacks get this pointer back as `context`, and Of() casts it to Settings.
    table_.context = &settings_;
    table_.getNumeric = &GetNumeric;
    table_.setNumeric = &SetNumeric;
    table_.getText = &GetText;
    table_.setText = &SetText;
    table_.parentWindow = parentWindow;
}

}  // namespace orvel
