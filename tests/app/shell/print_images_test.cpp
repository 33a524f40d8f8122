#include "app/shell/print_images.h"

#include <gtest/gtest.h>

#include <QFile>
#include <filesystem>

#include "app/shell/image_canvas.h"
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
    EXPECT_EQ(items[1].planes, (std::array<bool, 4>{true, false, false, false}));
}

TEST_F(PrintTest, PictureShowsTheLutAndShownOverlaysAndPdfHasAPagePerItem) {
    ImageWindow* w = OpenRamp("p.bmp", 8, 4);
    ASSERT_NE(w, nullptr);
    ImageRecord& r = w->record();
    r.planes[0].bitmap = DibCreate(8, 4, 1);
    r.planes[0].bitmap.setColor(1, {255, 0, 0});
    r.planes[0].displayed = 1;
    MaskSetPixel(r.planes[0].bitmap, 0, 0, 1);   // bottom-left
    r.palette[r.image.row(3)[7]] = {0, 0, 255};  // the LUT colours the top-right pixel's value
    const auto items = CollectPrintItems(*frame);
    ASSERT_EQ(items.size(), 1u);
    const QImage pic = PrintPicture(items[0]);
    ASSERT_EQ(pic.size(), QSize(8, 4));
    EXPECT_EQ(pic.pixelColor(0, 3), QColor(255, 0, 0));  // bottom row is the picture's last
    EXPECT_EQ(pic.pixelColor(7, 0), QColor(0, 0, 255));

    const QString pdf = QString::fromStdString(dir / "out.pdf");
    std::vector<PrintItem> two = {items[0], items[0]};
    EXPECT_EQ(PrintItemsToPdf(two, pdf), 2);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(
        bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "),
        2);
}

}  // namespace
}  // namespace orvel::test
