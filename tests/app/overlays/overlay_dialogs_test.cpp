// Overlay Control, Overlay Math and Binary Filters, driven through their menu commands with
// the dialogs' own controls set from the script; results are checked on the record's planes.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "../shell/shell_fixture.h"
#include "app/overlays/binary_filter_dialog.h"
#include "app/overlays/overlay_control_dialog.h"
#include "app/overlays/overlay_math_dialog.h"
#include "app/shell/commands.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/overlay/plane_operations.h"

namespace orvel::test {
namespace {

// Fixture with one 24 x 16 image window. A test draws squares into the record's planes, stores a
// script for the dialog and runs the menu command, which calls the script with the open dialog.
// Results are then read back through Count() and Bit(). Planes, sources and destinations are
// numbered from 0, while the dialogs' captions count from 1.
class OverlayDialogsTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        w = OpenRamp("o.bmp", 24, 16);
        ASSERT_NE(w, nullptr);
        // Messages from opening the image must not mix with those the tests count.
        prompter.Clear();
    }
    ImageRecord& rec() { return w->record(); }
    // D cannot be deduced from a lambda, so callers name the dialog type. If another dialog opens,
    // the cast gives null, the test fails and the dialog is rejected.
    template <class D>
    void Script(std::function<int(D&)> f) {
        dialogs.onDialog = [f](QDialog& d) {
            auto* t = dynamic_cast<D*>(&d);
            EXPECT_NE(t, nullptr);
            return t ? f(*t) : int(QDialog::Rejected);
        };
    }
    /// A filled square of side n with its bottom-left corner at (x, y) in plane `index`.
    void Square(int index, int x, int y, int n) {
        // Draws n rows with both ends included, so Square(0, 5, 5, 5) sets 5 to 9 on both axes, 25
        // pixels.
        for (int j = 0; j < n; ++j)
            ASSERT_TRUE(OverlayDrawLine(rec(), index, x, y + j, x + n - 1, y + j).ok());
    }
    // The plane must have been created, since its bitmap is read without a check.
    int Count(int index) {
        const auto v = rec().planes[static_cast<size_t>(index)].bitmap.plane();
        int n = 0;
        for (int y = 0; y < rec().height; ++y)
            for (int x = 0; x < rec().width; ++x) n += v.get(x, y);
        return n;
    }
    bool Bit(int index, int x, int y) {
        return rec().planes[static_cast<size_t>(index)].bitmap.plane().get(x, y);
    }
    ImageWindow* w = nullptr;
};

// ---------------------------------------------------------------- Overlay Control

TEST_F(OverlayDialogsTest, ControlSwitchesAtOnceAndCancelPutsThemBack) {
    Square(1, 2, 2, 3);
    Square(2, 4, 4, 2);
    // One plane starts shown and the other hidden, so that Cancel has to restore both states and
    // cannot pass by simply showing everything.
    rec().planes[2].displayed = 0;
    EXPECT_TRUE(frame->IsBuilt(cmd::OverlayControl));
    Script<OverlayControlDialog>([&](OverlayControlDialog& d) {
        // Overlay 1 has no plane yet, so there is nothing to switch.
        EXPECT_FALSE(d.box(0)->isEnabled());
        EXPECT_FALSE(d.box(0)->isChecked());
        EXPECT_TRUE(d.box(1)->isEnabled() && d.box(1)->isChecked());
        EXPECT_TRUE(d.box(2)->isEnabled() && !d.box(2)->isChecked());
        EXPECT_EQ(d.box(3)->text(), "Overlay 4 (Yellow)");
        d.box(1)->setChecked(false);
        EXPECT_EQ(rec().planes[1].displayed, 0);  // at once
        d.box(2)->setChecked(true);
        return int(QDialog::Rejected);
    });
    frame->Command(cmd::OverlayControl);
    EXPECT_EQ(rec().planes[1].displayed, 1);
    EXPECT_EQ(rec().planes[2].displayed, 0);

    Script<OverlayControlDialog>([&](OverlayControlDialog& d) {
        d.box(1)->setChecked(false);
        return int(QDialog::Accepted);
    });
    frame->Command(cmd::OverlayControl);
    // Switching off hides the plane; its pixels are kept.
    EXPECT_TRUE(PlaneCreated(rec().planes[1]));
    EXPECT_FALSE(PlaneDisplayed(rec().planes[1]));
    EXPECT_TRUE(prompter.ids().empty());
}

