/*
 * Gives the process dialogs a shared way to track Cancel, report a status, refresh a window and
 * read an integer box. The progress wrapper and ReportOutcome work as a pair: the flag set in Step
 * decides whether a cancelled status is shown.
 */
#include "app/process/process_support.h"

#include <QString>

#include "app/shell/frame_window.h"
#include "app/shell/image_canvas.h"
#include "app/shell/image_window.h"
#include "core/base/field_checks.h"

namespace orvel {

WatchedProgress::WatchedProgress(FrameWindow& frame, const std::string& title)
    : inner_(frame.dialogs().MakeProgress(title)) {}

bool WatchedProgress::Step(int64_t done, int64_t total) {
    // The flag is never cleared, so once Cancel is seen every later Step returns true. Without an
    // inner progress nothing can cancel.
    if (inner_ && inner_->Step(done, total)) cancelled_ = true;
    return cancelled_;
}

void WatchedProgress::SetRange(int fromPercent, int toPercent) {
    if (inner_) inner_->SetRange(fromPercent, toPercent);
}

void WatchedProgress::SetText(const std::string& title, const std::string& line) {
    if (inner_) inner_->SetText(title, line);
}

int ReportOutcome(Prompter& prompter, const Status& status, const WatchedProgress* progress) {
    if (status.ok()) return 0;
    // The id is still returned, so the caller knows that nothing was done.
    if (status.cancelled() && !(progress && progress->cancelled())) return status.id();
    return ReportStatus(prompter, status);
}

void RefreshImageWindow(ImageWindow& window) {
    window.view()->SetRecord(&window.record());
    window.SetImageWindowTitle();
    window.view()->viewport()->update();
}

bool ParseBoxInt(const std::string& text, int& out) {
    const auto v = ParseFieldInteger(text);
    // On failure out keeps its previous value.
    if (v) out = *v;
    return v.has_value();
}

}  // namespace orvel
