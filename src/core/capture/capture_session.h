#pragma once
// The rules of the Frame Grabbers and Image Capture dialogs that need no widgets: which board
// is selected and when its setup runs, and opening a driver for capture (load, version,
// entry points, FGInit, board name, capability, mode buttons).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/base/msg.h"
#include "core/capture/capture_driver.h"

namespace orvel {

class Prompter;
class Settings;

/// Control ids of the Image Capture dialog that other code refers to.
namespace capture_ctl {
enum : int {
    Live = 101,
    Capture = 103,
    Close = 104,
    NewWindow = 105,
    SameWindow = 106,
    Colour = 107,
    Mono = 108,
};
}

/// Kept for the whole program run: the capture mode once derived from a board (0 before),
/// and the Capture Into choice.
struct CaptureChoices {
    int mode = 0;                         ///< capture_ctl::Colour or Mono, 0 = not derived
    int target = capture_ctl::NewWindow;  ///< NewWindow or SameWindow
};
CaptureChoices& ProgramCaptureChoices();

/// The library version check of a driver (the program's own check, shown to the user);
/// `version` is nullopt when the library gives none. True: the version is acceptable.
using DriverVersionCheck =
    std::function<bool(const std::string& library, const std::optional<DriverVersion>& version)>;

/// Resets a `FrameGrabber` value that is not a library of the board table to "<None>",
/// reporting msg::DriverNotKnown with the old value. True when it had to be reset.
bool ResetUnknownFrameGrabber(Settings& settings, Prompter& prompter);

/// The board list of the Frame Grabbers dialog: the selection, the starting index (the board
/// set when the dialog opened, −1 when none matched) and the index set up (−2 before a
/// setup was accepted).
class BoardSelection {
  public:
    explicit BoardSelection(const std::string& frameGrabber);
    int startIndex() const { return start_; }
    int setupIndex() const { return setup_; }
    int selected() const { return selected_; }
    void Select(int index) { selected_ = index; }
    /// "&Setup..." is enabled for every board but "none".
    bool setupEnabled() const { return selected_ != 0; }
    /// OK runs the setup first: the selection is neither the board the dialog started with
    /// nor the one set up.
    bool okRunsSetupFirst() const;
    /// A setup of the selected board was accepted: Cancel and Escape are off from now on.
    void SetupAccepted() { setup_ = selected_; }
    bool cancelEnabled() const { return setup_ == -2; }
    /// What OK stores as `FrameGrabber`.
    std::string storedValue() const;

  private:
    int start_ = -1;
    int setup_ = -2;
    int selected_ = 0;
};

/// The board setup: load `library`, check its version, call its FGSetup with `host`, unload.
/// 0 when the driver accepted; msg::CantLoadDriver (not loadable), msg::FrameGrabberInternalError
/// (no FGSetup), msg::InvalidVersionMajor/msg::InvalidVersionMinor (wrong version, reported by
/// `check`) or the driver's own non-zero result otherwise. Reports are shown through `prompter`
/// except the driver's result.
int RunBoardSetup(const std::string& library, const FGHost* host, Prompter& prompter,
                  const DriverVersionCheck& check);

/// A driver opened for the Image Capture dialog.
class CaptureSession {
  public:
    CaptureSession(Settings& settings, Prompter& prompter, DriverVersionCheck check,
                   void* parentWindow = nullptr);
    ~CaptureSession();

    /// The opening steps; `status` shows a text in the status bar. False: the dialog ends
    /// (the report, if any, has been shown and the driver is unloaded).
    bool Open(const std::function<void(const std::string&)>& status);

    bool capabilityKnown() const { return capabilityKnown_; }
    int32_t capability() const { return capability_; }
    const std::string& boardName() const { return boardName_; }
    /// Col&or and &Monochrome are enabled (capability 2).
    bool modeButtonsEnabled() const { return capabilityKnown_ && capability_ == 2; }
    /// &Live is enabled (live video in a window: NumFGScreens 1).
    bool liveEnabled() const { return capabilityKnown_ && numScreens() == 1; }
    int numScreens() const;
    /// Microseconds between frames of live video (the driver's, else 40 000).
    int frameInterval() const;

    /// Switches the board to colour or monochrome and remembers the mode.
    int SetMode(int mode);
    /// FGLive on the board's own monitor when NumFGScreens is 2.
    void StartMonitorLive();
    /// FGShutDown (skipped while a grab is still stuck in the driver) and unload.
    void Close();

    CaptureDriver& driver() { return driver_; }
    const FGHost* host() const { return host_.table(); }

  private:
    Settings& settings_;
    Prompter& prompter_;
    DriverVersionCheck check_;
    DriverHost host_;
    CaptureDriver driver_;
    bool open_ = false;
    bool capabilityKnown_ = false;
    int32_t capability_ = 0;
    std::string boardName_;
};

}  // namespace orvel
