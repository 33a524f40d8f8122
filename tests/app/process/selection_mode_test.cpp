/*
 * Drives the selection mouse task and the Edit commands through a frame, with simulated mouse
 * events on one side and the clipboard, the prompter and the image record on the other. A drag on
 * a window's viewport sets the shared selection that CurrentSelection() returns; crop, copy, cut
 * and delete then act on it for the active window. The order therefore matters: activate the
 * window, drag, then run the command, since activating another window or replacing the mouse task
 * ends the selection. Viewport rows count down from the top and image rows up from the bottom, so
 * in an 8-row image viewport row y is image row 7 − y. The second fixture adds a worksheet to see
 * which of the two receives a command.
 */
#include "app/process/selection_mode.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include "app/shell/commands.h"
#include "app/shell/image_canvas.h"
#include "app/shell/worksheet_link.h"
#include "app/worksheet/worksheet_controller.h"
#include "core/base/msg.h"
#include "core/base/settings.h"
#include "core/io/bmp_codec.h"
#include "core/process/image_names.h"
#include "process_fixture.h"

namespace orvel::test {
namespace {

class SelectionModeTest : public ProcessTest {
  protected:
    /// Drags with the left button from `a` to `b` (viewport points; QTest takes (0, 0) for
    /// the widget's centre, so no point may be it).
    void Drag(ImageWindow* w, QPoint a, QPoint b, Qt::KeyboardModifiers mods = {}) {
        // The events go to the viewport, not the window, because the points are viewport
        // coordinates. The halfway move gives the task a position between press and release, as a
        // real drag would.
        QWidget* vp = w->view()->viewport();
        QTest::mousePress(vp, Qt::LeftButton, mods, a);
        QTest::mouseMove(vp, QPoint((a.x() + b.x()) / 2, (a.y() + b.y()) / 2));
        QTest::mouseMove(vp, b);
        QTest::mouseRelease(vp, Qt::LeftButton, mods, b);
        QApplication::processEvents();
    }
    // The stored selection keeps its start corner in x0, y0, even when the drag ran right to left.
    // Normalizing orders the corners, so both drag directions can be compared with one set of
    // numbers.
    SelectionRect Selected() const { return CurrentSelection().sel.normalized(); }
    // Maps index v to grey 255 − v, so index 11 shows as 244. A copy that ignored the palette
    // would give visibly different colours.
    static Palette Inverted() {
        Palette p;
        for (int v = 0; v < 256; ++v) {
            const auto g = static_cast<uint8_t>(255 - v);
            p[v] = Rgb{g, g, g};
        }
        return p;
    }
};

TEST_F(SelectionModeTest, DragSelectsImagePixelsCountedFromTheBottomEitherWay) {
    EXPECT_EQ(frame->mode(), kSelectionMode);
    ASSERT_NE(dynamic_cast<SelectionTask*>(frame->mouseTask()), nullptr);
    EXPECT_TRUE(frame->action(cmd::SelectionMode)->isChecked());
    ImageWindow* w = Show(GreyRamp(10, 8));
    // Viewport rows 1 … 4 are image rows 6 … 3 of an 8-row image.
    for (auto [a, b] : {std::pair{QPoint(2, 1), QPoint(6, 4)}, {QPoint(6, 4), QPoint(2, 1)}}) {
        // The start corner stays unnormalized: the second drag begins at (6, 4), so x0 is 6 and y0
        // is 7 − 4 = 3. Both corners belong to the selection, which makes the outline 6 − 2 + 1 =
        // 5 wide and 4 high.
        Drag(w, a, b);
        ASSERT_TRUE(CurrentSelection().of(*w));
        EXPECT_EQ(CurrentSelection().sel.x0, a.x());
        EXPECT_EQ(CurrentSelection().sel.y0, 7 - a.y());
        const SelectionRect r = Selected();
        EXPECT_EQ((std::array{r.x0, r.y0, r.x1, r.y1}), (std::array{2, 3, 6, 6}));
        EXPECT_EQ(SelectionOutlineRect(*w, CurrentSelection().sel), QRect(2, 1, 5, 4));
    }
    // The outline runs along the selected pixels' edge and leaves the inside alone.
    const QImage shot = Grab(w);
    // Column 2 is the left edge of the selection and column 4 lies inside it. The ramp holds x +
    // 3y, and viewport row 2 is image row 5, hence 4 + 3 * 5 = 19 for an untouched pixel.
    const QRgb edge = shot.pixel(2, 2), inside = shot.pixel(4, 2);
    EXPECT_TRUE(edge == qRgb(0, 0, 0) || edge == qRgb(255, 255, 255)) << std::hex << edge;
    EXPECT_EQ(qRed(inside), 4 + 3 * 5);
    // Dragging past the image holds the corner on its edge.
    Drag(w, QPoint(5, 3), QPoint(400, 300));
    // The start (5, 3) is image pixel (5, 4). The far end is held at column 9 and at image row 0,
    // which normalizing then puts first.
    EXPECT_EQ((std::array{Selected().x0, Selected().y0, Selected().x1, Selected().y1}),
              (std::array{5, 0, 9, 4}));
    // Shift moves the moving corner of the selection there is.
    Drag(w, QPoint(1, 1), QPoint(1, 1), Qt::ShiftModifier);
    // The start corner (5, 4) of the previous drag stays, and the other corner jumps from (9, 0)
    // to image pixel (1, 6). Without Shift this would have been a new selection beginning at (1,
    // 6).
    EXPECT_EQ((std::array{Selected().x0, Selected().y0, Selected().x1, Selected().y1}),
              (std::array{1, 4, 5, 6}));
    EXPECT_EQ(w->view()->viewport()->cursor().shape(), Qt::CrossCursor);
    // A click without a drag ends it.
    QTest::mouseClick(w->view()->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(CurrentSelection().of(*w));
}

TEST_F(SelectionModeTest, AtZoomTwoTheOutlineEnclosesWholeZoomedPixels) {
    // Show() makes its record without a zoom, so the window is built by hand here with zoom 2.
    ImageRecord r = CreateImageRecord(dir / "z.bmp", 2.0);
    r.SetImage(GreyRamp(10, 8));
    r.hasFile = 1;
    ImageWindow* w = frame->CreateImageWindow(std::make_unique<ImageDocument>(std::move(r)));
    QApplication::processEvents();
    // Halving and rounding down gives column 2 and row 1 from the top for (5, 3), and column 6 and
    // row 4 for (13, 9). These are the pixels of the unzoomed test, so the outline is that one
    // doubled: (2, 1, 5, 4) becomes (4, 2, 10, 8).
    Drag(w, QPoint(5, 3), QPoint(13, 9));
    const SelectionRect s = Selected();
    EXPECT_EQ((std::array{s.x0, s.y0, s.x1, s.y1}), (std::array{2, 3, 6, 6}));
    EXPECT_EQ(SelectionOutlineRect(*w, CurrentSelection().sel), QRect(4, 2, 10, 8));
}

TEST_F(SelectionModeTest, TheSelectionEndsWithItsModeAndWhenAnotherWindowIsActivated) {
    ImageWindow* a = Show(GreyRamp(10, 8), "a.bmp");
    ImageWindow* b = Show(GreyRamp(10, 8), "b.bmp");
    // Window b was opened last, so a is made active before the drag.
    frame->mdiArea()->setActiveSubWindow(a);
    Drag(a, QPoint(1, 1), QPoint(5, 5));
    ASSERT_TRUE(CurrentSelection().of(*a));
    frame->mdiArea()->setActiveSubWindow(b);
    EXPECT_FALSE(CurrentSelection().sel.selected);

    Drag(b, QPoint(1, 1), QPoint(5, 5));
    ASSERT_TRUE(CurrentSelection().of(*b));
    frame->SetMouseTask(nullptr);  // another mode's task replaces it
    EXPECT_FALSE(CurrentSelection().sel.selected);
}

TEST_F(SelectionModeTest, CropTakesTheSelectedPixels) {
    // The crop replaces the record's image, so a copy of the pixels is kept for comparison.
    const Dib source = GreyRamp(10, 8);
    ImageWindow* w = Show(source);
    // Dragged from bottom right to top left, so the crop has to cope with corners in reverse
    // order.
    Drag(w, QPoint(6, 4), QPoint(2, 1));
    EXPECT_EQ(frame->Command(cmd::CropImage), 0);
    EXPECT_TRUE(dialogs.dialogsRun.empty());  // no typed rectangle with a selection
    const Dib& out = w->record().image;
    ASSERT_EQ(out.width(), 5);
    ASSERT_EQ(out.height(), 4);
    // The selection starts at column 2 and row 3, so output pixel (0, 0) is source pixel (2, 3),
    // value 2 + 3 * 3 = 11.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(out.row(y)[x], source.row(y + 3)[x + 2]) << x << y;
    EXPECT_EQ(w->record().modified, 1);
    EXPECT_FALSE(CurrentSelection().sel.selected);

    // A one-pixel-wide selection asks first; No keeps the image.
    Drag(w, QPoint(1, 0), QPoint(1, 3));
    // The first crop left this at 1. It is cleared so that the narrow selection is the one thing
    // to ask about.
    w->record().modified = 0;
    prompter.Push(kAnswerNo);
    EXPECT_EQ(frame->Command(cmd::CropImage), msg::OperationCanceled);
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::SelectionNarrow});
    EXPECT_EQ(w->record().image.width(), 5);
}

TEST_F(SelectionModeTest, CopyThenPasteOpensTheSelectedPixelsInTheColoursShown) {
    const Dib source = GreyRamp(10, 8);
    ImageWindow* w = Show(source);
    // The inverted colours are set on the record, while the image's own colour table stays grey.
    // The copy must take the colours from the record.
    w->record().palette = Inverted();
    Drag(w, QPoint(2, 1), QPoint(6, 4));
    // Emptied first, so the formats found below can only come from the Copy command.
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(frame->Command(cmd::Copy), 0);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(mime->hasFormat("image/bmp"));
    EXPECT_TRUE(mime->hasImage());
    EXPECT_EQ(w->record().image.width(), 10);  // copy leaves the image

    // Names of new images count on from this number, so 3 makes the next one Image4.
    SetLastImageNumber(3);
    EXPECT_EQ(frame->Command(cmd::Paste), 0);
    const auto windows = frame->imageWindows();
    ASSERT_EQ(windows.size(), 2);
    const ImageRecord& pasted = windows.last()->record();
    EXPECT_EQ(pasted.fileName, "Image4");
    EXPECT_EQ(pasted.hasFile, 0);
    EXPECT_EQ(pasted.modified, 1);
    ASSERT_EQ(pasted.image.width(), 5);
    ASSERT_EQ(pasted.image.height(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            // The colour is looked up through the pasted image's own table, because the index
            // alone does not say what is shown. Pasted (0, 0) comes from value 11 and must show as
            // 244.
            Rgb shown{};
            ASSERT_TRUE(DibColorOfIndex(pasted.image, pasted.image.row(y)[x], &shown));
            EXPECT_EQ(shown.r, 255 - source.row(y + 3)[x + 2]) << x << y;
        }
}

TEST_F(SelectionModeTest, CopyRefusalsLeaveTheClipboard) {
    ImageWindow* grey = Show(GreyRamp(10, 8), "g.bmp");
    ImageWindow* colour = Show(DibCreate(10, 8, 24), "c.bmp");
    struct Case {
        ImageWindow* window;
        QPoint a, b;
        std::vector<int> answers;
        int result;
        std::vector<int> ids;
    } const cases[] = {
        {grey,
         QPoint(3, 1),
         QPoint(3, 6),
         {kAnswerNo},
         msg::OperationCanceled,
         {msg::SelectionNarrow}},  // one pixel wide
        {colour,
         QPoint(1, 1),
         QPoint(5, 5),
         {},
         msg::CutCopyNeeds8Bit,
         {msg::CutCopyNeeds8Bit}},  // not 8 bits
    };
    for (const Case& c : cases) {
        frame->mdiArea()->setActiveSubWindow(c.window);
        Drag(c.window, c.a, c.b);
        // Set after the drag and just before the command, as a marker that a refused copy must not
        // overwrite.
        QGuiApplication::clipboard()->setText("kept");
        // The prompts of the previous case would otherwise be counted in this one.
        prompter.Clear();
        for (int answer : c.answers) prompter.Push(answer);
        EXPECT_EQ(frame->Command(cmd::Copy), c.result);
        EXPECT_EQ(prompter.ids(), c.ids);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    }
}

TEST_F(SelectionModeTest, PasteTakesAnyPictureAndRefusesOtherData) {
    struct Case {
        QColor a, b;
        int bits;
    } const cases[] = {{QColor(10, 10, 10), QColor(200, 200, 200), 8},
                       {QColor(255, 0, 0), QColor(0, 0, 255), 24}};
    // Both pictures are handed over in the same 32-bit format, so the depth of the result must
    // follow from the colours: two greys give 8 bits, red and blue give 24.
    for (const Case& c : cases) {
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(c.a);
        picture.setPixelColor(0, 0, c.b);  // the top-left pixel
        QGuiApplication::clipboard()->setImage(picture);
        ASSERT_EQ(frame->Command(cmd::Paste), 0);
        const Dib& d = frame->imageWindows().last()->record().image;
        ASSERT_EQ(d.bitCount(), c.bits);
        // Packs red in the high byte, then green, then blue, the layout DibGetPixel is compared
        // in. Pure red is 255 << 16 = 16711680.
        const auto rgb = [](const QColor& q) {
            return static_cast<int32_t>((q.red() << 16) | (q.green() << 8) | q.blue());
        };
        if (c.bits == 24) {
            EXPECT_EQ(DibGetPixel(d, 0, 1), rgb(c.b));  // the top row is row 1
            EXPECT_EQ(DibGetPixel(d, 2, 0), rgb(c.a));
        } else {
            // A grey has three equal channels, so its red value is also its intensity.
            EXPECT_EQ(DibGetIntensity(d, 0, 1), c.b.red());
            EXPECT_EQ(DibGetIntensity(d, 2, 0), c.a.red());
        }
    }
    QGuiApplication::clipboard()->setText("not a picture");
    // Counted after the two successful pastes, so a window opened by the refused one would show.
    const auto before = frame->imageWindows().size();
    EXPECT_EQ(frame->Command(cmd::Paste), msg::ClipboardFormatUnusable);
    EXPECT_EQ(frame->imageWindows().size(), before);
}

TEST_F(SelectionModeTest, CutCopiesAndClearsDeleteOnlyClears) {
    const Dib source = GreyRamp(10, 8);
    ImageWindow* w = Show(source);
    EXPECT_EQ(frame->Command(cmd::Delete), msg::SelectAreaFirst);  // nothing selected
    Drag(w, QPoint(2, 1), QPoint(6, 4));
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(frame->Command(cmd::Cut), 0);
    Dib copied;
    // Kept as raw bytes because the Delete and the refused Cut below must both leave exactly these
    // on the clipboard.
    const QByteArray bmp = QGuiApplication::clipboard()->mimeData()->data("image/bmp");
    ASSERT_TRUE(DecodeBmp(std::span(reinterpret_cast<const uint8_t*>(bmp.constData()),
                                    static_cast<size_t>(bmp.size())),
                          copied)
                    .ok());
    ASSERT_EQ(copied.width(), 5);
    // The first copied pixel is source (2, 3), value 11, so the pixels were copied before they
    // were cleared to 0.
    EXPECT_EQ(copied.row(0)[0], source.row(3)[2]);
    const Dib& shown = w->record().display;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x <= 6 && y >= 3 && y <= 6;
            EXPECT_EQ(shown.row(y)[x], inside ? 0 : source.row(y)[x]) << x << y;
        }
    EXPECT_EQ(w->record().modified, 1);
    EXPECT_FALSE(CurrentSelection().sel.selected);

    // Delete leaves the clipboard; a modified image is not asked about.
    prompter.Clear();
    // Viewport rows 0 to 2 are image rows 7 to 5. The checks below take two opposite corners, (1,
    // 7) and (3, 5), and the neighbour (0, 7), which lies just outside and holds 21.
    Drag(w, QPoint(1, 0), QPoint(3, 2));
    EXPECT_EQ(frame->Command(cmd::Delete), 0);
    EXPECT_TRUE(prompter.ids().empty());
    EXPECT_EQ(w->record().display.row(7)[1], 0);
    EXPECT_EQ(w->record().display.row(5)[3], 0);
    EXPECT_EQ(w->record().display.row(7)[0], source.row(7)[0]);
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("image/bmp"), bmp);

