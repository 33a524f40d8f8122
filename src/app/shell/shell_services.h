#pragma once
// What the shell asks of the outside world: reports and questions, file names, modal dialogs
// and the settings it reads. The program passes the real ones; tests pass scripted ones, so
// nothing ever waits on a modal dialog.

#include <memory>
#include <string>

#include "core/base/progress.h"
#include "core/base/prompter.h"

class QDialog;

namespace orvel {

/// The settings the shell reads (filled from the settings table at start-up).
struct ShellSettings {
    bool techSuppMode = false;
    bool noviceWarnings = true;
    bool confirmModifications = true;
    bool openMultipleImages = false;
    bool windowAutoTile = false;
    bool zoomResize = false;
    bool statusBarPresent = true;
    bool toolBarPresent = false;
    bool toolboxPresent = false;
    int cursorWindowShape = 1;  ///< 0 square, 1 round
    int undoMemoryMB = 1024;    ///< each image's undo history
};

class Settings;
/// The shell's view of the settings table. `CursorWindowShape` is taken as it is when it is
/// 0 or 1 and falls back to round otherwise.
ShellSettings ShellSettingsFrom(const Settings& settings);

/// File choosers and the modal-dialog runner.
class ShellDialogs {
  public:
    virtual ~ShellDialogs() = default;
    /// The image file to open; empty when the user cancelled. `filter` is the dialog's list
    /// of filters ("Name (patterns);;…"), the first one chosen.
    virtual std::string ChooseOpenImage(const std::string& filter) = 0;
    /// The name to save under, starting from `current`; empty when cancelled.
    virtual std::string ChooseSaveImage(const std::string& current) = 0;
    /// The session file to open (`save` false) or to save under; empty when cancelled.
    virtual std::string ChooseSessionFile(bool save, const std::string& current) {
        (void)save;
        (void)current;
        return {};
    }
    /// The pipeline file to open (`save` false) or to save under; empty when cancelled.
    virtual std::string ChoosePipelineFile(bool save, const std::string& current) {
        (void)save;
        (void)current;
        return {};
    }
    /// Runs `dialog` modally and returns its result (QDialog::Accepted or Rejected).
    /// `helpContext` is what F1 opens while it is up.
    virtual int RunDialog(QDialog& dialog, int helpContext) = 0;
    /// The progress box of a long operation titled `title`.
    virtual std::unique_ptr<Progress> MakeProgress(const std::string& title) = 0;
};

/// The dialogs of the desktop: QFileDialog and QDialog::exec.
class DesktopDialogs : public ShellDialogs {
  public:
    std::string ChooseOpenImage(const std::string& filter) override;
    std::string ChooseSaveImage(const std::string& current) override;
    std::string ChooseSessionFile(bool save, const std::string& current) override;
    std::string ChoosePipelineFile(bool save, const std::string& current) override;
    int RunDialog(QDialog& dialog, int helpContext) override;
    std::unique_ptr<Progress> MakeProgress(const std::string& title) override;
};

}  // namespace orvel
