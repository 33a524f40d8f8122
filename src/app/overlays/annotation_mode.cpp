/*
 * Turns mouse events on image windows into pixels of one overlay plane, and runs the tool pane
 * that picks plane, pen and tool. A thin mouse task passes events to OnMouse, which picks a
 * handler by the current tool; line and shape tools build up a Stroke, while fill and text finish
 * within one press. A stroke holds an open drawing handle on the plane from StartStroke or the
 * eraser's first press until EndStroke or DropStroke. EndStroke still reads the pen and tool, so
 * it has to run before either is changed. Window, record and task changes also end or drop the
 * stroke, because it keeps a raw record pointer.
 */
#include "app/overlays/annotation_mode.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/overlays/annotation_pictures.h"
#include "app/overlays/overlay_ui.h"
#include "app/shell/commands.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_canvas.h"
#include "app/shell/image_window.h"
#include "app/shell/user_input.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/base/string_table.h"
#include "core/overlay/plane_operations.h"

namespace orvel {

namespace {

constexpr int kAnnotationModeCommand = cmd::AnnotationMode;
constexpr int kTextHelpContext = 57350;  // the annotation mode's help page
constexpr int kMaxTextLength = 80;

void Warn(Prompter& prompter, int id) {
    MessageBoxById(prompter, msg::Warning, kButtonOk | kIconWarning, MessageText(id));
}

// The index is not checked here. Callers pass target_, which Button keeps within 0 to 3, or the
// copy of it held in a stroke.
OverlayPlane& Plane(ImageRecord& r, int index) {
    return r.planes[static_cast<size_t>(index)];
}

// The text dialog: one line of up to 80 characters.
class TextAnnotationDialog : public QDialog {
  public:
    explicit TextAnnotationDialog(QWidget* parent) : QDialog(parent) {
        setObjectName("TextAnnotation");
        setWindowTitle("Text Annotation");
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel("Enter text to be inserted:", this));
        edit_ = new QLineEdit(this);
        edit_->setObjectName("edit201");
        edit_->setMaxLength(kMaxTextLength);
        edit_->setMinimumWidth(320);
        layout->addWidget(edit_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        edit_->setFocus();
    }
    QString text() const { return edit_->text().left(kMaxTextLength); }

  private:
    QLineEdit* edit_;
};

// The pane: a floating tool window of one row of buttons on a light-grey face.
class AnnotationPane : public QWidget {
  public:
    AnnotationPane(QWidget* parent) : QWidget(parent, Qt::Tool) {
        setObjectName("AnnotationTools");
        // Closing the pane destroys it. The controller holds it in a QPointer, so pane_ then reads
        // as null and Begin builds a new pane.
        setAttribute(Qt::WA_DeleteOnClose);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(192, 192, 192));
        pal.setColor(QPalette::Button, QColor(192, 192, 192));
        setPalette(pal);
        setAutoFillBackground(true);
    }
    std::function<void()> closed;

  protected:
    void closeEvent(QCloseEvent* e) override {
        if (closed) closed();
        QWidget::closeEvent(e);
    }
};

// Forwards the task interface to the controller. It keeps a plain reference, so the controller has
// to outlive any use of the task.
class AnnotationTask : public MouseTask {
  public:
    explicit AnnotationTask(AnnotationMode& mode) : mode_(mode) {}
    void OnMouse(ImageWindow& w, const MouseEventInfo& e) override { mode_.OnMouse(w, e); }
    QCursor cursor() const override { return mode_.cursor(); }
    void PaintOver(ImageWindow& w, QPainter& p) override { mode_.PaintOver(w, p); }
    void Started() override { mode_.TaskStarted(); }
    void Stopped() override { mode_.TaskStopped(); }

  private:
    AnnotationMode& mode_;
};

}  // namespace

// One stroke: the window and record it draws into, the open drawing handle, and its points
// in image pixels (y from the bottom row).
struct AnnotationMode::Stroke {
    // Turns null by itself when the window is destroyed, whereas `record` does not. For that
    // reason the record is compared with the window's current one before a stroke is resumed or
    // finished.
    QPointer<ImageWindow> window;
    ImageRecord* record = nullptr;
    std::unique_ptr<OverlayDrawing> drawing;
    int index = 0;
    int count = 0;
    // The press point, the end of the last drawn segment, and the free end of the rubber shape.
    IntPoint first, last, rubber;
    bool rubberShown = false;
    // While this is set, EndStroke clears the plane again. It is reset as soon as the plane is
    // known to exist or something has been drawn into it.
    bool createdForStroke = false;
    int boxX0 = 0, boxY0 = 0, boxX1 = -1, boxY1 = -1;  ///< what the stroke touched

    /// The point joins the plane's extent and the stroke's own box.
    void Reach(IntPoint p) {
        AddOverlayExtentPoint(*record, index, p.x, p.y);
        // A right edge below the left one means the box is empty, as in the initial 0 to -1. A
        // first point (5,7) gives 5..5 by 7..7, and a second point (2,9) widens that to 2..5 by
        // 7..9.
        if (boxX1 < boxX0) {
            boxX0 = boxX1 = p.x;
            boxY0 = boxY1 = p.y;
            return;
        }
        boxX0 = std::min(boxX0, p.x), boxX1 = std::max(boxX1, p.x);
        boxY0 = std::min(boxY0, p.y), boxY1 = std::max(boxY1, p.y);
    }
};

