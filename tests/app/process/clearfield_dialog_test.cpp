/*
 * Runs the clearfield command on grey ramps and checks what the dialog leaves behind in the
 * windows' records. Each test shows its windows first, then hands RunWith a lambda that sets the
 * controls, calls Ok and returns a dialog result code. The active window, the remembered method
 * and the queued prompter answers must be in place before the step that reads them. Afterwards the
 * tests read the same window's record, since a corrected image stays in its own document.
 */
#include "app/process/clearfield_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QRadioButton>

#include "app/shell/commands.h"
#include "core/base/msg.h"
#include "core/base/status.h"
#include "core/process/clearfield.h"
#include "process_fixture.h"

namespace orvel::test {
namespace {

using ClearfieldDialogTest = ProcessTest;

TEST_F(ClearfieldDialogTest, AnImageCorrectedByItselfIsFlatAtTheTopOfItsRange) {
    ImageWindow* w = Show(GreyRamp(64, 48));
    w->record().calibration.lengthUnit = "mm";
    const uint64_t id = w->document().id();
    // The lambda leaves the radio buttons alone, so the method has to come from the remembered
    // choices.
    frame->lastChoices().clearfieldMethod = ClearfieldMethod::True;
    const int result = RunWith<ClearfieldDialog>(cmd::Clearfield, [&](ClearfieldDialog& c) {
        EXPECT_EQ(c.imageList()->count(), 1);
        EXPECT_EQ(c.xDivisions()->text(), "5");
        EXPECT_EQ(c.Ok(), 0);
        return c.result();
    });
    EXPECT_EQ(result, 0);
    const Dib& out = w->record().image;
    // Pixel (0, 0) is 0 (its ratio 0 gives the bottom of the range); every other ratio is 1.
    const int hi = out.row(0)[1];
    EXPECT_LT(out.row(0)[0], hi);
    for (int y = 0; y < 48; ++y)
        for (int x = (y == 0 ? 1 : 0); x < 64; ++x) ASSERT_EQ(out.row(y)[x], hi) << x << "," << y;
    EXPECT_EQ(w->document().id(), id);
    EXPECT_EQ(w->record().calibration.lengthUnit, "mm");
    EXPECT_EQ(w->record().modified, 1);
}

TEST_F(ClearfieldDialogTest, PseudoClearfieldOpensTheSurfaceAndCorrectsTheChosenImage) {
    ImageWindow* other = Show(GreyRamp(64, 48), "other.bmp");
    ImageWindow* w = Show(GreyRamp(64, 48), "b.bmp");
    // The window made active comes first in the list, so "other" is entry 0 and w, at entry 1, is
    // the one corrected.
    frame->mdiArea()->setActiveSubWindow(other);
    RunWith<ClearfieldDialog>(cmd::Clearfield, [&](ClearfieldDialog& c) {
        // With two windows the image list takes the second, topmost first.
        EXPECT_EQ(c.imageList()->currentIndex(), 1);
        c.pseudoButton()->setChecked(true);
        c.xDivisions()->setText("2");
        c.yDivisions()->setText("2");
        EXPECT_EQ(c.Ok(), 0);
        return c.result();
    });
    EXPECT_EQ(frame->lastChoices().clearfieldMethod, ClearfieldMethod::Pseudo);
    // The surface stays open as an image of its own.
    ASSERT_EQ(frame->imageWindows().size(), 3);
    EXPECT_EQ(frame->imageWindows().last()->record().fileName.rfind("Image", 0), 0u);
    EXPECT_EQ(w->record().modified, 1);
}

TEST_F(ClearfieldDialogTest, BadDivisionsAndADeclinedQuestionKeepTheDialogAndTheImage) {
    ImageWindow* w = Show(GreyRamp(64, 48));
    const uint8_t before = w->record().image.row(10)[10];
    RunWith<ClearfieldDialog>(cmd::Clearfield, [&](ClearfieldDialog& c) {
        c.pseudoButton()->setChecked(true);
        c.xDivisions()->setText("9");
        EXPECT_EQ(c.Ok(), msg::InvalidDivisions);
        // The 9 stays in the box, but under the True method it no longer stops Ok, which gets as
        // far as asking about the image.
        c.trueButton()->setChecked(true);
        w->record().modified = 1;
        // The question is asked inside Ok, so the answer has to be queued before that call.
        prompter.Push(kAnswerNo);
        EXPECT_EQ(c.Ok(), msg::OperationCanceled);
        EXPECT_NE(c.result(), QDialog::Accepted);
        return int(QDialog::Rejected);
    });
    ASSERT_EQ(prompter.ids(),
              (std::vector<int>{msg::InvalidDivisions, msg::ClearfieldModifiesImage}));
    EXPECT_NE(prompter.log()[0].text.find("X divisions"), std::string::npos)
        << prompter.log()[0].text;
    EXPECT_EQ(frame->imageWindows().size(), 1);
    EXPECT_EQ(w->record().image.row(10)[10], before);
}

}  // namespace
}  // namespace orvel::test
