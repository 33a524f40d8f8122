/*
 * Joins the frame and the worksheet controller in both directions: menu commands call the
 * controller, and the controller's signals update check marks, status text, help and the frame's
 * worksheet window. The registered commands hold plain pointers, so the controller and the
 * settings must stay alive for as long as those commands can run. StartWorksheet then has the
 * worksheet made, hands its window to the frame and optionally restores the session's windows.
 */
#include "app/shell/worksheet_link.h"

#include <QAction>

#include "app/shell/commands.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_window.h"
#include "app/shell/shell_services.h"
#include "app/worksheet/worksheet_controller.h"

namespace orvel {

void ConnectWorksheet(FrameWindow& frame, WorksheetController& ws, const Settings& settings,
                      std::function<Status()> rewriteSettings) {
    // Captured by value as pointers, so lambdas that outlive this call do not refer to its locals.
    FrameWindow* f = &frame;
    WorksheetController* w = &ws;
    const Settings* s = &settings;
    frame.worksheetController = w;
    // With the frame as context object, Qt drops this connection if the frame is destroyed first.
    QObject::connect(&ws, &QObject::destroyed, &frame, [f] { f->worksheetController = nullptr; });
    // The preference dialogs change the table; the frame reads its part again.
    auto preferences = [f, w, s](int kind) {
        if (w->ShowPreferences(kind, f)) {
            // The next line replaces the whole settings struct, so the frame's current status bar
            // flag is carried across it.
            const bool statusBar = f->settings().statusBarPresent;
            f->settings() = ShellSettingsFrom(*s);
            f->settings().statusBarPresent = statusBar;
            // The prompter keeps its own copy of this flag, which the new settings do not reach by
            // themselves.
            f->prompter().techSuppMode = f->settings().techSuppMode;
        }
        return 0;
    };
    frame.RegisterFrameCommand(cmd::OpenDataWorksheet, [w] { return w->OpenWorksheetFile(); });
    frame.RegisterFrameCommand(cmd::SaveDataAs, [w] { return w->SaveWorksheetFile(true); });
    frame.RegisterFrameCommand(cmd::DisplayWorksheet, [w] {
        w->ToggleWorksheet();
        return 0;
    });
    frame.RegisterFrameCommand(cmd::DisplayStatistics, [w] {
        w->ToggleStatistics();
        return 0;
    });
    frame.RegisterFrameCommand(cmd::DisplayPlot, [w] {
        w->TogglePlot();
        return 0;
    });
    frame.RegisterFrameCommand(cmd::PlotSetup, [w, f] { return w->PlotSetup(f); });
    frame.RegisterFrameCommand(cmd::Transforms, [w, f] {
        w->RunTransforms(f);
        return 0;
    });
    frame.RegisterFrameCommand(cmd::PrefDataWorksheet, [w, f] { return w->FormatDialog(f); });
    frame.RegisterFrameCommand(cmd::PrefMeasurements, [preferences] { return preferences(1); });
    frame.RegisterFrameCommand(cmd::PrefSystem, [preferences] { return preferences(2); });
    frame.RegisterFrameCommand(cmd::InsertToggle, [w] {
        w->ToggleInsertMode();
        return 0;
    });
    frame.RegisterWorksheetCommand(cmd::Cut, [w] {
        w->Cut();
        return 0;
    });
    frame.RegisterWorksheetCommand(cmd::Copy, [w] {
        w->Copy();
        return 0;
    });
    frame.RegisterWorksheetCommand(cmd::Paste, [w] { return w->Paste(); });
    frame.RegisterWorksheetCommand(cmd::Delete, [w] {
        w->Delete();
        return 0;
    });

    // Makes one slot per command id. The action is looked up at each signal, so a command without
    // one is simply ignored, and the check mark follows what the controller reports rather than
    // the click.
    auto check = [f](int id) {
        return [f, id](bool on) {
            if (QAction* a = f->action(id)) a->setChecked(on);
        };
    };
    QObject::connect(&ws, &WorksheetController::worksheetShownChanged, &frame,
                     check(cmd::DisplayWorksheet));
    QObject::connect(&ws, &WorksheetController::statisticsShownChanged, &frame,
                     check(cmd::DisplayStatistics));
    QObject::connect(&ws, &WorksheetController::plotShownChanged, &frame, check(cmd::DisplayPlot));
    QObject::connect(&ws, &WorksheetController::statusMessage, &frame,
                     [f](const QString& text) { f->SetStatusText(text); });
    QObject::connect(&ws, &WorksheetController::helpRequested, &frame,
                     [f](int context) { f->ShowHelp(context); });
    // The sub-window is fetched when the signal arrives, so the frame gets the current one and not
    // the one from connection time.
    QObject::connect(&ws, &WorksheetController::dataCommandsChanged, &frame,
                     [f, w] { f->SetWorksheetWindow(w->worksheetSubWindow()); });

    // Turns the controller's result into a yes or no: 0 gives true, anything else false. The
    // callback is copied in because it is used after this function returns.
    frame.queryCloseWorksheet = [w, rewriteSettings] {
        return w->QuerySaveAtExit(rewriteSettings) == 0;
    };
    frame.closeOthers = [w] { w->CloseAll(); };
}

void StartWorksheet(FrameWindow& frame, WorksheetController& ws, bool restoreSession) {
    ws.EnsureWorksheet(frame.currentImageWindow());
    frame.SetWorksheetWindow(ws.worksheetSubWindow());
    if (restoreSession) ws.RestoreWindows();
    // The worksheet window must not take the place of the image the user opened.
    if (ImageWindow* image = frame.currentImageWindow()) image->setFocus();
}

}  // namespace orvel
