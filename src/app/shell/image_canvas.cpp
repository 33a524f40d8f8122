/*
 * Paints one image record in a scrolling viewport, at its zoom and with its overlays, and turns
 * keys, scroll bars and mouse into scrolling and signals. The record holds the zoom, the scroll
 * bars hold the position, and zoomView gathers both with the client size into the snapshot that
 * the geometry functions work on. Painting takes either the prepared display_ image or a
 * composition made straight from the record. After the record's zoom or size changes the scroll
 * ranges must be recomputed before a position is set, because the bars clamp to their range.
 */
#include "app/shell/image_canvas.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "app/shell/display_image.h"
#include "core/overlay/overlay_compose.h"

namespace orvel {

namespace {
// IntRect's right and bottom lie one past the last pixel, while QRect's right() and bottom() are
// the last pixel itself, so the conversion goes through width and height.
QRect ToQRect(const IntRect& r) {
    return QRect(r.left, r.top, r.width(), r.height());
}
}  // namespace

ImageCanvas::ImageCanvas(ImageRecord* record, QWidget* parent)
    : QAbstractScrollArea(parent), record_(record) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Moves arrive with no button held, which the outline under the pointer needs.
    viewport()->setMouseTracking(true);
    // Qt erases nothing before a paint, so paintEvent has to fill the area outside the image
    // itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Qt emits actionTriggered after moving the slider position but before taking it over as the
    // value, which lets OnBarAction put its own position in between.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int a) { OnBarAction(Qt::Horizontal, a); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int a) { OnBarAction(Qt::Vertical, a); });
    RebuildDisplay();
}

// The record is kept as a plain pointer and read again at each paint, so it must stay alive while
// it is set here. Null is accepted and gives an empty, black view.
void ImageCanvas::SetRecord(ImageRecord* record) {
    record_ = record;
    RebuildDisplay();
}

void ImageCanvas::RebuildDisplay() {
    display_ = record_ ? ToDisplayImage(record_->image, record_->palette) : QImage();
    OverlaysChanged();
    UpdateScrollRanges();
}

void ImageCanvas::LutChanged() {
    // Only the indexed and mono formats carry a colour table that can be swapped without
    // converting the pixels again; a mono image takes just two entries. The composed path needs no
    // such step, as it works from the record at paint time.
    if (record_ && display_.format() == QImage::Format_Indexed8)
        display_.setColorTable(LutColorTable(record_->palette));
    else if (record_ && display_.format() == QImage::Format_Mono)
        display_.setColorTable(LutColorTable(record_->palette, 2));
    viewport()->update();
}

void ImageCanvas::OverlaysChanged() {
    viewport()->update();
}

// Zooms below 1 are composed even without overlays. From 1 upwards composing is needed only when
// overlay display is on and at least one user plane is both created and displayed; otherwise the
// plain display image is enough.
bool ImageCanvas::UsesComposed() const {
    if (!record_) return false;
    if (record_->zoom < 1.0) return true;
    if (!record_->ovlDisplay) return false;
    for (int i = 0; i < kUserOverlayCount; ++i) {
        const OverlayPlane& p = record_->planes[static_cast<size_t>(i)];
        if (p.created() && p.displayed) return true;
    }
    return false;
}

int ImageCanvas::ComposeStep() const {
    // Zoom 1/n shrinks n x n blocks to one pixel; zoom n repeats each pixel n x n times.
    const double f = record_->zoom;
    // A negative step means shrinking: zoom 0.25 gives 1 / 0.25 = 4 and so step -4. Rounding
    // absorbs the inexact reciprocal of zooms such as 1/3, and the lower bound of 1 keeps an
    // enlarging step from becoming 0.
    return f < 1.0 ? -static_cast<int>(std::lround(1.0 / f)) : std::max(1, IntegerZoom(f));
}

