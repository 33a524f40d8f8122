// Edit › Undo, Redo and History on real commands run through the frame, the keys and the
// annotation mode's mouse strokes.

#include <QTest>
#include <QToolButton>

#include "../process/process_fixture.h"
#include "app/overlays/annotation_mode.h"
#include "app/overlays/binary_filter_dialog.h"
#include "app/overlays/lut_dialog.h"
#include "app/overlays/threshold_dialog.h"
#include "app/pipeline/step_recorder.h"
#include "app/process/crop_dialog.h"
#include "app/process/gray_filters_dialog.h"
#include "app/shell/commands.h"
#include "app/shell/undo_commands.h"
#include "core/image/zoom.h"
#include "core/overlay/plane_operations.h"

namespace orvel::test {
namespace {

// The parts of an image record these tests compare, held as copies so that a later command can't
// change them. The defaulted comparison covers each field, including the modified flag.
struct Bytes {
    std::vector<uint8_t> image;
    std::vector<std::vector<uint8_t>> planes;
    std::vector<int> flags;
    Palette lut;
    Calibration calibration;
    int modified;
    bool operator==(const Bytes&) const = default;
};

Bytes BytesOf(const ImageRecord& r) {
    // Filled by position, so the order here must follow the field order in Bytes; the two empty
    // lists are filled from the planes below.
    Bytes b{{r.image.bytes().begin(), r.image.bytes().end()},
            {},
            {},
            r.palette,
            r.calibration,
            r.modified};
    for (const OverlayPlane& p : r.planes) {
        b.planes.emplace_back(p.bitmap.bytes().begin(), p.bitmap.bytes().end());
        // Four numbers go in for each plane, so a mismatch in creation, display, modified or
        // threshold state shows even when the bitmaps agree.
        b.flags.insert(b.flags.end(), {p.created(), p.displayed, p.modified, p.fromThreshold});
    }
    return b;
}

class UndoCommandsTest : public ProcessTest {
  protected:
    QAction* undo() { return frame->action(cmd::Undo); }
    QAction* redo() { return frame->action(cmd::Redo); }
    void AltBackspace(Qt::KeyboardModifiers extra = {}) {
        // Under a window manager a shortcut reaches only the active window.
        frame->activateWindow();
        (void)QTest::qWaitForWindowActive(frame.get(), 2000);
        QTest::keyClick(frame.get(), Qt::Key_Backspace, Qt::AltModifier | extra);
        QApplication::processEvents();
    }
    // Stands in for the user in the threshold dialog. A dialog of another type is rejected, so the
    // command changes nothing and the caller's check for a change fails instead of the cast
    // crashing.
    static int Threshold10To20(QDialog& d) {
        auto* t = dynamic_cast<ThresholdDialog*>(&d);
        if (!t) return int(QDialog::Rejected);
        t->AddThreshold();
        t->TypeEdits("10", "20");
        return t->TryOk() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    }
    static int Crop2To6(QDialog& d) {
        auto* c = qobject_cast<CropDialog*>(&d);
        if (!c) return int(QDialog::Rejected);
        // The first and third boxes are the left and right columns, both included: 2 to 6 leaves a
        // width of 6 - 2 + 1 = 5.
        const char* texts[4] = {"2", "1", "6", "5"};
        for (int i = 0; i < 4; ++i) c->box(i)->setText(texts[i]);
        return int(QDialog::Accepted);
    }
    static int MedianApply(QDialog& d) {
        auto* g = qobject_cast<GrayFiltersDialog*>(&d);
        if (!g) return int(QDialog::Rejected);
        // Apply does the filtering while the dialog is still open; the code returned afterwards
        // merely ends it.
        g->Apply();
        return int(QDialog::Accepted);
    }
};

// Runs each command on a fresh image and compares the record before, after, after undo and after
// redo. Each case supplies the function that plays the dialog, the start of the expected menu text
// and, where the command needs an overlay to work on, a preparation step.
TEST_F(UndoCommandsTest, EachCommandUndoesToTheBytesBeforeAndRedoesToTheBytesAfter) {
    struct Case {
        const char* name;
        int id;
        std::function<int(QDialog&)> dialog;
        const char* undoText;
        std::function<void(ImageRecord&)> prepare = {};
    };
    const std::vector<Case> cases = {
        {"threshold", cmd::Threshold, Threshold10To20, "&Undo Threshold Overlay 1\t"},
        {"crop", cmd::CropImage, Crop2To6, "&Undo Crop Image"},
        {"median filter", cmd::GrayFilters, MedianApply, "&Undo Median filter\t"},
        {"LUT", cmd::SetLuts,
         [](QDialog& d) {
             auto* l = dynamic_cast<LutDialog*>(&d);
             if (!l) return int(QDialog::Rejected);
             l->Type(157, "16");
             return l->TryOk() ? int(QDialog::Accepted) : int(QDialog::Rejected);
         },
         "&Undo"},
        {"binary dilate", cmd::BinaryFilters,
         [](QDialog& d) {
             auto* b = dynamic_cast<BinaryFilterDialog*>(&d);
             if (!b) return int(QDialog::Rejected);
             b->ChooseKind(BinaryFilterKind::Dilate);
             b->Apply();
             // The change was made by Apply, so even a rejected dialog must leave a step that can
             // be undone.
             return int(QDialog::Rejected);
         },
         "&Undo",
         [](ImageRecord& r) {
             // Draws a 3 × 3 square, well inside the 12 × 10 image, so a dilation has room to grow
             // on every side.
             ASSERT_EQ(CreateOverlayPlane(r, 0), kPlaneCreated);
             for (int y = 4; y < 7; ++y)
                 for (int x = 4; x < 7; ++x) r.planes[0].bitmap.plane().set(x, y, true);
             r.planes[0].displayed = 1;
         }},
        {"clear overlay", cmd::ClearOverlay1, [](QDialog&) { return int(QDialog::Accepted); },
         "&Undo",
         [](ImageRecord& r) {
             ASSERT_EQ(CreateOverlayPlane(r, 0), kPlaneCreated);
             r.planes[0].bitmap.plane().set(3, 3, true);
             r.planes[0].displayed = 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (ImageWindow* old : frame->imageWindows()) old->CloseWithoutAsking();
        // A ramp is its own median: the pixels need some roughness for a filter to change.
        Dib rough = GreyRamp(12, 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x)
                rough.row(y)[x] = static_cast<uint8_t>((x * x * 7 + y * 13) & 0xFF);
        ImageWindow* w = Show(std::move(rough));
        ASSERT_NE(w, nullptr);
        // Writes to the record directly, not through a command, so it leaves no undo step; the
        // next check depends on that. It also has to come before the first snapshot.
        if (c.prepare) c.prepare(w->record());
        EXPECT_FALSE(undo()->isEnabled()) << "nothing done yet";
        const Bytes before = BytesOf(w->record());
        dialogs.onDialog = c.dialog;
        frame->Command(c.id);
        const Bytes after = BytesOf(w->record());
        // Without this a command that did nothing would pass, because all the later comparisons
        // would hold trivially.
        ASSERT_FALSE(after == before) << "the command changed nothing";
        ASSERT_TRUE(undo()->isEnabled());
        EXPECT_TRUE(undo()->text().startsWith(QString::fromUtf8(c.undoText)))
            << undo()->text().toStdString();
        EXPECT_TRUE(undo()->text().endsWith("\tAlt+Backspace"));
        undo()->trigger();
        EXPECT_TRUE(BytesOf(w->record()) == before);
        // The view keeps its own picture, which must follow the record: after undoing the crop it
        // has to be 12 wide again, not 5.
        EXPECT_EQ(w->view()->displayImage().width(), w->record().width);
        EXPECT_FALSE(undo()->isEnabled());
        ASSERT_TRUE(redo()->isEnabled());
        redo()->trigger();
        EXPECT_TRUE(BytesOf(w->record()) == after);
    }
}

TEST_F(UndoCommandsTest, AltBackspaceTakesBackAThresholdAndACropAndShiftPutsThemBack) {
    ImageWindow* w = Show(GreyRamp(12, 10));
    const Bytes start = BytesOf(w->record());
    dialogs.onDialog = Threshold10To20;
    frame->Command(cmd::Threshold);
    const Bytes thresholded = BytesOf(w->record());
    dialogs.onDialog = Crop2To6;
    frame->Command(cmd::CropImage);
    // Columns 2 to 6 are kept, 5 in all.
    ASSERT_EQ(w->record().width, 5);

    // History lists the newest first; the second entry undoes both.
    QAction* second = frame->action(cmd::HistoryFirst + 1);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(second->text().contains("Threshold")) << second->text().toStdString();
    EXPECT_FALSE(frame->action(cmd::HistoryFirst + 2)->isVisible());

    AltBackspace();
    EXPECT_EQ(w->record().width, 12);
    EXPECT_TRUE(BytesOf(w->record()) == thresholded);
    AltBackspace();
    EXPECT_TRUE(BytesOf(w->record()) == start);
    AltBackspace(Qt::ShiftModifier);
    EXPECT_TRUE(BytesOf(w->record()) == thresholded);
    AltBackspace(Qt::ShiftModifier);
    EXPECT_EQ(w->record().width, 5);

    // The two redos have filled the history again, so the same action goes back over both the crop
    // and the threshold in one go.
    second->trigger();
    EXPECT_TRUE(BytesOf(w->record()) == start);
}

TEST_F(UndoCommandsTest, AnAnnotationStrokeIsOneStep) {
    ImageWindow* w = Show(GreyRamp(64, 48));
    AnnotationMode* mode = AnnotationMode::Of(*frame);
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(frame->Command(cmd::AnnotationMode), 0);
    const Bytes before = BytesOf(w->record());
    // Turns a point in image pixels into viewport coordinates at the current zoom and scroll
    // position, which is what the mouse events need.
    auto at = [&](IntPoint p) {
        IntPoint c;
        ImageToClient(w->view()->zoomView(), p, &c);
        return QPoint(c.x, c.y);
    };
    QWidget* vp = w->view()->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, at({10, 20}));
    QTest::mouseMove(vp, at({40, 20}));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at({40, 20}));
    // The right click ends the stroke. The undo text is read after it, when the step has been
    // recorded.
    QTest::mouseClick(vp, Qt::RightButton, {}, at({40, 20}));
    ASSERT_FALSE(BytesOf(w->record()) == before);
    EXPECT_TRUE(undo()->text().startsWith("&Undo Annotation")) << undo()->text().toStdString();
    AltBackspace();
    EXPECT_TRUE(BytesOf(w->record()) == before);
    EXPECT_FALSE(undo()->isEnabled()) << "the press, the drag and the ending click are one step";
}

TEST_F(UndoCommandsTest, UndoTakesTheStepOffTheRecordingAndRedoPutsItBack) {
    ImageWindow* w = Show(GreyRamp(12, 10));
    StepRecorder& recorder = StepRecorderOf(*frame);
    recorder.Start(*w);
    dialogs.onDialog = Threshold10To20;
    frame->Command(cmd::Threshold);
    // Copied, because the recorder's own list is emptied by the undo and must be compared with
    // this one after the redo.
    const std::vector<std::string> recorded = recorder.lines();
    ASSERT_FALSE(recorded.empty());
    undo()->trigger();
    EXPECT_TRUE(recorder.lines().empty());
    redo()->trigger();
    EXPECT_EQ(recorder.lines(), recorded);
    recorder.Stop();
}

TEST_F(UndoCommandsTest, SavingKeepsTheHistoryAndUndoingPastItMarksTheImageModified) {
    ImageWindow* w = Show(GreyRamp(12, 10), "s.bmp");
    dialogs.onDialog = Crop2To6;
    frame->Command(cmd::CropImage);
    // The flag follows the file on disk. The crop sets it to 1 and saving clears it; undoing
    // brings back the full image while the file holds the cropped one, so it is 1 again, and
    // redoing matches the file and gives 0.
    ASSERT_EQ(w->record().modified, 1);
    frame->Command(cmd::Save);
    ASSERT_EQ(w->record().modified, 0);
    EXPECT_TRUE(undo()->text().startsWith("&Undo Crop Image")) << undo()->text().toStdString();
    undo()->trigger();
    EXPECT_EQ(w->record().width, 12);
    EXPECT_EQ(w->record().modified, 1);
    redo()->trigger();
    EXPECT_EQ(w->record().modified, 0);
}

TEST_F(UndoCommandsTest, ColourToMonoReplacesTheWindowAndTheHistoryFollows) {
    Dib dib = DibCreate(4, 2, 8);
    Palette p = Palette::Gray();
    // Two coloured entries are enough to make the picture more than a grey one, so the conversion
    // has something to do. The pixels below use the values 0 to 3.
    p[0] = {255, 0, 0};
    p[1] = {0, 255, 0};
    dib.setPalette(p);
    for (int x = 0; x < 4; ++x) dib.row(0)[x] = dib.row(1)[x] = uint8_t(x);
    ImageWindow* first = Show(dib);
    first->record().calibration.lengthUnit = "um";
    const Bytes before = BytesOf(first->record());
    ASSERT_EQ(frame->Command(cmd::ColorToMono), 0);
    QApplication::processEvents();
    // The command puts a new window in place of the first, so the old pointer must not be used
    // from here on; the history is expected to have moved to the new window.
    ImageWindow* w = frame->currentImageWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(DibIsGray8(w->record().image));
    ASSERT_TRUE(undo()->isEnabled());
    undo()->trigger();
    Bytes now = BytesOf(w->record());
    now.modified = before.modified;  // the file differs from the new window's image either way
    EXPECT_TRUE(now == before);
}

TEST_F(UndoCommandsTest, ClosingTheWindowFreesItsHistory) {
    ImageWindow* w = Show(GreyRamp(12, 10));
    dialogs.onDialog = Threshold10To20;
    frame->Command(cmd::Threshold);
    // A QPointer turns null when its object is destroyed, which lets the test watch the history's
    // end without owning it.
    QPointer<QObject> store = w->findChild<QObject*>("orvelUndoHistory");
    ASSERT_FALSE(store.isNull());
    w->CloseWithoutAsking();
    QApplication::processEvents();
    // Objects released with deleteLater() wait for this event, which a plain processEvents() may
    // leave in the queue, so it is sent explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(store.isNull());
    QApplication::processEvents();
    EXPECT_FALSE(undo()->isEnabled());
}

}  // namespace
}  // namespace orvel::test
