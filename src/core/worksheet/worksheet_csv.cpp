#include "worksheet/worksheet_csv.h"

#include <charconv>
#include <cmath>

#include "base/text_util.h"

namespace orvel {

namespace {

// A number as a whole field; "nan" and friends are not numbers here (a NaN cell is the
// text "Undefined").
bool ParseNumber(std::string_view field, double& out) {
    field = TrimBlanks(field);
    if (field.empty()) return false;
    if (field.front() == '+') field.remove_prefix(1);
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), out);
    if (ec != std::errc() || end != field.data() + field.size()) return false;
    return !std::isnan(out);
}

std::string DefaultTitle(int column) {
    return "Column " + std::to_string(column + 1);
}

void AppendField(std::string& out, std::string_view text, bool forceQuote, char sep) {
    bool quote = forceQuote || text.empty() || IsBlank(text.front()) || IsBlank(text.back());
    for (char c : text)
        if (c == sep || c == '"' || c == '\n' || c == '\r') quote = true;
    if (!quote) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

std::string ShortestReal(double value) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string EncodeCsv(const Worksheet& sheet, const CsvOptions& options) {
    const int columns = std::max(sheet.UsedColumns(), [&] {
        const auto t = sheet.TitledColumns();
        return t.empty() ? 0 : t.back() + 1;
    }());
    const int rows = sheet.UsedRows();
    std::string out;
    out.reserve(sheet.CellCount() * 20 + 64);
    const char sep = options.separator;
    if (options.header) {
        for (int c = 0; c < columns; ++c) {
            if (c) out += sep;
            const std::string t = sheet.ColumnTitle(c);
            const std::string shown = t.empty() ? DefaultTitle(c) : t;
            double dummy;
            AppendField(out, shown, ParseNumber(shown, dummy), sep);
        }
        out += '\n';
    }
    // Walk every used column once per row with an iterator each, so export stays linear.
    std::vector<std::map<int, Cell>::const_iterator> at(columns), end(columns);
    for (int c = 0; c < columns; ++c) {
        auto it = sheet.columns().find(c);
        if (it == sheet.columns().end()) {
            static const std::map<int, Cell> none;
            at[c] = end[c] = none.end();
        } else {
            at[c] = it->second.begin();
            end[c] = it->second.end();
        }
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c) out += sep;
            if (at[c] == end[c] || at[c]->first != r) continue;
            const Cell& cell = at[c]->second;
            if (const double* d = std::get_if<double>(&cell)) {
                out += ShortestReal(*d);
            } else if (const std::string* s = std::get_if<std::string>(&cell)) {
                double dummy;
                AppendField(out, *s, ParseNumber(*s, dummy), sep);
            }
            ++at[c];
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
    const char sep = options.separator;
    size_t pos = 0;
    int line = 1;  // of the file, for messages
    int row = options.header ? -1 : 0;
    auto fault = [&](const std::string& what) {
        return Status(22629, "The CSV file cannot be read: " + what + " in line " +
                                 std::to_string(line) + ".");
    };
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        pos = 3;  // a byte-order mark from spreadsheet exports
    std::string field;
    while (pos < text.size()) {
        const int startLine = line;
        int column = 0;
        bool lineDone = false;
        while (!lineDone) {
            field.clear();
            bool quoted = false;
            // Blanks before an opening quote belong to the layout, not the text; a tab that
            // separates the fields is no blank.
            auto layout = [&](char c) { return IsBlank(c) && c != sep; };
            size_t p = pos;
            while (p < text.size() && layout(text[p])) ++p;
            if (p < text.size() && text[p] == '"') {
                quoted = true;
                pos = p + 1;
                for (;;) {
                    if (pos >= text.size()) {
                        line = startLine;
                        return fault("a quoted field does not end");
                    }
                    const char c = text[pos++];
                    if (c == '"') {
                        if (pos < text.size() && text[pos] == '"') {
                            field += '"';
                            ++pos;
                            continue;
                        }
                        break;
                    }
                    if (c == '\n') ++line;
                    field += c;
                }
                while (pos < text.size() && layout(text[pos])) ++pos;
                if (pos < text.size() && text[pos] != sep && text[pos] != '\n' && text[pos] != '\r')
                    return fault("text follows a closing quote");
            } else {
                const size_t begin = pos;
                while (pos < text.size() && text[pos] != sep && text[pos] != '\n') ++pos;
                field.assign(text.substr(begin, pos - begin));
                while (!field.empty() && field.back() == '\r') field.pop_back();
            }
            if (pos < text.size() && text[pos] == '\r') ++pos;
            if (pos >= text.size() || text[pos] == '\n') {
                lineDone = true;
                ++pos;
                ++line;
            } else {
                ++pos;  // the separator
            }
            if (column >= sheet.columnCount()) return fault("more columns than the sheet holds");
            if (row < 0) {
                if (field != DefaultTitle(column) && !field.empty()) titles[column] = field;
            } else if (quoted || !TrimBlanks(field).empty()) {
                if (row >= sheet.rowCount()) return fault("more rows than the sheet holds");
                double v;
                Cell cell;
                if (!quoted && ParseNumber(field, v))
                    cell = v;
                else
                    cell = field;
                cols[column].emplace_hint(cols[column].end(), row, std::move(cell));
            }
            ++column;
        }
        ++row;
    }
    sheet.Assign(std::move(cols), std::move(titles));
    return {};
}

}  // namespace orvel#include "base/text_util.h"

