#pragma once
// Sessions on the frame: the image windows of the last session come back at start-up and are
// kept at exit, and Open Session / Save Session As work on files of the user's choice.

#include <functional>
#include <memory>

#include "core/base/msg.h"
#include "core/base/settings.h"
#include "core/io/session.h"

namespace orvel {

class FrameWindow;

/// The image-window side of a session, on the frame's MDI area.
class FrameSessionHost final : public SessionHost {
  public:
    explicit FrameSessionHost(FrameWindow& frame) : frame_(frame) {}
    int RestoreImage(const SessionImage& item, double zoom, const std::optional<SessionRect>& rect,
                     uint32_t style) override;
    std::vector<SessionImage> DescribeImages() override;

    /// The image files RestoreImage did not find, in session order (reported together, once).
    const std::vector<std::string>& missing() const { return missing_; }

  private:
    FrameWindow& frame_;
    std::vector<std::string> missing_;
};

/// The open image windows as a session.
Session DescribeSession(FrameWindow& frame);

/// Reopens the images of `session` in the frame; a file that cannot be opened is skipped and
/// the rest are restored. Files that are missing are listed in one message at the end
/// (msg::SessionFilesMissing). Returns how many came back.
int RestoreSession(FrameWindow& frame, const Session& session);

/// Registers Open Session (cmd::OpenSession) and Save Session As (cmd::SaveSessionAs).
/// `settings` is the program's table: a session file carries the settings too. `applySettings` is
/// called after a session file replaced them.
void ConnectSessions(FrameWindow& frame, Settings& settings, std::function<void()> applySettings);

}  // namespace orvel
