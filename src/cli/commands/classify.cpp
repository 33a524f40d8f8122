// `orvel-cli classify`: minimum-distance classification of the rows of a CSV table.

#include <cmath>
#include <cstdlib>
#include <vector>

#include "cli/command.h"
#include "cli/commands/measure.h"
#include "core/base/csv.h"
#include "core/base/file_util.h"
#include "core/base/msg.h"
#include "core/measure/classify_rows.h"
#include "core/worksheet/worksheet.h"

namespace orvel::cli {
namespace {

// Numbers are numbers even when quoted: some spreadsheets quote every field.
bool ParseNumber(const std::string& s, double* v) {
    // A cell that parses to an infinity or a NaN is refused here, so the reading loop in Run
    // stores it as text and it never enters the worksheet as a value.
    return ParseCsvNumber(s, *v) && std::isfinite(*v);
}

// Splits at the first dash: "3-12" gives {3, 12}, and a text without a dash stands for a single
// row, so "5" gives {5, 5}. The two ends come back in the order given and are not compared with
// each other here.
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
    // Rows count from 1, so a start of 0 is free to mean "class not given"; the count of classes
    // and the placeholder step below both rely on it.
    p.trainStart = {0, 0, 0, 0};
    p.trainEnd = {0, 0, 0, 0};
    for (const std::string& c : args.all("class")) {
        const size_t eq = c.find('=');
        if (eq == std::string::npos) throw UsageError{"--class takes K=FIRST-LAST"};
        // K counts from 1 and the arrays from 0: "2=11-20" sets trainStart[1] to 11 and
        // trainEnd[1] to 20. When a class is given twice, the later range replaces the earlier
        // one.
        const int k = static_cast<int>(ParseInteger(c.substr(0, eq), "--class", 1, 4));
        const auto [a, b] = ParseRange(c.substr(eq + 1), "--class");
        p.trainStart[k - 1] = a;
        p.trainEnd[k - 1] = b;
    }
    const std::vector<long> features = ParseList(args.require("features"), "--features");
    if (features.empty() || features.size() > 3)
        throw UsageError{"--features takes 1 to 3 columns"};
    // With fewer than three features the remaining slots stay 0, which cannot be a column number
    // where columns count from 1.
    p.feature = {0, 0, 0};
    for (size_t i = 0; i < features.size(); ++i) p.feature[i] = static_cast<int>(features[i]);
    const auto [d0, d1] = ParseRange(args.require("data"), "--data");
    p.dataStart = d0;
    p.dataEnd = d1;
    p.resultsColumn = static_cast<int>(args.integer("results", 26, 1, kSheetColumns));

    std::vector<uint8_t> bytes;
    // The last argument caps the file at 2^30 bytes (1 GiB).
    if (Status s = ReadWholeFile(in, bytes, uint64_t{1} << 30); !s) return Fail(s);
    // The view only points into bytes, so that vector must stay alive and unchanged for as long as
    // the reader is in use.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    CsvReader reader(text);
    std::vector<CsvField> fields;
    std::vector<std::string> header;
    Worksheet sheet;
    int columns = 0, row = 0;
    while (reader.Next(fields)) {
        // A first line that is not all numbers is the header.
        if (fields.size() <= static_cast<size_t>(kSheetColumns) && reader.line() == 1 &&
            IsCsvHeader(fields)) {
            // The header sets the initial column count but leaves row at 0, so the line after it
            // becomes worksheet row 0, which the user addresses as row 1.
            for (auto& f : fields) header.push_back(std::move(f.text));
            columns = static_cast<int>(header.size());
            continue;
        }
        // An overlong first line also ends up here, because the header test above accepts only
        // lines that fit the worksheet.
        if (fields.size() > static_cast<size_t>(kSheetColumns))
            return Fail(in + ": line " + std::to_string(reader.line()) + " has too many fields");
        // row is the zero-based index about to be filled, so a value of kSheetRows is already one
        // past the last row; the test has to come before the cells are stored.
        if (row >= kSheetRows) return Fail(in + ": more rows than a worksheet holds");
        columns = std::max(columns, static_cast<int>(fields.size()));
        for (size_t c = 0; c < fields.size(); ++c) {
            const std::string& f = fields[c].text;
            double v;
            // Empty fields are stored neither as number nor as text, so their cells stay unset and
            // are written back as empty fields.
            if (ParseNumber(f, &v))
                sheet.PutWorksheetValue(row, static_cast<int>(c), v);
            else if (!f.empty())
                sheet.PutWorksheetText(row, static_cast<int>(c), f);
        }
        ++row;
    }
    // The loop ends both at the end of the text and on a malformed line; only the error text tells
    // the two apart, so a damaged table is not classified in part.
    if (!reader.error().empty())
        return Fail(in + ": " + reader.error() + " in line " + std::to_string(reader.line()));
    // Any class may be left out here, so the count of classes comes first; the field checks
    // then see a placeholder range where class 1 or 2 is missing.
    int given = 0;
    for (int start : p.trainStart) given += start > 0 ? 1 : 0;
    if (given < 2) return Fail(Status(msg::NeedTwoClasses));
    ClassifyParams checked = p;
    // Only the copy is patched. With just classes 3 and 4 given, checked holds 1-1 for classes 1
    // and 2, while ClassifyRows still gets p, where their 0 marks them as absent.
    for (int k = 0; k < 2; ++k)
        if (checked.trainStart[k] == 0) checked.trainStart[k] = checked.trainEnd[k] = 1;
    int focus = -1;
    if (Status s = CheckClassifyFields(checked, kSheetRows, kSheetColumns, &focus); !s)
        return Fail(s);
    if (Status s = ClassifyRows(sheet, p); !s) return Fail(s, in);

    // The results column may lie to the right of the table: 5 columns read and results in column
    // 26 make 26 columns to write.
    columns = std::max(columns, p.resultsColumn);
    int rows = 0;
    // The height comes from the worksheet after classification, as the largest used-row count
    // among the columns written, and not from the counter of the reading loop.
    for (int c = 0; c < columns; ++c) rows = std::max(rows, sheet.ColumnUsedRows(c));
    std::string out;
    if (!header.empty()) {
        // columns is at least the header's length and at least resultsColumn, so this only appends
        // empty names and keeps the index below in range. A name already present over the results
        // column is kept.
        header.resize(static_cast<size_t>(columns));
        if (header[p.resultsColumn - 1].empty()) header[p.resultsColumn - 1] = "class";
        for (int c = 0; c < columns; ++c) {
            if (c) out += ',';
            if (!header[c].empty()) AppendCsvField(out, header[c]);
        }
        out += "\n";
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // The comma goes before every field but the first, so empty cells still hold their
            // place and each line has the same number of fields.
            if (c) out += ',';
            bool isNumber = false;
            const double v = sheet.GetWorksheetValue(r, c, &isNumber);
            if (isNumber) {
                out += FormatReal(v);
            } else if (const std::string t = sheet.GetWorksheetText(r, c); !t.empty()) {
                double dummy;
                // This asks ParseCsvNumber and not ParseNumber, so a text that reads as a number
                // but was refused as not finite is still reported to the field writer as looking
                // like one.
                AppendCsvField(out, t, kCsv, ParseCsvNumber(t, dummy));
            }
        }
        out += "\n";
    }
    if (Status s = WriteText(args.require("csv"), out); !s) return Fail(s);
    return kExitOk;
}

// The braces hold, in order, the command name, a one-line summary, the usage text, the options
// that take a value, the flags (none here) and the function to run.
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
