/*
 * Exercises the histogram, contrast stretch, image math, crop and duplicate commands through the
 * main frame. The four suite names stand for one fixture, so the tests share its frame, prompter,
 * settings and dialog hooks. A test shows its images, sets remembered choices or queued answers,
 * and then either lets RunWith drive the dialog from a lambda or calls Command directly where no
 * dialog is expected. Results are read from the window's record, with the LUT and the pixels
 * checked apart, because a command may change one without the other.
 */
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>

#include "app/process/crop_dialog.h"
#include "app/process/histogram_dialog.h"
#include "app/process/histogram_plot.h"
#include "app/process/image_math_dialog.h"
#include "app/process/stretch_dialog.h"
#include "app/shell/commands.h"
#include "core/base/msg.h"
#include "core/base/status.h"
#include "core/process/contrast_stretch.h"
#include "core/process/image_names.h"
#include "core/worksheet/worksheet.h"
#include "process_fixture.h"

namespace orvel::test {
namespace {

using HistogramDialogTest = ProcessTest;
using StretchDialogTest = ProcessTest;
using ImageMathDialogTest = ProcessTest;
using EditImageTest = ProcessTest;

/// A w × h image filled with `v`.
Dib Flat(int w, int h, uint8_t v) {
    // Every pixel of the ramp is overwritten, so only its size and palette are kept.
    Dib d = GreyRamp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d.row(y)[x] = v;
    return d;
}

TEST_F(HistogramDialogTest, ProcessItemsAreBuiltAndFollowTheImageWindows) {
    const int ids[] = {cmd::GrayFilters, cmd::Histogram, cmd::HistogramStretch, cmd::ImageMath,
                       cmd::Clearfield,  cmd::CropImage, cmd::DuplicateImage};
    for (int id : ids) {
        EXPECT_TRUE(frame->IsBuilt(id)) << id;
        EXPECT_FALSE(frame->action(id)->isEnabled()) << id;
    }
    // The items are built from the start but stay disabled until an image window exists.
    Show(GreyRamp(8, 6));
    for (int id : ids) EXPECT_TRUE(frame->action(id)->isEnabled()) << id;
}

// ---------------------------------------------------------------- histogram

TEST_F(HistogramDialogTest, ShowsTheCountsOfTheImageAndKeepsItsModifiedFlag) {
    // 100 pixels of 7 and 1 of 200: the largest count 100 gives two decades.
    Dib d = Flat(101, 1, 7);
    d.row(0)[100] = 200;
    ImageWindow* w = Show(std::move(d));
    // Set beforehand because a flag of 0 could not show whether the dialog had cleared it.
    w->record().modified = 1;
    uint32_t count7 = 0, count200 = 0;
    int decades = -1;
    bool laidOut = false;
    RunWith<HistogramDialog>(cmd::Histogram, [&](HistogramDialog& h) {
        count7 = h.view().counts[7];
        count200 = h.view().counts[200];
        decades = h.view().decades;
        laidOut = h.plot()->laidOut();
        EXPECT_EQ(h.columnBox()->text(), "1");
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(count7, 100u);
    EXPECT_EQ(count200, 1u);
    EXPECT_EQ(decades, 2);
    EXPECT_TRUE(laidOut);
    EXPECT_EQ(w->record().modified, 1);
    EXPECT_TRUE(prompter.ids().empty());
}

TEST_F(HistogramDialogTest, RefusesImagesThatAreNotEightBitGrey) {
    // The loop takes each image by value: elements of an initializer list are const, so a copy is
    // needed before it can be moved into Show.
    for (Dib d : {ColourImage(8, 6), DibCreate(8, 6, 24)}) {
        ImageWindow* w = Show(std::move(d));
        // The window from the first pass is still open, so the new one is made active for the
        // command to act on it.
        frame->mdiArea()->setActiveSubWindow(w);
        prompter.Clear();
        dialogs.dialogsRun.clear();
        EXPECT_EQ(frame->Command(cmd::Histogram), msg::Requires8BitMono);
        EXPECT_EQ(prompter.ids(), std::vector<int>{msg::Requires8BitMono});
        EXPECT_TRUE(dialogs.dialogsRun.empty());
    }
}

TEST_F(HistogramDialogTest, StoreAppendsRawCountsBelowTheColumnAndRefusesBadColumns) {
    Worksheet sheet;
    ASSERT_TRUE(sheet.PutWorksheetValue(0, 1, 42.0).ok());
    // The hook hands out this local sheet itself, so the test can read back what Store wrote.
    frame->histogramWorksheet = [&sheet]() -> WorksheetAccess* { return &sheet; };
    Dib d = Flat(12, 1, 3);
    d.row(0)[0] = 250;
    Show(std::move(d));
    RunWith<HistogramDialog>(cmd::Histogram, [&](HistogramDialog& h) {
        // Columns are typed counting from 1, so 0 is refused, and the 2 typed next means index 1
        // in the sheet calls below.
        h.columnBox()->setText("0");
        EXPECT_EQ(h.Store(), msg::InvalidWorksheetColumn);
        h.columnBox()->setText("2");
        EXPECT_EQ(h.Store(), 0);
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::InvalidWorksheetColumn});
    // The 42 already fills row 0, so the heading goes into row 1 and the count of level v into row
    // 2 + v.
    EXPECT_EQ(sheet.GetWorksheetText(1, 1), "Histogram");
    bool number = false;
    // Of the 12 pixels one was set to 250, which leaves 11 at level 3.
    EXPECT_EQ(sheet.GetWorksheetValue(2 + 3, 1, &number), 11.0);
    EXPECT_TRUE(number);
    EXPECT_EQ(sheet.GetWorksheetValue(2 + 250, 1, &number), 1.0);
    EXPECT_EQ(sheet.GetWorksheetValue(2 + 4, 1, &number), 0.0);
    // Empty levels are written as zeros too, so the column is always 256 counts long below the
    // value and the heading: 258 rows.
    EXPECT_EQ(sheet.ColumnUsedRows(1), 2 + 256);
}

// ---------------------------------------------------------------- contrast stretch

TEST_F(StretchDialogTest, TypedRangePreviewsThroughTheLutAndRemapPixelsRewritesThem) {
    ImageWindow* w = Show(GreyRamp(64, 48));
    frame->lastChoices().stretchMethod = StretchMethod::RemapLut;
    Palette during;
    RunWith<StretchDialog>(cmd::HistogramStretch, [&](StretchDialog& s) {
        // The boxes are, in order, new start, new end, old start and old end. Stretching 50..100
        // to 0..255 gives a slope of 255 / 50 = 5.1.
        const char* texts[4] = {"0", "255", "50", "100"};
        for (int i = 0; i < 4; ++i) {
            s.box(i)->setText(texts[i]);
            // In Qt setText does not send textEdited, which is meant for typing by the user, so
            // the test sends it to stand in for the keystroke.
            emit s.box(i)->textEdited(texts[i]);
        }
        // Copied before Ok, because the preview lives in the window's own LUT and is gone after
        // the pixels are remapped.
        during = w->record().palette;
        // The window shows the stretch at once: level 75 at (0, 25) looks like 127.
        const QImage shown = w->view()->displayImage();
        EXPECT_EQ(qGray(shown.pixel(0, shown.height() - 1 - 25)), 127);
        s.remapPixelsButton()->setChecked(true);
        EXPECT_EQ(s.Ok(), 0);
        return s.result();
    });
    // 75 maps to 0 + trunc(25 · 5.1) = 127 in the preview.
    EXPECT_EQ(during[75].g, 127);
    // Levels below the old start all go to the new start, and those above the old end to the new
    // end.
    EXPECT_EQ(during[49].g, 0);
    EXPECT_EQ(during[101].g, 255);
    const Dib& out = w->record().image;
    EXPECT_EQ(out.row(25)[0], 127);  // 0 + 3 · 25 = 75
    // The pixel is 40, below the old start of 50; the next one checked is 3 · 40 = 120, above the
    // old end of 100.
    EXPECT_EQ(out.row(0)[40], 0);
    EXPECT_EQ(out.row(40)[0], 255);
    // With the stretch now in the pixels, a LUT still holding it would apply it twice: 75 became
    // 127, which would then be shown as 255.
    EXPECT_EQ(w->record().palette[75].g, 75);  // the LUT is the identity again
    EXPECT_EQ(w->record().modified, 1);
    EXPECT_EQ(frame->lastChoices().stretchMethod, StretchMethod::RemapPixels);
}

TEST_F(StretchDialogTest, CancelAfterDraggingRestoresAPseudocolourLutExactly) {
    ImageWindow* w = Show(GreyRamp(64, 48));
    Palette pseudo = w->record().palette;
    // One coloured entry is enough to make the LUT differ from any grey ramp, so rebuilding a grey
    // one on cancel would not pass.
    pseudo[10] = Rgb{200, 10, 30};
    w->record().palette = pseudo;
    const Dib before = w->record().image;
    const int result = RunWith<StretchDialog>(cmd::HistogramStretch, [&](StretchDialog& s) {
        const StretchGeometry g = s.geometryOfPlot();
        // Drag the old start marker from 0 far past the old end: it stops one level below.
        s.Mouse(0, QPoint(g.xLeft + 1, g.yBase + 5));
        EXPECT_EQ(s.state().drag, kDragOldStart);
        // The calls with 0, 1 and 2 form one drag: the first picks up the marker, the second moves
        // it and the last ends it at the same point.
        s.Mouse(1, QPoint(g.xLeft + 400, g.yBase + 5));
        s.Mouse(2, QPoint(g.xLeft + 400, g.yBase + 5));
        EXPECT_EQ(s.state().range.oldStart, 254);
        EXPECT_EQ(s.box(2)->text(), "254");
        // Confirms that the drag did change the LUT, so the comparison after the run shows a real
        // restore.
        EXPECT_NE(w->record().palette, pseudo);
        s.reject();
        return int(QDialog::Rejected);
    });
    // Rejected is 0 in Qt, so this value is not the one the lambda returned but the status of the
    // command.
    EXPECT_EQ(result, msg::OperationCanceled);
    EXPECT_EQ(w->record().palette, pseudo);
    EXPECT_EQ(w->record().modified, 0);
    EXPECT_EQ(w->record().image.row(3)[5], before.row(3)[5]);
}

TEST_F(StretchDialogTest, MaximizeOnAWhiteImageAndRemapLutKeepsPixels) {
    ImageWindow* w = Show(Flat(8, 6, 255));
    frame->lastChoices().stretchMethod = StretchMethod::RemapLut;
    RunWith<StretchDialog>(cmd::HistogramStretch, [&](StretchDialog& s) {
        EXPECT_FALSE(s.defaultButton()->isEnabled());
        EXPECT_TRUE(s.maximizeButton()->isEnabled());
        // All pixels are 255, which gives a range without width. The old start must lie below the
        // old end, so it is set to 254.
        s.Maximize();
        EXPECT_EQ(s.box(2)->text(), "254");
        EXPECT_EQ(s.box(3)->text(), "255");
        EXPECT_TRUE(s.defaultButton()->isEnabled());
        EXPECT_TRUE(s.remapLutButton()->isChecked());
        EXPECT_EQ(s.Ok(), 0);
        return s.result();
    });
    // Remapping the LUT leaves the stored pixel alone, yet the record still counts as modified.
    EXPECT_EQ(w->record().image.row(0)[0], 255);
    EXPECT_EQ(w->record().modified, 1);
}

TEST_F(StretchDialogTest, InvalidBoxesKeepTheDialogOpenAndColourImagesAreRefused) {
    Show(GreyRamp(16, 8));
    RunWith<StretchDialog>(cmd::HistogramStretch, [&](StretchDialog& s) {
        s.box(0)->setText("300");
        EXPECT_EQ(s.Ok(), msg::InvalidIntensityValue);
        // The first box is made valid again so that the next refusal can only come from the old
        // range.
        s.box(0)->setText("0");
        s.box(2)->setText("90");
        // Equal ends are refused as well as reversed ones: the slope divides by old end minus old
        // start, here 90 - 90 = 0.
        s.box(3)->setText("90");
        EXPECT_EQ(s.Ok(), msg::OldStartNotLessThanEnd);
        EXPECT_NE(s.result(), QDialog::Accepted);
        s.reject();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(prompter.ids(),
              (std::vector<int>{msg::InvalidIntensityValue, msg::OldStartNotLessThanEnd}));
    prompter.Clear();
    ImageWindow* c = Show(ColourImage(8, 6));
    frame->mdiArea()->setActiveSubWindow(c);
    dialogs.dialogsRun.clear();
    EXPECT_EQ(frame->Command(cmd::HistogramStretch), msg::Requires8BitMonoImage);
    EXPECT_TRUE(dialogs.dialogsRun.empty());
}

// ---------------------------------------------------------------- image math

TEST_F(ImageMathDialogTest, SubtractsBetweenTwoImagesOfTheSameTitleByIdentity) {
    // Two windows titled alike ("a.bmp" from two folders): the lists keep them apart.
    ImageWindow* src = Show(Flat(6, 4, 100), "one/a.bmp");
    // The destination is smaller in both directions, so the common area is the whole of it and its
    // size must not change.
    ImageWindow* dst = Show(Flat(5, 3, 200), "two/a.bmp");
    dst->record().calibration.lengthUnit = "mm";
    const uint64_t dstId = dst->document().id();
    frame->mdiArea()->setActiveSubWindow(src);  // topmost, so the source list's first
    const int result = RunWith<ImageMathDialog>(cmd::ImageMath, [&](ImageMathDialog& m) {
        EXPECT_EQ(m.sourceList()->count(), 2);
        EXPECT_EQ(m.sourceList()->currentIndex(), 0);
        EXPECT_EQ(m.destinationList()->currentIndex(), 1);
        m.operationButton(MathOperation::Subtract)->setChecked(true);
        EXPECT_EQ(m.Apply(), 0);
        // Apply leaves the dialog open, so it has to be closed in a step of its own.
        m.CloseDialog();
        return m.result();
    });
    EXPECT_EQ(result, 0);
    // (100 − 200 + 255) / 2 = 77 over the common 5 × 3; the source is untouched.
    ASSERT_EQ(dst->record().image.width(), 5);
    ASSERT_EQ(dst->record().image.height(), 3);
    // The last column of the top row is the far corner of the common area. The halved 155 is cut
    // down to 77, not rounded up.
    EXPECT_EQ(dst->record().image.row(2)[4], 77);
    EXPECT_EQ(src->record().image.row(0)[0], 100);
    EXPECT_EQ(dst->document().id(), dstId);
    EXPECT_EQ(dst->record().calibration.lengthUnit, "mm");
    EXPECT_EQ(dst->record().modified, 1);
    EXPECT_EQ(frame->lastChoices().mathOperation, MathOperation::Subtract);
}

TEST_F(ImageMathDialogTest, DecliningTheModifiedQuestionChangesNothingAndReportsNothingMore) {
    ImageWindow* w = Show(Flat(4, 4, 100));
    w->record().modified = 1;
    prompter.Push(kAnswerNo);
    const int result = RunWith<ImageMathDialog>(cmd::ImageMath, [&](ImageMathDialog& m) {
        // A single image is both source and destination.
        EXPECT_EQ(m.sourceList()->count(), 1);
        EXPECT_EQ(m.Apply(), msg::OperationCanceled);
        m.CloseDialog();
        return m.result();
    });
    EXPECT_EQ(result, msg::OperationCanceled);
    // The question is the only prompt: a declined change is not followed by a cancel message,
    // unlike a cancel during the progress.
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::ModifyDestinationImage});
    EXPECT_EQ(w->record().image.row(0)[0], 100);
}

TEST_F(ImageMathDialogTest, CancelInTheProgressChangesNothingAndNoGreyImageEndsTheDialog) {
    ImageWindow* w = Show(Flat(4, 40, 100));
    // Cancels at the first poll of the progress; the image is 40 rows high and the operation does
    // poll on it.
    dialogs.makeProgress = [] { return std::make_unique<CancelAfter>(1); };
    RunWith<ImageMathDialog>(cmd::ImageMath, [&](ImageMathDialog& m) {
        EXPECT_EQ(m.Apply(), msg::OperationCanceled);
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::OperationCanceled});
    EXPECT_EQ(w->record().image.row(0)[0], 100);
    EXPECT_EQ(w->record().modified, 0);

    // The grey image has to go first, or the dialog would still have one to offer and the command
    // would not be refused.
    w->CloseWithoutAsking();
    Show(DibCreate(4, 4, 24));
    settings.noviceWarnings = false;
    frame->settings().noviceWarnings = false;
    prompter.Clear();
    dialogs.dialogsRun.clear();
    EXPECT_EQ(frame->Command(cmd::ImageMath), msg::ImageMathNeedsMonoImage);
    EXPECT_TRUE(dialogs.dialogsRun.empty());
}

// ---------------------------------------------------------------- crop and duplicate

TEST_F(EditImageTest, CropTakesTheTypedRectangleWhicheverCornerComesFirst) {
    ImageWindow* w = Show(GreyRamp(10, 8));
    w->record().calibration.lengthUnit = "um";
    const uint64_t id = w->document().id();
    RunWith<CropDialog>(cmd::CropImage, [&](CropDialog& c) {
        // The last two boxes start at the far corner of the 10 x 8 image, so the untouched dialog
        // covers the whole of it.
        EXPECT_EQ(c.box(2)->text(), "9");
        EXPECT_EQ(c.box(3)->text(), "7");
        // From the upper right to the lower left.
        const char* texts[4] = {"6", "5", "2", "1"};
        for (int i = 0; i < 4; ++i) c.box(i)->setText(texts[i]);
        // The lambda only types and accepts; the corners are read and the crop is done after it
        // returns.
        return int(QDialog::Accepted);
    });
    const Dib& out = w->record().image;
    // Both corners belong to the rectangle: columns 2 to 6 give 6 - 2 + 1 = 5, and rows 1 to 5
    // also give 5.
    ASSERT_EQ(out.width(), 5);
    ASSERT_EQ(out.height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(out.row(y)[x], (x + 2) + 3 * (y + 1)) << x << y;
    EXPECT_EQ(w->document().id(), id);
    EXPECT_EQ(w->record().calibration.lengthUnit, "um");
    EXPECT_EQ(w->record().modified, 1);
    EXPECT_EQ(w->view()->displayImage().width(), 5);
}

TEST_F(EditImageTest, CropQuestionsAndRefusalsLeaveTheImage) {
    ImageWindow* w = Show(GreyRamp(10, 8));
    // Each case lists the corners typed, the answers queued and the prompts expected. The single
    // pixel is refused outright and needs no answer; the strip one pixel wide and eight high is
    // put as a question, which gets a No.
    struct Case {
        const char* corners[4];
        std::vector<int> answers;
        std::vector<int> ids;
    } const cases[] = {
        {{"3", "3", "3", "3"}, {}, {msg::SelectionSinglePixel}},
        {{"0", "0", "0", "7"}, {kAnswerNo}, {msg::SelectionNarrow}},
    };
    for (const Case& c : cases) {
        prompter.Clear();
        for (int a : c.answers) prompter.Push(a);
        RunWith<CropDialog>(cmd::CropImage, [&](CropDialog& d) {
            for (int i = 0; i < 4; ++i) d.box(i)->setText(c.corners[i]);
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(prompter.ids(), c.ids);
        EXPECT_EQ(w->record().image.width(), 10);
        EXPECT_EQ(w->record().modified, 0);
    }
    // A modified image asks first; No leaves it.
    w->record().modified = 1;
    prompter.Clear();
    prompter.Push(kAnswerNo);
    // The corners are left at the full image, so neither size prompt applies and only the modified
    // flag raises a question.
    RunWith<CropDialog>(cmd::CropImage, [](CropDialog&) { return int(QDialog::Accepted); });
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::IrreversibleUnsaved});
    EXPECT_EQ(w->record().image.width(), 10);
}

TEST_F(EditImageTest, DuplicateOpensTheNextImageNameWithTheLutBakedIn) {
    ImageWindow* w = Show(GreyRamp(6, 4));
    Palette inverted = w->record().palette;
    for (int v = 0; v < 256; ++v) {
        const auto g = static_cast<uint8_t>(255 - v);
        inverted[v] = Rgb{g, g, g};
    }
    w->record().palette = inverted;
    w->record().calibration.lengthUnit = "mm";
    // The counter is shared, so it is set here to make the next name Image7 whatever numbers were
    // used before.
    SetLastImageNumber(6);
    EXPECT_EQ(frame->Command(cmd::DuplicateImage), 0);
    const auto windows = frame->imageWindows();
    ASSERT_EQ(windows.size(), 2);
    ImageWindow* copy = windows.last();
    EXPECT_EQ(copy->record().fileName, "Image7");
    EXPECT_EQ(copy->windowTitle().left(6), "Image7");
    EXPECT_EQ(copy->record().hasFile, 0);
    // The copy has no file behind it, so it counts as modified from the moment it opens.
    EXPECT_EQ(copy->record().modified, 1);
    EXPECT_EQ(copy->record().calibration.lengthUnit, "mm");
    // The pixel 5 + 3 · 2 = 11 looks like 244 in both windows.
    EXPECT_EQ(copy->record().image.palette()[11].g, 244);
    // QImage counts rows from the top: row 1 of 4 is row 4 - 1 - 1 = 2 from the bottom, where the
    // pixel is 11 and the inverted LUT gives 255 - 11 = 244.
    EXPECT_EQ(qGray(copy->view()->displayImage().pixel(5, 1)), 244);
}

}  // namespace
}  // namespace orvel::test
