/*
 * Checks how 256-entry colour tables are generated, validated and stored in an image. The
 * generators build a Palette from a few numbers or from worksheet columns, and ValidateLut reports
 * bad settings separately, with a row and column where a cell is at fault. ApplyLut only puts a
 * table on the record as a preview; CommitLut then writes it into the image's own palette, asking
 * first unless told not to.
 */
#include "core/overlay/lut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/base/msg.h"
#include "core/worksheet/worksheet.h"

namespace orvel {
namespace {

TEST(HlsToRgb, ModelValues) {
    EXPECT_EQ(HlsToRgb(0, 0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(HlsToRgb(0, 255, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(HlsToRgb(0, 128, 0), (Rgb{128, 128, 128}));  // achromatic: all channels L
    // Arguments are hue, lightness and saturation, each from 0 to 255. At full saturation the
    // weakest channel is 2L - 1, here 256/255 - 1 = 1/255, which is why it comes out as 1 and not
    // 0.
    EXPECT_EQ(HlsToRgb(0, 128, 255), (Rgb{255, 1, 1}));    // hue 0: red
    EXPECT_EQ(HlsToRgb(85, 128, 255), (Rgb{1, 255, 1}));   // hue 120: green
    EXPECT_EQ(HlsToRgb(170, 128, 255), (Rgb{1, 1, 255}));  // hue 240: blue
}

TEST(LutGenerators, MonoRectangleBands) {
    const Palette p = MonoRectangleLut(3);
    // Bands of 85 entries: 42 black, 43 white; the last entry stays as the empty table has it.
    EXPECT_EQ(p[41], (Rgb{0, 0, 0}));
    EXPECT_EQ(p[42], (Rgb{255, 255, 255}));
    EXPECT_EQ(p[84], (Rgb{255, 255, 255}));
    EXPECT_EQ(p[85], (Rgb{0, 0, 0}));
    EXPECT_EQ(p[254], (Rgb{255, 255, 255}));
    EXPECT_EQ(p[255], (Rgb{0, 0, 0}));
    // Bands are 255 / 17 = 15 entries long and there are 16 colours, so band 15 starts at entry
    // 225 and band 16 at 240.
    const Palette c = PseudoRectangleLut(17);  // band 16 wraps to colour 0
    EXPECT_EQ(c[15 * 15], (Rgb{255, 0, 0}));
    EXPECT_EQ(c[16 * 15], (Rgb{0, 0, 0}));
    EXPECT_EQ(c[15], (Rgb{0, 0, 127}));
}

TEST(LutGenerators, Spiral) {
    // The named channel climbs along the table while the other two circle around 127, a quarter
    // turn apart. The start, 254 and 127, goes to them in red, green, blue order, and 64 entries
    // make about a quarter turn.
    const Palette p = SpiralLut(1, SpiralAround::Red);
    EXPECT_EQ(p[0], (Rgb{0, 254, 127}));
    EXPECT_EQ(p[64].r, 63);
    EXPECT_EQ(p[64].b, 254);
    const Palette g = SpiralLut(1, SpiralAround::Green);
    EXPECT_EQ(g[0], (Rgb{254, 0, 127}));
    EXPECT_EQ(SpiralLut(1, SpiralAround::Blue)[0], (Rgb{254, 127, 0}));
}

TEST(LutGenerators, PseudoSawtooth) {
    const Palette p = PseudoSawtoothLut(16);
    // 16 bands of 16 entries, one hue each, from black upwards.
    for (int band = 0; band < 16; ++band) {
        EXPECT_EQ(p[band * 16], (Rgb{0, 0, 0})) << band;
        // Saturation is the offset in the band times the number of colours, and lightness is half
        // of that: offset 15 gives 240 and 120.
        EXPECT_EQ(p[band * 16 + 1], HlsToRgb(band * 16, 8, 16)) << band;
        EXPECT_EQ(p[band * 16 + 15], HlsToRgb(band * 16, 120, 240)) << band;
    }
    // 3 colours: ramps of 86 entries, the third cut at the table's end (nothing overruns).
    const Palette q = PseudoSawtoothLut(3);
    EXPECT_EQ(q[86], (Rgb{0, 0, 0}));
    EXPECT_EQ(q[172], (Rgb{0, 0, 0}));
    // Entry 255 is offset 83 of the ramp that starts at 172, so saturation is 83 * 3 = 249. The
    // hue is 2 * 85 = 170.
    EXPECT_EQ(q[255], HlsToRgb(170, 249 / 2, 249));
}

TEST(LutGenerators, WorksheetColumns) {
    Worksheet ws;
    for (int i = 0; i < 256; ++i) {
        ws.PutWorksheetValue(i, 0, i);
        ws.PutWorksheetValue(i, 1, 255 - i);
    }
    ws.PutWorksheetValue(4, 0, 300.7);  // row 5 as the user counts
    ws.PutWorksheetValue(6, 0, -1);
    ws.PutWorksheetValue(7, 0, std::numeric_limits<double>::infinity());
    ws.PutWorksheetValue(8, 0, 1e300);
    ws.PutWorksheetText(9, 0, "text");
    // The sheet is filled with columns counted from 0, but the generators and settings count from
    // 1, so column 1 here is column 0 above. Bad cells still produce an entry; refusing them is
    // left to ValidateLut.
    const Palette m = WorksheetMonoLut(ws, 1);
    EXPECT_EQ(m[4], (Rgb{44, 44, 44}));  // 300 as a byte
    EXPECT_EQ(m[6], (Rgb{255, 255, 255}));
    EXPECT_EQ(m[7], (Rgb{0, 0, 0}));  // non-finite: 0
    EXPECT_EQ(m[8], (Rgb{0, 0, 0}));  // beyond 32 bits: 0
    EXPECT_EQ(m[9], (Rgb{0, 0, 0}));  // no number
    EXPECT_EQ(m[10], (Rgb{10, 10, 10}));
    const Palette c = WorksheetPseudoLut(ws, 2, 1, 2);
    EXPECT_EQ(c[3], (Rgb{252, 3, 252}));

    LutSettings s;
    s.kind = LutKind::WorksheetMono;
    const LutCheck bad = ValidateLut(s, 256, &ws);
    EXPECT_EQ(bad.status.id(), msg::InvalidLutValue);
    EXPECT_EQ(bad.row, 5);
    EXPECT_EQ(bad.column, 1);
    s.monoColumn = 2;
    EXPECT_TRUE(ValidateLut(s, 256, &ws).status.ok());
    s.kind = LutKind::WorksheetPseudo;
    s.redColumn = 2;
    s.greenColumn = 2;
    s.blueColumn = 1;
    // The reported column is the sheet's column 1, not the position of blue among the three
    // channels.
    EXPECT_EQ(ValidateLut(s, 256, &ws).column, 1);
    s.blueColumn = 0;
    EXPECT_EQ(ValidateLut(s, 256, &ws).status.id(), msg::InvalidLutColumn);
    s.kind = LutKind::Spiral;
    s.spiralTurns = 0;
    // The invalid blueColumn of 0 is still set, but only the fields of the chosen kind count.
    EXPECT_EQ(ValidateLut(s, 256, &ws).status.id(), msg::InvalidSpiralTurns);
    s.kind = LutKind::MonoSawtooth;
    s.monoSawtoothCycles = 1000000;
    EXPECT_EQ(ValidateLut(s, 256, &ws).status.id(), msg::InvalidFrequency);
}

TEST(CommitLut, QuestionThenCommit) {
    ImageRecord r = CreateImageRecord("l");
    Dib d = DibCreate(2, 1, 8);
    d.view8().at(1, 0) = 200;
    r.SetImage(d);
    ASSERT_TRUE(ApplyLut(&r, SpiralLut(2, SpiralAround::Blue)));
    EXPECT_EQ(r.image.palette(), Palette::Gray());  // a preview does not touch the image
    r.modified = 1;
    ScriptedPrompter no({kAnswerNo});
    EXPECT_TRUE(CommitLut(r, {}, no).cancelled());
    EXPECT_EQ(no.ids(), std::vector<int>{msg::IrreversibleUnsavedColor});
    EXPECT_EQ(r.image.palette(), Palette::Gray());
    ScriptedPrompter p;
    // The refusal above kept the preview, so this commit needs no second ApplyLut. Only the
    // palette changes; pixel values such as 200 stay.
    ASSERT_TRUE(CommitLut(r, {.confirmModifications = false}, p).ok());
    EXPECT_EQ(r.image.palette(), SpiralLut(2, SpiralAround::Blue));
    EXPECT_EQ(DibGetPixel(r.image, 1, 0), 200);
    EXPECT_EQ(r.modified, 1);
    EXPECT_FALSE(ApplyLut(nullptr, Palette::Gray()));
}

}  // namespace
}  // namespace orvel
