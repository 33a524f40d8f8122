/*
 * Hooks the two capture dialogs into the frame's command table and supplies what they share: a
 * replaceable source for the settings table and the version check run on a driver library.
 */
#include "app/capture/capture_commands.h"

#include <vector>

#include "app/capture/capture_dialog.h"
#include "app/capture/frame_grabber_dialog.h"
#include "app/shell/commands.h"
#include "app/shell/frame_window.h"
#include "app/shell/library_check.h"
#include "app/worksheet/worksheet_controller.h"

namespace orvel {

std::function<Settings*()>& CaptureSettings() {
    static std::function<Settings*()> settings;
    return settings;
}

bool CheckDriverVersion(Prompter& prompter, const std::string& library,
                        const std::optional<DriverVersion>& version) {
    std::vector<LibraryVersion> registry;
    // With no version the list stays empty, so the check gets no entry for the library.
    if (version) registry.push_back({library, version->major, version->minor, version->text});
    return CheckLibraryVersion(prompter, library, 0, 2, registry);
}

void RegisterCaptureCommands(FrameWindow& frame) {
    FrameWindow* f = &frame;
    // Resolved on each command, so a worksheet controller attached or a source installed after
    // registration is still found; null ends the command with 0.
    auto settings = [f]() -> Settings* {
        if (CaptureSettings()) return CaptureSettings()();
        return f->worksheetController ? &f->worksheetController->settings() : nullptr;
    };
    frame.RegisterFrameCommand(cmd::FrameGrabberSetup, [f, settings] {
        Settings* s = settings();
        return s ? FrameGrabberDialog::Run(*f, *s) : 0;
    });
    frame.RegisterFrameCommand(cmd::CaptureControl, [f, settings] {
        Settings* s = settings();
        return s ? CaptureDialog::Run(*f, *s) : 0;
    });
}

}  // namespace orvel
