#include "app/shell/print_images.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>
#include <algorithm>

#include "app/shell/frame_window.h"
#include "app/shell/image_window.h"
#include "app/worksheet/plot_window.h"
#include "app/worksheet/worksheet_window.h"
#include "core/overlay/overlay_compose.h"

namespace orvel {

std::vector<PrintItem> CollectPrintItems(FrameWindow& frame) {
    std::vector<PrintItem> items;
    for (QMdiSubWindow* sub : frame.mdiArea()->subWindowList(QMdiArea::CreationOrder)) {
        PrintItem item;
        item.title = sub->windowTitle().left(99);
        if (auto* w = qobject_cast<ImageWindow*>(sub)) {
            item.kind = PrintItem::Image;
            item.image = w;
            const ImageRecord& r = w->record();
            for (int i = 0; i < 4; ++i)
                item.planes[static_cast<size_t>(i)] = r.planes[static_cast<size_t>(i)].created() &&
                                                      r.planes[static_cast<size_t>(i)].displayed;
        } else if (sub == frame.worksheetWindow() ||
                   qobject_cast<WorksheetWindow*>(sub->widget())) {
            item.kind = PrintItem::Worksheet;
            item.window = sub->widget();
        } else if (qobject_cast<PlotWindow*>(sub->widget())) {
            item.kind = PrintItem::Plot;
            item.window = sub->widget();
        } else {
            continue;
        }
        items.push_back(item);
    }
    return items;
}

QImage PrintPicture(const PrintItem& item) {
    if (!item.image) return {};
    const ImageRecord& r = item.image->record();
    QImage img(r.width, r.height, QImage::Format_RGB32);
    if (img.isNull()) return {};
    ComposeDisplay(r, {0, 0, r.width, r.height}, 1,
                   {reinterpret_cast<uint32_t*>(img.bits()), img.bytesPerLine(), true});
    return img;
}

namespace {

void PrintPage(QPainter& p, const QRect& page, const PrintItem& item) {
    const int caption = p.fontMetrics().height() * 2;
    p.drawText(QRect(page.left(), page.top(), page.width(), caption), Qt::AlignLeft | Qt::AlignTop,
               item.title);
    const QRect area = page.adjusted(0, caption, 0, 0);
    QImage picture;
    if (item.kind == PrintItem::Image) {
        picture = PrintPicture(item);
    } else if (item.window) {
        picture = item.window->grab().toImage();
    }
    if (picture.isNull()) return;
    // Nearest-neighbour scaling keeps every image pixel a sharp block on paper.
    const QRect target(area.topLeft(), picture.size().scaled(area.size(), Qt::KeepAspectRatio));
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(target, picture);
}

}  // namespace

int PrintItems(const std::vector<PrintItem>& items, QPagedPaintDevice& device) {
    QPainter p;
    if (!p.begin(&device)) return 0;
    int pages = 0;
    for (const PrintItem& item : items) {
        if (pages > 0 && !device.newPage()) break;
        PrintPage(p, QRect(0, 0, device.width(), device.height()), item);
        ++pages;
    }
    p.end();
    return pages;
}

int PrintItemsToPdf(const std::vector<PrintItem>& items, const QString& path) {
    QPdfWriter pdf(path);
    pdf.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15)));
    pdf.setResolution(150);
    return PrintItems(items, pdf);
}

int PrintOrvelImages(FrameWindow& frame) {
    std::vector<PrintItem> items = CollectPrintItems(frame);
    if (items.empty()) return 0;
    QDialog choose(&frame);
    choose.setObjectName("PRINTLIST");
    choose.setWindowTitle("Print");
    auto* layout = new QVBoxLayout(&choose);
    layout->addWidget(new QLabel("Windows to print:"));
    std::vector<QCheckBox*> boxes;
    for (const PrintItem& item : items) {
        auto* box = new QCheckBox(item.title);
        box->setChecked(item.image && item.image == frame.currentImageWindow());
        layout->addWidget(box);
        boxes.push_back(box);
    }
    if (std::none_of(boxes.begin(), boxes.end(), [](QCheckBox* b) { return b->isChecked(); }))
        boxes.front()->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &choose, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &choose, &QDialog::reject);
    layout->addWidget(buttons);
    if (frame.RunDialog(choose, 1006) != QDialog::Accepted) return msg::OperationCanceled;
    std::vector<PrintItem> chosen;
    for (size_t i = 0; i < items.size(); ++i)
        if (boxes[i]->isChecked()) chosen.push_back(items[i]);
    if (chosen.empty()) return 0;

    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, &frame);
    if (frame.RunDialog(dialog, 1006) != QDialog::Accepted) return msg::OperationCanceled;
    PrintItems(chosen, printer);
    return 0;
}

}  // namespace orvel
