/*
 * Checks the status line readout that follows the mouse over an image, and the commands that set
 * the size and shape of the frame's cursor window.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/shell/status_line.h"
#include "shell_fixture.h"

namespace orvel::test {
namespace {

using ReadoutTest = ShellTest;

TEST_F(ReadoutTest, MouseMovesShowTheReadout) {
    ImageWindow* w = OpenRamp("a.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    // Viewport row 0 of a 48-row image is Y 47, and the ramp there holds 5 + 3 * 47 = 146.
    QTest::mouseMove(w->view()->viewport(), QPoint(5, 0));
    // On a real display the move comes back from the server a moment later.
    for (int i = 0; i < 100 && frame->statusLine()->text().isEmpty(); ++i) QTest::qWait(10);
    EXPECT_EQ(frame->statusLine()->text(), "Uncal. X: 005   Y: 047   Uncal. Inten: 146   ");
}

TEST_F(ReadoutTest, CursorWindowSizeAndShapeCommands) {
    ASSERT_NE(OpenRamp("a.bmp"), nullptr);  // commands of the image windows
    EXPECT_TRUE(frame->action(cmd::CursorSize1)->isChecked());
    EXPECT_EQ(frame->Command(cmd::CursorSize7), 0);
    EXPECT_EQ(frame->cursorWindow().index, 3);
    // Size commands have consecutive ids, so CursorSize1 + 3 is CursorSize7, and choosing it must
    // uncheck the others.
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(frame->action(cmd::CursorSize1 + k)->isChecked(), k == 3) << k;
    frame->Command(cmd::SquareCursor);
    EXPECT_FALSE(frame->cursorWindow().round);
    EXPECT_TRUE(frame->action(cmd::SquareCursor)->isChecked());
    EXPECT_FALSE(frame->action(cmd::RoundCursor)->isChecked());
    frame->Command(cmd::RoundCursor);
    EXPECT_TRUE(frame->cursorWindow().round);
}

}  // namespace
}  // namespace orvel::test
