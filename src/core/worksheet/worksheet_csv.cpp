#include "core/worksheet/worksheet_csv.h"

#include "core/base/csv.h"
#include "core/base/msg.h"
#include "core/base/text_util.h"

namespace orvel {

namespace {

std::string DefaultTitle(int column) {
    return "Column " + std::to_string(column + 1);
}

// A text that would read back as a number, or as nothing, is quoted.
void AppendText(std::string& out, std::string_view text, const CsvDialect& dialect) {
    double dummy;
    AppendCsvField(out, text, dialect, ParseCsvNumber(text, dummy));
}

Status CsvFault(const std::string& what, int line) {
    return Status(msg::PlainText, "The CSV file cannot be read: " + what + " in line " +
                                      std::to_string(line) + ".");
}

// A title that is only the default name of its column is not kept, so the sheet goes on
// naming the column itself.
std::map<int, std::string> TitlesOf(const std::vector<CsvField>& fields) {
    std::map<int, std::string> titles;
    for (size_t c = 0; c < fields.size(); ++c) {
        const std::string& t = fields[c].text;
        if (!t.empty() && t != DefaultTitle(static_cast<int>(c))) titles[static_cast<int>(c)] = t;
    }
    return titles;
}

// An unquoted number is a value; anything else, quoted numbers too, is text.
Cell CellOf(CsvField& field) {
    double v;
    if (!field.quoted && ParseCsvNumber(field.text, v)) return v;
    return std::move(field.text);
}

// Puts a line's cells into `row`; blank unquoted fields leave their cell empty, so a line of
// only those is no fault even past the sheet's last row. False when a cell would be.
bool AddRow(std::vector<CsvField>& fields, int row, int rowCount, Worksheet::Columns& cols) {
    for (size_t c = 0; c < fields.size(); ++c) {
        CsvField& f = fields[c];
        if (!f.quoted && TrimBlanks(f.text).empty()) continue;
        if (row >= rowCount) return false;
        if (c >= cols.size()) cols.resize(c + 1);
        cols[c].Put(row, CellOf(f));
    }
    return true;
}

}  // namespace

std::string ShortestReal(double value) {
    return CsvReal(value);
}

std::string EncodeCsv(const Worksheet& sheet, const CsvOptions& options) {
    const int columns = std::max(sheet.UsedColumns(), [&] {
        const auto t = sheet.TitledColumns();
        return t.empty() ? 0 : t.back() + 1;
    }());
    const int rows = sheet.UsedRows();
    std::string out;
    out.reserve(sheet.CellCount() * 20 + 64);
    const CsvDialect dialect{options.separator, false};
    const char sep = options.separator;
    if (options.header) {
        for (int c = 0; c < columns; ++c) {
            if (c) out += sep;
            const std::string t = sheet.ColumnTitle(c);
            AppendText(out, t.empty() ? DefaultTitle(c) : t, dialect);
        }
        out += '\n';
    }
    std::vector<const SheetColumn*> cols(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) cols[static_cast<size_t>(c)] = sheet.FindColumn(c);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c) out += sep;
            const SheetColumn* col = cols[static_cast<size_t>(c)];
            if (!col) continue;
            const double word = col->Word(r);
            if (cell_word::IsNumber(word))
                out += CsvReal(word);
            else if (!cell_word::Holds(word, cell_word::kEmptyBits))
                AppendText(out, col->Text(r), dialect);
        }
        out += '\n';
    }
    // A reader drops one byte-order mark at the start; a first cell that starts with one
    // keeps it when the file gets a mark of its own in front.
    if (out.size() >= 3 && out.compare(0, 3, "\xEF\xBB\xBF") == 0) out.insert(0, "\xEF\xBB\xBF");
    return out;
}

Status DecodeCsv(std::string_view text, Worksheet& sheet, const CsvOptions& options) {
    Worksheet::Columns cols;
    std::map<int, std::string> titles;
    CsvReader reader(text, {options.separator, false});
    std::vector<CsvField> fields;
    int row = 0;
    bool first = true;
    while (reader.Next(fields)) {
        if (fields.size() > static_cast<size_t>(sheet.columnCount()))
            return CsvFault("more columns than the sheet holds", reader.line());
        // A first line of numbers is data: a sheet without titles exports none.
        const bool header = first && options.header && IsCsvHeader(fields);
        first = false;
        if (header) {
            titles = TitlesOf(fields);
            continue;
        }
        if (!AddRow(fields, row, sheet.rowCount(), cols))
            return CsvFault("more rows than the sheet holds", reader.line());
        ++row;
    }
    if (!reader.error().empty()) return CsvFault(reader.error(), reader.line());
    sheet.Assign(std::move(cols), std::move(titles));
    return {};
}

}  // namespace orvel