TEST_F(OverlayDialogsTest, ControlReportsAColourOutsideTheSixteenOnceAndStillWorks) {
    EXPECT_EQ(StandardColourIndex({255, 255, 0}), 4);
    Square(0, 0, 0, 2);
    // None of the standard colours, so the dialog cannot name it; the box must still switch the
    // plane.
    ASSERT_TRUE(SetOverlayColor(rec(), 0, {10, 20, 30}));
    Script<OverlayControlDialog>([&](OverlayControlDialog& d) {
        d.box(0)->setChecked(false);
        return int(QDialog::Accepted);
    });
    frame->Command(cmd::OverlayControl);
    EXPECT_EQ(prompter.ids(),
              std::vector<int>{msg::Warning});  // a side file's colour, no fault of ours
    EXPECT_EQ(rec().planes[0].displayed, 0);
}

TEST_F(OverlayDialogsTest, ControlSwitchShowsInTheWindowAtOnce) {
    Square(0, 2, 2, 4);
    // Image rows count from the bottom and grabbed rows from the top: 16 - 1 - 3 = 12.
    const QPoint at(3, rec().height - 1 - 3);  // image pixel (3, 3) at zoom 1
    ASSERT_EQ(QColor(Grab(w).pixel(at)), QColor(255, 0, 0));
    Script<OverlayControlDialog>([&](OverlayControlDialog& d) {
        d.box(0)->setChecked(false);
        // Grabbed while the dialog is still open, so the window must have reacted to the box
        // itself and not to the closing of the dialog.
        EXPECT_EQ(QColor(Grab(w).pixel(at)), QColor(12, 12, 12));  // the ramp's own value
        return int(QDialog::Rejected);
    });
    frame->Command(cmd::OverlayControl);
    EXPECT_EQ(QColor(Grab(w).pixel(at)), QColor(255, 0, 0));
}

// ---------------------------------------------------------------- Overlay Math

TEST_F(OverlayDialogsTest, MathFunctionsAndCopyWorkIntoAnyDestination) {
    Square(0, 2, 2, 4);  // overlay 1
    Square(1, 4, 4, 4);  // overlay 2, overlapping in a 2 x 2 block
    // The squares cover 2 to 5 and 4 to 7 on both axes and share 4 pixels, so AND gives 4, OR 16 +
    // 16 - 4 = 28 and XOR 28 - 4 = 24. NOT gives the image's 384 pixels less 16. The cases run in
    // order on the same planes, so a result also has to overwrite what an earlier case left in its
    // destination.
    struct Case {
        PlaneOp function;
        OverlayMathOperation operation;
        int s1, s2, dest, count;
    } const cases[] = {
        {PlaneOp::And, OverlayMathOperation::Function, 0, 1, 2, 4},
        {PlaneOp::Or, OverlayMathOperation::Function, 0, 1, 2, 28},
        {PlaneOp::Xor, OverlayMathOperation::Function, 0, 1, 2, 24},
        {PlaneOp::Xor, OverlayMathOperation::Function, 1, 1, 3, 0},  // identical: all clear
        {PlaneOp::Not, OverlayMathOperation::Function, 0, 3, 2, 24 * 16 - 16},
        {PlaneOp::And, OverlayMathOperation::Copy, 1, 0, 2, 16},
        {PlaneOp::And, OverlayMathOperation::Function, 0, 0, 0, 16},  // with itself: unchanged
    };
    for (const Case& c : cases) {
        Script<OverlayMathDialog>([&](OverlayMathDialog& d) {
            d.SetRequest({c.s1, c.s2, c.dest, c.function, c.operation});
            EXPECT_EQ(d.Apply(), 0);
            return int(QDialog::Rejected);
        });
        // Reset so that the check after the command shows that this run set the flag.
        rec().planes[static_cast<size_t>(c.dest)].modified = 0;
        frame->Command(cmd::OverlayMath);
        ASSERT_TRUE(rec().planes[static_cast<size_t>(c.dest)].created());
        EXPECT_EQ(Count(c.dest), c.count) << static_cast<int>(c.function) << " -> " << c.dest;
        EXPECT_TRUE(rec().planes[static_cast<size_t>(c.dest)].modified);
    }
    // The last case wrote overlay 1 onto itself, and the square's corner is still there.
    EXPECT_TRUE(Bit(0, 2, 2));
    EXPECT_TRUE(prompter.ids().empty());
}