AnnotationMode::AnnotationMode(FrameWindow& frame) : QObject(&frame), frame_(frame) {
    // Of finds the controller by this name among the frame's direct children, so the name here and
    // the one there must stay equal.
    setObjectName("AnnotationMode");
    beep = [] { QApplication::beep(); };
    task_ = std::make_shared<AnnotationTask>(*this);
    // The cast gives null for no window and for a subwindow of another kind. WindowActivated takes
    // both as leaving the stroke's window.
    connect(frame_.mdiArea(), &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* w) { WindowActivated(qobject_cast<ImageWindow*>(w)); });
    // The mode item follows whether an image window exists; the pane's buttons follow it.
    if (QAction* a = frame_.action(kAnnotationModeCommand))
        connect(a, &QAction::changed, this, [this] { SetButtonsEnabled(true); });
    connect(&frame_, &FrameWindow::userInputEnabled, this, [this](bool enabled) {
        if (pane_) pane_->setEnabled(enabled);
    });
}

AnnotationMode::~AnnotationMode() {
    DropStroke();
}

AnnotationMode* AnnotationMode::Of(FrameWindow& frame) {
    return frame.findChild<AnnotationMode*>("AnnotationMode", Qt::FindDirectChildrenOnly);
}

QToolButton* AnnotationMode::button(int id) const {
    if (!pane_) return nullptr;
    // The names are given in CreatePane. An id without a button yields null, which is why callers
    // test the result.
    return pane_->findChild<QToolButton*>(QString("AnnotationButton%1").arg(id));
}

bool AnnotationMode::strokeInProgress() const {
    return stroke_ && stroke_->count > 0;
}

// ---------------------------------------------------------------- mode and pane

void AnnotationMode::Begin() {
    // A leftover stroke is discarded rather than ended, so nothing is repainted or added to its
    // plane's extent.
    DropStroke();
    if (!pane_) CreatePane();
    if (!pane_) {
        MessageBoxById(frame_.prompter(), msg::InternalError, kButtonOk | kIconError,
                       MessageText(msg::UnableCreateAnnotationToolbox));
        return;
    }
    pane_->show();
    pane_->raise();
    if (ImageWindow* w = frame_.currentImageWindow())
        Plane(w->record(), target_).annotationTarget = 1;
    tool_ = kAnnFreehand;
    // setChecked does not emit clicked, so Button is not run by this; the tool has to be set
    // separately.
    if (QToolButton* b = button(kAnnFreehand)) b->setChecked(true);
    SetButtonsEnabled(true);
}

void AnnotationMode::End() {
    // Has to come before the resets below, because EndStroke works out its margins from the
    // current pen width and tool.
    EndStroke();
    leftDown_ = false;
    penIndex_ = 0;
    tool_ = kAnnFreehand;
    if (pane_) {
        // Hiding and deleting does not pass through closeEvent, so the `closed` callback does not
        // queue another mode change. If the pane has already been destroyed, pane_ is null and
        // this block is skipped.
        pane_->hide();
        delete pane_;
    }
}

void AnnotationMode::CreatePane() {
    if (ImageWindow* w = frame_.currentImageWindow()) {
        // This runs only when a pane is created, so Begin with a pane already open leaves the zoom
        // alone. A zoom of 1.05 is reset to 1 here, while 0.95 is left as it is.
        const double z = w->record().zoom;
        if (z > 1.01 || z < 0.9) ForceZoomOne(*w, frame_.settings().noviceWarnings);
    }
    auto* pane = new AnnotationPane(&frame_);
    pane->setWindowTitle(QString::fromUtf8(LookupString(msg::AnnotationTools)
                                               ? LookupString(msg::AnnotationTools)
                                               : "Annotation Tools"));
    // The command is queued because leaving the mode can reach End, which deletes the pane, while
    // the pane's own closeEvent is still running. With the frame as context, the call is dropped
    // if the frame goes first.
    pane->closed = [this] {
        // Closing the pane by its own box leaves the mode as choosing another one would.
        QMetaObject::invokeMethod(
            &frame_, [f = &frame_] { f->Command(cmd::SelectionMode); }, Qt::QueuedConnection);
    };
    auto* row = new QHBoxLayout(pane);
    row->setSpacing(0);
    row->setContentsMargins(2, 2, 2, 2);
    group_ = new QButtonGroup(pane);
    group_->setExclusive(true);
    // The table order is the order of the buttons in the row, not the order of the ids: hvline
    // (208) stands before grid (207).
    static constexpr std::pair<int, const char*> kButtons[] = {
        {kAnnTargetButton, "overlay"}, {kAnnPenButton, "pensize1"}, {kAnnFreehand, "freehand"},
        {kAnnEraser, "erase"},         {kAnnText, "text"},          {kAnnArrow, "arrow"},
        {kAnnHvLine, "hvline"},        {kAnnGrid, "grid"},          {kAnnRectangle, "rectangl"},
        {kAnnEllipse, "ellipse"},      {kAnnFill, "fill"},          {kAnnEraseFill, "erasfill"},
    };
    for (const auto& [id, icon] : kButtons) {
        auto* b = new QToolButton(pane);
        b->setObjectName(QString("AnnotationButton%1").arg(id));
        b->setFixedSize(32, 32);
        b->setIconSize(QSize(28, 28));
        b->setIcon(AnnotationIcon(icon));
        b->setAutoRaise(false);
        // Ids 201 and 202 step through values on each click and stay unchecked. From 203 on the
        // buttons are tools, of which the exclusive group keeps one checked.
        if (id >= kAnnFreehand) {
            b->setCheckable(true);
            group_->addButton(b, id);
        }
        connect(b, &QToolButton::clicked, this, [this, id = id] { Button(id); });
        row->addWidget(b);
    }
    pane->adjustSize();
    pane->setFixedSize(pane->sizeHint());
    // Set before the two calls below, since both reach the pane through pane_ and do nothing while
    // it is null.
    pane_ = pane;
    UpdateButtonIcons();
    PlacePane();
}

