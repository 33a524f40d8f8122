// Annotation mode driven by real mouse events on an image window; every stroke is checked
// against the plane the core's rasterisers give for the same points.

#include "app/overlays/annotation_mode.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "../shell/shell_fixture.h"
#include "app/overlays/annotation_pictures.h"
#include "app/shell/user_input.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/overlay/drawing.h"
#include "core/overlay/plane_operations.h"

namespace orvel::test {
namespace {

// Blank() and the comparison loops share this size with the image opened in SetUp, so pixel
// coordinates run from (0, 0) to (63, 47).
constexpr int kW = 64, kH = 48;

// Fixture with one open image window. Points are given in image pixels with y growing upwards,
// turned into viewport positions and sent as mouse events. A test builds the expected plane with
// the core's drawing functions, starting from Blank(), and compares it through Diff();
// ScreenShowsPlane() then checks that the window displays the same pixels. The mode starts with
// target overlay 1, so strokes land in plane(1) until the target button is clicked.
class AnnotationTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        w = OpenRamp("a.bmp", kW, kH);
        ASSERT_NE(w, nullptr);
        mode = AnnotationMode::Of(*frame);
        ASSERT_NE(mode, nullptr);
        // Counts the beeps instead of sounding them, so a refused press can be checked by number.
        mode->beep = [this] { ++beeps; };
    }

    void Enter() {
        ASSERT_EQ(frame->Command(cmd::AnnotationMode), 0);
        ASSERT_NE(mode->pane(), nullptr);
    }
    void Click(int id) {
        QToolButton* b = mode->button(id);
        ASSERT_NE(b, nullptr) << id;
        // A disabled button ignores the click, which would otherwise show up much later as a wrong
        // tool or pen. ASSERT leaves just this helper; the calling test runs on.
        ASSERT_TRUE(b->isEnabled()) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void Tool(int id) { Click(id); }
    // Steps the pen button until the wanted index comes up. The button goes round the widths 1, 5
    // and 9, so index must be 0, 1 or 2 and the mode must be on, or the loop does not end.
    void Pen(int index) {
        while (mode->penIndex() != index) Click(kAnnPenButton);
    }

    // Uses the view's own zoom data, so a test can name image pixels whatever the zoom or window
    // size is.
    QPoint At(IntPoint p) {
        IntPoint c;
        ImageToClient(w->view()->zoomView(), p, &c);
        return {c.x, c.y};
    }
    QWidget* vp() { return w->view()->viewport(); }
    void Press(IntPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
        QTest::mousePress(vp(), b, m, At(p));
    }
    void Release(IntPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
        QTest::mouseRelease(vp(), b, m, At(p));
    }
    void Move(IntPoint p) { QTest::mouseMove(vp(), At(p)); }
    // For the shapes, the arrow and the grid the release completes the drawing. A freehand stroke
    // stays open after it, which is why tests follow such a drag with a right click.
    void Drag(IntPoint a, IntPoint b) {
        Press(a);
        Move(b);
        Release(b);
    }
    void ClickAt(IntPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
        Press(p, b, m);
        Release(p, b, m);
    }

    /// Clears a plane as the Clear command does, repaint included.
    void Clear(int index) {
        // This call gets just the record, so the view has to be told separately; otherwise an old
        // stroke could stay on the screen and spoil the next ScreenShowsPlane().
        ClearOverlayPlane(w->record(), index);
        w->view()->OverlaysChanged();
    }
    // The index counts from 0, so plane(1) is the second overlay. It reads through w and must not
    // be called once a test has closed that window.
    OverlayPlane& plane(int index) { return w->record().planes[static_cast<size_t>(index)]; }
    static Dib Blank() { return DibCreate(kW, kH, 1); }
    /// The plane's pixels against an expected plane, as one text for a readable failure.
    static std::string Diff(const Dib& got, const Dib& want) {
        std::string out;
        // Counts the differing pixels but lists the first eight: ++bad is the last operand, so it
        // runs just when the pixels differ. With 20 differences the text says 20 and names 8
        // positions; with none it is empty, which is what the tests compare against.
        int bad = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (got.plane().get(x, y) != want.plane().get(x, y) && ++bad <= 8)
                    out += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
        return bad ? std::to_string(bad) + " pixels differ: " + out : "";
    }
    /// What the window system shows of the viewport (not a fresh render), so a stale or
    /// missing repaint shows up.
    QImage Shown() {
        // Handling one event can post another, such as a paint request after a resize, so the
        // queue is worked off several times before the picture is taken.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        // The grab goes by the frame's window id, so the rectangle must be given in the frame's
        // coordinates.
        const QPoint off = vp()->mapTo(frame.get(), QPoint(0, 0));
        return frame->screen()
            ->grabWindow(frame->winId(), off.x(), off.y(), vp()->width(), vp()->height())
            .toImage();
    }
    // Compares both ways: a stroke pixel missing on the screen fails, and so does an
    // overlay-coloured pixel where the plane is clear. This relies on the grey ramp having no
    // pixel of the overlay's colour. It stops at the first mismatch and leaves why untouched on
    // success.
    bool ScreenShowsPlane(int index, std::string* why) {
        const QImage img = Shown();
        const QColor c = ToQColor(GetOverlayColor(plane(index)));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const QPoint q = At({x, y});
                const bool shown = img.pixelColor(q) == c;
                if (shown != plane(index).bitmap.plane().get(x, y)) {
                    *why = "pixel " + std::to_string(x) + "," + std::to_string(y);
                    return false;
                }
            }
        return true;
    }
    static QColor ToQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

