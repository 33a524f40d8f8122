#pragma once
// Helpers for tests that meet the program as a person does: real modal boxes answered by
// clicking their buttons from a timer, and a check for a real window manager.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

namespace orvel::test {

/// Suites named *Wm run under tests/support/with_wm.sh (ctest label wm); elsewhere they skip.
inline bool HaveWindowManager() {
    return QGuiApplication::platformName() == "xcb";
}
#define ORVEL_NEEDS_WM()                                                          \
    do {                                                                          \
        if (!::orvel::test::HaveWindowManager())                                  \
            GTEST_SKIP() << "needs xcb and a window manager (with_wm.sh)";        \
    } while (0)

/// Visible progress boxes (the real QtProgress box is a QProgressDialog).
inline std::vector<QProgressDialog*> VisibleProgressBoxes() {
    std::vector<QProgressDialog*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible()) out.push_back(p);
    return out;
}

/// What a modal box looked like when it was answered.
struct SeenBox {
    std::string text;
    std::string title;
    bool progressVisible = false;  ///< a progress box was on screen at the same time
};

/// Answers each modal message box as it appears by clicking the button whose text (without
/// '&') is next in `answers`, from a timer, and records what each box said. Boxes beyond the
/// list are answered with their escape or default button.
class ModalClicker {
  public:
    explicit ModalClicker(std::vector<QString> answers = {}) : answers_(std::move(answers)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    std::vector<SeenBox> seen;
    /// Called with each box before it is answered (its state can be checked there).
    std::function<void(QMessageBox&)> onBox;

  private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == last_) return;
        last_ = box;
        SeenBox s;
        s.text = box->text().toStdString();
        s.title = box->windowTitle().toStdString();
        s.progressVisible = !VisibleProgressBoxes().empty();
        seen.push_back(s);
        if (onBox) onBox(*box);
        QAbstractButton* target = nullptr;
        if (next_ < answers_.size()) {
            for (QAbstractButton* b : box->buttons())
                if (b->text().remove('&') == answers_[next_]) target = b;
            ++next_;
        }
        if (!target) target = box->escapeButton() ? box->escapeButton() : box->defaultButton();
        if (!target && !box->buttons().isEmpty()) target = box->buttons().first();
        if (target) QTest::mouseClick(target, Qt::LeftButton);
    }

    std::vector<QString> answers_;
    size_t next_ = 0;
    QPointer<QMessageBox> last_;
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

}  // namespace orvel::test