void AnnotationMode::PlacePane() {
    if (!pane_) return;
    const QSize size = pane_->frameGeometry().size().expandedTo(pane_->size());
    QPoint at;
    if (ImageWindow* w = frame_.currentImageWindow(); w && w->parentWidget()) {
        // Directly below the image window, left edges aligned.
        at = w->parentWidget()->mapToGlobal(w->geometry().bottomLeft() + QPoint(0, 1));
    } else {
        const QRect f = frame_.frameGeometry();
        at = f.center() - QPoint(size.width() / 2, size.height() / 2);
    }
    if (const QScreen* s = frame_.screen()) {
        const QRect g = s->availableGeometry();
        // QRect::right() is the last column inside, hence the + 1. On a screen of columns 0 to
        // 1919 a pane 400 wide may start at 1520 at most, so 1800 becomes 1520. The inner max
        // keeps the upper bound from falling below the lower one, which std::clamp requires, when
        // the pane is wider than the screen; it then starts at the left edge.
        at.setX(std::clamp(at.x(), g.left(), std::max(g.left(), g.right() + 1 - size.width())));
        at.setY(std::clamp(at.y(), g.top(), std::max(g.top(), g.bottom() + 1 - size.height())));
    }
    pane_->move(at);
}

void AnnotationMode::SetButtonsEnabled(bool) {
    if (!pane_) return;
    // Enabled exactly when an image window exists, and never while a point-picking task
    // has taken the mouse.
    const QAction* item = frame_.action(kAnnotationModeCommand);
    // Without a menu action for the mode, the lock and the presence of an image window decide
    // alone.
    const bool on =
        !buttonsLocked_ && (item ? item->isEnabled() : true) && !frame_.imageWindows().isEmpty();
    for (QToolButton* b : pane_->findChildren<QToolButton*>()) b->setEnabled(on);
}

void AnnotationMode::UpdateButtonIcons() {
    // Planes count from 0 but their icons from 1, so the initial target_ of 1 shows "Overlay2".
    // The pen icons use the index unchanged, from "PenSize0".
    if (QToolButton* b = button(kAnnTargetButton))
        b->setIcon(AnnotationIcon(QString("Overlay%1").arg(target_ + 1)));
    if (QToolButton* b = button(kAnnPenButton))
        b->setIcon(AnnotationIcon(QString("PenSize%1").arg(penIndex_)));
}

void AnnotationMode::ForceZoomOne(ImageWindow& w, bool withNote) {
    // The note comes before the zoom changes, so the user reads the reason while the old view is
    // still there.
    if (withNote)
        MessageBoxById(frame_.prompter(), msg::AnnotationZoomForced, kButtonOk | kIconInformation);
    w.view()->SetZoom(1.0, w.view()->CentrePixel());
    w.SetImageWindowTitle();
    if (frame_.settings().zoomResize) w.OptimizeWindowSize();
    w.view()->viewport()->update();
}

void AnnotationMode::WindowActivated(ImageWindow* w) {
    // A null `w` also differs from the stroke's window and ends the stroke, which is why this test
    // stands before the null check below.
    if (stroke_ && stroke_->window != w) EndStroke();
    if (!pane_ || !w) return;
    // The range is wider at the top than in CreatePane: a window at 1.05 keeps its zoom when it is
    // activated, and no note is shown for a reset.
    const double z = w->record().zoom;
    if (z < 0.9 || z > 1.1) ForceZoomOne(*w, false);
}

