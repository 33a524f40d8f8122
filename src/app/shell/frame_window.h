#pragma once
// The program's frame: the MDI area with its image windows, the menu bar and accelerators,
// the status line, and the dispatch of every command to the frame, the active image window
// or the worksheet.

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

#include "app/shell/last_choices.h"
#include "app/shell/mouse_tasks.h"
#include "app/shell/shell_services.h"
#include "core/base/msg.h"
#include "core/image/image_record.h"
#include "core/measure/cursor_window.h"

class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace orvel {

class CommandAction;
class HelpWindow;
class ImageWindow;
class StatusLine;
class ToolPanes;
class WorksheetController;
class WorksheetAccess;

class FrameWindow : public QMainWindow {
    Q_OBJECT
  public:
    FrameWindow(Prompter& prompter, ShellDialogs& dialogs, ShellSettings settings = {},
                QWidget* parent = nullptr);
    ~FrameWindow() override;

    Prompter& prompter() { return prompter_; }
    ShellDialogs& dialogs() { return dialogs_; }
    ShellSettings& settings() { return settings_; }
    /// The dialogs' remembered choices for this frame's run.
    LastChoices& lastChoices() { return lastChoices_; }
    QMdiArea* mdiArea() const { return mdi_; }
    StatusLine* statusLine() const { return status_; }
    ToolPanes* toolPanes() const { return panes_; }

    // --- commands ---
    using FrameHandler = std::function<int()>;
    using ImageHandler = std::function<int(ImageWindow&, bool viaKey)>;
    /// Handlers of commands the frame carries out itself.
    void RegisterFrameCommand(int id, FrameHandler handler);
    /// Handlers of commands an image window carries out for its own image.
    void RegisterImageCommand(int id, ImageHandler handler);
    /// Handlers of the commands the worksheet turns into its own while it is the active child
    /// (Cut, Copy, Paste, Delete).
    void RegisterWorksheetCommand(int id, FrameHandler handler);
    /// Whether a handler exists (items without one are greyed, with a tooltip).
    bool IsBuilt(int id) const;
    /// Dispatches command `id` (`viaKey`: it came from an accelerator). Returns 0 or the id
    /// of the report made.
    int Command(int id, bool viaKey = false);
    QAction* action(int id) const;
    QMenu* windowMenu() const { return windowMenu_; }
    /// Greys or enables the image-dependent items by whether an image window exists.
    void UpdateImageCommands();
    /// The same for the worksheet-dependent items.
    void UpdateDataCommands();

    // --- windows ---
    /// Makes a window for `doc` (placed at `rect` in MDI-area coordinates when given, else at
    /// the top left for the first image and cascaded for later ones). It becomes current.
    ImageWindow* CreateImageWindow(std::unique_ptr<ImageDocument> doc, const QRect* rect = nullptr,
                                   bool iconic = false);
    QList<ImageWindow*> imageWindows() const;
    /// The image windows in the MDI area's child order: topmost (the active one) first.
    QList<ImageWindow*> imageWindowsTopmostFirst() const;
    /// The window commands act on: the active image window, else the first image window.
    ImageWindow* currentImageWindow() const;
    /// The close question for one window (msg::SaveChangedImage / msg::SaveChangedOverlays,
    /// Yes/No/Cancel); Yes saves, and a save that does not succeed stops the close. With `close`
    /// the window is closed.
    bool QueryCloseImage(ImageWindow& window, bool close);
    bool QueryCloseAllImages();
    /// Closes every MDI child but the worksheet, which is minimised.
    void CloseAllImages();
    /// Zoom In / Zoom Out about the pixel under the mouse (from a key, mouse in the window)
    /// or the centre of the window.
    int ZoomImage(ImageWindow& window, bool in, bool viaKey);
    /// The colour-image question (msg::InappropriateForColor, Yes/No) asked before operations meant
    /// for grey images, when NoviceWarnings is on and the image is not grey. True: go on.
    bool ConfirmColourImage(ImageWindow& window);
    /// Replaces `old` by a new window for `dib` with its title, file name, place and zoom.
    int ReplaceImageWindow(ImageWindow& old, Dib dib);
    /// The worksheet child, once the worksheet exists.
    void SetWorksheetWindow(QMdiSubWindow* window);
    QMdiSubWindow* worksheetWindow() const { return worksheet_; }
    /// The data worksheet once it is connected: the sheet measurements write into and the
    /// settings table the measuring commands read (null before).
    WorksheetController* worksheetController = nullptr;
    /// Free memory for the start-up note (the system's by default).
    std::function<int64_t()> availableMemory;
    /// Asked on Exit before the image windows; false stops the close.
    std::function<bool()> queryCloseWorksheet;
    /// Called first on Exit to store settings and session.
    std::function<void()> saveSettingsAndSession;
    /// Called on Exit once every window agreed to close (the worksheet's windows close).
    std::function<void()> closeOthers;
    /// Where the histogram's Store writes: makes sure the data worksheet exists and returns it
    /// (null when it cannot). Unset, Store is greyed.
    std::function<WorksheetAccess*()> histogramWorksheet;

