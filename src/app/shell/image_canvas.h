#pragma once
// The client area of an image window: paints the image through its LUT at its zoom with the
// shown overlays on top, scrolls in the window's steps and keeps the cursor outline.

#include <QAbstractScrollArea>
#include <QImage>
#include <array>
#include <functional>

class QPainter;

#include "core/image/image_record.h"
#include "core/image/zoom.h"

namespace orvel {

class ImageCanvas : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit ImageCanvas(ImageRecord* record, QWidget* parent = nullptr);

    ImageRecord* record() const { return record_; }
    /// Shows another record (a replaced image); rebuilds everything.
    void SetRecord(ImageRecord* record);

    /// The pixels or the depth changed: rebuild the display image.
    void RebuildDisplay();
    /// Only the LUT changed: a new colour table, the pixels stay as they are.
    void LutChanged();
    /// Planes were created, cleared, switched or drawn into.
    void OverlaysChanged();

    /// The mapping state of this window right now.
    ZoomView zoomView() const;
    /// Sets the zoom (clamped to 1/16 … 16) and scrolls so that image pixel `centre` is in
    /// the middle of the client area.
    void SetZoom(double zoom, IntPoint centre);
    /// The image pixel at the middle of the client area.
    IntPoint CentrePixel() const;
    void SetScroll(int x, int y);
    /// One scroll step of a bar, as the scroll bars and keys do it.
    void Scroll(Qt::Orientation bar, ScrollAction action, int thumb = 0);
    void UpdateScrollRanges();
    /// Client size that shows the whole zoomed image.
    QSize ZoomedSize() const;

    /// The image through its LUT, top-down (the miniature and tests use it).
    const QImage& displayImage() const { return display_; }

    /// Drawn over the image on every paint (the current mouse task's marks).
    std::function<void(QPainter&)> paintOver;

  signals:
    /// The mouse moved to `client` (viewport coordinates).
    void MouseMoved(QPoint client);
    /// A button went down (`down`) or up at `client`; `right` for the right button.
    void MouseButton(QPoint client, bool down, bool right, Qt::KeyboardModifiers modifiers);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

  private:
    void OnBarAction(Qt::Orientation bar, int action);
    void SetOutline(const IntRect& r);

    /// The composed view (image through the LUT with the shown overlays, from the overlay
    /// engine) is painted below zoom 1, where blocks shrink to one pixel and thin overlay
    /// lines must stay visible, and whenever an overlay is shown.
    bool UsesComposed() const;
    int ComposeStep() const;
    void DrawComposed(QPainter& p, const PaintRects& rects);

    ImageRecord* record_;
    QImage display_;
    QImage scratch_;  ///< reused buffer of DrawComposed
    IntRect outline_{};
    bool settingScroll_ = false;
};

}  // namespace orvel