void AnnotationMode::Button(int id) {
    switch (id) {
        case kAnnTargetButton:
            // The mask keeps the index within the four planes: from 1 the clicks give 2, 3, 0 and
            // 1 again. A stroke in progress is not disturbed, because it carries its own plane
            // index.
            target_ = (target_ + 1) & 3;
            if (ImageWindow* w = frame_.currentImageWindow())
                Plane(w->record(), target_).annotationTarget = 1;
            UpdateButtonIcons();
            return;
        case kAnnPenButton:
            penIndex_ = (penIndex_ + 1) % 3;
            UpdateButtonIcons();
            // The cursor depends on the pen index, so the open image windows are given the new one
            // at once.
            for (ImageWindow* w : frame_.imageWindows()) w->view()->viewport()->setCursor(cursor());
            return;
        case kAnnFreehand:
        case kAnnEraser:
        case kAnnText:
        case kAnnArrow:
        case kAnnGrid:
        case kAnnHvLine:
        case kAnnRectangle:
        case kAnnEllipse:
        case kAnnFill:
        case kAnnEraseFill:
            // The old stroke is ended while tool_ still names the tool that drew it, because
            // EndStroke chooses its margin by tool.
            EndStroke();
            leftDown_ = false;
            tool_ = id;
            if (QToolButton* b = button(id)) b->setChecked(true);
            return;
        default:
            MessageBoxById(frame_.prompter(), msg::InternalError, kButtonOk | kIconError,
                           MessageText(msg::UnknownCase));
    }
}

void AnnotationMode::TaskStarted() {
    buttonsLocked_ = false;
    SetButtonsEnabled(true);
}

void AnnotationMode::TaskStopped() {
    // Ends the stroke in both cases below. When End calls EndStroke again, it finds no stroke and
    // returns.
    EndStroke();
    leftDown_ = false;
    if (frame_.mode() != kAnnotationMode) {
        End();
    } else {
        // A point-picking task took the mouse for a while.
        buttonsLocked_ = true;
        SetButtonsEnabled(false);
    }
}

QCursor AnnotationMode::cursor() const {
    return AnnotationCursor(penIndex_);
}

// ---------------------------------------------------------------- strokes

bool AnnotationMode::StrokeValid(ImageWindow& w) const {
    // Only addresses are compared, and the stroke's record is not read, so the test also holds
    // after that record has been replaced.
    return stroke_ && stroke_->window == &w && stroke_->record == &w.record();
}

IntPoint AnnotationMode::Clamp(ImageWindow& w, IntPoint p) const {
    // The pen stays wholly on the image while a stroke lasts.
    const ImageRecord& r = w.record();
    const int half = penWidth() / 2;
    // With a width of 100 and a pen of 3, half is 1 and x stays within 1 to 98. On an image
    // narrower than the pen, say width 2 with a pen of 5, both bounds become 1, so the lower bound
    // never passes the upper one as std::clamp requires.
    const int loX = std::min(half, r.width - 1), hiX = std::max(loX, r.width - 1 - half);
    const int loY = std::min(half, r.height - 1), hiY = std::max(loY, r.height - 1 - half);
    return {std::clamp(p.x, loX, hiX), std::clamp(p.y, loY, hiY)};
}

bool AnnotationMode::StartStroke(ImageWindow& w, IntPoint p) {
    DropStroke();
    ImageRecord& r = w.record();
    auto s = std::make_unique<Stroke>();
    s->window = &w;
    s->record = &r;
    s->index = target_;
    // Has to be read before the handle is opened, since opening it may create the plane.
    s->createdForStroke = !Plane(r, target_).created();
    s->drawing = std::make_unique<OverlayDrawing>(r, target_);
    // On failure the local stroke is destroyed on return and stroke_ stays empty, so later moves
    // and releases find nothing to work on.
    if (!s->drawing->ok()) {
        const int id = s->drawing->status().id();
        if (id == msg::InternalError)
            ReportStatus(frame_.prompter(), s->drawing->status());
        else
            Warn(frame_.prompter(), msg::UnableAllocateOverlay);
        return false;
    }
    p = Clamp(w, p);
    s->first = s->last = s->rubber = p;
    s->count = 1;
    OverlayPlane& plane = Plane(r, target_);
    // Asked again now that the handle is open. Resetting createdForStroke here means that
    // EndStroke keeps the plane even if nothing more is drawn.
    if (plane.created()) {
        plane.displayed = 1;
        plane.modified = 1;
        plane.annotationTarget = 1;
        s->createdForStroke = false;
    } else {
        Warn(frame_.prompter(), msg::CantDisplayMoreOverlays);
    }
    s->Reach(p);
    stroke_ = std::move(s);
    WatchStrokeWindow(w);
    if (tool_ == kAnnFreehand) {
        // The press point itself is drawn, so a click leaves a dot.
        DrawPlanePoint(stroke_->drawing->plane(), {p.x, p.y}, {penWidth()});
        // Half the pen plus one spare pixel. A pen of 3 gives 2, so a dot at (10,10) repaints
        // columns and rows 8 to 12.
        const int g = penWidth() / 2 + 1;
        RepaintPixels(w, p.x - g, p.y - g, p.x + g, p.y + g);
    }
    return true;
}