    // Cut of a modified image asks; No changes nothing.
    Drag(w, QPoint(7, 5), QPoint(9, 7));
    prompter.Push(kAnswerNo);
    EXPECT_EQ(frame->Command(cmd::Cut), msg::OperationCanceled);
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::IrreversibleUnsaved});
    EXPECT_EQ(w->record().display.row(0)[9], source.row(0)[9]);
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("image/bmp"), bmp);
}

TEST_F(SelectionModeTest, TheEditMenuOffersWhatTheSelectionAndClipboardAllow) {
    ImageWindow* w = Show(GreyRamp(10, 8));
    QMenu* edit = nullptr;
    // The menu is found through the Cut action: the cast picks the menu out of the objects that
    // hold the action.
    for (QObject* o : frame->action(cmd::Cut)->associatedObjects())
        if (auto* m = qobject_cast<QMenu*>(o)) edit = m;
    ASSERT_NE(edit, nullptr);
    const auto enabled = [&](int id) { return frame->action(id)->isEnabled(); };

    QGuiApplication::clipboard()->setText("text");
    // Stands in for opening the menu, so the captions and states read below are those of that
    // moment.
    emit edit->aboutToShow();
    EXPECT_EQ(frame->action(cmd::Cut)->text(), "Cu&t Image\tCtrl+X");
    EXPECT_EQ(frame->action(cmd::Paste)->text(), "&Paste Image\tCtrl+V");
    EXPECT_FALSE(enabled(cmd::Cut));
    EXPECT_FALSE(enabled(cmd::Delete));
    // Copy needs no selection, unlike Cut and Delete. Paste is off because the clipboard holds
    // text and not a picture.
    EXPECT_TRUE(enabled(cmd::Copy));
    EXPECT_FALSE(enabled(cmd::Paste));
    emit edit->aboutToHide();

    Drag(w, QPoint(2, 1), QPoint(6, 4));
    // The copy replaces the text with a picture, which is what turns Paste on. Cut and Delete
    // follow from the drag.
    ASSERT_EQ(frame->Command(cmd::Copy), 0);
    emit edit->aboutToShow();
    EXPECT_TRUE(enabled(cmd::Cut));
    EXPECT_TRUE(enabled(cmd::Delete));
    EXPECT_TRUE(enabled(cmd::Paste));
    emit edit->aboutToHide();
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

// With a real worksheet: the Edit commands go to whichever of it and the image is active.
class SelectionWorksheetTest : public ProcessTest {
  protected:
    // The base SetUp comes first because the controller is built on the frame's MDI area. The file
    // name asker answers with no name, so no file dialog waits for a user.
    void SetUp() override {
        ProcessTest::SetUp();
        worksheet = std::make_unique<WorksheetController>(frame->mdiArea(), table, prompter);
        worksheet->setFileNameAsker([](bool, const std::string&) { return std::nullopt; });
        ConnectWorksheet(*frame, *worksheet, table, [] { return Status(); });
    }
    // The sheets are closed before the base TearDown. The controller itself goes last, because the
    // frame was connected to it by reference.
    void TearDown() override {
        worksheet->CloseAll();
        ProcessTest::TearDown();
        worksheet.reset();
    }
    // Declared before the controller, which is built on it, so it is destroyed after it.
    Settings table;
    std::unique_ptr<WorksheetController> worksheet;
};

TEST_F(SelectionWorksheetTest, TextGoesToTheWorksheetAndTheWorksheetKeepsItsCommands) {
    ImageWindow* w = Show(GreyRamp(10, 8));
    ASSERT_TRUE(worksheet->EnsureWorksheet(w));
    // Makes the image the active window whatever creating the worksheet did to activation.
    frame->mdiArea()->setActiveSubWindow(w);
    QTest::mousePress(w->view()->viewport(), Qt::LeftButton, {}, QPoint(2, 1));
    QTest::mouseMove(w->view()->viewport(), QPoint(6, 4));
    QTest::mouseRelease(w->view()->viewport(), Qt::LeftButton, {}, QPoint(6, 4));
    ASSERT_TRUE(CurrentSelection().of(*w));

    // Text pasted over an image window lands in the worksheet, not in a new image.
    QGuiApplication::clipboard()->setText("7");
    // Counting the image windows tells the two outcomes apart: a picture paste would add one.
    const auto images = frame->imageWindows().size();
    EXPECT_EQ(frame->Command(cmd::Paste), 0);
    EXPECT_EQ(frame->imageWindows().size(), images);
    bool isNumber = false;
    EXPECT_EQ(worksheet->sheet().GetWorksheetValue(0, 0, &isNumber), 7.0);

    // With the worksheet active, Delete is the worksheet's and the image keeps its pixels.
    frame->mdiArea()->setActiveSubWindow(worksheet->worksheetSubWindow());
    // Pixel (4, 4) lies inside the dragged rectangle and holds 16, so clearing that rectangle to 0
    // would change it.
    const uint8_t before = w->record().display.row(4)[4];
    frame->Command(cmd::Delete);
    EXPECT_EQ(w->record().display.row(4)[4], before);
}

}  // namespace
}  // namespace orvel::test
