#pragma once
// Helpers for tests that meet the program as a person does: real modal boxes answered by
// clicking their buttons from a timer, and a check for a real window manager.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/commands.h"
#include "app/shell/qt_progress.h"
#include "app/shell/qt_prompter.h"
#include "shell_fixture.h"

namespace orvel::test {

/// Suites named *Wm run under tests/support/with_wm.sh (ctest label wm); elsewhere they skip.
inline bool HaveWindowManager() {
    return QGuiApplication::platformName() == "xcb";
}
#define ORVEL_NEEDS_WM()                                                   \
    do {                                                                   \
        if (!::orvel::test::HaveWindowManager())                           \
            GTEST_SKIP() << "needs xcb and a window manager (with_wm.sh)"; \
    } while (0)

/// With ORVEL_TEST_SHOTS set to a folder, saves the whole screen there as NAME.png (for
/// looking at what a test saw; nothing is checked).
inline void SaveScreenShot(const char* name) {
    const QString dir = qEnvironmentVariable("ORVEL_TEST_SHOTS");
    if (dir.isEmpty() || !QGuiApplication::primaryScreen()) return;
    QTest::qWait(50);
    QGuiApplication::primaryScreen()->grabWindow(0).save(dir + "/" + name + ".png");
}

/// Visible progress boxes (the real QtProgress box is a QProgressDialog).
inline std::vector<QProgressDialog*> VisibleProgressBoxes() {
    std::vector<QProgressDialog*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible()) out.push_back(p);
    return out;
}

/// What a modal box looked like when it was answered.
struct SeenBox {
    std::string text;  ///< a message box's text (empty for other dialogs)
    std::string title;
    std::string objectName;
    bool progressVisible = false;  ///< a progress box was on screen at the same time
};

/// Answers each modal dialog or message box as it comes up by clicking the button whose text
/// (without '&') is next in `answers`, from a timer, and records what each one showed. Boxes
/// beyond the list, or without such a button, get their escape button (Escape for dialogs).
/// Progress boxes are left alone.
class ModalClicker {
  public:
    explicit ModalClicker(std::vector<QString> answers = {}) : answers_(std::move(answers)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    std::vector<SeenBox> seen;
    /// Called with each dialog before it is answered (its state can be checked there).
    std::function<void(QDialog&)> onDialog;
    /// How long each box stays up before it is answered.
    int answerAfterMs = 0;

  private:
    void Poll() {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible() || dlg == last_ || qobject_cast<QProgressDialog*>(dlg))
            return;
        if (answerAfterMs > 0) {  // a person reads first; whatever would cover the box has time
            if (pending_ != dlg) {
                pending_ = dlg;
                shownFor_.start();
            }
            if (shownFor_.elapsed() < answerAfterMs) return;
        }
        last_ = dlg;
        SeenBox s;
        auto* box = qobject_cast<QMessageBox*>(dlg);
        if (box) s.text = box->text().toStdString();
        s.title = dlg->windowTitle().toStdString();
        s.objectName = dlg->objectName().toStdString();
        s.progressVisible = !VisibleProgressBoxes().empty();
        seen.push_back(s);
        if (onDialog) onDialog(*dlg);
        QAbstractButton* target = nullptr;
        if (next_ < answers_.size()) {
            for (QAbstractButton* b : dlg->findChildren<QAbstractButton*>())
                if (b->isVisible() && b->text().remove('&') == answers_[next_]) target = b;
            ++next_;
        }
        if (!target && box) target = box->escapeButton();
        if (!target && box) target = box->defaultButton();
        if (target)
            QTest::mouseClick(target, Qt::LeftButton);
        else
            QTest::keyClick(dlg, Qt::Key_Escape);
    }

    std::vector<QString> answers_;
    size_t next_ = 0;
    QPointer<QDialog> last_, pending_;
    QElapsedTimer shownFor_;
    QTimer timer_;
};

/// Processes events until `done` holds or `ms` pass; true when it held.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QTest::qWait(10);
    }
    return true;
}

/// A frame wired as the program wires it: message boxes through QtPrompter, modal dialogs
/// run with exec() and the real progress box; only file names are scripted.
class DesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings.noviceWarnings = true;
        settings.confirmModifications = true;
        dialogs.onDialog = [](QDialog& d) { return d.exec(); };
        frame = std::make_unique<FrameWindow>(prompter, dialogs, settings);
        prompter.setOwner(frame.get());
        frame->resize(1000, 800);
        frame->show();
        if (HaveWindowManager()) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        }
    }
    void TearDown() override {
        for (ImageWindow* w : frame->imageWindows()) w->CloseWithoutAsking();
        frame.reset();
    }
    ImageWindow* OpenImage(const std::string& name, const Dib& dib) {
        const std::string path = dir / name;
        WriteTestImage(path, dib);
        const auto before = frame->imageWindows().size();
        dialogs.openNames.push_back(path);
        frame->Command(cmd::OpenImage);
        QApplication::processEvents();
        const auto list = frame->imageWindows();
        return list.size() > before ? list.last() : nullptr;
    }
    ImageWindow* OpenRamp(const std::string& name, int w = 64, int h = 48) {
        return OpenImage(name, GreyRamp(w, h));
    }
    ImageWindow* Active() const {
        return qobject_cast<ImageWindow*>(frame->mdiArea()->currentSubWindow());
    }

    /// File names scripted; dialogs run with exec(); the real progress box, titled.
    class Dialogs : public ScriptedDialogs {
      public:
        std::vector<std::string> progressTitles;  ///< of every box made, in order
        std::unique_ptr<Progress> MakeProgress(const std::string& title) override {
            progressTitles.push_back(title);
            return std::make_unique<QtProgress>(QString::fromStdString(title),
                                                QApplication::activeWindow());
        }
    };

    TempDir dir;
    QtPrompter prompter;
    Dialogs dialogs;
    ShellSettings settings;
    std::unique_ptr<FrameWindow> frame;
};

}  // namespace orvel::test