// Draws from the last point to `p` and makes `p` the new last point. Freehand calls it for moves
// and clicks, and the hvline tool once on release.
void AnnotationMode::Segment(IntPoint p) {
    if (!stroke_ || !stroke_->window) return;
    ImageWindow& w = *stroke_->window;
    p = Clamp(w, p);
    DrawPlaneLine(stroke_->drawing->plane(), {stroke_->last.x, stroke_->last.y}, {p.x, p.y},
                  {penWidth()});
    stroke_->Reach(p);
    const int g = penWidth() / 2 + 1;
    RepaintPixels(w, std::min(stroke_->last.x, p.x) - g, std::min(stroke_->last.y, p.y) - g,
                  std::max(stroke_->last.x, p.x) + g, std::max(stroke_->last.y, p.y) + g);
    stroke_->createdForStroke = false;
    // Must run before `last` changes. The rubber line now on screen starts at the old last point,
    // and SetRubber needs that point to repaint the right area.
    SetRubber(p);
    stroke_->last = p;
    ++stroke_->count;
}

void AnnotationMode::SetRubber(IntPoint p) {
    if (!stroke_ || !stroke_->window) return;
    ImageWindow& w = *stroke_->window;
    // Repaint the old and the new rubber shape's box.
    auto box = [&](IntPoint a, IntPoint b) {
        const int g = penWidth() / 2 + 2;
        RepaintPixels(w, std::min(a.x, b.x) - g, std::min(a.y, b.y) - g, std::max(a.x, b.x) + g,
                      std::max(a.y, b.y) + g);
    };
    // Rectangle, ellipse and grid span from the press point, the line tools from the last drawn
    // point. PaintOver picks its start the same way; if the two differed, parts of an old rubber
    // shape would stay on the screen.
    const IntPoint anchor = tool_ == kAnnRectangle || tool_ == kAnnEllipse || tool_ == kAnnGrid
                                ? stroke_->first
                                : stroke_->last;
    if (stroke_->rubberShown) box(anchor, stroke_->rubber);
    stroke_->rubber = p;
    stroke_->rubberShown = true;
    box(anchor, p);
}

void AnnotationMode::EndStroke(bool repaint) {
    if (!stroke_) return;
    // The stroke leaves stroke_ first, so strokeInProgress is already false during the rest, and a
    // nested call would find nothing to end.
    std::unique_ptr<Stroke> s = std::move(stroke_);
    ImageWindow* w = s->window;
    if (!w || s->record != &w->record()) {
        return;  // the window or its record went; the handle closes with `s`
    }
    ImageRecord& r = *s->record;
    const bool rubber = s->rubberShown;
    // Closes the drawing handle before the plane is cleared or its extent is changed.
    s->drawing.reset();
    if (s->createdForStroke) ClearOverlayPlane(r, s->index);
    // Reach recorded the centres of the pen, so the box and extent need a margin for its
    // thickness. With a pen of 3, freehand uses 3 and the other tools 2.
    const int grow = tool_ == kAnnFreehand ? penWidth() : penWidth() / 2 + 1;
    GrowOverlayExtent(r, s->index, grow);
    // The eraser passes false, because it has repainted each piece as it went.
    if (!repaint) return;
    WaitCursor wait;
    // Only what this stroke touched (the plane's extent may span far more).
    RepaintPixels(*w, s->boxX0 - grow, s->boxY0 - grow, s->boxX1 + grow, s->boxY1 + grow);
    // The rubber shape may have started at `first` or `last`, depending on the tool. Taking both
    // together with its free end covers it either way.
    if (rubber) {
        const int g = penWidth() / 2 + 2;
        const IntPoint a = s->first, b = s->last, c = s->rubber;
        RepaintPixels(*w, std::min({a.x, b.x, c.x}) - g, std::min({a.y, b.y, c.y}) - g,
                      std::max({a.x, b.x, c.x}) + g, std::max({a.y, b.y, c.y}) + g);
    }
}

// Closes the drawing handle without updating the plane's extent or repainting, for cases where
// window or record may be gone.
void AnnotationMode::DropStroke() {
    stroke_.reset();
}

void AnnotationMode::WatchStrokeWindow(ImageWindow& w) {
    // A window closed in the middle of a stroke takes its record along: the handle goes at
    // once, without touching the record.
    disconnect(watch_);
    // The QPointer can already be null when destroyed is emitted, so both states are tested.
    // `gone` is partly destroyed by then and is only compared.
    watch_ = connect(&w, &QObject::destroyed, this, [this](QObject* gone) {
        if (stroke_ && (stroke_->window.isNull() || stroke_->window.data() == gone)) DropStroke();
    });
}

void AnnotationMode::RepaintPixels(ImageWindow& w, int x0, int y0, int x1, int y1) {
    const ImageRecord& r = w.record();
    // Callers add margins without regard to the edges, so the box is cut to the image here; a box
    // wholly outside leaves nothing to repaint. Since y counts from the bottom row, the larger y
    // is handed over as the top edge.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, r.width - 1);
    y1 = std::min(y1, r.height - 1);
    if (x0 > x1 || y0 > y1) return;
    const IntRect c = ImageRectToClient(w.view()->zoomView(), {x0, y1, x1, y0});
    w.view()->viewport()->update(QRect(c.left, c.top, c.width(), c.height()));
}

void AnnotationMode::RepaintWhole(ImageWindow& w) {
    w.view()->viewport()->update();
}

// ---------------------------------------------------------------- mouse