TEST_F(OverlayDialogsTest, MathMissingSourcesCancelAndClear) {
    Square(0, 2, 2, 4);
    // AND without source 2: reported, nothing made; NOT does not need it.
    Script<OverlayMathDialog>([&](OverlayMathDialog& d) {
        d.SetRequest({0, 1, 2, PlaneOp::And, OverlayMathOperation::Function});
        EXPECT_EQ(d.Apply(), msg::Warning);
        EXPECT_FALSE(rec().planes[2].created());
        d.SetRequest({0, 1, 2, PlaneOp::Not, OverlayMathOperation::Function});
        // Group 1 holds source 2, which NOT does not read; that is why the same request now
        // succeeds with that plane absent.
        EXPECT_FALSE(d.GroupEnabled(1));
        EXPECT_EQ(d.Apply(), 0);
        return int(QDialog::Rejected);
    });
    frame->Command(cmd::OverlayMath);
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::Warning});

    // A cancelled run leaves the destination exactly as it was, an absent one absent.
    const Dib before = rec().planes[2].bitmap;
    // The plane holds the NOT result from above. With the flag cleared, a cancelled run that
    // touched it would show in the bitmap or in the flag.
    rec().planes[2].modified = 0;
    dialogs.makeProgress = [] { return std::make_unique<CancelAfter>(1); };
    prompter.Clear();
    Script<OverlayMathDialog>([&](OverlayMathDialog& d) {
        d.SetRequest({0, 1, 2, PlaneOp::Copy, OverlayMathOperation::Copy});
        EXPECT_EQ(d.Apply(), msg::OperationCanceled);
        // The destination does not exist yet, so the cancelled run must not leave a new plane
        // behind.
        d.SetRequest({0, 1, 3, PlaneOp::Not, OverlayMathOperation::Function});
        EXPECT_EQ(d.Apply(), msg::OperationCanceled);
        return int(QDialog::Rejected);
    });
    frame->Command(cmd::OverlayMath);
    EXPECT_EQ(rec().planes[2].bitmap, before);
    EXPECT_EQ(rec().planes[2].modified, 0);
    EXPECT_FALSE(rec().planes[3].created());
    EXPECT_EQ(prompter.ids(), (std::vector<int>{msg::OperationCanceled, msg::OperationCanceled}));

    // Clear asks nothing even for a modified plane with confirmations on, and marks it.
    dialogs.makeProgress = [] { return std::make_unique<NullProgress>(); };
    prompter.Clear();
    Script<OverlayMathDialog>([&](OverlayMathDialog& d) {
        d.SetRequest({0, 1, 0, PlaneOp::And, OverlayMathOperation::Clear});
        EXPECT_FALSE(d.GroupEnabled(0));
        EXPECT_FALSE(d.GroupEnabled(3));
        EXPECT_EQ(d.Apply(), 0);
        return int(QDialog::Rejected);
    });
    frame->Command(cmd::OverlayMath);
    EXPECT_TRUE(prompter.ids().empty());
    EXPECT_FALSE(rec().planes[0].created());
    // The plane is gone but its flag is set, so the clearing itself counts as a change.
    EXPECT_TRUE(rec().planes[0].modified);
}

TEST_F(OverlayDialogsTest, MathChoicesAreRememberedAndCopyEnablesOnlySourceOne) {
    Script<OverlayMathDialog>([&](OverlayMathDialog& d) {
        // With no earlier choice the destination starts at index 2, the third overlay.
        EXPECT_EQ(d.request().destination, 2);
        d.SetRequest({3, 0, 1, PlaneOp::Xor, OverlayMathOperation::Copy});
        EXPECT_TRUE(d.GroupEnabled(0));
        EXPECT_FALSE(d.GroupEnabled(1));
        EXPECT_FALSE(d.GroupEnabled(3));
        // The captions grey with their radios.
        for (QLabel* l : d.findChildren<QLabel*>()) {
            if (l->text() == "Source 1") {
                EXPECT_TRUE(l->isEnabled());
            }
            if (l->text() == "Source 2") {
                EXPECT_FALSE(l->isEnabled());
            }
        }
        for (QGroupBox* g : d.findChildren<QGroupBox*>()) {
            if (g->title() == "Function") {
                EXPECT_FALSE(g->isEnabled());
            }
        }
        // The dialog closes as rejected, yet the next one opens with these choices: they are
        // remembered without an OK.
        return int(QDialog::Rejected);
    });
    frame->Command(cmd::OverlayMath);
    Script<OverlayMathDialog>([&](OverlayMathDialog& d) {
        const OverlayMathRequest r = d.request();
        EXPECT_EQ(r.source1, 3);
        EXPECT_EQ(r.destination, 1);
        EXPECT_EQ(r.function, PlaneOp::Xor);
        EXPECT_EQ(r.operation, OverlayMathOperation::Copy);
        return int(QDialog::Rejected);
    });
    frame->Command(cmd::OverlayMath);
}

// ---------------------------------------------------------------- Binary Filters

