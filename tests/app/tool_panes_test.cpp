/*
 * Checks that the tool bar and the toolbox stay in step with their menu items in both directions.
 * Commands show or hide a pane and set the check mark, while closing the toolbox itself must clear
 * the mark.
 */
#include "shell/tool_panes.h"

#include <gtest/gtest.h>

#include <QLayout>
#include <QMdiArea>
#include <QToolButton>

#include "shell_fixture.h"

namespace orvel::test {
namespace {

class ToolPanesTest : public ShellTest {};

TEST_F(ToolPanesTest, ToolBarTogglesAndMovesTheMdiAreaBy44Pixels) {
    ToolPanes& panes = *frame->toolPanes();
    ASSERT_FALSE(panes.IsToolBarShown());
    // Gives the top of the MDI area relative to the frame, so the frame's place on the screen has
    // no effect. The layout is activated and events run first, otherwise the position could be the
    // one from before the toggle.
    auto mdiTop = [&] {
        frame->layout()->activate();
        QApplication::processEvents();
        return frame->mdiArea()->mapTo(frame.get(), QPoint(0, 0)).y();
    };
    const int top = mdiTop();
    EXPECT_EQ(frame->Command(1023), 0);
    ASSERT_TRUE(panes.IsToolBarShown());
    EXPECT_TRUE(frame->action(1023)->isChecked());
    EXPECT_EQ(mdiTop(), top + ToolPanes::ToolBarHeight());
    frame->Command(1023);
    EXPECT_FALSE(panes.IsToolBarShown());
    EXPECT_FALSE(frame->action(1023)->isChecked());
    EXPECT_EQ(mdiTop(), top);
}

TEST_F(ToolPanesTest, ButtonsFollowTheirMenuItems) {
    frame->Command(1023);
    QAction* save = frame->action(1004);
    ASSERT_NE(save, nullptr);
    // The bar holds the menu's own QAction, so one enabled state serves both.
    EXPECT_TRUE(frame->toolPanes()->toolBar()->actions().contains(save));
    EXPECT_FALSE(save->isEnabled());  // no image yet
    ASSERT_NE(OpenRamp("t.bmp"), nullptr);
    EXPECT_TRUE(save->isEnabled());
}

TEST_F(ToolPanesTest, ToolboxCloseBoxUnchecksItsMenuItem) {
    frame->Command(10010);
    ASSERT_TRUE(frame->toolPanes()->IsToolboxShown());
    EXPECT_TRUE(frame->action(10010)->isChecked());
    const auto buttons = frame->toolPanes()->toolbox()->findChildren<QToolButton*>();
    EXPECT_EQ(buttons.size(), 10);
    // Closes the pane directly, not by command, so the change has to travel back to the action.
    frame->toolPanes()->toolbox()->close();
    QApplication::processEvents();
    EXPECT_FALSE(frame->action(10010)->isChecked());
    EXPECT_FALSE(frame->toolPanes()->IsToolboxShown());
}

}  // namespace
}  // namespace orvel::test
