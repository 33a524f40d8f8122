/*
 * Prints image windows and worksheets to PDF and checks the result at several levels: the list of
 * items collected from the frame, the picture made for one image, the arithmetic that splits a
 * sheet into pages, and the finished file. Files are checked by searching their raw bytes, and for
 * worksheets also by extracting the text. Items refer to windows by pointer, so those windows have
 * to stay alive until printing is done.
 */
#include "app/shell/print_images.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <filesystem>

#include "app/shell/image_canvas.h"
#include "app/worksheet/worksheet_model.h"
#include "app/worksheet/worksheet_window.h"
#include "core/base/progress.h"
#include "core/overlay/plane_operations.h"
#include "shell_fixture.h"

namespace orvel::test {
namespace {

class PrintTest : public ShellTest {};

TEST_F(PrintTest, ListHoldsImagesInChildOrderWithOnlyShownOverlays) {
    ImageWindow* a = OpenRamp("a.bmp", 20, 10);
    ImageWindow* b = OpenRamp("b.bmp", 30, 12);
    ASSERT_TRUE(a && b);
    ImageRecord& r = b->record();
    for (int i : {0, 1}) r.planes[static_cast<size_t>(i)].bitmap = DibCreate(30, 12, 1);
    r.planes[0].displayed = 1;
    r.planes[1].displayed = 0;  // exists but hidden
    const auto items = CollectPrintItems(*frame);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].image, a);
    EXPECT_EQ(items[1].image, b);
    // Plane 1 is left out because it is hidden, planes 2 and 3 because nothing was put in them.
    EXPECT_EQ(items[1].planes, (std::array<bool, 4>{true, false, false, false}));
}

TEST_F(PrintTest, PictureShowsTheLutAndShownOverlaysAndPdfHasAPagePerItem) {
    ImageWindow* w = OpenRamp("p.bmp", 8, 4);
    ASSERT_NE(w, nullptr);
    ImageRecord& r = w->record();
    r.planes[0].bitmap = DibCreate(8, 4, 1);
    // Entry 1 of the table is the colour in which set mask bits are drawn.
    r.planes[0].bitmap.setColor(1, {255, 0, 0});
    r.planes[0].displayed = 1;
    MaskSetPixel(r.planes[0].bitmap, 0, 0, 1);   // bottom-left
    // Row 3 is the top one of four, and the ramp value there is 7 + 3 * 3 = 16, so palette entry
    // 16 turns blue.
    r.palette[r.image.row(3)[7]] = {0, 0, 255};  // the LUT colours the top-right pixel's value
    const auto items = CollectPrintItems(*frame);
    ASSERT_EQ(items.size(), 1u);
    const QImage pic = PrintPicture(items[0]);
    ASSERT_EQ(pic.size(), QSize(8, 4));
    EXPECT_EQ(pic.pixelColor(0, 3), QColor(255, 0, 0));  // bottom row is the picture's last
    EXPECT_EQ(pic.pixelColor(7, 0), QColor(0, 0, 255));

    const QString pdf = QString::fromStdString(dir / "out.pdf");
    // The same item may appear twice, and each entry gets its own page.
    std::vector<PrintItem> two = {items[0], items[0]};
    EXPECT_EQ(PrintItemsToPdf(two, pdf), 2);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The character after the name is part of the search, so the page tree's "/Type /Pages" is not
    // counted as a page.
    EXPECT_EQ(
        bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "),
        2);
}

// Returns an empty array when the file cannot be opened, so callers first check for something that
// must be present.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(PrintTest, ImagesGoIntoThePdfLosslessly) {
    ImageWindow* w = OpenRamp("noise.bmp", 256, 256);
    ASSERT_NE(w, nullptr);
    // Noise is what a lossy coder would pick for, so it shows whether one was used.
    ImageRecord& r = w->record();
    uint32_t seed = 12345;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // The unsigned product wraps at 32 bits, and the fixed seed gives the same noise on
            // each run. The top byte is used because the low bits of such a generator repeat after
            // short periods.
            seed = seed * 1664525u + 1013904223u;
            r.image.row(y)[x] = static_cast<uint8_t>(seed >> 24);
        }
    const QString pdf = QString::fromStdString(dir / "noise.pdf");
    ASSERT_EQ(PrintItemsToPdf(CollectPrintItems(*frame), pdf), 1);
    const QByteArray bytes = ReadAll(pdf);
    // Without an image in the file, the missing JPEG filter below would prove nothing.
    ASSERT_TRUE(bytes.contains("/Subtype /Image"));
    // DCTDecode is the PDF name of the JPEG filter.
    EXPECT_FALSE(bytes.contains("/DCTDecode"));
}