void AnnotationMode::OnMouse(ImageWindow& w, const MouseEventInfo& e) {
    // A stroke that is still valid in another window is kept. The handlers then treat this window
    // as having no stroke.
    if (stroke_ && !StrokeValid(w)) {
        // Strokes belong to one window; a record replaced under it ends it.
        if (!stroke_->window || stroke_->record != &stroke_->window->record()) DropStroke();
    }
    // Set before the handler runs, so that OnFill and OnText can clear it again when a dialog may
    // have taken the release.
    if (e.kind == MouseEventKind::LeftDown) leftDown_ = true;
    switch (tool_) {
        case kAnnEraser:
            OnEraser(w, e);
            break;
        case kAnnFill:
        case kAnnEraseFill:
            OnFill(w, e);
            break;
        case kAnnText:
            OnText(w, e);
            break;
        default:
            OnStrokeTool(w, e);
    }
    if (e.kind == MouseEventKind::LeftUp) leftDown_ = false;
}

// Freehand strokes stay open after the release: pressing at A, releasing and pressing at B draws a
// straight line from A to B, and the right button ends the stroke. The other tools draw their
// shape on release, and a right press before that ends the stroke without drawing it.
void AnnotationMode::OnStrokeTool(ImageWindow& w, const MouseEventInfo& e) {
    const bool inStroke = StrokeValid(w) && stroke_->count > 0;
    // The longer distance wins. From (10,10) the point (30,14) becomes (30,10), a horizontal line;
    // equal distances, as at (20,20), give the vertical (10,20). `first` is already clamped, so
    // clamping the result does not bend the line.
    auto snapped = [&](IntPoint p) {
        if (tool_ != kAnnHvLine || !stroke_) return p;
        const IntPoint f = stroke_->first;
        if (std::abs(p.y - f.y) < std::abs(p.x - f.x))
            p.y = f.y;
        else
            p.x = f.x;
        return p;
    };
    switch (e.kind) {
        case MouseEventKind::LeftDown:
            if (!e.onImage) {
                if (beep) beep();
                return;
            }
            if (tool_ == kAnnFreehand && inStroke) {
                Segment(e.pixel);
                return;
            }
            // If a shape's stroke is still open, the press is ignored and the old start point
            // holds until the next release.
            if (!inStroke) StartStroke(w, e.pixel);
            return;
        case MouseEventKind::Move:
            if (!inStroke) return;
            // With the button down the path is drawn into the plane; with it up only the rubber
            // line follows the pointer.
            if (tool_ == kAnnFreehand && leftDown_)
                Segment(e.pixel);
            else
                SetRubber(Clamp(w, snapped(e.pixel)));
            return;
        case MouseEventKind::LeftUp: {
            if (!inStroke || tool_ == kAnnFreehand) return;
            const IntPoint p = Clamp(w, snapped(e.pixel));
            const PlaneView plane = stroke_->drawing->plane();
            const PenOptions pen{penWidth()};
            const IntPoint f = stroke_->first;
            ImageRecord& r = *stroke_->record;
            const int index = stroke_->index;
            int warning = 0;
            switch (tool_) {
                case kAnnHvLine:
                    Segment(p);
                    break;
                case kAnnArrow: {
                    // Both points are clamped, so different mouse positions beyond the same corner
                    // can also give a zero length.
                    if (p == f) {
                        warning = msg::ZeroLengthArrow;
                        break;
                    }
                    PlanePoint left, right;
                    // The barbs can stick out beyond the box of the two end points, so their ends
                    // are added to it as well.
                    ArrowBarbEnds({f.x, f.y}, {p.x, p.y}, &left, &right);
                    DrawPlaneArrow(plane, {f.x, f.y}, {p.x, p.y}, pen);
                    stroke_->Reach(p);
                    stroke_->Reach({left.x, left.y});
                    stroke_->Reach({right.x, right.y});
                    break;
                }
                case kAnnRectangle:
                    DrawPlaneRectangle(plane, {f.x, f.y}, {p.x, p.y}, pen);
                    stroke_->Reach(p);
                    break;
                case kAnnEllipse:
                    DrawPlaneEllipse(plane, {f.x, f.y}, {p.x, p.y}, pen);
                    stroke_->Reach(p);
                    break;
                // The drag sets the spacing: from (10,10) to (30,25) it is 20 across and 15 up,
                // and a drag to the left or down gives negative values. The extent becomes the
                // whole image, with 16-bit bounds that hold sides of up to 32768 pixels.
                case kAnnGrid:
                    // The grid is always one pixel wide, over the whole image.
                    if (DrawPlaneGrid(plane, {f.x, f.y}, p.x - f.x, p.y - f.y))
                        SetOverlayExtent(r, index,
                                         {0, static_cast<int16_t>(r.width - 1), 0,
                                          static_cast<int16_t>(r.height - 1)});
                    else
                        warning = msg::GridSpacingTooSmall;
                    break;
                default:
                    break;
            }
            EndStroke();
            // EndStroke repainted just the box around the drag, but the grid reaches past it.
            if (tool_ == kAnnGrid) RepaintWhole(w);
            // User input is held back while the pending repaint is processed, so no click can
            // start a new stroke before the warning is shown.
            if (warning) {
                // The warning comes after the repaint, so the user sees what is there.
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                Warn(frame_.prompter(), warning);
            }
            return;
        }
        case MouseEventKind::RightDown:
            // EndStroke here can finish a stroke left open in another window; without one it does
            // nothing.
            if (!inStroke) {
                EndStroke();
                return;
            }
            // With Shift held, a last segment back to the press point closes the outline.
            if (tool_ == kAnnFreehand && (e.modifiers & Qt::ShiftModifier)) Segment(stroke_->first);
            EndStroke();
            return;
        case MouseEventKind::RightUp:
            return;
    }
}

