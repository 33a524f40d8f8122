#pragma once
// Lookup tables: the generators of the LUT setup (monochrome and pseudocolour bands and
// ramps, the spiral, tables from worksheet columns), the HLS colour model they use, applying
// a table to an image record and committing it into the image's colour table.
//
// A table of n entries gives the colour shown for pixel values 0 … n − 1 (n is the number of
// colour-table entries of the image, 256 for an 8-bit image); entries from n on are black.

#include <cstdint>

#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/base/status.h"
#include "core/image/image_record.h"
#include "core/image/palette.h"
#include "core/worksheet/worksheet_access.h"

namespace orvel {

/// The HLS model: hue = byte × 359.999999999995 / 255 degrees, lightness and saturation =
/// byte / 255; each channel rounds (int)(x × 255 + 0.5).
Rgb HlsToRgb(int hue, int lightness, int saturation);

/// The kinds, numbered as the dialog's radio buttons.
enum class LutKind : int {
    StandardMono = 200,
    MonoRectangle = 201,
    MonoSawtooth = 202,
    PseudoRectangle = 203,
    PseudoSawtooth = 204,
    Spiral = 205,
    WorksheetMono = 206,
    WorksheetPseudo = 207,
};

enum class SpiralAround : int { Red = 0, Green = 1, Blue = 2 };

/// The LUT settings (remembered from one OK to the next opening); counts below 1 count as 1.
struct LutSettings {
    LutKind kind = LutKind::StandardMono;
    int monoRectangleCycles = 16;
    int monoSawtoothCycles = 16;
    int pseudoRectangleColors = 16;
    int pseudoSawtoothColors = 16;
    int spiralTurns = 1;
    SpiralAround spiralAround = SpiralAround::Red;
    int monoColumn = 1;  ///< worksheet columns, counted from 1
    int redColumn = 1;
    int greenColumn = 2;
    int blueColumn = 3;
};

/// A grey ramp from black to white over n entries.
Palette StandardMonoLut(int n = 256);
/// The grey ramp repeated `cycles` times.
Palette MonoSawtoothLut(int cycles, int n = 256);
/// Bands of n / cycles entries, the first half of each black, the rest grey n − 1; the last
/// n − cycles·(n / cycles) entries stay black.
Palette MonoRectangleLut(int cycles, int n = 256);
/// The same bands, band r in colour r mod 16 of the pseudocolour table.
Palette PseudoRectangleLut(int colors, int n = 256);
/// Ramps of HlsToRgb(H, s / 2, s) for s = 0, colors, 2·colors, … < 256, the hue H growing by
/// n / colors after each ramp; stops at the table's end when the ramps do not fill it evenly.
Palette PseudoSawtoothLut(int colors, int n = 256);
/// A ramp in the chosen channel while the two others go `turns` times round a circle.
Palette SpiralLut(int turns, SpiralAround around, int n = 256);
/// Entry i from row i (counted from 0) of worksheet column `column` (counted from 1), as the
/// low byte of the value truncated toward zero; a cell without a number, a non-finite value
/// or one outside the 32-bit range gives 0. Mono uses one column for all three channels.
Palette WorksheetMonoLut(const WorksheetAccess& sheet, int column, int n = 256);
Palette WorksheetPseudoLut(const WorksheetAccess& sheet, int red, int green, int blue, int n = 256);

/// The table of the settings' kind.
Palette BuildLut(const LutSettings& settings, int n, const WorksheetAccess* sheet);

/// The check at OK of the settings' kind: counts and turns 1 … 999999 (msg::InvalidFrequency,
/// msg::InvalidSpiralTurns); a worksheet column outside 1 … the sheet's columns
/// (msg::InvalidLutColumn); a row 1 … n without a number whose truncated value is 0 … 255
/// (msg::InvalidLutValue with the row and the column as its arguments, both counted from 1, also in
/// `row` and `column`; columns checked red, green, blue).
struct LutCheck {
    Status status;
    int row = 0;
    int column = 0;
};
LutCheck ValidateLut(const LutSettings& settings, int n, const WorksheetAccess* sheet);

/// Writes the first `count` entries of `lut` into the record's LUT (its display follows at
/// once). False for a null record.
bool ApplyLut(ImageRecord* record, const Palette& lut, int count = 256);

struct CommitLutOptions {
    bool confirmModifications = true;  ///< the ConfirmModifications setting
};

/// OK of the LUT setup: asks msg::IrreversibleUnsavedColor when the image has unsaved changes and
/// confirmations are on (No → Status::Cancelled(), nothing changed), then makes the display copy
/// with the LUT's colours the image (CommitDisplayBitmap) and marks it modified.
Status CommitLut(ImageRecord& record, const CommitLutOptions& options, Prompter& prompter);

}  // namespace orvel
