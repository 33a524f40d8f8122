/*
 * Checks that message boxes raised through the real prompter carry the right caption, icon,
 * buttons and answer, and that the input lock counts its nesting. A box blocks its caller, so a
 * timer queued beforehand fires inside the box's own event loop, copies what is shown into a Seen
 * and clicks the answer; the expectations read that copy once the call has returned. The lock test
 * logs the hook's calls and compares the log with the expected transitions.
 */
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/shell/qt_prompter.h"
#include "app/shell/user_input.h"
#include "core/base/msg.h"

namespace orvel {
namespace {

struct Seen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // Starts at -1 so that a box nobody looked at can't pass for a lock depth of 0 or 1.
    int lockDepth = -1;
};

// Answers the next message box with `answer` once it is up, noting what it showed.
void AnswerNextBox(Seen* seen, QMessageBox::StandardButton answer) {
    // Has to be queued before the call that opens the box, since that call returns after the
    // answer. The lambda copies the pointer, so the Seen must outlive the timer.
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        seen->buttons = box->standardButtons();
        seen->lockDepth = UserInputLockDepth();
        box->button(answer)->click();
    });
}

TEST(QtPrompter, BoxesCarryCaptionIconButtonsAndAnswer) {
    QtPrompter prompter;
    Seen seen;
    AnswerNextBox(&seen, QMessageBox::No);
    EXPECT_EQ(MessageBoxById(prompter, msg::SaveChangedImage, kButtonsYesNoCancel | kIconQuestion,
                             "a.bmp"),
              kAnswerNo);
    EXPECT_EQ(seen.title, "Orvel");
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_TRUE(seen.text.contains("a.bmp"));
    EXPECT_EQ(seen.lockDepth, 1);  // the interface is locked while the box is up
    EXPECT_EQ(UserInputLockDepth(), 0);

    AnswerNextBox(&seen, QMessageBox::Ok);
    EXPECT_EQ(MessageBoxById(prompter, msg::NeedsImageWindow, kButtonOk), kAnswerOk);
    EXPECT_EQ(seen.icon, QMessageBox::Warning);  // style 0 shows the warning icon
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);

    AnswerNextBox(&seen, QMessageBox::Ok);
    ReportCancelled(prompter);
    EXPECT_EQ(seen.title, "Operation Cancelled");
}

TEST(UserInput, LockNestsAndOnlyTheOutermostLevelActs) {
    std::vector<bool> calls;
    SetUserInputHook([&](bool enabled) { calls.push_back(enabled); });
    EnableUserInput(false);
    EnableUserInput(false);
    EXPECT_FALSE(MouseTasksEnabled());
    // The depth goes from 2 to 1 here, so the hook stays silent; it hears the steps from 0 to 1
    // and from 1 to 0.
    EnableUserInput(true);
    EXPECT_EQ(calls, std::vector<bool>{false});
    EnableUserInput(true);
    EnableUserInput(true);  // one too many changes nothing
    EXPECT_EQ(calls, (std::vector<bool>{false, true}));
    EXPECT_TRUE(MouseTasksEnabled());
    EXPECT_EQ(UserInputLockDepth(), 0);
    // The hook refers to the local vector, so it has to be taken out before the test returns.
    SetUserInputHook({});
}

}  // namespace
}  // namespace orvel