    // Not owned here. Tests that close the window set this to null after the deferred delete,
    // because it would dangle.
    ImageWindow* w = nullptr;
    AnnotationMode* mode = nullptr;
    int beeps = 0;
};

TEST_F(AnnotationTest, EnteringForcesZoomOneAndTheZoomCommandsAreRefused) {
    ASSERT_EQ(frame->Command(cmd::ZoomIn), 0);  // zoom in while selecting
    ASSERT_DOUBLE_EQ(w->record().zoom, 2.0);
    EXPECT_FALSE(frame->action(cmd::AnnotationMode)->isChecked());
    Enter();
    EXPECT_DOUBLE_EQ(w->record().zoom, 1.0);
    EXPECT_EQ(prompter.ids().back(), msg::AnnotationZoomForced);
    EXPECT_TRUE(frame->action(cmd::AnnotationMode)->isChecked());
    EXPECT_EQ(frame->mode(), kAnnotationMode);

    // The pane: twelve 32 x 32 buttons in one row, freehand pressed, on the screen.
    QWidget* pane = mode->pane();
    EXPECT_EQ(pane->windowTitle(), "Annotation Tools");
    const auto buttons = pane->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 12);
    for (QToolButton* b : buttons) {
        EXPECT_EQ(b->size(), QSize(32, 32));
        EXPECT_EQ(b->y(), buttons.front()->y());
    }
    EXPECT_TRUE(mode->button(kAnnFreehand)->isChecked());
    EXPECT_EQ(mode->tool(), kAnnFreehand);
    if (const QScreen* s = frame->screen()) {
        EXPECT_TRUE(s->availableGeometry().contains(pane->geometry()))
            << "the pane is on the screen";
    }
    // Directly below the image window, left edges aligned.
    const QPoint below = w->parentWidget()->mapToGlobal(w->geometry().bottomLeft());
    EXPECT_EQ(pane->pos().x(), below.x());
    // bottomLeft() names the window's last row, so the pane may start 1 to 7 rows under it.
    EXPECT_GT(pane->pos().y(), below.y());
    EXPECT_LT(pane->pos().y(), below.y() + 8);

    prompter.Clear();
    EXPECT_EQ(frame->Command(cmd::ZoomIn), msg::NoZoomInAnnotation);
    EXPECT_DOUBLE_EQ(w->record().zoom, 1.0);

    // Without novice warnings the zoom changes silently; at 1 nothing is said at all.
    frame->Command(cmd::SelectionMode);
    // Zooming is refused inside the mode, so the mode is left first to get an image at 0.5.
    frame->Command(cmd::ZoomOut);
    ASSERT_DOUBLE_EQ(w->record().zoom, 0.5);
    frame->settings().noviceWarnings = false;
    prompter.Clear();
    Enter();
    EXPECT_DOUBLE_EQ(w->record().zoom, 1.0);
    EXPECT_TRUE(prompter.ids().empty());
}