void AnnotationMode::OnEraser(ImageWindow& w, const MouseEventInfo& e) {
    // Any point on the image is taken: the pen is clipped to the plane, so the eraser reaches
    // the edge pixels even where the image meets the window's edge.
    const int half = penWidth() / 2;
    const bool accepted = e.onImage;
    const bool inStroke = StrokeValid(w) && stroke_->count > 0;
    const PenOptions eraser{penWidth(), false};
    auto draw = [&](IntPoint p) {
        ImageRecord& r = *stroke_->record;
        // The press leaves count at 1, so the first call erases a dot at `p`; later calls erase a
        // line from the previous point. Erasing adds no pixels, so Reach is not called.
        const IntPoint from = stroke_->count > 1 ? stroke_->last : p;
        DrawPlaneLine(stroke_->drawing->plane(), {from.x, from.y}, {p.x, p.y}, eraser);
        Plane(r, stroke_->index).modified = 1;
        stroke_->createdForStroke = false;
        const int g = half + 1;
        RepaintPixels(w, std::min(from.x, p.x) - g, std::min(from.y, p.y) - g,
                      std::max(from.x, p.x) + g, std::max(from.y, p.y) + g);
        stroke_->last = p;
        ++stroke_->count;
    };
    switch (e.kind) {
        case MouseEventKind::LeftDown:
            if (!accepted) {
                if (beep) beep();
                return;
            }
            // Opens the stroke like StartStroke, but leaves the point unclamped, does not set the
            // plane's displayed flag and has its own failure message.
            if (!inStroke) {
                ImageRecord& r = w.record();
                DropStroke();
                auto s = std::make_unique<Stroke>();
                s->window = &w;
                s->record = &r;
                s->index = target_;
                s->createdForStroke = !Plane(r, target_).created();
                s->drawing = std::make_unique<OverlayDrawing>(r, target_);
                if (!s->drawing->ok()) {
                    MessageBoxById(frame_.prompter(), msg::NoMemoryOrResourcesAnnotation,
                                   kButtonOk | kIconWarning);
                    return;
                }
                s->first = s->last = e.pixel;
                s->count = 1;
                stroke_ = std::move(s);
                WatchStrokeWindow(w);
            }
            draw(e.pixel);
            return;
        // A pause leaves `last` as it was, so coming back onto the image erases a straight line
        // from the last accepted point.
        case MouseEventKind::Move:
            // Moving off the image pauses the eraser (a beep per mouse move would be noise).
            if (!inStroke || !leftDown_ || !accepted) return;
            draw(e.pixel);
            return;
        case MouseEventKind::LeftUp:
            if (!inStroke) return;
            if (accepted) draw(e.pixel);
            EndStroke(false);
            return;
        default:
            return;
    }
}

void AnnotationMode::OnFill(ImageWindow& w, const MouseEventInfo& e) {
    if (e.kind != MouseEventKind::LeftDown || !e.onImage) return;  // fills ignore the rest
    ImageRecord& r = w.record();
    // Read before the handle is opened, so that a plane made just for this fill can be told from
    // an older one.
    const bool created = !Plane(r, target_).created();
    int64_t changed = 0;
    Status status;
    {
        // The block closes the handle and the progress box before the plane's extent is set or the
        // plane is cleared.
        OverlayDrawing d(r, target_);
        if (!d.ok()) {
            Warn(frame_.prompter(), msg::UnableAllocateOverlay);
            return;
        }
        WaitCursor wait;
        auto box = frame_.dialogs().MakeProgress(kAppTitle);
        CancelTracker progress(*box);
        const PlanePoint seed{e.pixel.x, e.pixel.y};
        status = tool_ == kAnnFill ? FillPlane(d.plane(), seed, progress, &changed)
                                   : EraseFillPlane(d.plane(), seed, progress, &changed);
    }
    leftDown_ = false;  // a progress box may have taken the release
    OverlayPlane& plane = Plane(r, target_);
    // The number of changed pixels decides here, not the status, so a fill that stops early but
    // reports changes keeps its plane. Its reach is not known, so the extent becomes the whole
    // image.
    if (changed > 0) {
        plane.displayed = 1;
        plane.modified = 1;
        plane.annotationTarget = 1;
        SetOverlayExtent(
            r, target_,
            {0, static_cast<int16_t>(r.width - 1), 0, static_cast<int16_t>(r.height - 1)});
    } else if (created) {
        ClearOverlayPlane(r, target_);  // a fill that changed nothing leaves no plane behind
    }
    RepaintWhole(w);
    if (!status.ok()) ReportOutcome(frame_.prompter(), status, true);
}

