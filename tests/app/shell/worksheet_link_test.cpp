/*
 * Drives the shell's menu commands against a data worksheet and checks what the user would see:
 * enabled and checked actions, questions asked, and windows left open. The fixture links a
 * WorksheetController to the frame but does not start a worksheet, so each test calls
 * StartWorksheet itself. Commands go in through frame->Command, and scripted answers in the
 * prompter stand in for message boxes.
 */
#include <QMdiArea>

#include "app/shell/worksheet_link.h"
#include "app/worksheet/worksheet_controller.h"
#include "core/base/msg.h"
#include "core/base/settings.h"
#include "shell_fixture.h"

namespace orvel::test {
namespace {

class WorksheetLinkTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        worksheet = std::make_unique<WorksheetController>(frame->mdiArea(), table, prompter);
        // Answers each request for a file name with none, so no test waits on a file dialog.
        worksheet->setFileNameAsker([](bool, const std::string&) { return std::nullopt; });
        ConnectWorksheet(*frame, *worksheet, table, [] { return Status(); });
    }
    void TearDown() override {
        // The order matters: the worksheet windows close while the frame is still there, and the
        // controller, which the frame was linked to by reference, is released only after the base
        // TearDown.
        worksheet->CloseAll();
        ShellTest::TearDown();
        worksheet.reset();
    }
    Settings table;
    std::unique_ptr<WorksheetController> worksheet;
};

TEST_F(WorksheetLinkTest, DataCommandsFollowTheWorksheet) {
    EXPECT_FALSE(frame->action(cmd::DisplayStatistics)->isEnabled());
    EXPECT_TRUE(frame->action(cmd::DisplayWorksheet)->isEnabled());
    StartWorksheet(*frame, *worksheet, false);
    QApplication::processEvents();
    ASSERT_NE(frame->worksheetWindow(), nullptr);
    for (int id : {cmd::DisplayStatistics, cmd::Transforms, cmd::DisplayPlot, cmd::PlotSetup,
                   cmd::Cut, cmd::Copy, cmd::Paste, cmd::Delete})
        EXPECT_TRUE(frame->action(id)->isEnabled()) << id;
    EXPECT_TRUE(frame->action(cmd::ObjectClassify)->isEnabled());  // classification
    // The same command opens and closes the statistics, and the check mark must follow both ways.
    frame->Command(cmd::DisplayStatistics);
    EXPECT_TRUE(frame->action(cmd::DisplayStatistics)->isChecked());
    frame->Command(cmd::DisplayStatistics);
    EXPECT_FALSE(frame->action(cmd::DisplayStatistics)->isChecked());
}

TEST_F(WorksheetLinkTest, WorksheetTakesItsOwnEditCommands) {
    StartWorksheet(*frame, *worksheet, false);
    frame->mdiArea()->setActiveSubWindow(frame->worksheetWindow());
    // No image is open: the worksheet's Copy still works instead of "needs an image".
    EXPECT_EQ(frame->Command(cmd::Copy), 0);
    EXPECT_TRUE(prompter.ids().empty());
    // Other image commands pass on to the current image window (none here: nothing).
    EXPECT_EQ(frame->Command(cmd::ZoomIn), 0);
    EXPECT_TRUE(prompter.ids().empty());
}

TEST_F(WorksheetLinkTest, ExitAsksAboutAChangedWorksheetFirst) {
    StartWorksheet(*frame, *worksheet, false);
    ImageWindow* w = OpenRamp("a.bmp");
    ASSERT_NE(w, nullptr);
    w->record().modified = 1;
    worksheet->sheet().PutWorksheetValue(0, 0, 1.5);
    // One answer is queued and one question expected. Cancel at the worksheet question stops the
    // exit before the changed image is asked about, so both the frame and its image stay.
    prompter.Push(kAnswerCancel);
    frame->Command(cmd::Exit);
    QApplication::processEvents();
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::SaveChangedWorksheet});
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->imageWindows().size(), 1);
}

TEST_F(WorksheetLinkTest, CloseAllMinimisesTheWorksheet) {
    StartWorksheet(*frame, *worksheet, false);
    ASSERT_NE(OpenRamp("a.bmp"), nullptr);
    frame->Command(cmd::CloseAll);
    QApplication::processEvents();
    EXPECT_TRUE(frame->imageWindows().isEmpty());
    ASSERT_NE(frame->worksheetWindow(), nullptr);
    EXPECT_TRUE(frame->worksheetWindow()->isMinimized());
}

}  // namespace
}  // namespace orvel::test
