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

class QPagedPaintDevice;

namespace orvel {

class FrameWindow;
class ImageWindow;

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

/// Prints `items` on `device`, one page each, scaled to fit the page with the title above.
/// Returns the number of pages printed.
int PrintItems(const std::vector<PrintItem>& items, QPagedPaintDevice& device);

/// Writes `items` into a PDF file (what tests and "print to file" use).
int PrintItemsToPdf(const std::vector<PrintItem>& items, const QString& path);

/// Command 1006: the list, the choice of items and printer, then the pages.
int PrintOrvelImages(FrameWindow& frame);

}  // namespace orvel
