/*
 * Drives the gray filter command through its dialog and checks pixels, prompts and the remembered
 * settings. Lambdas passed to RunWith pick a filter, type into its boxes and call Apply, which
 * filters the image while the dialog stays open. Apply and closing are separate steps: Apply
 * changes the image, while the way the dialog is closed decides whether typed values reach the
 * table in lastChoices. The prompter and that table outlive a single run, so tests with several
 * runs clear the first and compare the second between runs.
 */
#include "app/process/gray_filters_dialog.h"

#include "app/shell/commands.h"
#include "app/shell/status_line.h"
#include "core/base/msg.h"
#include "core/base/status.h"
#include "core/process/histogram.h"
#include "process_fixture.h"

namespace orvel::test {
namespace {

using GrayFiltersTest = ProcessTest;

// Copies the pixel values row by row into a vector that later changes to the image cannot touch.
// It reads one byte per pixel and so suits 8-bit images; bytes past the width are left out. The
// size is not recorded, so equal vectors alone do not prove equal dimensions.
std::vector<uint8_t> Pixels(const Dib& d) {
    std::vector<uint8_t> out;
    for (int y = 0; y < d.height(); ++y)
        for (int x = 0; x < d.width(); ++x) out.push_back(d.row(y)[x]);
    return out;
}

TEST_F(GrayFiltersTest, CustomKernelTypedInTheBoxesFiltersTheImageAndSwapsCancelForClose) {
    ImageWindow* w = Show(GreyRamp(8, 6));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(frame->action(cmd::GrayFilters)->isEnabled());
    bool closeAfter = false;
    QString statusAfter;
    RunWith<GrayFiltersDialog>(cmd::GrayFilters, [&](GrayFiltersDialog& d) {
        EXPECT_EQ(d.filterList()->currentIndex(), kFilterMedian);
        EXPECT_FALSE(d.kernelShown());
        d.filterList()->setCurrentIndex(kFilterCustom);
        EXPECT_TRUE(d.kernelShown());
        EXPECT_TRUE(d.kernelBox(0, 0)->isEnabled());
        EXPECT_FALSE(d.controlShown(GrayFilterControl::Rank));
        // Only the bottom-centre weight: each interior pixel takes the value below it.
        d.kernelBox(1, 1)->setText("0");
        // The box at row 2, column 1 is kernel entry 2 · 3 + 1 = 7, the entry read back from the
        // table after the run.
        d.kernelBox(2, 1)->setText("1");
        d.box(GrayFilterControl::Offset)->setText("5");
        EXPECT_FALSE(d.closeShown());
        EXPECT_EQ(d.Apply(), 0);
        closeAfter = d.closeShown();
        statusAfter = frame->statusLine()->text();
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(closeAfter);
    EXPECT_EQ(statusAfter, "Custom (3 x 3) filter completed.");
    const Dib& out = w->record().image;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            // Edge pixels lack a full 3 x 3 neighbourhood and keep their old value.
            const bool frameCell = x == 0 || y == 0 || x == 7 || y == 5;
            // Row 0 is the bottom row, so the pixel below is at y - 1. At (3, 2) the old value is
            // 9; the result is 3 + 3 · 1 + 5 = 11.
            const int expected = frameCell ? x + 3 * y : x + 3 * (y - 1) + 5;
            EXPECT_EQ(out.row(y)[x], expected) << x << "," << y;
        }
    EXPECT_EQ(w->record().modified, 1);
    // What was typed is kept in the table and selects the entry next time.
    EXPECT_EQ(frame->lastChoices().grayFilterIndex, kFilterCustom);
    EXPECT_EQ(frame->lastChoices().grayFilters[kFilterCustom].offset, 5);
    EXPECT_EQ(frame->lastChoices().grayFilters[kFilterCustom].kernel[7], 1);
    // The display shows the new pixels: row 1 (second from the bottom) at x = 1 is 1 + 5.
    const QImage shown = w->view()->displayImage();
    EXPECT_EQ(qGray(shown.pixel(1, shown.height() - 2)), 6);
}

TEST_F(GrayFiltersTest, InvalidBoxesWarnAndRunNothing) {
    struct Case {
        int filter;
        GrayFilterControl control;
        const char* text;
        const char* warning;
    } const cases[] = {
        {kFilterAveraging, GrayFilterControl::Divisor, "0", "Please enter a valid divisor."},
        {kFilterAveraging, GrayFilterControl::Iterations, "100",
         "Please enter a valid iteration count."},
        {kFilterMedian, GrayFilterControl::Rank, "10", "Please enter a valid Rank."},
        {kFilterLaplacian4, GrayFilterControl::Offset, "x", "Please enter a valid offset."},
    };
    ImageWindow* w = Show(GreyRamp(8, 6));
    const auto before = Pixels(w->record().image);
    for (const Case& c : cases) {
        // Prompts pile up across runs, so without this the second case would find two ids.
        prompter.Clear();
        int result = 0;
        RunWith<GrayFiltersDialog>(cmd::GrayFilters, [&](GrayFiltersDialog& d) {
            d.filterList()->setCurrentIndex(c.filter);
            d.box(c.control)->setText(c.text);
            result = d.Apply();
            EXPECT_FALSE(d.closeShown());
            return int(QDialog::Rejected);
        });
        EXPECT_EQ(result, msg::Warning) << c.text;
        ASSERT_EQ(prompter.ids(), std::vector<int>{msg::Warning});
        // The four cases share one message id, so only the text tells which box was refused.
        EXPECT_NE(prompter.log()[0].text.find(c.warning), std::string::npos)
            << prompter.log()[0].text;
        EXPECT_EQ(Pixels(w->record().image), before);
        EXPECT_EQ(w->record().modified, 0);
    }
    // The typed divisor of 0 never got into the table, which still holds 9.
    EXPECT_EQ(frame->lastChoices().grayFilters[kFilterAveraging].divisor, 9);
}

TEST_F(GrayFiltersTest, CancelInTheSecondIterationRestoresTheImageAsBeforeApply) {
    ImageWindow* w = Show(GreyRamp(64, 48));
    const auto before = Pixels(w->record().image);
    // A pass over 48 rows polls at rows 15, 30 and 45: the fourth poll is in pass two.
    dialogs.makeProgress = [] { return std::make_unique<CancelAfter>(4); };
    int result = 0;
    // Starts out true so that the later check fails if the lambda never sets it.
    bool closeShown = true;
    RunWith<GrayFiltersDialog>(cmd::GrayFilters, [&](GrayFiltersDialog& d) {
        d.filterList()->setCurrentIndex(kFilterAveraging);
        d.box(GrayFilterControl::Iterations)->setText("2");
        result = d.Apply();
        closeShown = d.closeShown();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(result, msg::OperationCanceled);
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::OperationCanceled});
    EXPECT_FALSE(closeShown);
    // Pass one is complete when the cancel comes, so equality here means the finished pass was
    // undone along with the partial one.
    EXPECT_EQ(Pixels(w->record().image), before);
    EXPECT_EQ(w->record().modified, 0);
}

TEST_F(GrayFiltersTest, CancelDropsTypedValuesAndCloseStoresThem) {
    Show(GreyRamp(8, 6));
    RunWith<GrayFiltersDialog>(cmd::GrayFilters, [&](GrayFiltersDialog& d) {
        d.filterList()->setCurrentIndex(kFilterAveraging);
        d.box(GrayFilterControl::Divisor)->setText("7");
        // Neither run calls Apply, so the only difference between them is reject here and
        // CloseStoring below.
        d.reject();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(frame->lastChoices().grayFilters[kFilterAveraging].divisor, 9);
    RunWith<GrayFiltersDialog>(cmd::GrayFilters, [&](GrayFiltersDialog& d) {
        d.filterList()->setCurrentIndex(kFilterAveraging);
        d.box(GrayFilterControl::Divisor)->setText("7");
        EXPECT_EQ(d.CloseStoring(), 0);
        return d.result();
    });
    EXPECT_EQ(frame->lastChoices().grayFilters[kFilterAveraging].divisor, 7);
    EXPECT_EQ(frame->lastChoices().grayFilterIndex, kFilterAveraging);
}

TEST_F(GrayFiltersTest, RankSpinStopsAtNineAndOne) {
    Show(GreyRamp(8, 6));
    RunWith<GrayFiltersDialog>(cmd::GrayFilters, [&](GrayFiltersDialog& d) {
        QLineEdit* rank = d.box(GrayFilterControl::Rank);
        EXPECT_EQ(rank->text(), "5");
        // Six steps up from 5 would reach 11 and twelve down from 9 would reach -3; both runs go
        // past the limit to show that the value holds there.
        for (int i = 0; i < 6; ++i) d.Spin(GrayFilterControl::Rank, true);
        EXPECT_EQ(rank->text(), "9");
        for (int i = 0; i < 12; ++i) d.Spin(GrayFilterControl::Rank, false);
        EXPECT_EQ(rank->text(), "1");
        return int(QDialog::Rejected);
    });
}

TEST_F(GrayFiltersTest, ColourImageAsksFirstAndNoEndsTheCommand) {
    Show(ColourImage(8, 6));
    prompter.Push(kAnswerNo);
    // Command is called directly because the No ends it before a dialog is run, so there is
    // nothing for a lambda to drive.
    frame->Command(cmd::GrayFilters);
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::InappropriateForColor});
    EXPECT_TRUE(dialogs.dialogsRun.empty());
}

TEST_F(GrayFiltersTest, TwentyFourBitImageIsRefused) {
    ImageWindow* w = Show(DibCreate(8, 6, 24));
    settings.noviceWarnings = false;
    frame->settings().noviceWarnings = false;
    int result = 0;
    RunWith<GrayFiltersDialog>(cmd::GrayFilters, [&](GrayFiltersDialog& d) {
        // The dialog does open for this depth; the refusal comes from Apply and leaves the image
        // unmodified.
        result = d.Apply();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(result, msg::Requires8BitTypo);
    EXPECT_EQ(w->record().modified, 0);
}

}  // namespace
}  // namespace orvel::test
