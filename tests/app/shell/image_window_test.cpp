/*
 * Exercises image windows inside a live frame: the tests open ramp images, send frame commands or
 * canvas calls, and compare the window's record, title, scroll bars and grabbed pixels with what
 * is expected. The ramp holds (x + 3 * y) & 0xFF at column x and row y, with rows counted from the
 * bottom, so a grey value tells which pixel was painted. The view paints from the record, so a
 * test that edits the palette or an overlay plane directly tells the view afterwards. Pending
 * events are processed after a resize or zoom, before positions are read.
 */
#include <QCursor>
#include <QMdiArea>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "app/shell/image_files.h"
#include "shell_fixture.h"

namespace orvel::test {
namespace {

using ImageWindowTest = ShellTest;

// qRgb sets alpha to 255, so the result can be compared directly with QImage::pixel, which
// includes the alpha.
QRgb Grey(int v) {
    return qRgb(v, v, v);
}

TEST_F(ImageWindowTest, FirstWindowAtTheTopLeftLaterOnesCascaded) {
    ImageWindow* a = OpenRamp("a.bmp");
    ImageWindow* b = OpenRamp("b.bmp");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->pos(), QPoint(0, 0));
    EXPECT_NE(b->pos(), QPoint(0, 0));
    ImageWindow* c = OpenRamp("c.bmp", 200, 150);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->view()->viewport()->size(), QSize(200, 150));  // sized to the image
    EXPECT_EQ(frame->currentImageWindow(), c);
    EXPECT_EQ(a->record().hasFile, 1);
    EXPECT_EQ(dialogs.lastFilter, kOpenImageFilters);
}

TEST_F(ImageWindowTest, ZoomStepsTitlesAndLimits) {
    ImageWindow* w = OpenRamp("Name.Bmp");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Name.Bmp (1x)");
    frame->Command(cmd::ZoomIn);
    EXPECT_EQ(w->record().zoom, 2.0);
    EXPECT_EQ(w->windowTitle(), "Name.Bmp (2x)");
    // Zoom is at 2 here, so three steps (4, 8, 16) reach the upper limit and the other two must
    // leave it there.
    for (int i = 0; i < 5; ++i) frame->Command(cmd::ZoomIn);
    EXPECT_EQ(w->record().zoom, 16.0);
    EXPECT_EQ(w->windowTitle(), "Name.Bmp (16x)");
    // Eight halvings take 16 down to 0.0625; the last two steps must not go below it.
    for (int i = 0; i < 10; ++i) frame->Command(cmd::ZoomOut);
    EXPECT_EQ(w->record().zoom, 0.0625);
    // The title shows two decimals and drops the leading zero.
    EXPECT_EQ(w->windowTitle(), "Name.Bmp (.06x)");
    frame->Command(cmd::ZoomIn);
    // 0.125 becomes .13, so an exact half is rounded up here and not to the even digit.
    EXPECT_EQ(w->windowTitle(), "Name.Bmp (.13x)");
}

TEST_F(ImageWindowTest, MenuZoomKeepsTheCentrePixelCentred) {
    ImageWindow* w = OpenRamp("a.bmp", 400, 400);
    ASSERT_NE(w, nullptr);
    // Smaller than the 400 x 400 image, so the view has room to scroll and the centre has to be
    // kept by scrolling.
    w->resize(300, 300);
    QApplication::processEvents();
    const IntPoint before = w->view()->CentrePixel();
    // One step keeps it within a pixel (the scroll position is cut to whole zoomed pixels).
    frame->Command(cmd::ZoomIn);
    QApplication::processEvents();
    const IntPoint after = w->view()->CentrePixel();
    EXPECT_NEAR(after.x, before.x, 1);
    EXPECT_NEAR(after.y, before.y, 1);
}

TEST_F(ImageWindowTest, KeyZoomKeepsThePixelUnderTheMouse) {
    ImageWindow* w = OpenRamp("a.bmp", 400, 400);
    ASSERT_NE(w, nullptr);
    w->resize(300, 300);
    QApplication::processEvents();
    ImageCanvas* v = w->view();
    const QPoint at(40, 50);
    QCursor::setPos(v->viewport()->mapToGlobal(at));
    IntPoint before;
    // ClientToImage returns false off the image, leaving no pixel to compare, so the test stops
    // there.
    ASSERT_TRUE(ClientToImage(v->zoomView(), {at.x(), at.y()}, &before));
    // With true as the second argument the pixel under the mouse is the fixed point of the zoom;
    // the menu test above omits it and keeps the centre.
    frame->Command(cmd::ZoomIn, true);
    QApplication::processEvents();
    // The pointer is read back instead of reusing the first point, so the check compares what is
    // under the mouse now.
    const QPoint now = v->viewport()->mapFromGlobal(QCursor::pos());
    IntPoint after;
    ASSERT_TRUE(ClientToImage(v->zoomView(), {now.x(), now.y()}, &after));
    EXPECT_EQ(after, before);
}

