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

#include "app/shell/commands.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_window.h"
#include "app/worksheet/plot_window.h"
#include "app/worksheet/worksheet_model.h"
#include "app/worksheet/worksheet_window.h"
#include "core/base/progress.h"
#include "core/overlay/overlay_compose.h"
#include "core/worksheet/worksheet.h"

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

SheetPages LayoutSheetPages(int rows, int columns, const QSize& page, const SheetMetrics& m) {
    SheetPages out;
    const int bodyHeight = page.height() - m.caption - m.header - m.pageNumber;
    const int bodyWidth = page.width() - m.rowLabel;
    out.rowsPerPage = m.line > 0 ? std::max(1, bodyHeight / m.line) : 1;
    out.columnsPerPage = m.column > 0 ? std::max(1, bodyWidth / m.column) : 1;
    out.rowPages = std::max(1, (rows + out.rowsPerPage - 1) / out.rowsPerPage);
    out.columnPages = std::max(1, (columns + out.columnsPerPage - 1) / out.columnsPerPage);
    return out;
}

namespace {

QString ColumnHeader(const Worksheet& sheet, int column) {
    const std::string title = sheet.ColumnTitle(column);
    return title.empty() ? QString::number(column + 1)
                         : QString::number(column + 1) + "\n" + QString::fromStdString(title);
}

}  // namespace

SheetMetrics MeasureSheet(const Worksheet& sheet, const QFontMetrics& fm, int pageWidth) {
    SheetMetrics m;
    const int pad = fm.averageCharWidth();
    m.line = fm.height() + pad / 2;
    m.header = 2 * fm.height() + pad / 2;
    m.caption = 2 * fm.height();
    m.pageNumber = 2 * fm.height();
    m.rowLabel = fm.horizontalAdvance(QString::number(std::max(1, sheet.UsedRows()))) + 2 * pad;
    int widest = fm.horizontalAdvance(QStringLiteral("0000000000"));
    const int columns = sheet.UsedColumns();
    for (int c = 0; c < columns; ++c) {
        for (const QString& line : ColumnHeader(sheet, c).split('\n'))
            widest = std::max(widest, fm.horizontalAdvance(line));
    }
    for (int c : sheet.ColumnsInUse())
        sheet.FindColumn(c)->ForEachWord([&](int r, double) {
            widest = std::max(
                widest, fm.horizontalAdvance(QString::fromStdString(sheet.DisplayText(r, c))));
        });
    m.column = std::max(1, std::min(widest + 2 * pad, pageWidth - m.rowLabel));
    return m;
}

namespace {

void PrintCaption(QPainter& p, const QRect& page, int height, const QString& title) {
    p.drawText(QRect(page.left(), page.top(), page.width(), height), Qt::AlignLeft | Qt::AlignTop,
               title);
}

/// One page of the table: rows r0 … and columns c0 … of the used cells as laid out, with the
/// header row and the row numbers on every page so a loose page can still be read.
void PrintSheetPage(QPainter& p, const QRect& page, const Worksheet& sheet, const SheetMetrics& m,
                    const SheetPages& layout, int rowBlock, int columnBlock, int pageNo,
                    int pageCount, const QString& title) {
    PrintCaption(p, page, m.caption, title);
    const int rows = sheet.UsedRows(), columns = sheet.UsedColumns();
    const int r0 = rowBlock * layout.rowsPerPage;
    const int r1 = std::min(rows, r0 + layout.rowsPerPage);
    const int c0 = columnBlock * layout.columnsPerPage;
    const int c1 = std::min(columns, c0 + layout.columnsPerPage);
    const int pad = p.fontMetrics().averageCharWidth() / 2;
    const int left = page.left(), top = page.top() + m.caption;
    const int tableWidth = m.rowLabel + (c1 - c0) * m.column;
    const int tableHeight = m.header + (r1 - r0) * m.line;

    if (c1 > c0) {
        p.fillRect(QRect(left, top, tableWidth, m.header), QColor(224, 224, 224));
        p.fillRect(QRect(left, top + m.header, m.rowLabel, tableHeight - m.header),
                   QColor(224, 224, 224));
    }
    for (int c = c0; c < c1; ++c) {
        const QRect cell(left + m.rowLabel + (c - c0) * m.column, top, m.column, m.header);
        p.drawText(cell.adjusted(pad, 0, -pad, 0), Qt::AlignCenter, ColumnHeader(sheet, c));
    }
    for (int r = r0; r < r1; ++r) {
        const int y = top + m.header + (r - r0) * m.line;
        p.drawText(QRect(left, y, m.rowLabel, m.line).adjusted(pad, 0, -pad, 0),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(r + 1));
        for (int c = c0; c < c1; ++c) {
            const Cell value = sheet.cell(r, c);
            if (std::holds_alternative<std::monostate>(value)) continue;
            const QRect cell(left + m.rowLabel + (c - c0) * m.column, y, m.column, m.line);
            const Qt::Alignment align = std::holds_alternative<double>(value)
                                            ? Qt::AlignRight | Qt::AlignVCenter
                                            : Qt::AlignLeft | Qt::AlignVCenter;
            p.drawText(cell.adjusted(pad, 0, -pad, 0), align,
                       QString::fromStdString(sheet.DisplayText(r, c)));
        }
    }
    if (c1 > c0) {
        const QPen old = p.pen();
        p.setPen(QPen(QColor(160, 160, 160), 0));
        for (int i = 0; i <= r1 - r0 + 1; ++i) {
            const int y = i == 0 ? top : top + m.header + (i - 1) * m.line;
            p.drawLine(left, y, left + tableWidth, y);
        }
        p.drawLine(left, top, left, top + tableHeight);
        for (int i = 0; i <= c1 - c0; ++i) {
            const int x = left + m.rowLabel + i * m.column;
            p.drawLine(x, top, x, top + tableHeight);
        }
        p.setPen(old);
    }
    p.drawText(QRect(page.left(), page.bottom() - m.pageNumber, page.width(), m.pageNumber),
               Qt::AlignHCenter | Qt::AlignBottom,
               QStringLiteral("Page %1 of %2").arg(pageNo).arg(pageCount));
}

/// A worksheet entry with the layout of its pages (measured once: it walks every cell).
struct SheetJob {
    const Worksheet* sheet = nullptr;
    SheetMetrics metrics;
    SheetPages layout;
};

SheetJob PlanSheet(const PrintItem& item, const QFontMetrics& fm, const QRect& page) {
    auto* window = item.kind == PrintItem::Worksheet
                       ? qobject_cast<WorksheetWindow*>(item.window.data())
                       : nullptr;
    if (!window) return {};
    SheetJob job;
    job.sheet = &window->model().sheet();
    job.metrics = MeasureSheet(*job.sheet, fm, page.width());
    job.layout =
        LayoutSheetPages(job.sheet->UsedRows(), job.sheet->UsedColumns(), page.size(), job.metrics);
    return job;
}

/// Turns the pages of a whole print job. Before each page the box says which one is going out
/// and its Cancel stops the job there, so no blank page follows the last one printed.
class PageTurner {
  public:
    PageTurner(QPagedPaintDevice& device, Progress& progress, int total)
        : device_(device), progress_(progress), total_(total) {}
    /// Starts the next page; false when the job has to stop (Cancel, or a device that cannot
    /// take another page).
    bool Start() {
        if (ended_) return false;
        progress_.SetText("Print", "Printing page " + std::to_string(done_ + 1) + " of " +
                                       std::to_string(total_));
        if (progress_.Step(done_, total_)) {
            cancelled_ = ended_ = true;
            return false;
        }
        if (done_ > 0 && !device_.newPage()) {
            ended_ = true;
            return false;
        }
        ++done_;
        return true;
    }
    int done() const { return done_; }
    bool ended() const { return ended_; }
    bool cancelled() const { return cancelled_; }

