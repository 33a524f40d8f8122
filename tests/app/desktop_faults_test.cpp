// The desktop as people meet it: real message boxes and dialogs answered by clicking, the real
// progress box, and (in the *Wm suites) a real window manager moving activation and focus.

#include <gtest/gtest.h>

#include "base/prompter.h"
#include "desktop_test.h"
#include "shell/image_window.h"

namespace orvel::test {
namespace {

using ActiveWindowWm = DesktopTest;

// With two images open, closing a dialog or a message box must leave the image that was
// active active, so the next command acts on it.
TEST_F(ActiveWindowWm, ClosingADialogOrAMessageKeepsTheActiveImage) {
    ORVEL_NEEDS_WM();
    ImageWindow* first = OpenRamp("first.bmp");
    ImageWindow* second = OpenRamp("second.bmp", 40, 30);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(Active(), second);
    for (ImageWindow* chosen : {second, first}) {
        frame->mdiArea()->setActiveSubWindow(chosen);
        ASSERT_EQ(Active(), chosen);
        {
            ModalClicker clicker({"OK"});
            frame->Command(cmd::ImageInformation);
            ASSERT_EQ(clicker.seen.size(), 1u);
        }
        QTest::qWait(100);  // the window manager hands activation back
        EXPECT_EQ(Active(), chosen) << "after Image Information";
        {
            ModalClicker clicker({"OK"});
            MessageBoxById(prompter, 16390, MB_OK | MB_ICONINFORMATION);
            ASSERT_EQ(clicker.seen.size(), 1u);
        }
        QTest::qWait(100);
        EXPECT_EQ(Active(), chosen) << "after a message";
        EXPECT_EQ(frame->currentImageWindow(), chosen);
    }
}

}  // namespace
}  // namespace orvel::test
