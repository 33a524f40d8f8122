#include "app/shell/help_window.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/shell/commands.h"
#include "core/base/window_placement.h"

namespace orvel {

namespace {
QString PagePath(int context) {
    return QString(":/help/%1.html").arg(context);
}
}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window), home_(parent) {
    setObjectName("HelpWindow");
    setWindowTitle("Orvel Help");
    browser_ = new QTextBrowser(this);
    browser_->setOpenLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(560, 480);
}

bool HelpWindow::HasPage(int context) {
    return QFile::exists(PagePath(context));
}

void HelpWindow::Reparent(QWidget* owner) {
    if (parentWidget() == owner) return;
    const bool visible = isVisible();
    const QRect place = geometry();
    if (QWidget* old = parentWidget(); old && old != home_) old->removeEventFilter(this);
    setParent(owner, Qt::Window);
    setGeometry(place);
    if (owner && owner != home_) owner->installEventFilter(this);
    if (visible) show();
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
    // The dialog it stood in front of is going: the window belongs to the frame again.
    if (watched == parentWidget() && event->type() == QEvent::Hide) {
        Reparent(home_);
        // The frame comes forward as the dialog goes; the page being read stays in front of
        // it rather than vanishing behind it.
        if (isVisible())
            QTimer::singleShot(0, this, [this] {
                if (isVisible()) raise();
            });
    }
    return QWidget::eventFilter(watched, event);
}

void HelpWindow::Place(const QWidget& owner, bool beside) {
    const QScreen* screen = owner.screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect ref = owner.frameGeometry();
    QPoint at;
    if (beside) {
        const ScreenPoint p = PlaceWindowBeside(
            {ref.left(), ref.top(), ref.right() + 1, ref.bottom() + 1}, {width(), height()},
            {area.left(), area.top(), area.right() + 1, area.bottom() + 1});
        at = QPoint(p.x, p.y);
    } else {
        at = ref.center() - QPoint(width() / 2, height() / 2);
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
    }
    move(at);
}

void HelpWindow::ShowContext(int context) {
    shown_ = HasPage(context) ? context : kHelpIndexContext;
    browser_->setSource(QUrl("qrc" + PagePath(shown_)));
    // A window outside the modal dialog would be blocked by it and hidden behind it; as the
    // dialog's own window it can be read, scrolled and followed while the dialog waits.
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* owner = modal && modal != this ? modal : home_;
    Reparent(owner);
    // Opened afresh it would keep the place it had before it was ever shown: the screen's
    // corner, over the frame's menus and with the title bar off the screen. A dialog's help
    // goes beside the dialog, other help over the middle of the frame.
    if (!isVisible() && owner) Place(*owner, owner != home_);
    show();
    raise();
    activateWindow();
}

}  // namespace orvel