void ImageCanvas::DrawComposed(QPainter& p, const PaintRects& rects) {
    // Only the painted rectangle is composed, straight at the zoom, so a LUT or overlay change
    // costs one client area of work however large the image is.
    const int step = ComposeStep();
    const int w = ComposedSide(rects.srcW, step), h = ComposedSide(rects.srcH, step);
    // The scratch image only grows, each side by itself, so repeated paints reuse it: at 300 x
    // 200, a request for 250 x 400 makes it 300 x 400. Its rows can therefore be longer than the
    // composed part, which is why the target is given the row stride.
    if (scratch_.width() < w || scratch_.height() < h)
        scratch_ = QImage(std::max(w, scratch_.width()), std::max(h, scratch_.height()),
                          QImage::Format_RGB32);
    if (scratch_.isNull()) return;
    const ComposeTarget target{reinterpret_cast<uint32_t*>(scratch_.bits()),
                               static_cast<ptrdiff_t>(scratch_.bytesPerLine()), true};
    if (!ComposeDisplay(*record_, {rects.srcX, rects.srcY, rects.srcW, rects.srcH}, step, target))
        return;
    // Only the top left w x h pixels were composed by this call; the rest of the scratch image may
    // hold pixels of an earlier paint.
    p.drawImage(QRect(rects.dstX, rects.dstY, rects.dstW, rects.dstH), scratch_, QRect(0, 0, w, h));
}

// Without a record the zoom and image size keep ZoomView's defaults, while scroll position and
// client size are still filled in.
ZoomView ImageCanvas::zoomView() const {
    ZoomView v;
    if (record_) {
        v.zoom = record_->zoom;
        v.imageWidth = record_->width;
        v.imageHeight = record_->height;
    }
    v.scrollX = horizontalScrollBar()->value();
    v.scrollY = verticalScrollBar()->value();
    v.clientWidth = viewport()->width();
    v.clientHeight = viewport()->height();
    return v;
}

QSize ImageCanvas::ZoomedSize() const {
    if (!record_) return {};
    // Fractions are cut off, not rounded: 101 pixels at zoom 0.5 give 50.
    return QSize(static_cast<int>(record_->width * record_->zoom),
                 static_cast<int>(record_->height * record_->zoom));
}

// Whether bars are needed is judged on the size without them, so the extent of each visible bar is
// added back first: a 284 pixel wide viewport beside a 16 pixel bar counts as 300. Otherwise a bar
// already showing would influence the decision about itself.
void ImageCanvas::UpdateScrollRanges() {
    if (!record_) return;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    ZoomView v = zoomView();
    // The client size the window would have without scroll bars.
    if (verticalScrollBar()->isVisible()) v.clientWidth += bar;
    if (horizontalScrollBar()->isVisible()) v.clientHeight += bar;
    const ScrollRanges r = ComputeScrollRanges(v, bar, bar);
    const int unit = ScrollUnit(record_->zoom);
    // Shrinking a range can clamp the bar's value and so call scrollContentsBy; the flag keeps
    // that from shifting the pixels on screen.
    settingScroll_ = true;
    horizontalScrollBar()->setRange(0, r.horizontal);
    verticalScrollBar()->setRange(0, r.vertical);
    horizontalScrollBar()->setSingleStep(unit);
    verticalScrollBar()->setSingleStep(unit);
    // Qt derives the thumb's length from the page step. The distance a page click moves comes from
    // ScrollPosition, by way of OnBarAction.
    horizontalScrollBar()->setPageStep(std::max(unit, viewport()->width() / 2 + 1));
    verticalScrollBar()->setPageStep(std::max(unit, viewport()->height() / 2 + 1));
    settingScroll_ = false;
}

// Moves both bars under the flag and repaints once, instead of shifting the old pixels for each
// bar. The bars clamp x and y to their current ranges.
void ImageCanvas::SetScroll(int x, int y) {
    settingScroll_ = true;
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
    settingScroll_ = false;
    viewport()->update();
}

