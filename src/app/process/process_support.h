#pragma once
// What the process dialogs share: a progress that remembers whether the user cancelled, and
// the refresh of an image window whose record was changed in place.

#include <memory>
#include <string>

#include "core/base/progress.h"
#include "core/base/prompter.h"
#include "core/base/status.h"

namespace orvel {

class FrameWindow;
class ImageWindow;

/// Forwards to the frame's progress box and remembers a Cancel, so that a cancelled run
/// (which reports "Operation Cancelled") can be told from a question the user declined
/// (which reports nothing): both come back as msg::OperationCanceled.
class WatchedProgress : public Progress {
  public:
    WatchedProgress(FrameWindow& frame, const std::string& title);
    bool Step(int64_t done, int64_t total) override;
    void SetRange(int fromPercent, int toPercent) override;
    void SetText(const std::string& title, const std::string& line) override;
    bool cancelled() const { return cancelled_; }

  private:
    std::unique_ptr<Progress> inner_;
    bool cancelled_ = false;
};

/// Shows a failed status: the cancel report only when the progress saw Cancel, nothing for
/// a declined question. Returns the status id (0 on success).
int ReportOutcome(Prompter& prompter, const Status& status, const WatchedProgress* progress);

/// The window's record was replaced or resized in place: rebuild its display and title.
void RefreshImageWindow(ImageWindow& window);

/// The integer a box holds (leading and trailing blanks allowed); false when it holds none.
bool ParseBoxInt(const std::string& text, int& out);

}  // namespace orvel