TEST_F(AnnotationTest, ActivatingAnotherWindowSetsItToOneSilently) {
    ImageWindow* second = OpenRamp("b.bmp", 40, 30);
    ASSERT_NE(second, nullptr);
    // Zoomed while the mode is off, so it is the later activation that has to bring the zoom from
    // 4 back to 1.
    second->view()->SetZoom(4.0, second->view()->CentrePixel());
    frame->mdiArea()->setActiveSubWindow(w);
    Enter();
    prompter.Clear();
    frame->mdiArea()->setActiveSubWindow(second);
    EXPECT_DOUBLE_EQ(second->record().zoom, 1.0);
    // Novice warnings are still on here, so the empty list shows that activation itself says
    // nothing.
    EXPECT_TRUE(prompter.ids().empty());
}

TEST_F(AnnotationTest, PenAndTargetButtonsAndLeavingTheMode) {
    Enter();
    EXPECT_EQ(mode->targetOverlay(), 1);
    EXPECT_EQ(mode->penWidth(), 1);
    for (int expected : {5, 9, 1}) {
        Click(kAnnPenButton);
        EXPECT_EQ(mode->penWidth(), expected);
    }
    // Pen, target and tool are moved off their starting values before the mode is left, so the
    // checks can tell what is reset from what is kept: the pen returns to 1 and the tool to
    // freehand, while target 2 stays.
    Click(kAnnPenButton);
    Click(kAnnTargetButton);
    Tool(kAnnEllipse);
    EXPECT_EQ(mode->targetOverlay(), 2);
    EXPECT_FALSE(mode->button(kAnnFreehand)->isChecked());

    ASSERT_EQ(frame->Command(cmd::SelectionMode), 0);  // another mode
    EXPECT_EQ(mode->pane(), nullptr);
    EXPECT_EQ(mode->penWidth(), 1);
    EXPECT_EQ(mode->targetOverlay(), 2);
    Enter();
    EXPECT_EQ(mode->penWidth(), 1);
    EXPECT_EQ(mode->targetOverlay(), 2);
    EXPECT_EQ(mode->tool(), kAnnFreehand);

    // The buttons go grey when the last image window closes.
    w->CloseWithoutAsking();
    // processEvents() does not carry out a deferred delete posted outside a running event loop, so
    // it is sent by hand; otherwise the closed window would still be alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ASSERT_NE(mode->pane(), nullptr);
    EXPECT_FALSE(mode->button(kAnnFreehand)->isEnabled());
    w = nullptr;
}