IntPoint ImageCanvas::CentrePixel() const {
    IntPoint p;
    ClientToImage(zoomView(), {viewport()->width() / 2, viewport()->height() / 2}, &p);
    if (record_) {
        // The centre of the window can lie outside the image, so it is brought back to the nearest
        // pixel. The inner max keeps the upper bound from falling below 0 for an image of width 0.
        p.x = std::clamp(p.x, 0, std::max(0, record_->width - 1));
        p.y = std::clamp(p.y, 0, std::max(0, record_->height - 1));
    }
    return p;
}

// Writes the clamped zoom into the record, then scrolls so that the image pixel `centre` comes to
// the middle. The outline goes first because it was computed for the old zoom.
void ImageCanvas::SetZoom(double zoom, IntPoint centre) {
    if (!record_) return;
    SetOutline({});
    record_->zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    UpdateScrollRanges();
    SetScroll(0, 0);
    // The viewport takes its new size only once the bars are laid out; centre on the size it
    // will have.
    ZoomView v = zoomView();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int fullW = v.clientWidth + (verticalScrollBar()->isVisible() ? bar : 0);
    const int fullH = v.clientHeight + (horizontalScrollBar()->isVisible() ? bar : 0);
    // A maximum above 0 means the bar will be shown. With a 16 pixel bar and a 300 pixel wide
    // viewport that has no vertical bar yet, a new vertical range makes the width to centre on
    // 284.
    v.clientWidth = fullW - (verticalScrollBar()->maximum() > 0 ? bar : 0);
    v.clientHeight = fullH - (horizontalScrollBar()->maximum() > 0 ? bar : 0);
    const IntPoint s = CentreScroll(v, centre);
    UpdateScrollRanges();
    SetScroll(s.x, s.y);
}

// Scrolls for the keyboard. setValue runs with the flag clear, so scrollContentsBy shifts the
// visible pixels and only the uncovered strip is painted anew.
void ImageCanvas::Scroll(Qt::Orientation bar, ScrollAction action, int thumb) {
    QScrollBar* sb = bar == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    const int extent = bar == Qt::Horizontal ? viewport()->width() : viewport()->height();
    const double zoom = record_ ? record_->zoom : 1.0;
    sb->setValue(ScrollPosition(action, sb->value(), sb->maximum(), extent, zoom, thumb));
}

void ImageCanvas::OnBarAction(Qt::Orientation bar, int action) {
    QScrollBar* sb = bar == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    ScrollAction a;
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            a = ScrollAction::LineDown;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            a = ScrollAction::LineUp;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            a = ScrollAction::PageDown;
            break;
        case QAbstractSlider::SliderPageStepSub:
            a = ScrollAction::PageUp;
            break;
        case QAbstractSlider::SliderMove:
            a = ScrollAction::Thumb;
            break;
        // Other actions, such as jumping to either end of the bar, keep the position Qt chose.
        default:
            return;
    }
    const int extent = bar == Qt::Horizontal ? viewport()->width() : viewport()->height();
    const double zoom = record_ ? record_->zoom : 1.0;
    // The slider already holds Qt's idea of the new position; replace it by ours.
    sb->setSliderPosition(
        ScrollPosition(a, sb->value(), sb->maximum(), extent, zoom, sb->sliderPosition()));
}

void ImageCanvas::scrollContentsBy(int dx, int dy) {
    // The outline is in client coordinates and would be carried along with the shifted pixels, so
    // it is removed before the shift.
    SetOutline({});
    if (settingScroll_) return;
    viewport()->scroll(dx, dy);
}

void ImageCanvas::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The ranges depend on the client size, so each resize recomputes them.
    UpdateScrollRanges();
}

