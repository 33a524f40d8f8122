#pragma once
// Small pieces every overlay dialog shares: telling a user's No from a progress Cancel, the
// reports of the core's results, and repainting the image after planes or the LUT changed.

#include <QColor>
#include <QString>

#include "core/base/progress.h"
#include "core/base/prompter.h"
#include "core/base/status.h"
#include "core/image/palette.h"

namespace orvel {

class ImageWindow;

/// Passes steps on and remembers whether the user pressed Cancel, so that a cancelled result
/// after a No to a question (already answered, nothing to show) is told apart from a cancelled
/// progress box (which shows the cancel report).
class CancelTracker final : public Progress {
  public:
    explicit CancelTracker(Progress& inner) : inner_(inner) {}
    bool Step(int64_t done, int64_t total) override {
        const bool stop = inner_.Step(done, total);
        cancelled_ |= stop;
        return stop;
    }
    void SetRange(int from, int to) override { inner_.SetRange(from, to); }
    void SetText(const std::string& title, const std::string& line) override {
        inner_.SetText(title, line);
    }
    bool cancelled() const { return cancelled_; }

  private:
    Progress& inner_;
    bool cancelled_ = false;
};

/// Shows the report of `status` unless it needs none (ok, or a cancel that came from a No
/// rather than from the progress box). Returns the status id.
int ReportOutcome(Prompter& prompter, const Status& status, bool progressCancelled);

/// The plane bitmaps, their switches or colours changed: repaint the image window.
void RepaintOverlays(ImageWindow& window);
/// Only the record's LUT changed.
void RepaintLut(ImageWindow& window);
/// The image pixels changed (a committed LUT).
void RepaintImage(ImageWindow& window);

inline QColor ToQColor(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

/// "Overlay 1 (Red)" … "Overlay 4 (Yellow)".
QString OverlayName(int index);

}  // namespace orvel
