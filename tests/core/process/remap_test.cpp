/*
 * Contrasts two ways of making a record's display table permanent. Remapping writes the table's
 * levels into the pixels and then resets the table to grey, while committing keeps the pixel
 * values and hands the table to the image. Either way image and display must end up equal. The
 * tests share a small ramp and an inverting table, which is set on the record after SetImage.
 */
#include "core/process/remap.h"

#include <gtest/gtest.h>
#include "core/base/msg.h"

namespace orvel {
namespace {

ImageRecord RampRecord() {
    Dib d = DibCreate(5, 3, 8);
    // Values run from 0 to 4 * 50 + 2 = 202, so they fit a byte and all 15 pixels differ.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) d.view8().at(x, y) = static_cast<uint8_t>(x * 50 + y);
    ImageRecord r = CreateImageRecord("ramp");
    r.SetImage(d);
    return r;
}

Palette Inverting() {
    Palette p;
    for (int v = 0; v < 256; ++v) {
        const auto k = static_cast<uint8_t>(255 - v);
        p[v] = {k, k, k};
    }
    return p;
}

TEST(RemapPixelsThroughLut, InvertingTableRewritesPixelsAndResetsTable) {
    ImageRecord r = RampRecord();
    r.palette = Inverting();
    NullProgress np;
    ASSERT_TRUE(RemapPixelsThroughLut(r, np).ok());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(DibGetPixel(r.display, x, y), 255 - (x * 50 + y));
            EXPECT_EQ(DibGetPixel(r.image, x, y), 255 - (x * 50 + y));
        }
    // The inversion is now in the pixels; a table left inverting would turn the picture back on
    // screen.
    EXPECT_EQ(r.palette, Palette::Gray());
    EXPECT_EQ(r.image.palette(), Palette::Gray());
    EXPECT_EQ(r.image, r.display);
}

TEST(RemapPixelsThroughLut, CancelAndBadDepthChangeNothing) {
    ImageRecord r = RampRecord();
    r.palette = Inverting();
    const ImageRecord before = r;
    CancelAfter cancel(2);
    EXPECT_TRUE(RemapPixelsThroughLut(r, cancel).cancelled());
    EXPECT_EQ(r.display, before.display);
    EXPECT_EQ(r.image, before.image);
    EXPECT_EQ(r.palette, before.palette);

    ImageRecord c = CreateImageRecord("colour");
    c.SetImage(DibCreate(2, 2, 24));
    NullProgress np;
    EXPECT_EQ(RemapPixelsThroughLut(c, np).id(), msg::GeneralError);
}

TEST(CommitDisplayBitmap, ImageTakesTheLutColours) {
    ImageRecord r = RampRecord();
    r.palette = Inverting();
    r.display.view8().at(0, 0) = 9;  // a change made on the display copy
    ASSERT_TRUE(CommitDisplayBitmap(r).ok());
    // The raw value 9 survives, not 255 - 9 = 246, because the inversion travels in the table.
    EXPECT_EQ(DibGetPixel(r.image, 0, 0), 9);
    EXPECT_EQ(r.image.palette(), Inverting());
    EXPECT_EQ(r.image, r.display);
    ImageRecord none;
    EXPECT_EQ(CommitDisplayBitmap(none).id(), msg::GeneralError);
}

}  // namespace
}  // namespace orvel