TEST(SheetLayout, PagesSplitByRowsAndColumns) {
    // caption 20 + header 30 + page number 20 leave 130 px for lines of 10; row labels 40
    // leave 360 px for columns of 50.
    const SheetMetrics m{10, 30, 40, 50, 20, 20};
    const QSize page(400, 200);
    struct Case {
        int rows, columns;
        SheetPages want;
    } cases[] = {
        {13, 7, {13, 7, 1, 1}},     // exactly one page
        {14, 8, {13, 7, 2, 2}},     // one row and one column over
        {200, 30, {13, 7, 16, 5}},  //
        {0, 0, {13, 7, 1, 1}},      // an empty sheet still prints its title
    };
    // Page counts are rounded up: 200 rows at 13 a page need 16 pages and 30 columns at 7 a page
    // need 5, while an empty sheet still counts as one page each way.
    for (const Case& c : cases) {
        const SheetPages got = LayoutSheetPages(c.rows, c.columns, page, m);
        EXPECT_EQ(got.rowsPerPage, c.want.rowsPerPage) << c.rows << "x" << c.columns;
        EXPECT_EQ(got.columnsPerPage, c.want.columnsPerPage) << c.rows << "x" << c.columns;
        EXPECT_EQ(got.rowPages, c.want.rowPages) << c.rows << "x" << c.columns;
        EXPECT_EQ(got.columnPages, c.want.columnPages) << c.rows << "x" << c.columns;
    }
    // A page smaller than one line or one column still gets one of each, clipped.
    const SheetPages tiny = LayoutSheetPages(3, 2, QSize(60, 60), m);
    // The fixed parts need 70 of the 60 pixels in height, and the row labels leave 20 of the 50
    // that a column needs, so both counts are raised to 1.
    EXPECT_EQ(tiny.rowsPerPage, 1);
    EXPECT_EQ(tiny.columnsPerPage, 1);
    // Three rows by two columns, one cell to a page.
    EXPECT_EQ(tiny.pageCount(), 6);
}

TEST(SheetLayout, ColumnWidthFitsTheWidestCellButNotMoreThanThePage) {
    Worksheet sheet;
    ASSERT_TRUE(sheet.PutCell(0, 0, 1.0).ok());
    const QFont font("DejaVu Sans", 10);
    const QFontMetrics fm(font);
    const int narrow = MeasureSheet(sheet, fm, 2000).column;
    // One width serves all columns, so a single long cell in column 3 widens the whole sheet.
    ASSERT_TRUE(sheet.PutCell(5, 3, std::string(40, 'W')).ok());
    const SheetMetrics wide = MeasureSheet(sheet, fm, 2000);
    EXPECT_GT(wide.column, fm.horizontalAdvance(QString(40, 'W')));
    EXPECT_GT(wide.column, narrow);
    const SheetMetrics clipped = MeasureSheet(sheet, fm, 300);
    // The limit of 300 covers the row labels too, so the column gets just what they leave.
    EXPECT_EQ(clipped.rowLabel + clipped.column, 300);
}

