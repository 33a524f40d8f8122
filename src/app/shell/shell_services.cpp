/*
 * Gives the shell its desktop side: a typed copy of the settings it reads, and the dialogs that
 * ask for file names. The choosers open over the active window and return the name as a
 * std::string, empty when the user cancels. MakeProgress hands out a QtProgress that the caller
 * owns.
 */
#include "app/shell/shell_services.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>

#include "app/shell/qt_progress.h"
#include "core/base/settings.h"

namespace orvel {

// The on/off settings are numbers in the table, and a nonzero one counts as true. The result is a
// copy, so a later change to the table shows up only after another call.
ShellSettings ShellSettingsFrom(const Settings& s) {
    ShellSettings out;
    out.techSuppMode = s.TechSuppMode() != 0;
    out.noviceWarnings = s.NoviceWarnings() != 0;
    out.confirmModifications = s.ConfirmModifications() != 0;
    out.openMultipleImages = s.OpenMultipleImages() != 0;
    out.windowAutoTile = s.WindowAutoTile() != 0;
    out.zoomResize = s.ZoomResize() != 0;
    out.statusBarPresent = s.StatusBarPresent() != 0;
    out.toolBarPresent = s.ToolBarPresent() != 0;
    out.toolboxPresent = s.ToolBoxPresent() != 0;
    const int shape = s.CursorWindowShape();
    out.cursorWindowShape = shape == 0 || shape == 1 ? shape : 1;
    out.undoMemoryMB = s.UndoMemoryMB();
    return out;
}

std::string DesktopDialogs::ChooseOpenImage(const std::string& filter) {
    const QString name = QFileDialog::getOpenFileName(QApplication::activeWindow(), "Open Image",
                                                      QString(), QString::fromStdString(filter));
    return name.toStdString();
}

std::string DesktopDialogs::ChooseSessionFile(bool save, const std::string& current) {
    const QString filter = "Orvel session (*.ses *.SES);;All files (*)";
    QWidget* owner = QApplication::activeWindow();
    const QString start = QString::fromStdString(current);
    const QString name = save
                             ? QFileDialog::getSaveFileName(owner, "Save Session As", start, filter)
                             : QFileDialog::getOpenFileName(owner, "Open Session", start, filter);
    return name.toStdString();
}

std::string DesktopDialogs::ChoosePipelineFile(bool save, const std::string& current) {
    const QString filter = "Orvel pipeline (*.txt *.pipeline);;All files (*)";
    QWidget* owner = QApplication::activeWindow();
    const QString start = QString::fromStdString(current);
    const QString name = save ? QFileDialog::getSaveFileName(owner, "Save Steps As", start, filter)
                              : QFileDialog::getOpenFileName(owner, "Run Steps", start, filter);
    return name.toStdString();
}

std::string DesktopDialogs::ChooseSaveImage(const std::string& current) {
    // The format is the one the name's extension says; the filters offer the four.
    const QString tif = "TIFF image (*.tif *.tiff)", bmp = "Bitmap (*.bmp *.dib)",
                  rle = "Run-length bitmap (*.rle)", png = "PNG image (*.png)";
    // Passed to the dialog to preselect a filter and written back with the one the user leaves
    // chosen, which decides the extension added below.
    QString selected;
    // The part after the last dot, in lower case: "scan.01.PNG" gives "png" and preselects the PNG
    // filter. No suffix, or one not listed here, falls to TIFF.
    const QString suffix = QFileInfo(QString::fromStdString(current)).suffix().toLower();
    if (suffix == "bmp" || suffix == "dib")
        selected = bmp;
    else if (suffix == "rle")
        selected = rle;
    else if (suffix == "png")
        selected = png;
    else
        selected = tif;
    QString name = QFileDialog::getSaveFileName(
        QApplication::activeWindow(), "Save Image As", QString::fromStdString(current),
        tif + ";;" + bmp + ";;" + rle + ";;" + png, &selected);
    // A cancelled dialog must stay an empty name, so it gets no extension. "cells" with the PNG
    // filter becomes "cells.PNG", while "cells.v2" already has a suffix and is kept as typed.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) {
        if (selected == bmp)
            name += ".BMP";
        else if (selected == rle)
            name += ".RLE";
        else if (selected == png)
            name += ".PNG";
        else
            name += ".TIF";
    }
    return name.toStdString();
}

int DesktopDialogs::RunDialog(QDialog& dialog, int) {
    return dialog.exec();
}

std::unique_ptr<Progress> DesktopDialogs::MakeProgress(const std::string& title) {
    // The clock for kShowAfterMs starts here, not at the first Step. QtProgress holds the parent
    // in a QPointer, so if that window is gone before the first Step, the box is made without one.
    return std::make_unique<QtProgress>(QString::fromStdString(title),
                                        QApplication::activeWindow());
}

}  // namespace orvel
