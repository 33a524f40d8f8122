// Dialogs reopen with what was chosen last in the same frame, and a new frame starts afresh.

#include <QRadioButton>

#include "../process/process_fixture.h"
#include "app/process/gray_filters_dialog.h"
#include "app/process/image_math_dialog.h"
#include "app/shell/commands.h"

namespace orvel::test {
namespace {

using LastChoicesTest = ProcessTest;

TEST_F(LastChoicesTest, DialogsOpenedInTurnKeepTheirChoicesAndANewFrameStartsFromDefaults) {
    Show(GreyRamp(8, 6));
    RunWith<ImageMathDialog>(cmd::ImageMath, [](ImageMathDialog& m) {
        EXPECT_TRUE(m.operationButton(MathOperation::Add)->isChecked());
        // Moves away from the default, so that a reopened dialog showing Average proves the choice
        // was kept.
        m.operationButton(MathOperation::Average)->setChecked(true);
        EXPECT_EQ(m.Apply(), 0);
        m.CloseDialog();
        return m.result();
    });
    RunWith<GrayFiltersDialog>(cmd::GrayFilters, [](GrayFiltersDialog& d) {
        EXPECT_EQ(d.filterList()->currentIndex(), kFilterMedian);
        d.filterList()->setCurrentIndex(kFilterAveraging);
        // Selecting the averaging filter fills in its default divisor, 9; the 7 set next is what
        // has to be remembered.
        EXPECT_EQ(d.box(GrayFilterControl::Divisor)->text(), "9");
        d.box(GrayFilterControl::Divisor)->setText("7");
        // Closes the dialog and keeps its values for the next opening, returning 0 on success.
        EXPECT_EQ(d.CloseStoring(), 0);
        return d.result();
    });
    // Each dialog's choice survived the other one's opening.
    RunWith<ImageMathDialog>(cmd::ImageMath, [](ImageMathDialog& m) {
        EXPECT_TRUE(m.operationButton(MathOperation::Average)->isChecked());
        return int(QDialog::Rejected);
    });
    RunWith<GrayFiltersDialog>(cmd::GrayFilters, [](GrayFiltersDialog& d) {
        EXPECT_EQ(d.filterList()->currentIndex(), kFilterAveraging);
        EXPECT_EQ(d.box(GrayFilterControl::Divisor)->text(), "7");
        return int(QDialog::Rejected);
    });

    // Both frames share the prompter, dialogs and settings, so a choice kept in any of those would
    // show up here. The two dialogs are declared after the frame and are therefore destroyed
    // before it.
    FrameWindow second(prompter, dialogs, settings);
    const ImageMathDialog math(second);
    EXPECT_TRUE(math.operationButton(MathOperation::Add)->isChecked());
    GrayFiltersDialog filters(second);
    EXPECT_EQ(filters.filterList()->currentIndex(), kFilterMedian);
    // Divisors are remembered per filter, so averaging must be selected before the default 9 can
    // be told from the first frame's 7.
    filters.filterList()->setCurrentIndex(kFilterAveraging);
    EXPECT_EQ(filters.box(GrayFilterControl::Divisor)->text(), "9");
    // The first frame still has its own.
    EXPECT_EQ(frame->lastChoices().grayFilters[kFilterAveraging].divisor, 7);
}

}  // namespace
}  // namespace orvel::test
