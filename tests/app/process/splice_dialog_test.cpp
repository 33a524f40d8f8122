/*
 * Runs Image Splice from its dialog to the finished image. Start() picks a top and a bottom image,
 * after which a splice task takes over the frame's mouse and asks for one registration point in
 * each image, the top one first. The points may be clicked in the windows or typed into the point
 * dialog, and the second one completes the splice and puts the result in the bottom window. While
 * the task runs the menus other than Help are locked; ending it brings back the selection task. A
 * cancelled splice reopens the first dialog, so tests that cancel must set a new dialog script
 * beforehand.
 */
#include "app/process/splice_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcutEvent>
#include <QTest>
#include <array>

#include "app/process/selection_mode.h"
#include "app/shell/commands.h"
#include "app/shell/help_window.h"
#include "app/shell/image_canvas.h"
#include "app/shell/status_line.h"
#include "core/base/msg.h"
#include "core/base/string_table.h"
#include "process_fixture.h"

namespace orvel::test {
namespace {

// One value throughout, so a pixel of the result tells which of the two images it came from.
Dib Solid(int w, int h, uint8_t v) {
    Dib d = DibCreate(w, h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d.row(y)[x] = v;
    return d;
}

class SpliceTest : public ProcessTest {
  protected:
    // A test may end with a splice still running. Cancelling brings the first dialog back, and the
    // script left by Start() would choose images again, so a rejecting one is put in its place
    // before events are processed.
    void TearDown() override {
        if (auto running = ActiveSplice(*frame)) running->Cancel();
        dialogs.onDialog = [](QDialog&) { return int(QDialog::Rejected); };
        QApplication::processEvents();
        ProcessTest::TearDown();
    }
    /// Runs Image Splice choosing `top` and `bottom` and pressing OK.
    int Start(ImageWindow* top, ImageWindow* bottom) {
        // The windows are captured by value because the script stays in dialogs.onDialog after
        // this call returns.
        return RunWith<SpliceDialog>(cmd::ImageSplice, [top, bottom](SpliceDialog& d) {
            // Entries are found by document id, so neither the list order nor equal titles matter.
            // Ok() runs the dialog's own checks, and when it returns false the dialog is rejected
            // and no splice starts.
            d.topList()->setCurrentIndex(
                d.topList()->findData(QVariant::fromValue<qulonglong>(top->document().id())));
            d.bottomList()->setCurrentIndex(
                d.bottomList()->findData(QVariant::fromValue<qulonglong>(bottom->document().id())));
            return d.Ok() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
    }
    /// A click at viewport point `p` (never (0, 0), which QTest takes for the centre).
    static void Click(ImageWindow* w, QPoint p) {
        QTest::mouseMove(w->view()->viewport(), p);
        QTest::mouseClick(w->view()->viewport(), Qt::LeftButton, {}, p);
        QApplication::processEvents();
    }
    // Counts repeated openings of one dialog, which shows whether a cancel brought it back.
    static int Count(const std::vector<std::string>& v, const std::string& s) {
        return static_cast<int>(std::count(v.begin(), v.end(), s));
    }
};

TEST_F(SpliceTest, ClickedPointsCoincideAndTheResultReplacesTheBottomImage) {
    ImageWindow* top = Show(Solid(6, 6, 200), "top.bmp");
    ImageWindow* bottom = Show(GreyRamp(10, 8), "bottom.bmp");
    const QString bottomTitle = bottom->windowTitle();
    ASSERT_EQ(Start(top, bottom), 0);
    auto task = ActiveSplice(*frame);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(frame->mouseTask(), task.get());
    ASSERT_NE(task->pointDialog(), nullptr);
    EXPECT_TRUE(task->pointDialog()->isVisible());
    EXPECT_EQ(task->pointDialog()->prompt()->text().toStdString(),
              MessageText(msg::SelectTopRegistrationPoint));
    // Menus are locked but Help, the last one.
    const QList<QAction*> menus = frame->menuBar()->actions();
    EXPECT_FALSE(menus.front()->isEnabled());
    EXPECT_TRUE(menus.back()->isEnabled());
    // Nor do the keys of the locked menus act.
    QShortcutEvent key(QKeySequence(), 0);
    QCoreApplication::sendEvent(frame->action(cmd::DuplicateImage), &key);
    QApplication::processEvents();
    EXPECT_EQ(frame->imageWindows().size(), 2);

    // Viewport (2, 2) of a 6-row image is pixel (2, 3); (7, 1) of an 8-row image is (7, 6).
    QTest::mouseMove(top->view()->viewport(), QPoint(2, 2));
    QApplication::processEvents();
    const char* format = LookupString(msg::ClickRegistrationPoint);
    ASSERT_NE(format, nullptr);
    // Built from the program's own string table, so the test follows the wording there and fixes
    // just the coordinates.
    const std::string wanted = FormatMessageArgs(format, {MessageArg(2), MessageArg(3)});
    // On a real display the move comes back from the server a moment later.
    for (int i = 0; i < 100 && frame->statusLine()->text().toStdString() != wanted; ++i)
        QTest::qWait(10);
    EXPECT_EQ(frame->statusLine()->text().toStdString(), wanted);
    Click(top, QPoint(2, 2));
    EXPECT_EQ(task->pointsTaken(), 1);
    // The picked point shows as a small cross over the image.
    const QImage shot = Grab(top);
    // Three pixels to the right of the picked point, on the same row, is an arm of the cross. The
    // image is 200 everywhere, so black or white here must come from the mark.
    const QRgb mark = shot.pixel(2 + 3, 2);
    EXPECT_TRUE(mark == qRgb(255, 255, 255) || mark == qRgb(0, 0, 0)) << std::hex << mark;
    EXPECT_EQ(task->pointDialog()->prompt()->text().toStdString(),
              MessageText(msg::SelectBottomRegistrationPoint));
    Click(bottom, QPoint(7, 1));
    QApplication::processEvents();
    EXPECT_EQ(ActiveSplice(*frame), nullptr);
    // ActiveSplice() already gave null while this pointer was held; the test now lets go of its
    // own hold on the task.
    task.reset();

    // The old selection task is back, the menus too, and the bottom window holds the result.
    EXPECT_NE(dynamic_cast<SelectionTask*>(frame->mouseTask()), nullptr);
    EXPECT_TRUE(frame->menuBar()->actions().front()->isEnabled());
    ASSERT_EQ(frame->imageWindows().size(), 2);
    QCoreApplication::sendEvent(frame->action(cmd::DuplicateImage), &key);
    QApplication::processEvents();
    EXPECT_EQ(frame->imageWindows().size(), 3);
    EXPECT_EQ(bottom->windowTitle(), bottomTitle);
    const Dib& r = bottom->record().image;
    // The points must coincide, so the larger distance on each side counts: 7 columns to the left
    // and 4 to the right make 11.
    ASSERT_EQ(r.width(), 11);  // max(2, 7) + max(6 − 2, 10 − 7)
    ASSERT_EQ(r.height(), 9);  // max(3, 6) + max(6 − 3, 8 − 6)
    // Top at (5, 3), bottom at (0, 0); the top wins where they overlap, 0 outside both.
    struct Case {
        int x, y, value;
    };
    // The top is shifted by (7 − 2, 6 − 3) = (5, 3). Pixel (4, 3) is just left of it and shows the
    // ramp, 4 + 3 * 3 = 13. At the common point (7, 6) the ramp would give 25, but the top's 200
    // covers it.
    for (const Case c : {Case{0, 0, 0}, Case{9, 0, 9}, Case{10, 0, 0}, Case{4, 3, 13},
                         Case{5, 3, 200}, Case{7, 6, 200}, Case{10, 8, 200}, Case{1, 8, 0}})
        EXPECT_EQ(r.row(c.y)[c.x], c.value) << c.x << "," << c.y;
    EXPECT_EQ(top->record().image.width(), 6);  // the top image is left alone
}

TEST_F(SpliceTest, WrongWindowAndOffImageClicksTakeNothingAndPointsMayBeTyped) {
    ImageWindow* top = Show(Solid(4, 4, 50), "top.bmp");
    ImageWindow* bottom = Show(Solid(4, 4, 90), "bottom.bmp");
    ASSERT_EQ(Start(top, bottom), 0);
    auto task = ActiveSplice(*frame);
    ASSERT_NE(task, nullptr);
    prompter.Clear();
    // The top point is asked for first, so a click in the bottom window brings a message and is
    // not counted.
    Click(bottom, QPoint(1, 1));
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::ClickPointInWindow});
    EXPECT_EQ(task->pointsTaken(), 0);
    Click(top, QPoint(200, 150));  // beside the image
    EXPECT_EQ(task->pointsTaken(), 0);
    // Typed: out of the image refused, then (3, 3) on the top and (0, 0) on the bottom.
    SplicePointDialog* box = task->pointDialog();
    auto* set = box->findChild<QPushButton*>("set");
    // A 4-pixel-wide image has columns 0 to 3, so 9 is refused and the box goes on asking for the
    // same point.
    box->xBox()->setText("9");
    box->yBox()->setText("1");
    set->click();
    EXPECT_EQ(task->pointsTaken(), 0);
    box->xBox()->setText("3");
    // The blanks around the number are accepted.
    box->yBox()->setText(" 3 ");
    set->click();
    EXPECT_EQ(task->pointsTaken(), 1);
    box->xBox()->setText("0");
    box->yBox()->setText("0");
    set->click();
    QApplication::processEvents();
    const Dib& r = bottom->record().image;
    // With the points (3, 3) and (0, 0) the bottom starts at (3, 3), and the size is max(3, 0) +
    // max(4 − 3, 4 − 0) = 7 both ways. The images share a single pixel, and the corner (6, 0)
    // belongs to neither.
    ASSERT_EQ(r.width(), 7);
    ASSERT_EQ(r.height(), 7);
    EXPECT_EQ(r.row(0)[0], 50);  // top from (0, 0)
    EXPECT_EQ(r.row(6)[6], 90);  // bottom from (3, 3)
    EXPECT_EQ(r.row(0)[6], 0);
}

TEST_F(SpliceTest, CancelOrAClosedWindowBringsBackTheDialog) {
    ImageWindow* top = Show(Solid(4, 4, 50), "top.bmp");
    ImageWindow* bottom = Show(Solid(4, 4, 90), "bottom.bmp");
    ASSERT_EQ(Start(top, bottom), 0);
    // Replaces the script of Start() before the cancel, or the returning dialog would start
    // another splice.
    dialogs.onDialog = [](QDialog&) { return int(QDialog::Rejected); };
    ActiveSplice(*frame)
        ->pointDialog()
        ->findChild<QDialogButtonBox*>()
        ->button(QDialogButtonBox::Cancel)
        ->click();
    QApplication::processEvents();
    EXPECT_EQ(ActiveSplice(*frame), nullptr);
    // One opening by Start() and one after the cancel. Each further round adds two, hence 4 and
    // then 6.
    EXPECT_EQ(Count(dialogs.dialogsRun, "SPLICE"), 2);
    // Closing the box cancels the same way.
    ASSERT_EQ(Start(top, bottom), 0);
    dialogs.onDialog = [](QDialog&) { return int(QDialog::Rejected); };
    ActiveSplice(*frame)->pointDialog()->close();
    QApplication::processEvents();
    EXPECT_EQ(ActiveSplice(*frame), nullptr);
    EXPECT_EQ(Count(dialogs.dialogsRun, "SPLICE"), 4);
    EXPECT_NE(dynamic_cast<SelectionTask*>(frame->mouseTask()), nullptr);
    EXPECT_TRUE(frame->menuBar()->actions().front()->isEnabled());

    // The bottom window closed while the top point is asked for.
    ASSERT_EQ(Start(top, bottom), 0);
    // From here on the bottom pointer must not be used. The loss is reported at the next click on
    // the top image, not at the moment of closing.
    bottom->CloseWithoutAsking();
    QApplication::processEvents();
    prompter.Clear();
    dialogs.onDialog = [](QDialog&) { return int(QDialog::Rejected); };
    Click(top, QPoint(1, 1));
    QApplication::processEvents();
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::SpliceImageClosed});
    EXPECT_EQ(Count(dialogs.dialogsRun, "SPLICE"), 6);
    EXPECT_EQ(ActiveSplice(*frame), nullptr);
    EXPECT_EQ(top->record().image.width(), 4);
}

TEST_F(SpliceTest, TheDialogOffersEightBitImagesAndItsChecksKeepItOpen) {
    ImageWindow* a = Show(GreyRamp(5, 5), "a.bmp");
    Show(DibCreate(5, 5, 24), "colour.bmp");
    ImageWindow* b = Show(GreyRamp(5, 5), "b.bmp");
    a->record().modified = 1;
    // Answers the question that Ok() asks about overwriting a modified bottom image.
    prompter.Push(kAnswerNo);
    // Makes sure the script ran, since its checks would otherwise be skipped without a failure.
    int shown = 0;
    RunWith<SpliceDialog>(cmd::ImageSplice, [&](SpliceDialog& d) {
        // Topmost first: the active b, then a.
        EXPECT_EQ(d.topList()->count(), 2);
        EXPECT_EQ(d.topList()->currentText(), b->windowTitle());
        // The bottom list starts on the second image, so the default choice is two different ones.
        EXPECT_EQ(d.bottomList()->currentText(), a->windowTitle());
        EXPECT_FALSE(d.Ok());  // the modified bottom, and No
        ++shown;
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::SpliceModifiesBottomImage});
    EXPECT_EQ(ActiveSplice(*frame), nullptr);
}

TEST_F(SpliceTest, AColourImageIsNotedAndSplicedAnyway) {
    ImageWindow* a = Show(ColourImage(4, 4), "a.bmp");
    ImageWindow* b = Show(GreyRamp(4, 4), "b.bmp");
    prompter.Clear();
    ASSERT_EQ(Start(a, b), 0);
    // The message needs no answer: none is queued, and the splice starts all the same.
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::SpliceColorImage});
    EXPECT_EQ(dialogs.helpContexts.back(), SpliceDialog::kHelpContext);
    ASSERT_NE(ActiveSplice(*frame), nullptr);
    ActiveSplice(*frame)
        ->pointDialog()
        ->findChild<QDialogButtonBox*>()
        ->button(QDialogButtonBox::Help)
        ->click();
    EXPECT_EQ(frame->helpWindow()->shownContext(), SpliceDialog::kHelpContext);
}

TEST_F(SpliceTest, SameWindowAsTopAndBottomGivesItself) {
    ImageWindow* a = Show(GreyRamp(6, 5), "a.bmp");
    ASSERT_EQ(Start(a, a), 0);
    // The same point twice means no shift, so the size stays max(2, 2) + max(4, 4) = 6 by 2 + 3 =
    // 5. Two different points would have made the result larger.
    Click(a, QPoint(2, 2));
    Click(a, QPoint(2, 2));
    const Dib& r = a->record().image;
    ASSERT_EQ(r.width(), 6);
    ASSERT_EQ(r.height(), 5);
    // A fresh ramp, because the window's own image has been replaced by the result.
    const Dib ramp = GreyRamp(6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(r.row(y)[x], ramp.row(y)[x]);
}

}  // namespace
}  // namespace orvel::test