TEST_F(ImageWindowTest, ScrollBarActionsTakeTheWindowsSteps) {
    ImageWindow* w = OpenRamp("a.bmp", 400, 400);
    ASSERT_NE(w, nullptr);
    w->resize(300, 300);
    QApplication::processEvents();
    ImageCanvas* v = w->view();
    // Row 399 is the top row, so this asks for the image's top-left corner and both bars start at
    // 0.
    v->SetZoom(4, {0, 399});
    QApplication::processEvents();
    QScrollBar* bar = v->horizontalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page is half the viewport plus one, cut to whole zoomed pixels: a width of 280 would give
    // 141, then 35 * 4 = 140.
    EXPECT_EQ(bar->value(), (v->viewport()->width() / 2 + 1) / 4 * 4);
    const int at = bar->value();
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // A single step is one image pixel, which is 4 bar units at zoom 4.
    EXPECT_EQ(bar->value(), at - 4);
}

TEST_F(ImageWindowTest, ScrollStepsFollowTheZoom) {
    ImageWindow* w = OpenRamp("a.bmp", 400, 400);
    ASSERT_NE(w, nullptr);
    w->resize(300, 300);
    QApplication::processEvents();
    ImageCanvas* v = w->view();
    v->SetZoom(4, {0, 399});
    QApplication::processEvents();
    EXPECT_EQ(v->horizontalScrollBar()->value(), 0);
    v->Scroll(Qt::Horizontal, ScrollAction::Thumb, 10);
    // The thumb position 10 is cut down to a multiple of the zoom: 10 / 4 * 4 = 8.
    EXPECT_EQ(v->horizontalScrollBar()->value(), 8);
    QTest::keyClick(v, Qt::Key_Right);
    EXPECT_EQ(v->horizontalScrollBar()->value(), 12);
    // The vertical page follows the same rule as the horizontal one, taken from the viewport
    // height.
    const int page = v->viewport()->height() / 2 + 1;
    QTest::keyClick(v, Qt::Key_PageDown);
    EXPECT_EQ(v->verticalScrollBar()->value(), page / 4 * 4);
    // A window whose zoomed image fits has no scroll range.
    v->SetZoom(0.5, {200, 200});
    QApplication::processEvents();
    // At 0.5 the image needs only 200 x 200 client pixels, less than the window offers.
    EXPECT_EQ(v->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(v->verticalScrollBar()->maximum(), 0);
}

TEST_F(ImageWindowTest, PaintsThroughTheLutWithRowsFromTheBottom) {
    ImageWindow* w = OpenRamp("a.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    QImage shot = Grab(w);
    // Client (0, 0) shows the top row (y = 47): value 3 * 47 = 141.
    EXPECT_EQ(shot.pixel(0, 0), Grey(141));
    EXPECT_EQ(shot.pixel(5, 47), Grey(5));         // bottom row
    EXPECT_EQ(shot.pixel(70, 10), qRgb(0, 0, 0));  // outside the image: black

    // A new LUT recolours the display; the image's pixels stay as they were.
    const std::vector<uint8_t> pixels(w->record().image.bytes().begin(),
                                      w->record().image.bytes().end());
    // Only red is set, and inverted, so value 141 must show as red 114 and value 5 as red 250.
    for (int i = 0; i < 256; ++i) w->record().palette[i] = Rgb{static_cast<uint8_t>(255 - i), 0, 0};
    // The palette was written straight into the record, so the view has to be told before the next
    // grab.
    w->view()->LutChanged();
    shot = Grab(w);
    EXPECT_EQ(shot.pixel(0, 0), qRgb(255 - 141, 0, 0));
    EXPECT_EQ(shot.pixel(5, 47), qRgb(250, 0, 0));
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), w->record().image.bytes().begin()));
}

