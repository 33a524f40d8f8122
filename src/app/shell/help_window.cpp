#include "shell/help_window.h"

#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "shell/commands.h"

namespace orvel {

namespace {
QString PagePath(int context) {
    return QString(":/help/%1.html").arg(context);
}
}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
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

void HelpWindow::ShowContext(int context) {
    shown_ = HasPage(context) ? context : kHelpIndexContext;
    browser_->setSource(QUrl("qrc" + PagePath(shown_)));
    show();
    raise();
}

}  // namespace orvel
