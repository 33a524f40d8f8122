/*
 * Takes a frame-grabber board from its stored setting to a running capture, and decides for the
 * board list when setup must run first. Open reads the setting, loads the driver, has its version
 * checked, resolves the entry points and starts the board; a failure in one of these steps leaves
 * no driver loaded. The capture mode lives in one program-wide record, so a later session starts
 * from the mode an earlier one used. SetMode, StartMonitorLive and frameInterval call the board
 * only while open_ is set, and Close clears it.
 */
#include "core/capture/capture_session.h"

#include <vector>

#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/base/settings.h"
#include "core/base/string_table.h"
#include "core/capture/board_table.h"

namespace orvel {

namespace {

// Microseconds, so 25 frames a second; used when the driver gives no usable interval.
constexpr int kDefaultFrameInterval = 40000;

std::string Compose(int id, std::vector<MessageArg> args) {
    const char* format = LookupString(id);
    return format ? FormatMessageArgs(format, args) : std::string();
}

}  // namespace

CaptureChoices& ProgramCaptureChoices() {
    static CaptureChoices choices;
    return choices;
}

bool ResetUnknownFrameGrabber(Settings& settings, Prompter& prompter) {
    const std::string value = settings.FrameGrabber();
    if (BoardIndexOfLibrary(value) >= 0) return false;
    settings.SetFrameGrabber(kNoBoard);
    MessageBoxById(prompter, msg::DriverNotKnown, kButtonOk | kIconWarning, value);
    return true;
}

BoardSelection::BoardSelection(const std::string& frameGrabber) {
    // An unknown library leaves start_ negative while the selection falls back to row 0, so
    // picking a real board then always counts as a change.
    start_ = BoardIndexOfLibrary(frameGrabber);
    selected_ = start_ < 0 ? 0 : start_;
}

// With start 3 and no setup yet, selecting 5 gives true; once SetupAccepted has stored 5 it gives
// false, and so does going back to 3.
bool BoardSelection::okRunsSetupFirst() const {
    return setupEnabled() && selected_ != start_ && selected_ != setup_;
}

std::string BoardSelection::storedValue() const {
    return selected_ == 0 ? std::string(kNoBoard) : BoardLibrary(selected_);
}

int RunBoardSetup(const std::string& library, const FGHost* host, Prompter& prompter,
                  const DriverVersionCheck& check) {
    CaptureDriver driver;
    if (Status st = driver.Load(DriverFolder(), library); !st) return ReportStatus(prompter, st);
    if (!check(library, driver.Version())) return msg::InvalidVersionMajor;
    if (!driver.ResolveSetup()) {
        MessageBoxById(prompter, msg::FrameGrabberInternalError, kButtonOk | kIconError);
        return msg::FrameGrabberInternalError;
    }
    // The driver's own result goes back unchanged and without a message, so the caller has to
    // judge it.
    return driver.fn().setup(0, host);
}

CaptureSession::CaptureSession(Settings& settings, Prompter& prompter, DriverVersionCheck check,
                               void* parentWindow)
    : settings_(settings),
      prompter_(prompter),
      check_(std::move(check)),
      host_(settings, parentWindow) {}

CaptureSession::~CaptureSession() {
    Close();
}

int CaptureSession::numScreens() const {
    return settings_.NumFGScreens();
}

bool CaptureSession::Open(const std::function<void(const std::string&)>& status) {
    if (settings_.FrameGrabber() == kNoBoard) {
        MessageBoxById(prompter_, msg::NoFrameGrabberConfigured, kButtonOk | kIconInformation);
        return false;
    }
    // A reset setting names no board any more, so the opening ends here too.
    if (ResetUnknownFrameGrabber(settings_, prompter_)) return false;
    const std::string library = settings_.FrameGrabber();
    if (Status st = driver_.Load(DriverFolder(), library); !st) {
        ReportStatus(prompter_, st);
        return false;
    }
    if (!check_(library, driver_.Version())) {
        driver_.Unload();
        return false;
    }
    if (const std::string missing = driver_.ResolveCaptureEntryPoints(); !missing.empty()) {
        MessageBoxById(prompter_, msg::InternalError, kButtonOk | kIconError,
                       Compose(msg::DriverEntryPointMissing, {library, missing}));
        driver_.Unload();
        return false;
    }
    const DriverEntryPoints& fn = driver_.fn();
    if (fn.init(0, host_.table()) != FG_OK) {
        driver_.Unload();
        return false;
    }
    // Set only after FGInit succeeded, because Close calls FGShutDown on the strength of this
    // flag.
    open_ = true;
    char name[FG_BOARD_NAME_CHARS + 1] = {};
    if (fn.getBoardName(name) == FG_OK) {
        // Ends the text even if the driver filled the whole field without a terminator.
        name[FG_BOARD_NAME_CHARS - 1] = 0;
        if (status) status(name);
        boardName_ = name;
    }
    int32_t capability = 0;
    // A driver that reports no capability still opens, but capabilityKnown_ stays false: no mode
    // is set, monitor video is not started, and the mode and live buttons stay disabled.
    if (fn.get(FG_ITEM_CAPABILITY, &capability) != FG_OK) return true;
    // 0 is monochrome only, 1 colour only and 2 both.
    if (capability < 0 || capability > 2) {
        MessageBoxById(
            prompter_, msg::InternalError, kButtonOk | kIconError,
            Compose(msg::DriverUnknownCapability, {library, static_cast<long long>(capability)}));
        Close();
        return false;
    }
    capabilityKnown_ = true;
    capability_ = capability;
    CaptureChoices& choices = ProgramCaptureChoices();
    // A mode kept from another board that this one cannot do is derived again.
    if (choices.mode == 0 || (capability == 0 && choices.mode == capture_ctl::Colour) ||
        (capability == 1 && choices.mode == capture_ctl::Mono))
        choices.mode = capability == 0 ? capture_ctl::Mono : capture_ctl::Colour;
    SetMode(choices.mode);
    StartMonitorLive();
    return true;
}

int CaptureSession::frameInterval() const {
    int32_t us = 0;
    // Accepts 1 ms to 10 s; a driver answering 0 or a negative number gets the default instead.
    if (open_ && driver_.fn().get && driver_.fn().get(FG_ITEM_FRAME_INTERVAL, &us) == FG_OK &&
        us >= 1000 && us <= 10'000'000)
        return us;
    return kDefaultFrameInterval;
}

int CaptureSession::SetMode(int mode) {
    // Remembered even with no open board, so the next Open can apply it.
    ProgramCaptureChoices().mode = mode;
    if (!open_) return 0;
    return mode == capture_ctl::Mono ? driver_.fn().monoMode(0, 0) : driver_.fn().colorMode(0, 0);
}

void CaptureSession::StartMonitorLive() {
    if (open_ && numScreens() == 2) driver_.fn().live(0, 0);
}

void CaptureSession::Close() {
    // A grab still running when live video stopped normally returns within a frame; one
    // that is stuck is left alone, and the board is not shut down under it.
    if (open_ && driver_.WaitIdle(std::chrono::milliseconds(1000))) driver_.fn().shutDown(0, 0);
    // Cleared even when the shutdown was skipped, so a second Close, such as the destructor's,
    // does not try it again.
    open_ = false;
    driver_.Unload();
}

}  // namespace orvel
