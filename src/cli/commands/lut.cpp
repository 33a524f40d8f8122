// `orvel-cli lut`: applies a lookup table kind and commits it into the image's colour table.

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cli/cli_prompter.h"
#include "cli/command.h"
#include "core/base/file_util.h"
#include "core/base/msg.h"
#include "core/io/image_file.h"
#include "core/io/overlay_files.h"
#include "core/overlay/lut.h"
#include "core/worksheet/worksheet.h"

namespace orvel::cli {
namespace {

// A CSV worksheet: one row per line, the first line skipped when it holds a text cell (the
// header), numbers where a cell parses whole as one, text otherwise. A table uses at most
// `maxRows` rows, so only those (and the header) are read, however long the file.
Status ReadCsvSheet(const std::string& path, Worksheet& sheet, size_t maxRows) {
    // Binary mode keeps the line ends as they are in the file, which is why the '\r' of a CRLF
    // file has to be removed below.
    std::ifstream in(path, std::ios::binary);
    if (!in) return Status(msg::ImageError, "Can't open " + path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    constexpr size_t kMaxLine = size_t{1} << 20;
    // One row more than the table needs is read, because whether the first line is a header is
    // known only once its cells have been tested. For a 256-entry table that is up to 257 lines.
    while (rows.size() < maxRows + 1 && std::getline(in, line)) {
        if (line.size() > kMaxLine)
            return Status(msg::ImageError, path + ": a line is longer than 1 MB");
        // Left in place, the '\r' would become part of the row's last cell and make it fail the
        // whole-cell number test.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> cells;
        size_t c = 0;
        // Cells keep their position: "1,,3" gives "1", "" and "3", and a trailing comma gives a
        // last empty cell. On the last cell comma is npos, so the count passed to substr is huge
        // and substr cuts it at the end of the line. Quotes have no special meaning.
        while (true) {
            const size_t comma = line.find(',', c);
            cells.push_back(line.substr(c, comma - c));
            if (comma == std::string::npos) break;
            c = comma + 1;
        }
        rows.push_back(std::move(cells));
    }
    if (in.bad()) return Status(msg::ImageError, "Can't read " + path);
    // strtod leaves e at the first character it did not use, so a cell is a number only when e
    // reaches its end: "12.5" passes, "12px" and "12 " do not. The empty cell needs its own test,
    // since there e would equal the end although nothing was parsed.
    const auto number = [](const std::string& s, double* v) {
        if (s.empty()) return false;
        char* e = nullptr;
        *v = std::strtod(s.c_str(), &e);
        return e == s.c_str() + s.size();
    };
    // One non-numeric cell is enough to make the first line a header; empty cells do not count
    // either way.
    size_t first = 0;
    if (!rows.empty()) {
        double v;
        for (const std::string& cell : rows[0])
            if (!cell.empty() && !number(cell, &v)) first = 1;
    }
    // Without a header the extra line is one too many: with maxRows 256, 257 rows shrink to 256.
    // With a header all 257 stay, as the loop below skips the first.
    if (rows.size() > first + maxRows) rows.resize(first + maxRows);
    for (size_t r = first; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            double v;
            // Rows count from the first data line, so data starts at sheet row 0 with or without a
            // header. Empty cells write nothing but still take up their column.
            const int row = static_cast<int>(r - first), col = static_cast<int>(c);
            if (number(rows[r][c], &v))
                sheet.PutWorksheetValue(row, col, v);
            else if (!rows[r][c].empty())
                sheet.PutWorksheetText(row, col, rows[r][c]);
        }
    return {};
}

int Run(const Args& args) {
    const std::string& kind = args.positional(0, "KIND");
    LutSettings s;
    const bool sheetKind = kind == "sheet-mono" || kind == "sheet-pseudo";
    if (kind == "mono") {
        s.kind = LutKind::StandardMono;
    } else if (kind == "rectangle") {
        s.kind = LutKind::MonoRectangle;
        s.monoRectangleCycles = static_cast<int>(args.integer("cycles", 16, 1, 999999));
    } else if (kind == "sawtooth") {
        s.kind = LutKind::MonoSawtooth;
        s.monoSawtoothCycles = static_cast<int>(args.integer("cycles", 16, 1, 999999));
    } else if (kind == "pseudo-rectangle") {
        s.kind = LutKind::PseudoRectangle;
        s.pseudoRectangleColors = static_cast<int>(args.integer("colors", 16, 1, 999999));
    } else if (kind == "pseudo-sawtooth") {
        s.kind = LutKind::PseudoSawtooth;
        s.pseudoSawtoothColors = static_cast<int>(args.integer("colors", 16, 1, 999999));
    } else if (kind == "spiral") {
        s.kind = LutKind::Spiral;
        s.spiralTurns = static_cast<int>(args.integer("turns", 1, 1, 999999));
        const std::string around = args.option("around").value_or("red");
        if (around == "red")
            s.spiralAround = SpiralAround::Red;
        else if (around == "green")
            s.spiralAround = SpiralAround::Green;
        else if (around == "blue")
            s.spiralAround = SpiralAround::Blue;
        else
            throw UsageError{"--around: red, green or blue"};
    } else if (kind == "sheet-mono") {
        s.kind = LutKind::WorksheetMono;
        s.monoColumn = static_cast<int>(args.integer("column", 1, 1, kSheetColumns));
    } else if (kind == "sheet-pseudo") {
        s.kind = LutKind::WorksheetPseudo;
        const std::vector<long> c = ParseList(args.require("columns"), "--columns");
        if (c.size() != 3) throw UsageError{"--columns: expected R,G,B"};
        s.redColumn = static_cast<int>(c[0]);
        s.greenColumn = static_cast<int>(c[1]);
        s.blueColumn = static_cast<int>(c[2]);
    } else {
        throw UsageError{"unknown LUT kind '" + kind + "'"};
    }
    // Sheet kinds take KIND SHEET IMAGE and the others KIND IMAGE, so the count and the place of
    // IMAGE can be settled only once the kind is known.
    args.expectPositionals(sheetKind ? 3 : 2, sheetKind ? 3 : 2);
    const std::string& path = args.positional(sheetKind ? 2 : 1, "IMAGE");
    const std::string out = args.require("o");
    Worksheet sheet;
    Dib image;
    if (Status st = ReadImage(path, image); !st) return Fail(st);
    if (image.bitCount() != 8) return Fail(path + ": lookup tables apply to 8-bit images");
    // n is the table's length, the limit on worksheet rows and the count of entries applied, so
    // the image has to be read before the sheet.
    const int n = image.numColors();
    if (sheetKind) {
        const Status st = ReadCsvSheet(args.positional(1, "SHEET"), sheet, static_cast<size_t>(n));
        if (!st) return Fail(st);
    }
    // For the kinds without a worksheet the sheet passed here is empty. BuildLut runs only on
    // settings that got through this check.
    if (LutCheck check = ValidateLut(s, n, &sheet); !check.status) {
        return Fail(check.status);
    }
    ImageRecord record = CreateImageRecord(path);
    // The local image is moved from here, so its bit count and colour count have to be read before
    // this line; from now on the image is record.image.
    record.SetImage(std::move(image));
    ApplyLut(&record, BuildLut(s, n, &sheet), n);
    CliPrompter prompter;
    if (Status st = CommitLut(record, {.confirmModifications = false}, prompter); !st)
        return Fail(st);
    if (Status st = WriteImage(out, record.image); !st) return Fail(st, out);
    return kExitOk;
}

const Register reg({"lut",
                    "apply a lookup table and commit it to the colour table",
                    "usage: orvel-cli lut KIND [SHEET] IMAGE [options] -o OUT\n\n"
                    "KIND: mono; rectangle --cycles N; sawtooth --cycles N;\n"
                    "pseudo-rectangle --colors N; pseudo-sawtooth --colors N;\n"
                    "spiral --turns N --around red|green|blue;\n"
                    "sheet-mono SHEET --column C; sheet-pseudo SHEET --columns R,G,B\n"
                    "(SHEET a CSV worksheet, row i + 1 giving entry i; columns from 1).\n"
                    "The pixels stay; the image's colour table becomes the table.",
                    {"cycles", "colors", "turns", "around", "column", "columns"},
                    {},
                    &Run});

}  // namespace
}  // namespace orvel::cli
