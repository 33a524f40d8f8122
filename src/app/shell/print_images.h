#pragma once
// Printing: the printable windows of the MDI area (image windows with their shown overlays,
// the data worksheet, plot pages) are collected into a list; the user picks what to print and
// where, and each picked window goes on a page of its own.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <vector>

class QFontMetrics;
class QPagedPaintDevice;

namespace orvel {

class FrameWindow;
class ImageWindow;
class Progress;

struct PrintItem {
    enum Kind { Image = 0, Worksheet = 1, Plot = 2 };
    Kind kind = Image;
    QString title;
    QPointer<ImageWindow> image;  ///< image entries
    QPointer<QWidget> window;     ///< worksheet and plot entries
    /// Overlays 1 … 4 that exist and are shown (image entries).
    std::array<bool, 4> planes{};
};

/// The printable MDI children in the MDI area's child order: image windows, the worksheet
/// and plot pages; every other window (statistics, help) is left out.
std::vector<PrintItem> CollectPrintItems(FrameWindow& frame);

/// An image entry as it is displayed (through its LUT, shown overlays on top), one image
/// pixel per picture pixel.
QImage PrintPicture(const PrintItem& item);

class Worksheet;

/// Sizes, in device pixels, of the parts of a printed worksheet table.
struct SheetMetrics {
    int line = 0;        ///< one table row
    int header = 0;      ///< the column header row (number and title)
    int rowLabel = 0;    ///< the row number column
    int column = 0;      ///< every data column
    int caption = 0;     ///< the window title above the table
    int pageNumber = 0;  ///< the page number line under the table
};

/// How a sheet of `rows` × `columns` used cells splits into pages: blocks of rows by blocks
/// of columns, every block at least one row and one column even on a page too small for it.
struct SheetPages {
    int rowsPerPage = 1;
    int columnsPerPage = 1;
    int rowPages = 1;
    int columnPages = 1;
    int pageCount() const { return rowPages * columnPages; }
};
SheetPages LayoutSheetPages(int rows, int columns, const QSize& page, const SheetMetrics& m);

/// The metrics of `sheet` printed with `fm`: the column width fits the widest used cell and
/// header, but never more than `pageWidth` leaves after the row numbers.
SheetMetrics MeasureSheet(const Worksheet& sheet, const QFontMetrics& fm, int pageWidth);

/// Prints `items` on `device`: images and plots one page each, scaled to fit the page with
/// the title above; the worksheet as a table of its used cells over as many pages as it
/// needs. Returns the number of pages printed.
int PrintItems(const std::vector<PrintItem>& items, QPagedPaintDevice& device);
/// The same, stepping `progress` once a page; its Cancel stops the job before the next page
/// (a printer's job is then aborted) and sets `*cancelled`.
int PrintItems(const std::vector<PrintItem>& items, QPagedPaintDevice& device, Progress& progress,
               bool* cancelled = nullptr);

/// Writes `items` into a PDF file (what tests and "print to file" use).
int PrintItemsToPdf(const std::vector<PrintItem>& items, const QString& path);

/// cmd::Print: the list, the choice of items and printer, then the pages.
int PrintOrvelImages(FrameWindow& frame);

}  // namespace orvel
