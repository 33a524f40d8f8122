/*
 * Checks the tool bar and the toolbox against the menu items that show them: toggling, check
 * marks, enabling, and the room the bar takes from the MDI area. Commands go through the frame,
 * and the panes, their actions and their buttons are then read back. The last test renders every
 * button's icon and compares the pictures with one another.
 */
#include "app/shell/tool_panes.h"

#include <gtest/gtest.h>

#include <QImage>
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
    // Activating the layout and running the pending events makes the new geometry take effect
    // before it is read; otherwise the position could be the one from before the toggle.
    auto mdiTop = [&] {
        frame->layout()->activate();
        QApplication::processEvents();
        return frame->mdiArea()->mapTo(frame.get(), QPoint(0, 0)).y();
    };
    const int top = mdiTop();
    EXPECT_EQ(frame->Command(cmd::ToolBar), 0);
    ASSERT_TRUE(panes.IsToolBarShown());
    EXPECT_TRUE(frame->action(cmd::ToolBar)->isChecked());
    EXPECT_EQ(mdiTop(), top + ToolPanes::ToolBarHeight());
    frame->Command(cmd::ToolBar);
    EXPECT_FALSE(panes.IsToolBarShown());
    EXPECT_FALSE(frame->action(cmd::ToolBar)->isChecked());
    EXPECT_EQ(mdiTop(), top);
}

TEST_F(ToolPanesTest, ButtonsFollowTheirMenuItems) {
    frame->Command(cmd::ToolBar);
    QAction* save = frame->action(cmd::SaveImageAs);
    ASSERT_NE(save, nullptr);
    // The bar holds the menu's own QAction rather than a copy, so one enabled state serves both
    // places.
    EXPECT_TRUE(frame->toolPanes()->toolBar()->actions().contains(save));
    EXPECT_FALSE(save->isEnabled());  // no image yet
    ASSERT_NE(OpenRamp("t.bmp"), nullptr);
    EXPECT_TRUE(save->isEnabled());
}

TEST_F(ToolPanesTest, ToolboxCloseBoxUnchecksItsMenuItem) {
    frame->Command(cmd::Toolbox);
    ASSERT_TRUE(frame->toolPanes()->IsToolboxShown());
    EXPECT_TRUE(frame->action(cmd::Toolbox)->isChecked());
    const auto buttons = frame->toolPanes()->toolbox()->findChildren<QToolButton*>();
    EXPECT_EQ(buttons.size(), 10);
    frame->toolPanes()->toolbox()->close();
    QApplication::processEvents();
    EXPECT_FALSE(frame->action(cmd::Toolbox)->isChecked());
    EXPECT_FALSE(frame->toolPanes()->IsToolboxShown());
}

// Every button's picture comes from a resource; a name missing from the resources would leave
// a blank button, and the pictures must differ from one another.
TEST_F(ToolPanesTest, EveryButtonShowsItsOwnPicture) {
    frame->Command(cmd::ToolBar);
    frame->Command(cmd::Toolbox);
    QList<QIcon> icons;
    for (QAction* a : frame->toolPanes()->toolBar()->actions())
        if (!a->isSeparator()) icons.push_back(a->icon());
    for (QToolButton* b : frame->toolPanes()->toolbox()->findChildren<QToolButton*>())
        icons.push_back(b->icon());
    // Ten of these are the toolbox buttons counted in the test above, which leaves 15 for the tool
    // bar without its separators.
    ASSERT_EQ(icons.size(), 25);
    QList<QImage> pictures;
    for (const QIcon& icon : icons) {
        const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(32, 32));
        int inked = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) inked += qAlpha(image.pixel(x, y)) > 128;
        // Counts pixels more than half opaque, out of 32 × 32 = 1024. A blank picture gives 0; the
        // streamed number is the position of the button at fault.
        EXPECT_GT(inked, 20) << pictures.size();
        EXPECT_FALSE(pictures.contains(image)) << pictures.size();
        pictures.push_back(image);
    }
    // An unknown name must give an icon that is transparent in the middle, which is why the ink
    // count above can tell a missing resource from a real picture.
    const QImage unknown = ToolIcon("no such tool").pixmap(32, 32).toImage();
    EXPECT_EQ(qAlpha(unknown.pixel(16, 16)), 0);
}

}  // namespace
}  // namespace orvel::test
