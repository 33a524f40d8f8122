/*
 * Builds 256-entry display palettes from formulas or worksheet columns, checks their settings, and
 * puts them on an image record. BuildLut dispatches on the kind to one builder, and ValidateLut
 * follows the same kinds but looks only at the fields that kind uses. The builders do not report
 * bad input: they clamp counts and reduce cells to a byte, so ValidateLut has to run first if the
 * user is to hear of it. ApplyLut changes just the record's palette, while CommitLut goes on to
 * commit the display bitmap.
 */
#include "core/overlay/lut.h"

#include <algorithm>
#include <cmath>

#include "core/base/msg.h"
#include "core/process/remap.h"

namespace orvel {

namespace {

constexpr Rgb kPseudoColours[16] = {
    {0, 0, 0},       {0, 0, 127},     {0, 127, 0},     {0, 127, 127},
    {127, 0, 0},     {127, 0, 127},   {127, 127, 0},   {127, 127, 127},
    {127, 127, 255}, {127, 255, 127}, {127, 255, 255}, {255, 127, 127},
    {255, 127, 255}, {255, 255, 127}, {255, 255, 255}, {255, 0, 0},
};

// Limits a caller's colour count to what the palette loops may index; a negative count becomes an
// empty range.
int Entries(int n) {
    return std::clamp(n, 0, 256);
}
uint8_t Grey(int n) {
    return static_cast<uint8_t>(std::clamp(n - 1, 0, 255));
}

// One colour channel as a function of hue: it climbs from m1 to m2 over 0 to 60 degrees, stays at
// m2 to 180, falls back by 240 and then rests at m1. Hue 30 gives the midpoint. The loops bring in
// the callers' 120 degree shifts, which can leave the circle.
double HlsValue(double m1, double m2, double h) {
    while (h >= 360.0) h -= 360.0;
    while (h < 0.0) h += 360.0;
    if (h < 60.0) return m1 + (m2 - m1) * h / 60.0;
    if (h < 180.0) return m2;
    if (h < 240.0) return m1 + (m2 - m1) * (240.0 - h) / 60.0;
    return m1;
}

// Rounds to nearest; x must lie in 0 … 1 for the result to fit a byte.
uint8_t Channel(double x) {
    return static_cast<uint8_t>(static_cast<int>(x * 255.0 + 0.5));
}

// Worksheet cell as a LUT byte, and whether it is a valid 0 … 255 value.
uint8_t CellByte(const WorksheetAccess& sheet, int row, int column, bool* valid = nullptr) {
    bool isNumber = false;
    const double v = sheet.GetWorksheetValue(row, column, &isNumber);
    // The limits are those of a truncated 32-bit integer, tested before the cast because
    // converting an out-of-range double is undefined.
    const bool usable =
        isNumber && std::isfinite(v) && !IsMissingValue(v) && v > -2147483649.0 && v < 2147483648.0;
    const long long t = usable ? static_cast<long long>(std::trunc(v)) : 0;
    // Validity is judged before the value is cut to its low byte: 300 is invalid but still yields
    // 44, while 255.9 truncates to a valid 255. Unusable cells yield 0.
    if (valid) *valid = usable && t >= 0 && t <= 255;
    return static_cast<uint8_t>(t & 0xFF);
}

Palette Bands(int q, int n, bool colour) {
    Palette p;
    n = Entries(n);
    q = std::max(q, 1);
    // Entries left over by the division are not written: 256 entries in 10 bands give a width of
    // 25 and leave the last 6 as a new Palette has them. More bands than entries give width 0 and
    // write nothing.
    const int w = n / q;
    for (int r = 0; r < q && w > 0; ++r)
        for (int j = 0; j < w; ++j) {
            // The dark half is the smaller one for odd widths: 12 of 25. A band one entry wide has
            // no dark part.
            const uint8_t g = j < w / 2 ? 0 : Grey(n);
            p[r * w + j] = colour ? kPseudoColours[r % 16] : Rgb{g, g, g};
        }
    return p;
}

}  // namespace

Rgb HlsToRgb(int hue, int lightness, int saturation) {
    // Only the low byte of each argument counts, so hue 256 is hue 0 again. The factor just under
    // 360 keeps hue 255 from wrapping to 0.
    const double h = (hue & 255) * 359.999999999995 / 255.0;
    const double l = (lightness & 255) / 255.0, s = (saturation & 255) / 255.0;
    const double m2 = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double m1 = 2.0 * l - m2;
    if (s < 5e-12) {
        const uint8_t c = Channel(l);
        return {c, c, c};
    }
    // Red leads and blue trails by 120 degrees. Hue 0 reads the curve at 120, 0 and −120, giving
    // m2, m1, m1, which is a red.
    return {Channel(HlsValue(m1, m2, h + 120.0)), Channel(HlsValue(m1, m2, h)),
            Channel(HlsValue(m1, m2, h - 120.0))};
}

Palette StandardMonoLut(int n) {
    return GrayLogPalette(1, Entries(n));
}

// A cycle count below 1 is taken as 1.
Palette MonoSawtoothLut(int cycles, int n) {
    return GrayLogPalette(std::max(cycles, 1), Entries(n));
}

Palette MonoRectangleLut(int cycles, int n) {
    return Bands(cycles, n, false);
}

Palette PseudoRectangleLut(int colors, int n) {
    return Bands(colors, n, true);
}

Palette PseudoSawtoothLut(int colors, int n) {
    n = Entries(n);
    const int q = std::max(colors, 1);
    Palette p = GrayLogPalette(1, n);
    int hue = 0, i = 0;
    while (i < n) {
        // Each ramp runs from black to a saturated colour, with saturation twice the lightness, in
        // steps of q. With q = 3 and n = 256 the ramps take 86, 86 and 84 entries at hues 0, 85
        // and 170. The first step runs for any q, so the outer loop always advances.
        for (int s = 0; s < 256 && i < n; s += q) p[i++] = HlsToRgb(hue, s / 2, s);
        hue += n / q;
    }
    return p;
}

Palette SpiralLut(int turns, SpiralAround around, int n) {
    n = Entries(n);
    const int t = std::max(turns, 1);
    Palette p;
    double phi = 0.0;
    for (int i = 0; i < n; ++i) {
        // Stops short of full scale: with n = 256 the last entry gets 254. An n of 0 skips the
        // loop, so nothing is divided by it.
        const auto ramp = static_cast<uint8_t>(static_cast<int>(i * 255.0 / n));
        const auto c = static_cast<uint8_t>(static_cast<int>(std::cos(phi) * 127.0 + 127.0));
        const auto s = static_cast<uint8_t>(static_cast<int>(std::sin(phi) * 127.0 + 127.0));
        switch (around) {
            case SpiralAround::Red:
                p[i] = {ramp, c, s};
                break;
            case SpiralAround::Green:
                p[i] = {c, ramp, s};
                break;
            case SpiralAround::Blue:
                p[i] = {c, s, ramp};
                break;
        }
        // The angle covers t full turns over the n entries. At entry 0 the cosine channel is 254
        // and the sine channel 127.
        phi += t * 6.2831853071796 / n;
    }
    return p;
}

Palette WorksheetMonoLut(const WorksheetAccess& sheet, int column, int n) {
    Palette p;
    for (int i = 0; i < Entries(n); ++i) {
        // Columns are numbered from 1 in the settings and from 0 in the sheet; row i supplies
        // entry i.
        const uint8_t v = CellByte(sheet, i, column - 1);
        p[i] = {v, v, v};
    }
    return p;
}

Palette WorksheetPseudoLut(const WorksheetAccess& sheet, int red, int green, int blue, int n) {
    Palette p;
    for (int i = 0; i < Entries(n); ++i)
        p[i] = {CellByte(sheet, i, red - 1), CellByte(sheet, i, green - 1),
                CellByte(sheet, i, blue - 1)};
    return p;
}

Palette BuildLut(const LutSettings& s, int n, const WorksheetAccess* sheet) {
    switch (s.kind) {
        case LutKind::StandardMono:
            return StandardMonoLut(n);
        case LutKind::MonoRectangle:
            return MonoRectangleLut(s.monoRectangleCycles, n);
        case LutKind::MonoSawtooth:
            return MonoSawtoothLut(s.monoSawtoothCycles, n);
        case LutKind::PseudoRectangle:
            return PseudoRectangleLut(s.pseudoRectangleColors, n);
        case LutKind::PseudoSawtooth:
            return PseudoSawtoothLut(s.pseudoSawtoothColors, n);
        case LutKind::Spiral:
            return SpiralLut(s.spiralTurns, s.spiralAround, n);
        case LutKind::WorksheetMono:
            return sheet ? WorksheetMonoLut(*sheet, s.monoColumn, n) : Palette{};
        case LutKind::WorksheetPseudo:
            return sheet ? WorksheetPseudoLut(*sheet, s.redColumn, s.greenColumn, s.blueColumn, n)
                         : Palette{};
    }
    // Reached only by a kind outside the enumerators.
    return StandardMonoLut(n);
}

LutCheck ValidateLut(const LutSettings& s, int n, const WorksheetAccess* sheet) {
    const auto count = [](int v, int id) -> LutCheck {
        if (v < 1 || v > 999999) return {Status(id)};
        return {};
    };
    const auto column = [&](int c) -> LutCheck {
        // A missing sheet is reported as an invalid column, with row 0 because no cell was read.
        if (!sheet || c < 1 || c > sheet->columnCount())
            return {Status(msg::InvalidLutColumn), 0, c};
        // Checks the same rows the builders read and stops at the first bad cell, reporting its
        // row and column counted from 1.
        for (int i = 0; i < Entries(n); ++i) {
            bool valid = false;
            CellByte(*sheet, i, c - 1, &valid);
            if (!valid)
                return {Status(msg::InvalidLutValue, MessageArg::List({i + 1, c})), i + 1, c};
        }
        return {};
    };
    switch (s.kind) {
        case LutKind::StandardMono:
            return {};
        case LutKind::MonoRectangle:
            return count(s.monoRectangleCycles, msg::InvalidFrequency);
        case LutKind::MonoSawtooth:
            return count(s.monoSawtoothCycles, msg::InvalidFrequency);
        case LutKind::PseudoRectangle:
            return count(s.pseudoRectangleColors, msg::InvalidFrequency);
        case LutKind::PseudoSawtooth:
            return count(s.pseudoSawtoothColors, msg::InvalidFrequency);
        case LutKind::Spiral:
            return count(s.spiralTurns, msg::InvalidSpiralTurns);
        case LutKind::WorksheetMono:
            return column(s.monoColumn);
        case LutKind::WorksheetPseudo:
            // Red is checked first, then green, then blue, and the first failure is the one
            // returned.
            for (int c : {s.redColumn, s.greenColumn, s.blueColumn})
                if (LutCheck r = column(c); !r.status) return r;
            return {};
    }
    return {};
}

bool ApplyLut(ImageRecord* record, const Palette& lut, int count) {
    if (!record) return false;
    // Palette entries from count upwards keep their old colours.
    for (int i = 0; i < Entries(count); ++i) record->palette[i] = lut[i];
    return true;
}

Status CommitLut(ImageRecord& record, const CommitLutOptions& options, Prompter& prompter) {
    // Any answer but yes cancels before the record is touched.
    if (record.modified && options.confirmModifications &&
        MessageBoxById(prompter, msg::IrreversibleUnsavedColor, kButtonsYesNo | kIconQuestion) !=
            kAnswerYes)
        return Status::Cancelled();
    // A failed commit returns with the modified flag as it was.
    if (Status s = CommitDisplayBitmap(record); !s) return s;
    record.modified = 1;
    return {};
}

}  // namespace orvel