TEST_F(OverlayDialogsTest, FilterBoundaryOfASquareIntoANewDestination) {
    Square(0, 5, 5, 5);
    Script<BinaryFilterDialog>([&](BinaryFilterDialog& d) {
        d.ChooseKind(BinaryFilterKind::Boundary);
        EXPECT_FALSE(d.iterationsEdit()->isEnabled());
        EXPECT_FALSE(d.edgeSpeedEdit()->isEnabled());
        d.iterationsEdit()->setText("abc");  // disabled: not read, not checked
        EXPECT_EQ(d.Apply(), 0);
        return int(QDialog::Rejected);
    });
    frame->Command(cmd::BinaryFilters);
    // The script chose no destination, so the result goes to the default, index 2.
    const OverlayPlane& dest = rec().planes[2];
    ASSERT_TRUE(dest.created());
    EXPECT_TRUE(dest.displayed && dest.modified);
    // The 5 x 5 square less its 3 x 3 inside: 25 - 9 = 16.
    EXPECT_EQ(Count(2), 16);
    EXPECT_FALSE(Bit(2, 7, 7));
    EXPECT_TRUE(Bit(2, 5, 9));
    // The source keeps its 25 pixels, as the result went to another plane.
    EXPECT_EQ(Count(0), 25);
    EXPECT_TRUE(prompter.ids().empty());
}

TEST_F(OverlayDialogsTest, FilterFieldChecksRunNothingAndCancelRestoresInPlace) {
    Square(0, 5, 5, 5);
    // 0 and 101 are refused as iterations, while 1 passes and lets the check go on to edge speed
    // 6. In the last case both fields are bad and the message is about the iterations, so that
    // field is checked first.
    struct Case {
        BinaryFilterKind kind;
        const char *iterations, *speed;
        int id;
    } const cases[] = {{BinaryFilterKind::Erode, "0", "3", msg::BadBinaryIterations},
                       {BinaryFilterKind::Dilate, "101", "3", msg::BadBinaryIterations},
                       {BinaryFilterKind::Erode, "1", "6", msg::BadEdgeSpeed},
                       {BinaryFilterKind::SplitObjects, "x", "9", msg::BadBinaryIterations}};
    Script<BinaryFilterDialog>([&](BinaryFilterDialog& d) {
        for (const Case& c : cases) {
            d.ChooseKind(c.kind);
            d.iterationsEdit()->setText(c.iterations);
            d.edgeSpeedEdit()->setText(c.speed);
            EXPECT_EQ(d.Apply(), c.id) << c.iterations << " " << c.speed;
        }
        d.ChooseKind(BinaryFilterKind::ErodePreserveShape);
        // The field held "x" from the case before; choosing this kind puts in its own number.
        EXPECT_EQ(d.iterationsEdit()->text(), "6");
        EXPECT_FALSE(d.edgeSpeedEdit()->isEnabled());
        return int(QDialog::Rejected);
    });
    frame->Command(cmd::BinaryFilters);
    EXPECT_EQ(prompter.ids(), (std::vector<int>{msg::BadBinaryIterations, msg::BadBinaryIterations,
                                                msg::BadEdgeSpeed, msg::BadBinaryIterations}));
    // None of the refused runs may have created the destination.
    EXPECT_FALSE(rec().planes[2].created());
    EXPECT_EQ(frame->lastChoices().binaryFilter.kind, BinaryFilterKind::ErodePreserveShape);
    // The remembered number is the 6 that came with the last chosen kind, not one of the refused
    // entries.
    EXPECT_EQ(frame->lastChoices().binaryFilter.iterations, 6);
    EXPECT_EQ(frame->lastChoices().binaryFilter.edgeSpeed, 3);  // "9" was not valid

    const Dib before = rec().planes[0].bitmap;
    rec().planes[0].modified = 0;
    prompter.Clear();
    dialogs.makeProgress = [] { return std::make_unique<CancelAfter>(2); };
    Script<BinaryFilterDialog>([&](BinaryFilterDialog& d) {
        // Source and destination are the same plane, so a filter cancelled partway must bring back
        // the pixels it started from.
        d.SetSource(0);
        d.SetDestination(0);
        d.ChooseKind(BinaryFilterKind::Erode);
        d.iterationsEdit()->setText("3");
        d.edgeSpeedEdit()->setText("3");
        EXPECT_EQ(d.Apply(), msg::OperationCanceled);
        return int(QDialog::Rejected);
    });
    frame->Command(cmd::BinaryFilters);
    EXPECT_EQ(rec().planes[0].bitmap, before);
    EXPECT_EQ(rec().planes[0].modified, 0);
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::OperationCanceled});
    // The valid entries are remembered even though the run was cancelled.
    EXPECT_EQ(frame->lastChoices().binaryFilter.iterations, 3);
}

}  // namespace
}  // namespace orvel::test