void AnnotationMode::OnText(ImageWindow& w, const MouseEventInfo& e) {
    if (e.kind != MouseEventKind::LeftDown) return;
    if (!e.onImage) {
        if (beep) beep();
        return;
    }
    // The dialog runs its own event loop, in which the window can be closed; `w` may be used
    // afterwards only if this pointer is still set.
    QPointer<ImageWindow> alive(&w);
    TextAnnotationDialog dialog(&frame_);
    const int answer = frame_.RunDialog(dialog, kTextHelpContext);
    leftDown_ = false;  // the release went to the dialog
    if (answer != QDialog::Accepted || !alive) return;
    const QString text = dialog.text();
    if (text.isEmpty()) return;
    // Fetched after the dialog, as the window may have been given another record in the meantime.
    ImageRecord& r = w.record();
    const TextMask mask = RenderTextMask(text);
    {
        OverlayDrawing d(r, target_);
        if (!d.ok()) {
            Warn(frame_.prompter(), msg::UnableAllocateOverlay);
            return;
        }
        // The mask counts rows from the top, the image from the bottom. In an image 100 high, y 30
        // is row 69 from the top.
        const int yTop = r.height - 1 - e.pixel.y;
        DrawPlaneMask(d.plane(), mask.bits.data(), mask.stride, mask.width, mask.height, e.pixel.x,
                      yTop);
    }
    OverlayPlane& plane = Plane(r, target_);
    plane.displayed = 1;
    plane.modified = 1;
    plane.annotationTarget = 1;
    // The clicked point is the top left corner of the text. A click at (10,30) with a mask 40 by
    // 12 adds (10,30) and (49,19), with the second point cut at the right edge and the bottom row.
    AddOverlayExtentPoint(r, target_, e.pixel.x, e.pixel.y);
    AddOverlayExtentPoint(r, target_, std::min<int>(e.pixel.x + mask.width - 1, r.width - 1),
                          std::max(e.pixel.y - mask.height + 1, 0));
    // Rounding makes this a loose test: 1.2 is left alone, while 1.5 rounds to 2 and is reset.
    if (std::lround(r.zoom) != 1) ForceZoomOne(w, false);
    RepaintWhole(w);
}

void AnnotationMode::PaintOver(ImageWindow& w, QPainter& p) {
    if (!StrokeValid(w) || stroke_->count == 0 || !stroke_->rubberShown) return;
    // While freehand is being dragged the segments are already in the plane, so there is no rubber
    // line to show.
    if (tool_ == kAnnFreehand && leftDown_) return;
    const ZoomView v = w.view()->zoomView();
    const double z = v.zoom;
    // The centre of an image pixel in the window.
    auto centre = [&](IntPoint px) {
        IntPoint c;
        ImageToClient(v, px, &c);
        // ImageToClient gives the pixel's corner, and half the zoom leads to its middle: at zoom 2
        // a corner at (40,40) gives (41,41).
        return QPointF(c.x + z / 2.0, c.y + z / 2.0);
    };
    const OverlayPlane& plane = Plane(w.record(), stroke_->index);
    p.save();
    // The preview takes the plane's colour and scales the pen with the zoom, but not below one
    // window pixel.
    p.setPen(QPen(ToQColor(GetOverlayColor(plane)), std::max(1.0, penWidth() * z), Qt::SolidLine,
                  Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // This choice of start point has to agree with the anchor in SetRubber, which marks the area
    // to repaint.
    const QPointF a =
        centre(tool_ == kAnnFreehand || tool_ == kAnnHvLine || tool_ == kAnnArrow ? stroke_->last
                                                                                  : stroke_->first);
    const QPointF b = centre(stroke_->rubber);
    switch (tool_) {
        case kAnnRectangle:
        case kAnnGrid:
            // One dashed cell stands for the grid, showing the spacing that the release would use.
            if (tool_ == kAnnGrid)
                p.setPen(QPen(ToQColor(GetOverlayColor(plane)), 1, Qt::DashLine));
            // A drag to the left or upwards gives a negative width or height, which normalized()
            // turns round.
            p.drawRect(QRectF(a, b).normalized());
            break;
        case kAnnEllipse:
            p.drawEllipse(QRectF(a, b).normalized());
            break;
        default:
            p.drawLine(a, b);
    }
    p.restore();
}

void RegisterAnnotationCommands(FrameWindow& frame) {
    // The frame is the controller's parent and deletes it, so the lambdas below can hold a plain
    // pointer.
    auto* mode = new AnnotationMode(frame);
    frame.RegisterModeTask(kAnnotationMode, [mode] { return mode->task(); });
    frame.RegisterImageCommand(kAnnotationModeCommand, [&frame, mode](ImageWindow& w, bool) {
        // The mode is switched first, so a refused switch shows no pane and leaves tool and target
        // untouched.
        if (frame.SetMode(kAnnotationMode) < 0) return msg::UnexpectedValue;
        mode->Begin();
        // Showing and raising the pane can take the keyboard focus, so it is handed back to the
        // image.
        w.view()->setFocus();
        return 0;
    });
}

}  // namespace orvel
