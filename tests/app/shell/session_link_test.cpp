/*
 * Takes the open images of a frame into a Session, closes them, and checks what RestoreSession
 * brings back and what it tells the user. Two tests change the saved list by hand, adding files
 * that don't exist, to see that the remaining images still open. The last one goes through the
 * menu commands instead, with the scripted file dialogs supplying the session's path, so the
 * session travels through a file on disk.
 */
#include "app/shell/session_link.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <filesystem>

#include "app/shell/image_canvas.h"
#include "core/base/msg.h"
#include "shell_fixture.h"

namespace orvel::test {
namespace {

class SessionLinkTest : public ShellTest {};

TEST_F(SessionLinkTest, ThreeImagesAtTheirZoomsComeBackAndAMissingFileIsSkipped) {
    const double zooms[] = {1.0, 4.0, 0.5};
    const char* names[] = {"a.bmp", "b.tif", "c.bmp"};
    for (int i = 0; i < 3; ++i) {
        ImageWindow* w = OpenRamp(names[i], 200, 150);
        ASSERT_NE(w, nullptr);
        w->view()->SetZoom(zooms[i], {10, 10});
    }
    QApplication::processEvents();
    const Session saved = DescribeSession(*frame);
    ASSERT_EQ(saved.images.size(), 3u);
    // The zoom is stored in 64ths: 4.0 × 64 = 256.
    EXPECT_EQ(saved.images[1].zoom64, 256u);

    for (ImageWindow* w : frame->imageWindows()) w->CloseWithoutAsking();
    // Lets the closings finish before the frame is asked for its windows, so that none of the old
    // ones is counted as restored.
    QApplication::processEvents();
    ASSERT_TRUE(frame->imageWindows().isEmpty());

    Session damaged = saved;
    // Put between the first and second images, so the restore has to carry on past a failure and
    // still keep the order. The result counts the images opened: 3 out of 4 entries.
    damaged.images.insert(damaged.images.begin() + 1, SessionImage{dir / "gone.bmp"});
    EXPECT_EQ(RestoreSession(*frame, damaged), 3);
    const auto windows = frame->imageWindows();
    ASSERT_EQ(windows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(windows[i]->record().fileName, dir / names[i]);
        EXPECT_DOUBLE_EQ(windows[i]->record().zoom, zooms[i]);
    }
}

TEST_F(SessionLinkTest, ManyMissingFilesAreListedInOneMessage) {
    ASSERT_NE(OpenRamp("kept.bmp"), nullptr);
    Session session = DescribeSession(*frame);
    for (ImageWindow* w : frame->imageWindows()) w->CloseWithoutAsking();
    QApplication::processEvents();
    for (int i = 0; i < 50; ++i)
        session.images.push_back(SessionImage{dir / ("gone" + std::to_string(i) + ".bmp")});
    // Drops whatever was logged while the image was opened and closed, so the ids below come from
    // the restore alone.
    prompter.Clear();

    EXPECT_EQ(RestoreSession(*frame, session), 1);
    ASSERT_EQ(frame->imageWindows().size(), 1);
    EXPECT_EQ(frame->imageWindows()[0]->record().fileName, dir / "kept.bmp");
    ASSERT_EQ(prompter.ids(), std::vector<int>{msg::SessionFilesMissing});
    const std::string text = prompter.log()[0].text;
    EXPECT_NE(text.find(dir / "gone0.bmp"), std::string::npos) << text;
    EXPECT_NE(text.find(dir / "gone19.bmp"), std::string::npos);
    // The message names the first 20 missing files, gone0 to gone19, and sums up the rest: 50 - 20
    // = 30.
    EXPECT_EQ(text.find(dir / "gone20.bmp"), std::string::npos);
    EXPECT_NE(text.find("and 30 more"), std::string::npos);

    // With every file there, nothing is said.
    const Session whole = DescribeSession(*frame);
    for (ImageWindow* w : frame->imageWindows()) w->CloseWithoutAsking();
    QApplication::processEvents();
    prompter.Clear();
    EXPECT_EQ(RestoreSession(*frame, whole), 1);
    EXPECT_TRUE(prompter.ids().empty());
}

TEST_F(SessionLinkTest, SaveAsThenOpenRestoresTheImages) {
    Settings settings;
    ConnectSessions(*frame, settings, nullptr);
    ASSERT_NE(OpenRamp("one.bmp"), nullptr);
    const std::string file = dir / "work.ses";
    // The scripted dialogs hand out queued names one per call, so each command that asks for a
    // session file needs its own entry pushed first.
    dialogs.sessionNames.push_back(file);
    EXPECT_EQ(frame->Command(cmd::SaveSessionAs), 0);
    ASSERT_TRUE(std::filesystem::exists(file));
    for (ImageWindow* w : frame->imageWindows()) w->CloseWithoutAsking();
    QApplication::processEvents();

    dialogs.sessionNames.push_back(file);
    EXPECT_EQ(frame->Command(cmd::OpenSession), 0);
    ASSERT_EQ(frame->imageWindows().size(), 1);
    EXPECT_EQ(frame->imageWindows()[0]->record().fileName, dir / "one.bmp");

    dialogs.sessionNames.push_back("");  // a cancelled open changes nothing
    EXPECT_EQ(frame->Command(cmd::OpenSession), msg::OperationCanceled);
    EXPECT_EQ(frame->imageWindows().size(), 1);
}

}  // namespace
}  // namespace orvel::test
