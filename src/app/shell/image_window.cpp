#include "app/shell/image_window.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QPixmap>

#include "app/shell/commands.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_canvas.h"
#include "core/base/file_names.h"
#include "core/base/msg.h"
#include "core/base/string_table.h"
#include "core/image/zoom.h"

namespace orvel {

namespace {
constexpr int kMiniatureSide = 64;
}

bool IsImageWindow(const QWidget* w) {
    return qobject_cast<const ImageWindow*>(w) != nullptr;
}

int32_t GetImageWindowInfo(QWidget* w, int index, Prompter& prompter) {
    auto* iw = qobject_cast<ImageWindow*>(w);
    return iw ? GetImageWindowInfo(&iw->record(), index, prompter) : 0;
}

int SetImageWindowInfo(QWidget* w, int32_t value, int index, Prompter& prompter) {
    auto* iw = qobject_cast<ImageWindow*>(w);
    return iw ? SetImageWindowInfo(&iw->record(), value, index, prompter) : 0;
}

ImageWindow::ImageWindow(FrameWindow& frame, std::unique_ptr<ImageDocument> doc)
    : frame_(frame), doc_(std::move(doc)) {
    setObjectName("ImageWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(":/icons/orvel.xpm"));
    // However narrow the image (a 1-pixel crop), the title bar keeps room for its icon, some
    // of the title and its buttons; the client area shows black beside the image.
    setMinimumWidth(kMinImageWindowWidth);
    view_ = new ImageCanvas(&doc_->record(), this);
    setWidget(view_);
    const char* label = LookupString(msg::OptimizeWindowSizeItem);
    auto* optimize = new QAction(QString::fromUtf8(label ? label : "&Optimize Window Size"), this);
    connect(optimize, &QAction::triggered, this,
            [this] { frame_.Command(cmd::OptimizeWindowSize); });
    if (QMenu* sys = systemMenu()) {
        QAction* before = nullptr;
        for (QAction* a : sys->actions())
            if (a->text().contains("Maximize", Qt::CaseInsensitive)) before = a;
        sys->insertAction(before, optimize);
    }
}

ImageWindow::~ImageWindow() {
    // The frame re-greys its image commands once this window is gone.
    QMetaObject::invokeMethod(
        &frame_, [f = &frame_] { f->UpdateImageCommands(); }, Qt::QueuedConnection);
}

void ImageWindow::SetImageWindowTitle() {
    const ImageRecord& r = record();
    setWindowTitle(QString::fromStdString(ImageWindowTitle(FileNamePart(r.fileName), r.zoom)));
}

void ImageWindow::ReplaceImage(Dib dib) {
    if (dib.null()) return;
    auto doc = std::make_unique<ImageDocument>(CreateImageRecord(record().fileName, record().zoom));
    doc->record().hasFile = record().hasFile;
    doc->record().SetImage(std::move(dib));
    ReplaceDocument(std::move(doc));
}

void ImageWindow::ReplaceDocument(std::unique_ptr<ImageDocument> doc) {
    doc_ = std::move(doc);
    view_->SetRecord(&doc_->record());
    SetImageWindowTitle();
    view_->viewport()->update();
}

bool ImageWindow::HasChanges() const {
    if (record().modified) return true;
    for (int i = 0; i < kUserOverlayCount; ++i)
        if (record().planes[static_cast<size_t>(i)].modified) return true;
    return false;
}

void ImageWindow::OptimizeWindowSize() {
    if (isMinimized()) return;
    if (isMaximized()) {
        view_->UpdateScrollRanges();
        return;
    }
    QMdiArea* area = mdiArea();
    const QSize client = view_->ZoomedSize();
    QRect wanted(pos(), client.grownBy(contentsMargins()));
    if (area) {
        const QRect bounds(QPoint(0, 0), area->viewport()->size());
        if (!bounds.contains(wanted)) {
            wanted.moveTopLeft(QPoint(0, 0));
            wanted.setSize(wanted.size().boundedTo(bounds.size()));
        }
    }
    setGeometry(wanted);
    view_->UpdateScrollRanges();
}

void ImageWindow::CloseWithoutAsking() {
    closeWithoutAsking_ = true;
    close();
}

void ImageWindow::closeEvent(QCloseEvent* event) {
    if (!closeWithoutAsking_ && !frame_.QueryCloseImage(*this, false)) {
        event->ignore();
        return;
    }
    frame_.SetStatusText({});
    QMdiSubWindow::closeEvent(event);
}

void ImageWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        // A minimised window shows a miniature of the whole image.
        const QImage& img = view_->displayImage();
        if (!img.isNull())
            setWindowIcon(QIcon(QPixmap::fromImage(img.scaled(
                kMiniatureSide, kMiniatureSide, Qt::KeepAspectRatio, Qt::FastTransformation))));
    }
    QMdiSubWindow::changeEvent(event);
}

}  // namespace orvel