TEST_F(PrintTest, WorksheetPrintsAsATableOfPagesWithHeadersOnEach) {
    WorksheetDocument doc;
    const int rows = 200, columns = 30;
    for (int c = 0; c < columns; ++c) {
        doc.sheet.SetColumnTitle(c, "T" + std::to_string(c + 1));
        // Each value names its own cell: row 14, column 8 holds 14008. Finding a number in the
        // text therefore shows which cell was printed on that page.
        for (int r = 0; r < rows; ++r)
            ASSERT_TRUE(doc.sheet.PutCell(r, c, (r + 1) * 1000.0 + (c + 1)).ok());
    }
    WorksheetModel model(doc);
    WorksheetWindow window(model);
    PrintItem item;
    item.kind = PrintItem::Worksheet;
    item.title = "Data Worksheet - Untitled";
    item.window = &window;

    // The layout the print should follow, measured on a writer set up like the PDF output.
    QPdfWriter probe(QString::fromStdString(dir / "probe.pdf"));
    // Page size, margins and resolution have to equal those of PrintItemsToPdf, or the expected
    // page counts would differ from the printed ones.
    probe.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15)));
    probe.setResolution(150);
    // Metrics are taken from an active painter on the writer, so text is measured at 150 dpi and
    // not at screen resolution.
    QPainter painter(&probe);
    const SheetPages want =
        LayoutSheetPages(rows, columns, QSize(probe.width(), probe.height()),
                         MeasureSheet(doc.sheet, painter.fontMetrics(), probe.width()));
    painter.end();
    // The sheet has to split both ways, or the page order checked below would not be tested.
    ASSERT_GT(want.rowPages, 1);
    ASSERT_GT(want.columnPages, 1);

    const QString pdf = QString::fromStdString(dir / "sheet.pdf");
    ASSERT_EQ(PrintItemsToPdf({item}, pdf), want.pageCount());
    const QByteArray bytes = ReadAll(pdf);
    EXPECT_EQ(
        bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "),
        want.pageCount());

    QProcess text;
    // The final "-" sends the text to standard output, and -layout keeps the cells of a row on one
    // line.
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000)) << "pdftotext (poppler-utils) is needed";
    const QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split('\f');
    // Pages end with a form feed, so the split can leave an extra piece after the last page.
    ASSERT_GE(pages.size(), want.pageCount());
    for (int i = 0; i < want.pageCount(); ++i) {
        const QString& page = pages[i];
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(page.contains("Data Worksheet - Untitled"));
        EXPECT_TRUE(page.contains(QString("Page %1 of %2").arg(i + 1).arg(want.pageCount())));
        // Pages go down the rows first: page i holds this block of rows and of columns.
        const int rowBlock = i % want.rowPages, columnBlock = i / want.rowPages;
        // With 4 row pages, 13 rows and 7 columns a page, i = 5 is row block 1 and column block 1:
        // it starts at column 8 and row 14, and its first cell reads 14008.00.
        const int firstColumn = columnBlock * want.columnsPerPage + 1;
        const int firstRow = rowBlock * want.rowsPerPage + 1;
        EXPECT_TRUE(page.contains(QString("T%1").arg(firstColumn)));
        EXPECT_TRUE(page.contains(QString::number(firstRow * 1000 + firstColumn) + ".00"));
    }
    // The very last cell, row 200 and column 30, has to be on the last page.
    EXPECT_TRUE(pages[want.pageCount() - 1].contains("200030.00"));
    EXPECT_TRUE(pages[want.pageCount() - 1].contains("T30"));
}

// A long print shows which page is going out, and Cancel stops it before the next page.
TEST_F(PrintTest, WorksheetPrintStepsEachPageAndStopsAtCancel) {
    WorksheetDocument doc;
    for (int c = 0; c < 30; ++c)
        for (int r = 0; r < 200; ++r) ASSERT_TRUE(doc.sheet.PutCell(r, c, r * 100.0 + c).ok());
    WorksheetModel model(doc);
    WorksheetWindow window(model);
    PrintItem sheet;
    sheet.kind = PrintItem::Worksheet;
    sheet.title = "Data Worksheet - Untitled";
    sheet.window = &window;
    PrintItem picture;  // a window without a table: one page
    picture.kind = PrintItem::Plot;
    picture.title = "Plot";
    picture.window = &window;

    // Records each text line and asks to stop when the count of finished pages equals cancelAt;
    // the default of -1 matches no page count.
    struct Seen : Progress {
        int64_t cancelAt = -1;
        std::vector<std::string> lines;
        bool Step(int64_t done, int64_t) override { return done == cancelAt; }
        void SetText(const std::string& title, const std::string& line) override {
            lines.push_back(title + ": " + line);
        }
    };
    const QString file = QString::fromStdString(dir / "steps.pdf");
    // The writer is local, so the file is complete when the lambda returns and can be read at
    // once. Each call writes the same file anew.
    auto print = [&](Seen& seen, bool* cancelled) {
        QPdfWriter pdf(file);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(15, 15, 15, 15)));
        pdf.setResolution(150);
        return PrintItems({sheet, picture}, pdf, seen, cancelled);
    };
    Seen all;
    // Starts as true so that the check below shows that PrintItems itself cleared it.
    bool cancelled = true;
    const int pages = print(all, &cancelled);
    EXPECT_FALSE(cancelled);
    // More than three pages are needed so that the cancel below falls inside the print and not at
    // its end.
    ASSERT_GT(pages, 3);
    ASSERT_EQ(all.lines.size(), static_cast<size_t>(pages));
    EXPECT_EQ(all.lines.front(), "Print: Printing page 1 of " + std::to_string(pages));
    EXPECT_EQ(all.lines.back(),
              "Print: Printing page " + std::to_string(pages) + " of " + std::to_string(pages));

    Seen stop;
    stop.cancelAt = 2;  // while the third page is about to go out
    // The text for page 3 is set before its step reports 2 pages done, so there are three lines
    // but only two pages.
    EXPECT_EQ(print(stop, &cancelled), 2);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(stop.lines.size(), 3u);
    const QByteArray bytes = ReadAll(file);  // no blank page after the last one printed
    EXPECT_EQ(
        bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "),
        2);
}

}  // namespace
}  // namespace orvel::test
