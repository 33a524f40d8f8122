// `orvel-cli classify`: minimum-distance classification of the rows of a CSV table.

#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/file_util.h"
#include "command.h"
#include "commands/measure.h"
#include "measure/classify_rows.h"
#include "worksheet/worksheet.h"

namespace orvel::cli {
namespace {

std::vector<std::string> SplitCsvLine(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

bool ParseNumber(const std::string& s, double* v) {
    if (s.empty()) return false;
    char* end = nullptr;
    *v = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(*v);
}

std::pair<int, int> ParseRange(const std::string& text, const char* what) {
    const size_t dash = text.find('-');
    if (dash == std::string::npos) {
        const long r = ParseInteger(text, what, 1, kSheetRows);
        return {static_cast<int>(r), static_cast<int>(r)};
    }
    return {static_cast<int>(ParseInteger(text.substr(0, dash), what, 1, kSheetRows)),
            static_cast<int>(ParseInteger(text.substr(dash + 1), what, 1, kSheetRows))};
}

int Run(const Args& args) {
    args.expectPositionals(1, 1);
    const std::string in = args.positional(0, "SHEET.csv");
    ClassifyParams p;
    p.trainStart = {0, 0, 0, 0};
    p.trainEnd = {0, 0, 0, 0};
    for (const std::string& c : args.all("class")) {
        const size_t eq = c.find('=');
        if (eq == std::string::npos) throw UsageError{"--class takes K=FIRST-LAST"};
        const int k = static_cast<int>(ParseInteger(c.substr(0, eq), "--class", 1, 4));
        const auto [a, b] = ParseRange(c.substr(eq + 1), "--class");
        p.trainStart[k - 1] = a;
        p.trainEnd[k - 1] = b;
    }
    const std::vector<long> features = ParseList(args.require("features"), "--features");
    if (features.empty() || features.size() > 3)
        throw UsageError{"--features takes 1 to 3 columns"};
    p.feature = {0, 0, 0};
    for (size_t i = 0; i < features.size(); ++i) p.feature[i] = static_cast<int>(features[i]);
    const auto [d0, d1] = ParseRange(args.require("data"), "--data");
    p.dataStart = d0;
    p.dataEnd = d1;
    p.resultsColumn = static_cast<int>(args.integer("results", 26, 1, kSheetColumns));

    std::vector<uint8_t> bytes;
    if (Status s = ReadWholeFile(in, bytes, uint64_t{1} << 30); !s) return Fail(s);
    const std::string text(bytes.begin(), bytes.end());
    std::vector<std::vector<std::string>> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(SplitCsvLine(text.substr(start, end - start)));
        start = end + 1;
    }
    // A first line with a field that is not a number is the header.
    std::vector<std::string> header;
    if (!lines.empty())
        for (const std::string& f : lines[0]) {
            double v;
            if (!f.empty() && !ParseNumber(f, &v)) {
                header = lines[0];
                lines.erase(lines.begin());
                break;
            }
        }
    if (lines.size() > static_cast<size_t>(kSheetRows))
        return Fail(in + ": more rows than a worksheet holds");
    Worksheet sheet;
    int columns = static_cast<int>(header.size());
    for (size_t r = 0; r < lines.size(); ++r) {
        if (lines[r].size() > static_cast<size_t>(kSheetColumns))
            return Fail(in + ": line " + std::to_string(r + 1 + !header.empty()) +
                        " has too many fields");
        columns = std::max(columns, static_cast<int>(lines[r].size()));
        for (size_t c = 0; c < lines[r].size(); ++c) {
            const std::string& f = lines[r][c];
            double v;
            if (ParseNumber(f, &v))
                sheet.PutWorksheetValue(static_cast<int>(r), static_cast<int>(c), v);
            else if (!f.empty())
                sheet.PutWorksheetText(static_cast<int>(r), static_cast<int>(c), f);
        }
    }
    // Any class may be left out here, so the count of classes comes first; the field checks
    // then see a placeholder range where class 1 or 2 is missing.
    int given = 0;
    for (int start : p.trainStart) given += start > 0 ? 1 : 0;
    if (given < 2) return Fail(Status(18031));
    ClassifyParams fields = p;
    for (int k = 0; k < 2; ++k)
        if (fields.trainStart[k] == 0) fields.trainStart[k] = fields.trainEnd[k] = 1;
    int focus = -1;
    if (Status s = CheckClassifyFields(fields, kSheetRows, kSheetColumns, &focus); !s)
        return Fail(s);
    if (Status s = ClassifyRows(sheet, p); !s) return Fail(s, in);

    columns = std::max(columns, p.resultsColumn);
    int rows = 0;
    for (int c = 0; c < columns; ++c) rows = std::max(rows, sheet.ColumnUsedRows(c));
    std::string out;
    if (!header.empty()) {
        header.resize(static_cast<size_t>(columns));
        if (header[p.resultsColumn - 1].empty()) header[p.resultsColumn - 1] = "class";
        for (int c = 0; c < columns; ++c) {
            if (c) out += ',';
            out += header[c];
        }
        out += "\n";
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            bool isNumber = false;
            const double v = sheet.GetWorksheetValue(r, c, &isNumber);
            std::string field = isNumber ? FormatReal(v) : sheet.GetWorksheetText(r, c);
            if (field.find_first_of(",\"") != std::string::npos) {
                std::string q = "\"";
                for (char ch : field) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
                field = q + "\"";
            }
            if (c) out += ',';
            out += field;
        }
        out += "\n";
    }
    if (Status s = WriteText(args.require("csv"), out); !s) return Fail(s);
    return kExitOk;
}

const Register reg({"classify",
                    "assign table rows to the nearest of 2 to 4 classes",
                    "usage: orvel-cli classify SHEET.csv --class 1=A-B --class 2=C-D\n"
                    "       [--class 3=… --class 4=…] --features C1[,C2,C3] --data FIRST-LAST\n"
                    "       [--results COLUMN] --csv F\n\n"
                    "Rows and columns count from 1 (a header line, when present, is not a row).\n"
                    "Each class's training rows give a mean and a spread per feature column; each\n"
                    "data row gets the class of smallest normalised distance in the results\n"
                    "column (default 26). Writes the whole table with the results.",
                    {"class", "features", "data", "results", "csv"},
                    {},
                    &Run});

}  // namespace
}  // namespace orvel::cli
