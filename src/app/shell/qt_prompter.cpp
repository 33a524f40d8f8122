/*
 * Turns a Message into a modal QMessageBox and the button pressed into an answer code. Show reads
 * the icon and the button set from separate bit fields of the style, locks user input, hides the
 * progress boxes and blocks until the box closes.
 */
#include "app/shell/qt_prompter.h"

#include <QApplication>
#include <QMessageBox>

#include "app/shell/qt_progress.h"
#include "app/shell/user_input.h"

namespace orvel {

int QtPrompter::Show(const Message& m) {
    QMessageBox box(QApplication::activeWindow() ? QApplication::activeWindow() : owner_.data());
    box.setWindowTitle(QString::fromStdString(m.caption));
    box.setText(QString::fromStdString(m.text));
    switch (m.style & kIconMask) {
        case kIconError:
            box.setIcon(QMessageBox::Critical);
            break;
        case kIconQuestion:
            box.setIcon(QMessageBox::Question);
            break;
        case kIconInformation:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::Warning);
            break;
    }
    switch (m.style & kButtonMask) {
        case kButtonsOkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case kButtonsYesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case kButtonsYesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            // Without a Cancel button, Esc and closing the box count as No.
            box.setEscapeButton(QMessageBox::No);
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    // A widget holding the mouse grab would get the clicks meant for the box, which could then not
    // be answered by mouse.
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    UserInputLock lock;
    // Must be in place before exec: while the quiet depth is 0, a live QtProgress filters out the
    // input to this box.
    ProgressQuiet quiet;
    switch (box.exec()) {
        case QMessageBox::Yes:
            return kAnswerYes;
        case QMessageBox::No:
            return kAnswerNo;
        case QMessageBox::Cancel:
            return kAnswerCancel;
        default:
            return kAnswerOk;
    }
}

}  // namespace orvel