void ImageCanvas::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_PageUp:
            Scroll(Qt::Vertical, ScrollAction::PageUp);
            break;
        case Qt::Key_PageDown:
            Scroll(Qt::Vertical, ScrollAction::PageDown);
            break;
        // Home and End page sideways, as the counterparts of Page Up and Page Down; they do not
        // jump to the ends.
        case Qt::Key_Home:
            Scroll(Qt::Horizontal, ScrollAction::PageUp);
            break;
        case Qt::Key_End:
            Scroll(Qt::Horizontal, ScrollAction::PageDown);
            break;
        case Qt::Key_Left:
            Scroll(Qt::Horizontal, ScrollAction::LineUp);
            break;
        case Qt::Key_Right:
            Scroll(Qt::Horizontal, ScrollAction::LineDown);
            break;
        case Qt::Key_Up:
            Scroll(Qt::Vertical, ScrollAction::LineUp);
            break;
        case Qt::Key_Down:
            Scroll(Qt::Vertical, ScrollAction::LineDown);
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    event->accept();
}

// An empty rectangle hides the outline. An unchanged one returns at once, so mouse moves that give
// the same outline cost no repaint. Old and new places are invalidated with a one pixel margin: an
// 8 x 8 outline at (16, 16) updates 10 x 10 pixels from (15, 15).
void ImageCanvas::SetOutline(const IntRect& r) {
    if (r == outline_) return;
    if (outline_.width() > 0) viewport()->update(ToQRect(outline_).adjusted(-1, -1, 1, 1));
    outline_ = r;
    if (outline_.width() > 0) viewport()->update(ToQRect(outline_).adjusted(-1, -1, 1, 1));
}

void ImageCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    SetOutline(CursorOutlineRect(zoomView(), {pos.x(), pos.y()}));
    // The position is in client pixels; scroll and zoom have not been taken into account.
    emit MouseMoved(pos);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void ImageCanvas::mousePressEvent(QMouseEvent* event) {
    // The signal's first flag tells press from release and the second marks the right button.
    // Other buttons emit nothing and go only to the base class.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        emit MouseButton(event->position().toPoint(), true, event->button() == Qt::RightButton,
                         event->modifiers());
    QAbstractScrollArea::mousePressEvent(event);
}

void ImageCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        emit MouseButton(event->position().toPoint(), false, event->button() == Qt::RightButton,
                         event->modifiers());
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void ImageCanvas::leaveEvent(QEvent* event) {
    SetOutline({});
    QAbstractScrollArea::leaveEvent(event);
}

bool ImageCanvas::viewportEvent(QEvent* event) {
    // Moving from the image onto a scroll bar leaves the viewport but not the canvas, so
    // leaveEvent alone would let the outline stay.
    if (event->type() == QEvent::Leave) SetOutline({});
    return QAbstractScrollArea::viewportEvent(event);
}

void ImageCanvas::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const ZoomView v = zoomView();
    QRect drawn;
    if (record_ && !display_.isNull()) {
        for (const QRect& r : event->region()) {
            // QRect::right() is the last column inside, so 1 is added to get the exclusive edge: a
            // rectangle 100 wide at 0 has right() 99 and edge 100.
            const IntRect pr{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
            PaintRects rects;
            // A rectangle without any image part is skipped here and left to the black fill below.
            if (GetPaintRects(v, &pr, &rects) != 0 || rects.empty()) continue;
            const QRect target(rects.dstX, rects.dstY, rects.dstW, rects.dstH);
            if (UsesComposed()) {
                DrawComposed(p, rects);
            } else {
                p.drawImage(target, display_, SourceRectOnScreen(rects, record_->height));
            }
            drawn |= target;
        }
    }
    // The background outside the zoomed image is black.
    const QRegion rest = event->region() - QRegion(drawn);
    for (const QRect& r : rest) p.fillRect(r, Qt::black);
    if (outline_.width() > 0) {
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        // A one pixel pen makes drawRect cover one pixel more than the rectangle's size each way;
        // taking 1 off keeps the line of an 8 x 8 outline within its 8 x 8 pixels.
        p.drawRect(ToQRect(outline_).adjusted(0, 0, -1, -1));
    }
    // Runs last, so its drawing lies above the image, the black surround and the outline. The
    // painter is shared and still has the dotted white pen if an outline was drawn.
    if (paintOver) paintOver(p);
}

}  // namespace orvel
