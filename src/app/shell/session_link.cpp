/*
 * Turns the frame's image windows into a Session and back. Saving walks the open windows and
 * records file, geometry, zoom, scroll position and window state for those that have a file.
 * Restoring goes through RestoreSessionImages with a FrameSessionHost, which opens the windows and
 * gathers missing files on the way for one closing message. The two commands wrap this with path
 * choice, file access and failure reports, and share the session paths kept in the frame's last
 * choices.
 */
#include "app/shell/session_link.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <memory>

#include "app/shell/commands.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_canvas.h"
#include "app/shell/image_files.h"
#include "app/shell/image_window.h"
#include "core/base/file_util.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"

namespace orvel {

namespace {

// Session paths live for the frame's run: its first Save Session As asks for a name.
SessionPaths& Paths(FrameWindow& frame) {
    return frame.lastChoices().sessionPaths;
}
}  // namespace

int FrameSessionHost::RestoreImage(const SessionImage& item, double zoom,
                                   const std::optional<SessionRect>& rect, uint32_t style) {
    // A session often outlives some of its files; those are listed once at the end, not
    // reported one box each.
    if (!FileExists(item.file)) {
        missing_.push_back(item.file);
        return kItemOpenFailed;
    }
    OpenImageRequest request;
    request.fileName = item.file;
    request.ask = false;
    request.zoom = zoom;
    // Declared outside the if because the request holds a pointer to it until OpenImageFile has
    // run.
    QRect r;
    if (rect) {
        r = QRect(rect->left, rect->top, rect->width(), rect->height());
        request.rect = &r;
    }
    ImageWindow* w = OpenImageFile(frame_, request);
    // A file that exists but does not open fails here without joining missing_, so the closing
    // message does not list it.
    if (!w) return kItemOpenFailed;
    w->view()->SetScroll(item.scrollX, item.scrollY);
    if (style & kStyleMinimize) w->showMinimized();
    return kItemDone;
}

std::vector<SessionImage> FrameSessionHost::DescribeImages() {
    std::vector<SessionImage> out;
    for (ImageWindow* w : frame_.imageWindows()) {
        const ImageRecord& rec = w->record();
        // Images without a file cannot be reopened; a session keeps only what it can restore.
        if (!rec.hasFile) continue;
        SessionImage item;
        item.file = rec.fileName;
        // For a minimised or maximised window the normal geometry is taken, so the session keeps
        // the size it returns to, while the state itself goes into the style bits.
        const QRect g = w->isMinimized() || w->isMaximized() ? w->normalGeometry() : w->geometry();
        // Right and bottom are one past the last pixel: left 10 and width 200 give 210, where
        // QRect::right() would give 209.
        item.rect = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        item.zoom64 = StoredZoom(rec.zoom);
        item.scrollX = w->view()->horizontalScrollBar()->value();
        item.scrollY = w->view()->verticalScrollBar()->value();
        item.style =
            (w->isMinimized() ? kStyleMinimize : 0u) | (w->isMaximized() ? kStyleMaximize : 0u);
        item.hasFile = true;
        out.push_back(item);
    }
    return out;
}

Session DescribeSession(FrameWindow& frame) {
    FrameSessionHost host(frame);
    Session s;
    s.images = host.DescribeImages();
    return s;
}

int RestoreSession(FrameWindow& frame, const Session& session) {
    FrameSessionHost host(frame);
    const QSize area = frame.mdiArea()->viewport()->size();
    const RestoreResult r = RestoreSessionImages(session, host, area.width(), area.height());
    const auto windows = frame.imageWindows();
    if (r.maximise >= 0 && !windows.isEmpty()) windows.last()->showMaximized();
    if (!host.missing().empty()) {
        // With 23 missing files the box lists 20 names and then "… and 3 more".
        constexpr size_t kListed = 20;  // keeps the box on the screen
        std::string list;
        for (size_t i = 0; i < host.missing().size() && i < kListed; ++i)
            list += host.missing()[i] + "\n";
        if (host.missing().size() > kListed)
            list += "… and " + std::to_string(host.missing().size() - kListed) + " more\n";
        list.pop_back();
        MessageBoxById(frame.prompter(), msg::SessionFilesMissing, kButtonOk | kIconWarning, list);
    }
    return r.restored;
}

void ConnectSessions(FrameWindow& frame, Settings& settings, std::function<void()> applySettings) {
    // The handlers hold frame and settings by reference, so both must outlive the registered
    // commands; applySettings is copied.
    frame.RegisterFrameCommand(cmd::OpenSession, [&frame, &settings, applySettings] {
        const std::string path =
            frame.dialogs().ChooseSessionFile(false, Paths(frame).PathForSaveAs());
        if (path.empty()) return msg::OperationCanceled;
        Session session;
        if (Status st = LoadSessionFile(path, settings, session); !st)
            return ReportSessionFailure(frame.prompter(), st);
        // Reached after a successful load, so a path whose load failed is not remembered.
        // applySettings then runs before the images are reopened.
        Paths(frame).Remember(path, false);
        if (applySettings) applySettings();
        RestoreSession(frame, session);
        return 0;
    });
    frame.RegisterFrameCommand(cmd::SaveSessionAs, [&frame, &settings] {
        std::string path = Paths(frame).PathForSaveAs();
        if (path.empty()) path = frame.dialogs().ChooseSessionFile(true, {});
        if (path.empty()) return msg::OperationCanceled;
        if (Status st = SaveSessionFile(path, settings, DescribeSession(frame)); !st)
            return ReportSessionFailure(frame.prompter(), st);
        Paths(frame).Remember(path, true);
        return 0;
    });
}

}  // namespace orvel
