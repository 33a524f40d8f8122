// The Orvel program: one instance, the frame, and the file named on the command line.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLockFile>
#include <QMdiArea>
#include <QMessageBox>
#include <QScreen>
#include <QSessionManager>
#include <QStandardPaths>
#include <QTimer>

#include "app/process/histogram_dialog.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_canvas.h"
#include "app/shell/image_window.h"
#include "app/shell/library_check.h"
#include "app/shell/qt_prompter.h"
#include "app/shell/session_link.h"
#include "app/shell/single_instance.h"
#include "app/shell/status_line.h"
#include "app/shell/system_info.h"
#include "app/shell/tool_panes.h"
#include "app/shell/worksheet_link.h"
#include "app/worksheet/worksheet_controller.h"
#include "core/base/parallel.h"
#include "core/base/settings.h"
#include "core/io/session.h"
#include "core/measure/cursor_readout.h"

using namespace orvel;

namespace {

// Lays out the documentation picture: the first image at 4x, the second at 1/2, side by
// side, then grabs the frame into `file` and quits.
void TakeScreenshot(FrameWindow& frame, const QString& file) {
    const auto windows = frame.imageWindows();
    const QSize area = frame.mdiArea()->viewport()->size();
    const int split = area.width() * 3 / 5;
    if (windows.size() > 0) {
        ImageWindow* w = windows[0];
        w->setGeometry(QRect(0, 0, split - 8, area.height()));
        w->view()->SetZoom(4.0, w->view()->CentrePixel());
        w->SetImageWindowTitle();
    }
    if (windows.size() > 1) {
        ImageWindow* w = windows[1];
        w->move(split, 0);
        w->view()->SetZoom(0.5, w->view()->CentrePixel());
        w->SetImageWindowTitle();
        w->OptimizeWindowSize();
        w->move(split, 0);
    }
    if (!windows.isEmpty()) {
        frame.mdiArea()->setActiveSubWindow(windows.first());
        // The readout a mouse over the middle of the first image shows.
        ImageWindow* w = windows.first();
        const IntPoint p = w->view()->CentrePixel();
        frame.statusLine()->SetStatusReadout(
            QString::fromStdString(CursorReadoutText(w->record(), p, true)));
    }
    QTimer::singleShot(300, &frame, [&frame, file] {
        frame.grab().save(file);
        QApplication::quit();
    });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Orvel");
    QApplication::setApplicationVersion(ORVEL_VERSION);

    QCommandLineParser parser;
    parser.addPositionalArgument("file", "An image file to open, or a directory to work in.");
    QCommandLineOption screenshot("screenshot", "Grab the frame into FILE and quit.", "FILE");
    screenshot.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(screenshot);
    parser.addHelpOption();
    parser.process(app);
    const QStringList args = parser.positionalArguments();

    QtPrompter prompter;
    SingleInstance instance;
    // A screenshot run quits by itself and must not wait on a question behind a running copy.
    if (!parser.isSet(screenshot) && !instance.Acquire()) {
        MessageBoxById(prompter, msg::AlreadyRunning, kButtonOk | kIconInformation);
        return 0;
    }
    if (!CheckLibraryVersions(prompter)) return 0;

    Settings settings;
    SettingsFile settingsFile(SettingsFilePath(ProgramDirectory()));
    // The last session stays in the file untouched until sessions are restored and saved.
    const Session lastSession = LoadSettingsAtStartup(settingsFile, settings, prompter);
    SetThreadCount(settings.Threads());  // 0: every core, or ORVEL_THREADS

    DesktopDialogs dialogs;
    FrameWindow frame(prompter, dialogs, ShellSettingsFrom(settings));
    WorksheetController worksheet(frame.mdiArea(), settings, prompter, &frame);
    ConnectWorksheet(frame, worksheet, settings, [&] { return settingsFile.Save(settings); });
    frame.histogramWorksheet = [&worksheet]() -> WorksheetAccess* {
        return worksheet.EnsureWorksheet() ? &worksheet.sheet() : nullptr;
    };
    frame.saveSettingsAndSession = [&] {
        worksheet.StoreWindowPlacements();
        settings.SetStatusBarPresent(frame.statusBarShown() ? 1 : 0);
        settings.SetCursorWindowShape(frame.settings().cursorWindowShape);
        settings.SetToolBarPresent(frame.toolPanes()->IsToolBarShown() ? 1 : 0);
        settings.SetToolBoxPresent(frame.toolPanes()->IsToolboxShown() ? 1 : 0);
        if (Status st = SaveSettingsAndSession(settingsFile, settings, DescribeSession(frame)); !st)
            ReportSessionFailure(prompter, st);
    };
    ConnectSessions(frame, settings, [&] { frame.settings() = ShellSettingsFrom(settings); });
    prompter.setOwner(&frame);
    frame.PlaceOnScreen();
    // Logging out asks about unsaved images like Exit does; Cancel keeps the session.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &frame,
                     [&frame](QSessionManager& m) {
                         if (m.allowsInteraction() && !frame.QueryCloseAllImages()) m.cancel();
                     });
    frame.show();
    for (const QString& a : args) {
        frame.HandleCommandLine(a);
        if (!parser.isSet(screenshot)) break;  // one document; the screenshot takes more
    }
    if (parser.isSet(screenshot)) {
        TakeScreenshot(frame, parser.value(screenshot));
    } else {
        StartWorksheet(frame, worksheet, settings.RestoreSession() != 0);
        if (settings.RestoreSession() != 0 && args.isEmpty()) RestoreSession(frame, lastSession);
        frame.RunStartupChecks();
    }
    return app.exec();
}
