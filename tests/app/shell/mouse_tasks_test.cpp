/*
 * Checks how the frame hands mouse input to the task of the current mode. Tests register factories
 * that return recording tasks, switch modes by command or swap tasks directly, and then read what
 * each recorder saw.
 */
#include "app/shell/mouse_tasks.h"

#include <gtest/gtest.h>

#include <QTest>

#include "core/base/msg.h"
#include "shell_fixture.h"

namespace orvel::test {
namespace {

// Counts its starts and stops and keeps a copy of each event, so a test can check them after the
// call.
class RecordingTask : public MouseTask {
  public:
    std::vector<MouseEventInfo> events;
    int started = 0, stopped = 0;
    void OnMouse(ImageWindow&, const MouseEventInfo& e) override { events.push_back(e); }
    void Started() override { ++started; }
    void Stopped() override { ++stopped; }
};

class MouseTasksTest : public ShellTest {};

TEST_F(MouseTasksTest, ModeCommandsInstallTheirTaskAndCheckTheirItem) {
    auto manual = std::make_shared<RecordingTask>();
    auto selection = std::make_shared<RecordingTask>();
    // The factory returns the same shared object each time, so the test can inspect the very task
    // that the frame installed.
    frame->RegisterModeTask(kManualMode, [manual] { return manual; });
    frame->RegisterModeTask(kSelectionMode, [selection] { return selection; });
    EXPECT_EQ(frame->mouseTask(), selection.get());  // the start-up mode takes its task

    ImageWindow* w = OpenRamp("m.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(frame->Command(cmd::ManualMode), 0);
    EXPECT_EQ(frame->mode(), kManualMode);
    EXPECT_TRUE(frame->action(cmd::ManualMode)->isChecked());
    EXPECT_FALSE(frame->action(cmd::SelectionMode)->isChecked());
    EXPECT_EQ(frame->mouseTask(), manual.get());
    // Leaving selection mode stops its task exactly once.
    EXPECT_EQ(selection->stopped, 1);

    QTest::mouseClick(w->view()->viewport(), Qt::LeftButton, {}, QPoint(5, 0));
    ASSERT_GE(manual->events.size(), 2u);
    // The press and release are taken from the end of the list because other events may have been
    // recorded before them.
    const MouseEventInfo& down = manual->events[manual->events.size() - 2];
    EXPECT_EQ(down.kind, MouseEventKind::LeftDown);
    EXPECT_TRUE(down.onImage);
    EXPECT_EQ(down.pixel, (IntPoint{5, 47}));  // the top row of the window is row 47
    EXPECT_EQ(manual->events.back().kind, MouseEventKind::LeftUp);
}

TEST_F(MouseTasksTest, TemporaryTaskPutsThePreviousBackAndBadModesAreRefused) {
    auto base = std::make_shared<RecordingTask>();
    frame->RegisterModeTask(kSelectionMode, [base] { return base; });
    auto temp = std::make_shared<RecordingTask>();
    // SetMouseTask returns the task it replaces; the caller keeps it and hands it back to restore
    // it.
    std::shared_ptr<MouseTask> kept = frame->SetMouseTask(temp);
    EXPECT_EQ(kept.get(), base.get());
    frame->SetMouseTask(kept);
    EXPECT_EQ(frame->mouseTask(), base.get());
    // An unknown mode gives -1 and an internal error message, and the current mode stays.
    EXPECT_EQ(frame->SetMode(3), -1);
    EXPECT_EQ(prompter.ids().back(), msg::InternalError);
    EXPECT_EQ(frame->mode(), kSelectionMode);
}

TEST_F(MouseTasksTest, EveryModeHasItsCommand) {
    ASSERT_NE(OpenRamp("g.bmp"), nullptr);
    for (int id : {cmd::ManualMode, cmd::FloodMode, cmd::AnnotationMode, cmd::SelectionMode})
        EXPECT_TRUE(frame->IsBuilt(id)) << id;
}

}  // namespace
}  // namespace orvel::test