TEST_F(AnnotationTest, StrokesAtEveryPenSetTheSamePixelsOnScreenAndInThePlane) {
    Enter();
    struct Case {
        const char* name;
        IntPoint a, b;
    };
    const Case cases[] = {
        {"horizontal", {10, 20}, {40, 20}},
        {"vertical", {30, 8}, {30, 40}},
        {"45 degrees", {12, 10}, {36, 34}},
    };
    for (int pen : {0, 1, 2}) {
        Pen(pen);
        for (const Case& c : cases) {
            // Without this the strokes of earlier cases would pile up in the plane.
            Clear(1);
            Drag(c.a, c.b);
            ClickAt(c.b, Qt::RightButton);  // ends the stroke
            EXPECT_FALSE(mode->strokeInProgress());
            ASSERT_TRUE(plane(1).created()) << c.name;
            Dib want = Blank();
            DrawPlaneLine(want.plane(), {c.a.x, c.a.y}, {c.b.x, c.b.y}, {kPenWidths[pen]});
            EXPECT_EQ(Diff(plane(1).bitmap, want), "") << c.name << " pen " << kPenWidths[pen];
            EXPECT_TRUE(plane(1).modified && plane(1).displayed);
            std::string why;
            EXPECT_TRUE(ScreenShowsPlane(1, &why))
                << c.name << " pen " << kPenWidths[pen] << ": " << why;
        }
    }
    // The extent is in image pixels, grown by the pen width.
    Pen(0);
    Clear(1);
    Drag({10, 20}, {40, 20});
    ClickAt({40, 20}, Qt::RightButton);
    // With pen width 1 the x range is 10 - 1 = 9 to 40 + 1 = 41, and the y range 20 - 1 = 19 to 20
    // + 1 = 21.
    EXPECT_EQ(plane(1).rcExtent, (OverlayExtent{9, 41, 19, 21}));
}

