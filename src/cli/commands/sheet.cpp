// `orvel-cli sheet`: statistics, transforms and conversion of worksheet files (wkz or CSV).

#include <cmath>
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "core/base/file_util.h"
#include "core/worksheet/worksheet_csv.h"
#include "core/worksheet/worksheet_file.h"
#include "core/worksheet/worksheet_ops.h"
#include "core/worksheet/worksheet_statistics.h"
#include "core/worksheet/worksheet_transform.h"

namespace orvel::cli {
namespace {

// Worksheet reports carry their whole text in the argument.
int FailWith(const Status& s, const std::string& context) {
    // A non-empty text argument is printed after the context in place of the message Fail would
    // build from the status; every other failure goes to Fail(s, context).
    if (s.arg().kind() == MessageArg::Kind::Text && !s.arg().text().empty()) {
        std::string text = s.arg().text();
        // Line breaks become spaces so that the report stays on one line: "bad cell\nrow 4" is
        // printed as "bad cell row 4".
        for (char& c : text)
            if (c == '\n') c = ' ';
        return Fail(context + ": " + text);
    }
    return Fail(s, context);
}

// Throws instead of returning a status, so that RunCommand in main prints the usage text and exits
// with kExitUsage. Callers run it before they read the input, so a wrong output name is refused
// before any work is done.
void CheckSheetName(const std::string& path, const char* what) {
    if (!IsCsvFileName(path) && !IsWorksheetFileName(path))
        throw UsageError{std::string(what) + " must end in .wkz or .csv: '" + path + "'"};
}

// Returns an exit code, not a Status. The callers' `if (int rc = Read(...)) return rc;` relies on
// kExitOk being 0.
int Read(const std::string& path, Worksheet& sheet) {
    if (Status s = ReadWorksheetFile(path, sheet); !s) return FailWith(s, path);
    return kExitOk;
}

int Write(const Worksheet& sheet, const std::string& path) {
    if (Status s = WriteWorksheetFile(sheet, path); !s) return FailWith(s, path);
    return kExitOk;
}

// A NaN statistic becomes an empty CSV field; an infinity still goes through FormatReal.
std::string Field(double v) {
    return std::isnan(v) ? std::string() : FormatReal(v);
}
// JSON has no literal for NaN or infinity, so both become null, unlike in Field.
std::string JsonNumber(double v) {
    return std::isfinite(v) ? FormatReal(v) : "null";
}

// The order of the tests picks the report: --json wins over --csv, --csv wins over the table. The
// action word is positional 0, so two positionals are expected and the sheet is number 1.
int Stats(const Args& args) {
    args.expectPositionals(2, 2);
    const std::string& path = args.positional(1, "SHEET");
    Worksheet sheet;
    if (int rc = Read(path, sheet)) return rc;
    const auto stats = ComputeWorksheetStatistics(sheet);

    if (args.flag("json")) {
        std::string out = "{\"columns\":[";
        for (size_t i = 0; i < stats.size(); ++i) {
            const ColumnStatistics& s = stats[i];
            if (i) out += ",";
            // Column indexes count from 0 in memory and from 1 in all three reports, so index 2 is
            // shown as 3.
            out += "{\"column\":" + std::to_string(s.column + 1) +
                   ",\"count\":" + std::to_string(s.count) +
                   ",\"missing\":" + std::to_string(s.missing) + ",\"mean\":" + JsonNumber(s.mean) +
                   ",\"sd\":" + JsonNumber(s.sd) + ",\"se\":" + JsonNumber(s.se) +
                   ",\"min\":" + JsonNumber(s.min) + ",\"max\":" + JsonNumber(s.max) +
                   ",\"sum\":" + JsonNumber(s.sum) + ",\"median\":" + JsonNumber(s.median) + "}";
        }
        out += "]}\n";
        std::fputs(out.c_str(), stdout);
        return kExitOk;
    }
    std::string csv = "column,count,missing,mean,sd,se,min,max,sum,median\n";
    for (const ColumnStatistics& s : stats)
        csv += std::to_string(s.column + 1) + "," + std::to_string(s.count) + "," +
               std::to_string(s.missing) + "," + Field(s.mean) + "," + Field(s.sd) + "," +
               Field(s.se) + "," + Field(s.min) + "," + Field(s.max) + "," + Field(s.sum) + "," +
               Field(s.median) + "\n";
    // "-" is not taken as a file name; it falls through to the next test, which sends the same
    // text to standard output.
    if (auto target = args.option("csv"); target && *target != "-") {
        const Status s = WriteFileAtomic(
            *target,
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(csv.data()), csv.size()));
        return s ? kExitOk : FailWith(s, *target);
    }
    if (args.option("csv")) {
        std::fputs(csv.c_str(), stdout);
        return kExitOk;
    }
    std::printf("%-7s %8s %8s %14s %14s %14s %14s %14s %14s %14s\n", "column", "count", "missing",
                "mean", "sd", "se", "min", "max", "sum", "median");
    // For reading; --csv and --json give every digit.
    auto cell = [](double v) {
        // The explicit std::string keeps both return types equal, which the deduced return type of
        // the lambda requires.
        if (std::isnan(v)) return std::string("-");
        char buf[32];
        // Ten significant digits fit the buffer easily: -1.234567891e-300 takes 17 characters.
        std::snprintf(buf, sizeof buf, "%.10g", v);
        return std::string(buf);
    };
    // The strings made by cell are temporaries that live until the end of the printf statement, so
    // the c_str() pointers stay valid while it formats.
    for (const ColumnStatistics& s : stats)
        std::printf("%-7d %8ld %8ld %14s %14s %14s %14s %14s %14s %14s\n", s.column + 1, s.count,
                    s.missing, cell(s.mean).c_str(), cell(s.sd).c_str(), cell(s.se).c_str(),
                    cell(s.min).c_str(), cell(s.max).c_str(), cell(s.sum).c_str(),
                    cell(s.median).c_str());
    return kExitOk;
}

int Transform(const Args& args) {
    args.expectPositionals(3, 3);
    const std::string& path = args.positional(1, "SHEET");
    const std::string& program = args.positional(2, "STATEMENTS");
    // The output option and its extension are checked before the sheet is read, so a usage error
    // never waits for a long read or transform.
    const std::string out = args.require("o");
    CheckSheetName(out, "OUT");
    Worksheet sheet;
    if (int rc = Read(path, sheet)) return rc;
    // The statements work on the sheet in memory. Both failure paths return before Write, so a
    // failed or cancelled run leaves OUT as it was.
    if (Status s = RunTransform(sheet, program, nullptr, TerminalProgress()); !s) {
        // Tested before FailWith so that a cancelled run gets its own short message and not a
        // transform report.
        if (s.cancelled()) return Fail("cancelled");
        return FailWith(s, "transform");
    }
    return Write(sheet, out);
}

// Has no conversion step of its own: the sheet is read into memory and written again under the new
// name. Only OUT has its extension checked here; a bad IN is left for Read to report.
int Convert(const Args& args) {
    args.expectPositionals(3, 3);
    const std::string& in = args.positional(1, "IN");
    const std::string& out = args.positional(2, "OUT");
    CheckSheetName(out, "OUT");
    Worksheet sheet;
    if (int rc = Read(in, sheet)) return rc;
    return Write(sheet, out);
}

// Each action checks its own number of positionals, because stats takes one argument fewer than
// the other two. An unknown action is a usage error.
int Run(const Args& args) {
    const std::string& action = args.positional(0, "ACTION (stats, transform or convert)");
    if (action == "stats") return Stats(args);
    if (action == "transform") return Transform(args);
    if (action == "convert") return Convert(args);
    throw UsageError{"unknown sheet action '" + action + "' (stats, transform or convert)"};
}

const Register reg(
    {"sheet",
     "worksheet files: statistics, transforms, wkz <-> CSV",
     "usage: orvel-cli sheet stats SHEET [--csv F | --json]\n"
     "       orvel-cli sheet transform SHEET 'STATEMENTS' -o OUT\n"
     "       orvel-cli sheet convert IN OUT\n\n"
     "SHEET, IN and OUT are worksheet files (.wkz) or CSV (.csv).\n\n"
     "stats      one row per used column: column, count, missing, mean, sd, se, min, max,\n"
     "           sum, median (columns from 1; sd is the sample standard deviation)\n"
     "transform  runs statements such as 'col(3) = col(1) / col(2); cell(4, 1) = mean(col(3))'\n"
     "           and writes the result to OUT; nothing is written when a statement fails\n"
     "convert    between .wkz and .csv, by extension",
     {},
     {},
     &Run});

}  // namespace
}  // namespace orvel::cli