TEST_F(ImageWindowTest, ZoomedPaintingMatchesTheMapping) {
    ImageWindow* w = OpenRamp("a.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    // Large enough for the zoomed image of 256 x 192, so client (255, 191) is its last pixel.
    w->resize(500, 400);
    w->view()->SetZoom(4, {0, 47});
    QImage shot = Grab(w);
    for (const IntPoint c :
         {IntPoint{0, 0}, IntPoint{5, 5}, IntPoint{13, 22}, IntPoint{255, 191}}) {
        IntPoint p;
        ASSERT_TRUE(ClientToImage(w->view()->zoomView(), c, &p));
        // For client (13, 22) at zoom 4 the column is 13 / 4 = 3 and the row 47 - 22 / 4 = 42, so
        // the grey is 3 + 126 = 129.
        EXPECT_EQ(shot.pixel(c.x, c.y), Grey((p.x + 3 * p.y) & 0xFF)) << c.x << "," << c.y;
    }
    // At 1/2 each client pixel shows the top-left pixel of its 2 x 2 block.
    w->view()->SetZoom(0.5, {32, 24});
    shot = Grab(w);
    EXPECT_EQ(shot.pixel(0, 0), Grey(141));
    // Client column 3 is image column 6, still in the top row.
    EXPECT_EQ(shot.pixel(3, 0), Grey(6 + 141));
    // At half size the image is 32 pixels wide, so column 40 lies outside it.
    EXPECT_EQ(shot.pixel(40, 0), qRgb(0, 0, 0));
}

// Every client pixel shows the image pixel the mapping gives for it (black off the image).
void ExpectPaintMatchesMapping(ImageCanvas* v, const QImage& shot) {
    // Sampling each third pixel keeps this quick, and as 3 shares no factor with zooms 2 and 4,
    // the samples still fall on different offsets within a zoomed pixel.
    const ZoomView view = v->zoomView();
    int wrong = 0;
    for (int y = 0; y < view.clientHeight; y += 3) {
        for (int x = 0; x < view.clientWidth; x += 3) {
            IntPoint p;
            const QRgb want =
                ClientToImage(view, {x, y}, &p) ? Grey((p.x + 3 * p.y) & 0xFF) : qRgb(0, 0, 0);
            // The count goes up for each wrong sample, but only the first three are reported with
            // their position.
            if (shot.pixel(x, y) != want && ++wrong < 4)
                ADD_FAILURE() << "zoom " << view.zoom << " at " << x << "," << y;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ImageWindowTest, ScrolledRepaintsLeaveNoSeams) {
    ImageWindow* w = OpenRamp("a.bmp", 300, 200);
    ASSERT_NE(w, nullptr);
    w->resize(260, 220);
    QApplication::processEvents();
    ImageCanvas* v = w->view();
    for (double zoom : {2.0, 4.0, 1.0, 0.5}) {
        v->SetZoom(zoom, {150, 100});
        Grab(w);
        // Line and page steps in opposite directions uncover strips at different edges, and each
        // strip has to join up with the pixels that were merely moved.
        v->Scroll(Qt::Vertical, ScrollAction::LineDown);
        v->Scroll(Qt::Horizontal, ScrollAction::LineDown);
        v->Scroll(Qt::Horizontal, ScrollAction::PageUp);
        v->Scroll(Qt::Vertical, ScrollAction::PageDown);
        QApplication::processEvents();
        // What is on screen (the backing store after the incremental scrolls), not a fresh
        // rendering.
        const QPoint at = v->viewport()->mapTo(frame.get(), QPoint(0, 0));
        const QImage screen = frame->screen()
                                  ->grabWindow(frame->winId(), at.x(), at.y(),
                                               v->viewport()->width(), v->viewport()->height())
                                  .toImage();
        // The comparison reads pixels by viewport coordinates, so a grab of another size would
        // make it read the wrong places.
        ASSERT_EQ(screen.size(), v->viewport()->size());
        ExpectPaintMatchesMapping(v, screen);
    }
}

TEST_F(ImageWindowTest, ShownOverlaysAreDrawnInTheirColours) {
    ImageWindow* w = OpenRamp("a.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    OverlayPlane& red = w->record().planes[0];
    // The mask has one bit per pixel and the same size as the image.
    red.bitmap = DibCreate(64, 48, 1);
    red.bitmap.setColor(1, ToRgb(red.rgbColor));  // the plane's colour travels in its table
    MaskSetPixel(red.bitmap, 2, 0, 1);            // bottom row
    red.displayed = 1;
    w->view()->OverlaysChanged();
    QImage shot = Grab(w);
    EXPECT_EQ(shot.pixel(2, 47), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(3, 47), Grey(3));
    // At 1/4 the one-pixel mark stays visible.
    w->view()->SetZoom(0.25, {32, 24});
    shot = Grab(w);
    // Column 2 and row 0 fall into client (0, 11) of the 16 x 12 picture. Taking only the top-left
    // pixel of each 4 x 4 block would lose the mark.
    EXPECT_EQ(shot.pixel(0, 11), qRgb(255, 0, 0));
    // Hidden overlays are not drawn.
    red.displayed = 0;
    w->view()->SetZoom(1, {32, 24});
    w->view()->OverlaysChanged();
    shot = Grab(w);
    EXPECT_EQ(shot.pixel(2, 47), Grey(2));
}

TEST_F(ImageWindowTest, ColourImagesPaintInTheirOwnColours) {
    Dib colour = DibCreate(4, 2, 24);
    // The pixel is stored blue first, so 10, 20, 30 must appear as red 30, green 20, blue 10. Row
    // 1 is the upper of the two rows.
    colour.view24().at(0, 1) = Bgr{10, 20, 30};  // top-left
    WriteTestImage(dir / "c.bmp", colour);
    ImageWindow* w = OpenPath(dir / "c.bmp");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Grab(w).pixel(0, 0), qRgb(30, 20, 10));
}

TEST_F(ImageWindowTest, OptimizeWindowSizeFitsTheZoomedImage) {
    ImageWindow* w = OpenRamp("a.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    w->view()->SetZoom(2, {32, 24});
    frame->Command(cmd::OptimizeWindowSize);
    QApplication::processEvents();
    EXPECT_EQ(w->view()->viewport()->size(), QSize(128, 96));
    w->view()->SetZoom(16, {32, 24});
    frame->Command(cmd::OptimizeWindowSize);
    QApplication::processEvents();
    // The image would need 1024 x 768 at this zoom, but the window must not reach past the MDI
    // area.
    EXPECT_LE(w->geometry().right(), frame->mdiArea()->viewport()->width());
    EXPECT_EQ(w->pos(), QPoint(0, 0));
}

TEST_F(ImageWindowTest, ReplacingImagesKeepsNameZoomAndPlace) {
    ImageWindow* w = OpenRamp("a.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    w->view()->SetZoom(2, {32, 24});
    const std::string name = w->record().fileName;
    // Swaps the image inside the same window: the size follows the new image, while name, zoom and
    // the unmodified state stay.
    w->ReplaceImage(GreyRamp(10, 10));
    EXPECT_EQ(w->record().fileName, name);
    EXPECT_EQ(w->record().zoom, 2);
    EXPECT_EQ(w->record().width, 10);
    EXPECT_EQ(w->record().modified, 0);

    const QRect place = w->geometry();
    // Unlike ReplaceImage, this puts a new window in the old one's place and marks its record as
    // modified.
    EXPECT_EQ(frame->ReplaceImageWindow(*w, GreyRamp(20, 20)), 0);
    QApplication::processEvents();
    ASSERT_EQ(frame->imageWindows().size(), 1);  // the old one closed without a question
    ImageWindow* fresh = frame->imageWindows()[0];
    // Only the address of w is compared, since the old window may already be destroyed.
    EXPECT_NE(fresh, w);
    EXPECT_EQ(fresh->record().fileName, name);
    EXPECT_EQ(fresh->record().zoom, 2);
    EXPECT_EQ(fresh->record().modified, 1);
    EXPECT_EQ(fresh->geometry(), place);
    EXPECT_TRUE(prompter.ids().empty());
}

TEST_F(ImageWindowTest, WindowLevelRecordAccess) {
    ImageWindow* w = OpenRamp("a.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(IsImageWindow(w));
    EXPECT_FALSE(IsImageWindow(frame.get()));
    EXPECT_EQ(GetImageWindowInfo(w, IWI_WIDTH, prompter), 64);
    EXPECT_EQ(GetImageWindowInfo(w, IWI_HASFILE, prompter), 1);
    // The value comes before the field index, and 1 is returned here, against 0 for the refused
    // call below.
    EXPECT_EQ(SetImageWindowInfo(w, 1, IWI_MODIFIED, prompter), 1);
    EXPECT_EQ(w->record().modified, 1);
    // A window that is not an image window yields 0 without any message.
    EXPECT_EQ(GetImageWindowInfo(frame.get(), IWI_HBI, prompter), 0);
    EXPECT_TRUE(prompter.ids().empty());
    QPointer<ImageWindow> gone = w;
    w->CloseWithoutAsking();
    // Deferred deletes are sent explicitly because processEvents may leave them queued; the
    // QPointer turns null once the window is destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(gone.isNull());
    EXPECT_EQ(GetImageWindowInfo(gone.data(), IWI_HBI, prompter), 0);
    EXPECT_EQ(SetImageWindowInfo(frame.get(), 1, 14, prompter), 0);
    EXPECT_TRUE(prompter.ids().empty());
}

TEST_F(ImageWindowTest, MinimisedWindowShowsAMiniature) {
    ImageWindow* w = OpenRamp("a.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    w->showMinimized();
    QApplication::processEvents();
    const QImage icon = w->windowIcon().pixmap(64, 64).toImage();
    ASSERT_FALSE(icon.isNull());
    // The miniature keeps the image's orientation: its first pixel is the top-left one, 3 * 47 =
    // 141.
    EXPECT_EQ(icon.pixel(0, 0), Grey(141));
}

}  // namespace
}  // namespace orvel::test