TEST_F(AnnotationTest, ShiftRightClickClosesAPolylineAndFillsStayInsideOrOutside) {
    Enter();
    const IntPoint pts[] = {{20, 30}, {30, 20}, {20, 10}, {10, 20}};
    // A click adds a corner and draws the edge from the one before, so four clicks give three
    // edges and leave the shape open.
    for (IntPoint p : pts) ClickAt(p);
    EXPECT_TRUE(mode->strokeInProgress());
    // The closing edge runs from the last corner (10, 20) to the first (20, 30); the position of
    // this click adds no point.
    ClickAt({50, 40}, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_FALSE(mode->strokeInProgress());
    Dib want = Blank();
    for (int i = 0; i < 4; ++i)
        DrawPlaneLine(want.plane(), {pts[i].x, pts[i].y}, {pts[(i + 1) % 4].x, pts[(i + 1) % 4].y});
    ASSERT_EQ(Diff(plane(1).bitmap, want), "");

    NullProgress np;
    Tool(kAnnFill);
    ClickAt({20, 20});
    ASSERT_TRUE(FillPlane(want.plane(), {20, 20}, np).ok());
    EXPECT_EQ(Diff(plane(1).bitmap, want), "") << "inside";
    // This pixel lies just above the top corner (20, 30); it stays clear if the fill did not slip
    // through the slanting outline.
    EXPECT_FALSE(plane(1).bitmap.plane().get(20, 31));

    // Outside every outline on another overlay: everything but the diamond.
    Click(kAnnTargetButton);
    Tool(kAnnFreehand);
    for (IntPoint p : pts) ClickAt(p);
    ClickAt({50, 40}, Qt::RightButton, Qt::ShiftModifier);
    Tool(kAnnFill);
    ClickAt({0, 0});
    Dib outside = Blank();
    for (int i = 0; i < 4; ++i)
        DrawPlaneLine(outside.plane(), {pts[i].x, pts[i].y},
                      {pts[(i + 1) % 4].x, pts[(i + 1) % 4].y});
    ASSERT_TRUE(FillPlane(outside.plane(), {0, 0}, np).ok());
    EXPECT_EQ(Diff(plane(2).bitmap, outside), "") << "outside";
    EXPECT_FALSE(plane(2).bitmap.plane().get(20, 20));
    // The corner opposite the seed (0, 0): the fill must go round the diamond to reach it.
    EXPECT_TRUE(plane(2).bitmap.plane().get(63, 47));
}

// A thin 45 degree stroke is joined from pixel to pixel across corners, so the erasing fill has to
// follow diagonal neighbours to get from (20, 20) to both ends.
TEST_F(AnnotationTest, OneErasingFillClickRemovesAWholeDiagonalStroke) {
    Enter();
    Drag({10, 10}, {30, 30});
    // Ends the first stroke; otherwise the next press would draw an edge from (30, 30) to (40,
    // 10).
    ClickAt({30, 30}, Qt::RightButton);
    Drag({40, 10}, {50, 10});  // a separate stroke, which stays
    ClickAt({50, 10}, Qt::RightButton);
    Tool(kAnnEraseFill);
    ClickAt({20, 20});
    Dib want = Blank();
    DrawPlaneLine(want.plane(), {40, 10}, {50, 10});
    EXPECT_EQ(Diff(plane(1).bitmap, want), "");
    EXPECT_FALSE(plane(1).bitmap.plane().get(10, 10));
    EXPECT_FALSE(plane(1).bitmap.plane().get(30, 30));
}

TEST_F(AnnotationTest, ArrowBarbsAndTheZeroLengthArrow) {
    Enter();
    Tool(kAnnArrow);
    Press({10, 20});
    // A stop on the way: the plane must end up with the arrow to the release point and no trace of
    // one to (25, 20).
    Move({25, 20});
    Move({30, 20});
    Release({30, 20});
    Dib want = Blank();
    ASSERT_TRUE(DrawPlaneArrow(want.plane(), {10, 20}, {30, 20}));
    EXPECT_EQ(Diff(plane(1).bitmap, want), "");
    EXPECT_TRUE(plane(1).bitmap.plane().get(21, 17));  // the barb ends, 9 back and 3 aside
    EXPECT_TRUE(plane(1).bitmap.plane().get(21, 23));
    std::string why;
    EXPECT_TRUE(ScreenShowsPlane(1, &why)) << why;

    prompter.Clear();
    ClickAt({40, 40});
    ASSERT_FALSE(prompter.log().empty());
    EXPECT_EQ(prompter.log().back().text, "Warning: Zero length arrow");
    // want still holds the first arrow, so equality means that the click added nothing.
    EXPECT_EQ(Diff(plane(1).bitmap, want), "") << "nothing drawn";
    EXPECT_FALSE(mode->strokeInProgress());
}

TEST_F(AnnotationTest, GridsThroughThePressPointAndTheTooFineGrid) {
    Enter();
    Tool(kAnnGrid);
    Drag({10, 10}, {13, 13});
    Dib want = Blank();
    // The spacing is the drag distance along each axis, 13 - 10 = 3, and the press point lies on a
    // crossing.
    ASSERT_TRUE(DrawPlaneGrid(want.plane(), {10, 10}, 3, 3));
    EXPECT_EQ(Diff(plane(1).bitmap, want), "");
    // The vertical line at x = 10 - 3 * 3 = 1 sets this pixel. No horizontal line does, since 47 -
    // 10 = 37 is not a multiple of 3.
    EXPECT_TRUE(plane(1).bitmap.plane().get(1, 47));  // lines over the whole image

    Click(kAnnTargetButton);
    prompter.Clear();
    // The horizontal distance is 12 - 10 = 2 and the vertical one 10; one axis that is too narrow
    // is enough for the refusal.
    Drag({10, 10}, {12, 20});
    ASSERT_FALSE(prompter.log().empty());
    EXPECT_EQ(prompter.log().back().text, "Warning: Grid spacing must be larger than 2 pixels");
    ASSERT_TRUE(plane(2).created());
    EXPECT_EQ(Diff(plane(2).bitmap, Blank()), "");
}

TEST_F(AnnotationTest, ShapesAndSnappedLinesMatchTheCore) {
    Enter();
    struct Case {
        int tool;
        IntPoint a, b;
        void (*draw)(PlaneView, IntPoint, IntPoint);
    };
    const Case cases[] = {
        {kAnnRectangle,
         {5, 40},
         {30, 20},
         [](PlaneView v, IntPoint a, IntPoint b) {
             DrawPlaneRectangle(v, {a.x, a.y}, {b.x, b.y});
         }},
        {kAnnEllipse,
         {8, 6},
         {50, 30},
         [](PlaneView v, IntPoint a, IntPoint b) {
             DrawPlaneEllipse(v, {a.x, a.y}, {b.x, b.y});
         }},
        // |dy| < |dx|: horizontal through the first point.
        {kAnnHvLine,
         {10, 10},
         {40, 14},
         [](PlaneView v, IntPoint a, IntPoint b) {
             DrawPlaneLine(v, {a.x, a.y}, {b.x, a.y});
         }},
        {kAnnHvLine,
         {10, 10},
         {14, 40},
         [](PlaneView v, IntPoint a, IntPoint b) {
             // Here |dx| = 4 is less than |dy| = 30, so the line keeps x = 10 and runs to y = 40.
             DrawPlaneLine(v, {a.x, a.y}, {a.x, b.y});
         }},
    };
    for (const Case& c : cases) {
        Clear(1);
        Tool(c.tool);
        Press(c.a);
        Move({(c.a.x + c.b.x) / 2, (c.a.y + c.b.y) / 2});
        Move(c.b);
        // Before the release only the rubber shape shows, painted by the window.
        EXPECT_EQ(Diff(plane(1).bitmap, Blank()), "") << c.tool;
        const QImage rubber = Grab(w);
        int shown = 0;
        for (int y = 0; y < rubber.height(); ++y)
            for (int x = 0; x < rubber.width(); ++x)
                shown += rubber.pixelColor(x, y) == QColor(0, 255, 0);
        // The shortest shapes here are the snapped lines from 10 to 40, 31 pixels long, so a
        // rubber shape that is really painted passes 20.
        EXPECT_GT(shown, 20) << c.tool;
        Release(c.b);
        Dib want = Blank();
        c.draw(want.plane(), c.a, c.b);
        EXPECT_EQ(Diff(plane(1).bitmap, want), "") << c.tool;
        std::string why;
        EXPECT_TRUE(ScreenShowsPlane(1, &why)) << c.tool << ": " << why;
    }
    // A rectangle on one point draws nothing, yet the plane exists and is modified.
    Clear(1);
    Tool(kAnnRectangle);
    ClickAt({20, 20});
    ASSERT_TRUE(plane(1).created());
    EXPECT_TRUE(plane(1).modified);
    EXPECT_EQ(Diff(plane(1).bitmap, Blank()), "");
}

TEST_F(AnnotationTest, EraserOnAnAbsentOverlayAndOverAStroke) {
    Enter();
    Tool(kAnnEraser);
    ASSERT_FALSE(plane(1).created());
    Drag({20, 20}, {30, 20});
    // The eraser sets no pixel, yet its stroke creates the absent plane and marks it modified.
    ASSERT_TRUE(plane(1).created());
    EXPECT_TRUE(plane(1).modified);
    EXPECT_EQ(Diff(plane(1).bitmap, Blank()), "");

    Tool(kAnnFreehand);
    Drag({10, 30}, {50, 30});
    ClickAt({50, 30}, Qt::RightButton);
    Tool(kAnnEraser);
    Pen(1);
    Drag({20, 25}, {20, 35});
    // A view and not a copy: the later check of (0, 30) reads through it a stroke drawn after it
    // was taken.
    const ConstPlaneView p = plane(1).bitmap.plane();
    EXPECT_FALSE(p.get(20, 30));
    // Pen index 1 is 5 pixels wide, so an eraser centred on x = 20 clears 18 to 22 and leaves 23.
    EXPECT_FALSE(p.get(22, 30));
    EXPECT_TRUE(p.get(23, 30));
    EXPECT_TRUE(p.get(10, 30));
    // The eraser gives its drawing handle back at the release; unlike freehand it needs no right
    // click.
    EXPECT_FALSE(OverlayDrawing::Outstanding(1));

    // The wide eraser reaches the image's edge pixels.
    w->resize(400, 300);
    // The new size has to take effect before At() works out positions from it.
    QApplication::processEvents();
    Tool(kAnnFreehand);
    Pen(0);
    Drag({0, 20}, {0, 40});
    ClickAt({0, 40}, Qt::RightButton);
    ASSERT_TRUE(p.get(0, 30));
    Tool(kAnnEraser);
    Pen(2);
    Drag({0, 20}, {0, 40});
    EXPECT_FALSE(plane(1).bitmap.plane().get(0, 30));
}

TEST_F(AnnotationTest, ModeChangeInTheMiddleOfAPolylineReleasesItsHandle) {
    Enter();
    ClickAt({10, 10});
    ClickAt({30, 10});
    ASSERT_TRUE(mode->strokeInProgress());
    EXPECT_TRUE(OverlayDrawing::Outstanding(1));
    ASSERT_EQ(frame->Command(cmd::SelectionMode), 0);
    EXPECT_FALSE(OverlayDrawing::Outstanding(1));
    EXPECT_FALSE(mode->strokeInProgress());
    // Halfway along the edge between the two clicks, which was drawn before the mode was left.
    EXPECT_TRUE(plane(1).bitmap.plane().get(20, 10));  // what was drawn stays

    prompter.Clear();
    Enter();
    ClickAt({10, 40});
    ClickAt({30, 40});
    ClickAt({30, 40}, Qt::RightButton);
    EXPECT_TRUE(plane(1).bitmap.plane().get(20, 40));
    // A handle left open by the first polyline could make the second one on the same overlay fail
    // with this message.
    for (int id : prompter.ids()) EXPECT_NE(id, msg::InternalError);
}

TEST_F(AnnotationTest, SwitchingOrClosingTheWindowEndsTheStroke) {
    ImageWindow* second = OpenRamp("b.bmp", 40, 30);
    ASSERT_NE(second, nullptr);
    frame->mdiArea()->setActiveSubWindow(w);
    Enter();
    ClickAt({10, 10});
    ASSERT_TRUE(OverlayDrawing::Outstanding(1));
    frame->mdiArea()->setActiveSubWindow(second);
    EXPECT_FALSE(OverlayDrawing::Outstanding(1));
    EXPECT_FALSE(mode->strokeInProgress());

    frame->mdiArea()->setActiveSubWindow(w);
    ClickAt({10, 10});
    ASSERT_TRUE(OverlayDrawing::Outstanding(1));
    w->CloseWithoutAsking();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    w = nullptr;
    // Outstanding() is static and asks by overlay index, so it still works after the window and
    // its record are gone.
    EXPECT_FALSE(OverlayDrawing::Outstanding(1));
}

TEST_F(AnnotationTest, PointPickingAndTheInputLockDisableThePane) {
    Enter();
    struct Picker : MouseTask {
        void OnMouse(ImageWindow&, const MouseEventInfo&) override {}
    };
    // SetMouseTask() hands back the task it replaces. Putting that one back is what enables the
    // buttons again.
    std::shared_ptr<MouseTask> kept = frame->SetMouseTask(std::make_shared<Picker>());
    EXPECT_FALSE(mode->button(kAnnFreehand)->isEnabled());
    EXPECT_NE(mode->pane(), nullptr);  // the mode goes on
    frame->SetMouseTask(kept);
    EXPECT_TRUE(mode->button(kAnnFreehand)->isEnabled());
    {
        // The inner braces end the lock's life, so the check after them sees the pane released.
        UserInputLock lock;
        EXPECT_FALSE(mode->pane()->isEnabled());
    }
    EXPECT_TRUE(mode->pane()->isEnabled());
}

TEST_F(AnnotationTest, TheWidePenStaysOnTheImage) {
    Enter();
    Pen(2);
    Press({10, 20});
    QTest::mouseMove(vp(), QPoint(-30, At({0, 20}).y()));  // dragged off the left edge
    Release({10, 20});
    ClickAt({10, 20}, Qt::RightButton);
    Dib want = Blank();
    // A pen of width 9 reaches 4 pixels to either side, so its centre is held at x = 4, where it
    // covers 0 to 8. The stroke therefore goes from 10 to 4 and back.
    DrawPlaneLine(want.plane(), {10, 20}, {4, 20}, {9});
    DrawPlaneLine(want.plane(), {4, 20}, {10, 20}, {9});
    EXPECT_EQ(Diff(plane(1).bitmap, want), "");
}

TEST_F(AnnotationTest, TextIsWrittenAtThePressPointAndCancelChangesNothing) {
    Enter();
    Tool(kAnnText);
    dialogs.onDialog = [](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>();
        // ASSERT cannot be used in a lambda that returns a value, hence the separate null check.
        EXPECT_NE(edit, nullptr);
        if (!edit) return int(QDialog::Rejected);
        EXPECT_EQ(edit->maxLength(), 80);
        edit->setText("Hi");
        return int(QDialog::Accepted);
    };
    ClickAt({5, 40});
    ASSERT_EQ(dialogs.dialogsRun.back(), "TextAnnotation");
    ASSERT_TRUE(plane(1).created());
    int set = 0, minX = kW, maxY = -1;
    const ConstPlaneView p = plane(1).bitmap.plane();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (p.get(x, y)) {
                ++set;
                minX = std::min(minX, x);
                maxY = std::max(maxY, y);
            }
    EXPECT_GT(set, 10);
    EXPECT_GE(minX, 5);  // the text lies right of and below its top-left corner
    EXPECT_LE(maxY, 40);
    // The highest set row must lie in 35 to 40, so the text starts close under the press point.
    EXPECT_GT(maxY, 40 - 6);
    EXPECT_TRUE(plane(1).modified);

    Click(kAnnTargetButton);
    dialogs.onDialog = [](QDialog&) { return int(QDialog::Rejected); };
    ClickAt({5, 20});
    EXPECT_FALSE(plane(2).created());
}

TEST_F(AnnotationTest, PressesOutsideTheImageBeepExceptUnderTheFills) {
    w->resize(400, 300);
    QApplication::processEvents();
    Enter();
    // Inside the enlarged window but beyond the 64 x 48 image at zoom 1.
    const QPoint outside(300, 200);
    IntPoint px;
    ASSERT_FALSE(ClientToImage(w->view()->zoomView(), {outside.x(), outside.y()}, &px));
    QTest::mouseClick(vp(), Qt::LeftButton, {}, outside);
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(plane(1).created());
    for (int tool : {kAnnFill, kAnnEraseFill}) {
        Tool(tool);
        QTest::mouseClick(vp(), Qt::LeftButton, {}, outside);
    }
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(plane(1).created());
    // An erasing fill on an absent plane changes nothing and leaves no plane behind.
    ClickAt({10, 10});
    // The loop above left the erasing fill chosen, so that is the tool which made this click.
    EXPECT_FALSE(plane(1).created());
}

// Every picture of the pane comes from a resource; a name missing from the resources would
// leave a blank button, and each overlay and pen must be told apart from the others.
TEST(AnnotationPictures, EachNameHasItsOwnPicture) {
    // The order matters: pictures[1] below has to be the picture of Overlay1.
    const char* names[] = {"overlay",  "Overlay1", "Overlay2", "Overlay3", "Overlay4", "PenSize0",
                           "PenSize1", "PenSize2", "freehand", "erase",    "text",     "arrow",
                           "hvline",   "grid",     "rectangl", "ellipse",  "fill",     "erasfill"};
    auto picture = [](const char* name) {
        // One fixed size and pixel format, so images can be compared directly and their alpha read
        // pixel by pixel.
        return AnnotationIcon(name).pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    QList<QImage> pictures;
    for (const char* name : names) {
        const QImage image = picture(name);
        int inked = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) inked += qAlpha(image.pixel(x, y)) > 128;
        EXPECT_GT(inked, 4) << name;
        EXPECT_FALSE(pictures.contains(image)) << name;
        pictures.push_back(image);
    }
    EXPECT_EQ(picture("overlay1"), pictures[1]);  // in any case
    // An unknown name gives a transparent picture instead of a failure, which is why the ink count
    // above is needed.
    EXPECT_EQ(qAlpha(picture("no such tool").pixel(16, 16)), 0);
}

}  // namespace
}  // namespace orvel::test