    // --- status line, help, dialogs ---
    void SetStatusText(const QString& text);
    void ShowStatusBar(bool show);
    bool statusBarShown() const;
    void ShowHelp(int context);
    HelpWindow* helpWindow() const { return help_; }
    /// Runs a modal dialog placed beside the current image window; F1 opens `helpContext`.
    int RunDialog(QDialog& dialog, int helpContext);
    /// The current mode: 1 flood object measurement, 2 manual measurement, 4 annotation,
    /// 5 selection (the start-up mode).
    int mode() const { return mode_; }
    /// Switches the mode: checks its menu item (and its tool-bar button) and unchecks the
    /// others, and installs the mode's mouse task. Another value reports msg::InternalError with
    /// msg::UnexpectedValue and gives −1.
    int SetMode(int mode);
    /// Makes `mode` available: its menu command switches to it and `make` gives its task.
    void RegisterModeTask(int mode, std::function<std::shared_ptr<MouseTask>()> make);
    /// Installs `task` for every image window and returns the one it replaces, so a
    /// temporary task can put it back.
    std::shared_ptr<MouseTask> SetMouseTask(std::shared_ptr<MouseTask> task);
    MouseTask* mouseTask() const { return task_.get(); }

    // --- start-up ---
    /// A file opens, a directory becomes current ("Current Path: %s"), anything else
    /// msg::NotPathNorImageFile.
    void HandleCommandLine(const QString& argument);
    /// Applies the `CursorWindowShape` setting directly (0 square, 1 round; anything else is
    /// taken as round): the shape items are checked to match.
    void ApplyCursorWindowShape(int shape);
    /// Cursor Window Size: the window becomes (2k + 1) × (2k + 1) pixels; its item is checked.
    void SetCursorWindowIndex(int index);
    /// The cursor window readouts and point measurements average over.
    CursorWindow cursorWindow() const;
    /// The display-colour and free-memory notes (only with NoviceWarnings).
    void RunStartupChecks();
    /// Sizes the frame to the screen's available area (less a twelfth of its height) with its
    /// outer frame, title bar included, at the area's top left.
    void PlaceOnScreen();

  signals:
    /// The user-interface lock changed (false while dialogs, boxes and file work run).
    void userInputEnabled(bool enabled);

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void CreateMenus();
    void RegisterShellCommands();
    void RefreshWindowList();
    void MenuHelp(int stringId);
    void LockUserInput(bool enabled);
    void FitFrameToScreen();
    int ImageCommand(int id, bool viaKey);
    void RefreshStates();
    void RefreshTaskCursor();

    Prompter& prompter_;
    ShellDialogs& dialogs_;
    ShellSettings settings_;
    LastChoices lastChoices_;
    QMdiArea* mdi_ = nullptr;
    StatusLine* status_ = nullptr;
    ToolPanes* panes_ = nullptr;
    HelpWindow* help_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QAction* windowListSeparator_ = nullptr;
    std::map<int, CommandAction*> actions_;
    std::map<int, FrameHandler> frameHandlers_;
    std::map<int, ImageHandler> imageHandlers_;
    std::map<int, FrameHandler> worksheetHandlers_;
    QPointer<QMdiSubWindow> worksheet_;
    QPointer<ImageWindow> current_;
    QPointer<QMdiSubWindow> lockedActive_;  ///< the active child while input is locked
    int mode_ = 5;
    std::shared_ptr<MouseTask> task_;
    std::map<int, std::function<std::shared_ptr<MouseTask>()>> modeTasks_;
    int cursorIndex_ = 0;
    bool closing_ = false;
    bool toolboxPending_ = false;
    bool fitPending_ = false;
};

}  // namespace orvel
