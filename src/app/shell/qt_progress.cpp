#include "shell/qt_progress.h"

#include <QApplication>

namespace orvel {

QtProgress::QtProgress(const QString& title, QWidget* parent)
    : box_(std::make_unique<QProgressDialog>(title, "Cancel", 0, 100, parent)) {
    box_->setWindowTitle(title);
    box_->setWindowModality(Qt::ApplicationModal);
    box_->setMinimumDuration(400);
    box_->setAutoClose(false);
    box_->setAutoReset(false);
    box_->setValue(0);
}

bool QtProgress::Step(int64_t done, int64_t total) {
    const int64_t span = to_ - from_;
    const int pct =
        total > 0 ? static_cast<int>(from_ + span * std::min(done, total) / total) : to_;
    box_->setValue(pct);  // pumps events once the box is up
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return box_->wasCanceled();
}

void QtProgress::SetRange(int fromPercent, int toPercent) {
    from_ = fromPercent;
    to_ = toPercent;
}

void QtProgress::SetText(const std::string& title, const std::string& line) {
    box_->setWindowTitle(QString::fromStdString(title));
    box_->setLabelText(QString::fromStdString(line.empty() ? title : line));
}

}  // namespace orvel