  private:
    QPagedPaintDevice& device_;
    Progress& progress_;
    int total_;
    int done_ = 0;
    bool ended_ = false, cancelled_ = false;
};

/// Prints a worksheet, starting on the next page.
void PrintSheet(QPainter& p, const QRect& page, const SheetJob& job, const QString& title,
                PageTurner& pages) {
    const int count = job.layout.pageCount();
    int pageNo = 0;
    // Down the rows first, then across: the pages of one set of columns stay together.
    for (int cb = 0; cb < job.layout.columnPages; ++cb) {
        for (int rb = 0; rb < job.layout.rowPages; ++rb) {
            if (!pages.Start()) return;
            ++pageNo;
            PrintSheetPage(p, page, *job.sheet, job.metrics, job.layout, rb, cb, pageNo, count,
                           title);
        }
    }
}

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
    // Without this hint the PDF engine may store colour pictures as JPEG, which smears the
    // pixel values and overlay edges that a printout of an analysis has to show exactly.
    p.setRenderHint(QPainter::LosslessImageRendering, true);
    p.drawImage(target, picture);
}

}  // namespace

int PrintItems(const std::vector<PrintItem>& items, QPagedPaintDevice& device) {
    NullProgress none;
    return PrintItems(items, device, none);
}

int PrintItems(const std::vector<PrintItem>& items, QPagedPaintDevice& device, Progress& progress,
               bool* cancelled) {
    if (cancelled) *cancelled = false;
    QPainter p;
    if (!p.begin(&device)) return 0;
    const QRect page(0, 0, device.width(), device.height());
    std::vector<SheetJob> jobs;
    int total = 0;
    for (const PrintItem& item : items) {
        jobs.push_back(PlanSheet(item, p.fontMetrics(), page));
        total += jobs.back().sheet ? jobs.back().layout.pageCount() : 1;
    }
    PageTurner pages(device, progress, total);
    for (size_t i = 0; i < items.size() && !pages.ended(); ++i) {
        if (jobs[i].sheet)
            PrintSheet(p, page, jobs[i], items[i].title, pages);
        else if (pages.Start())
            PrintPage(p, page, items[i]);
    }
    // A cancelled job is thrown away where the device allows it, not half sent to the printer.
    if (pages.cancelled())
        if (auto* printer = dynamic_cast<QPrinter*>(&device)) printer->abort();
    p.end();
    if (cancelled) *cancelled = pages.cancelled();
    return pages.done();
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
    if (frame.RunDialog(choose, cmd::Print) != QDialog::Accepted) return msg::OperationCanceled;
    std::vector<PrintItem> chosen;
    for (size_t i = 0; i < items.size(); ++i)
        if (boxes[i]->isChecked()) chosen.push_back(items[i]);
    if (chosen.empty()) return 0;

    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, &frame);
    if (frame.RunDialog(dialog, cmd::Print) != QDialog::Accepted) return msg::OperationCanceled;
    bool cancelled = false;
    {
        auto box = frame.dialogs().MakeProgress("Print");
        PrintItems(chosen, printer, *box, &cancelled);
    }
    return cancelled ? msg::OperationCanceled : 0;
}

}  // namespace orvel
