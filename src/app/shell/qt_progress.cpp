/*
 * Drives a modal progress box from inside a long-running loop. Step turns the work done into a
 * percentage, updates the box and from time to time pumps the event queue, which is how a Cancel
 * click sets the flag that Step returns. Meanwhile an application-wide event filter swallows input
 * to other widgets. ProgressQuiet shares the quiet depth and the list of live objects with it, to
 * hide the boxes and let input through while a message box is up.
 */
#include "app/shell/qt_progress.h"

#include <QApplication>
#include <algorithm>
#include <limits>
#include <vector>

namespace orvel {

namespace {
std::vector<QtProgress*>& LiveBoxes() {
    static std::vector<QtProgress*> boxes;
    return boxes;
}
int gQuietDepth = 0;

bool IsUserInput(QEvent::Type t) {
    switch (t) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
    }
}
}  // namespace

QtProgress::QtProgress(const QString& title, QWidget* parent)
    : title_(title), line_(title), parent_(parent) {
    started_.start();
    LiveBoxes().push_back(this);
    qApp->installEventFilter(this);
}

QtProgress::~QtProgress() {
    qApp->removeEventFilter(this);
    auto& live = LiveBoxes();
    // ProgressQuiet walks this list, so a destroyed object must not stay in it.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

bool QtProgress::Step(int64_t done, int64_t total) {
    const int64_t span = to_ - from_;
    // The fraction is mapped into the range set by SetRange, rounded down: for 50 to 100, Step(1,
    // 4) gives 50 + 50 * 1 / 4 = 62. A done above total counts as total, and a total of zero or
    // less gives the end of the range.
    const int pct =
        total > 0 ? static_cast<int>(from_ + span * std::min(done, total) / total) : to_;
    if (!box_) {
        // The box's own timer would show it over whatever comes up; we decide when it shows.
        box_ = std::make_unique<QProgressDialog>(line_, "Cancel", 0, 100, parent_.data());
        box_->setWindowTitle(title_);
        box_->setWindowModality(Qt::ApplicationModal);
        box_->setAutoClose(false);
        box_->setAutoReset(false);
        box_->setMinimumDuration(std::numeric_limits<int>::max());
        box_->setValue(0);
        box_->hide();
        QObject::connect(box_.get(), &QProgressDialog::canceled, this,
                         [this] { canceled_ = true; });
    }
    box_->setValue(pct);
    if (!lastPump_.isValid() || lastPump_.elapsed() >= kPumpMs) Pump();
    return canceled_;
}

void QtProgress::Pump() {
    // Restarted before the events run, so a Step called from one of their handlers within kPumpMs
    // does not pump again.
    lastPump_.start();
    if (gQuietDepth == 0 && !box_->isVisible() && started_.elapsed() >= kShowAfterMs) {
        box_->show();
        box_->raise();
        box_->activateWindow();
    }
    QApplication::processEvents(QEventLoop::AllEvents);
}

bool QtProgress::eventFilter(QObject* watched, QEvent* event) {
    if (!IsUserInput(event->type())) return false;
    // Input to the box reaches it (Cancel, Escape); the rest of the program waits.
    auto* w = qobject_cast<QWidget*>(watched);
    if (box_ && w && (w == box_.get() || box_->isAncestorOf(w))) return false;
    // A message box raised during the work (ProgressQuiet) takes its answer normally.
    if (gQuietDepth > 0) return false;
    // Objects that are not widgets, such as the QWindow behind the box, must get their input, as
    // Qt passes it on from there to the widgets, where this filter sees it again.
    return w != nullptr;
}

void QtProgress::SetRange(int fromPercent, int toPercent) {
    from_ = fromPercent;
    to_ = toPercent;
}

void QtProgress::SetText(const std::string& title, const std::string& line) {
    title_ = QString::fromStdString(title);
    line_ = QString::fromStdString(line.empty() ? title : line);
    if (box_) {
        box_->setWindowTitle(title_);
        box_->setLabelText(line_);
    }
}

ProgressQuiet::ProgressQuiet() {
    // Guards may nest; the outermost one hides the boxes, and Pump shows none until the depth is
    // back at 0.
    if (gQuietDepth++ == 0)
        for (QtProgress* p : LiveBoxes())
            if (p->box()) p->box()->hide();
}

ProgressQuiet::~ProgressQuiet() {
    --gQuietDepth;  // a box still needed shows again on its next step
}

}  // namespace orvel
