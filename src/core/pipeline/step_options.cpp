/*
 * Turns the option text of a step into checked settings, and a measured worksheet into column
 * names, row values and CSV. The parsers return an error text that is empty on success; the two
 * Make functions also report through a Status when the text is well formed but the program's own
 * checks refuse the values, so callers have to look at both. SelectMeasureFeatures assigns each
 * chosen feature its worksheet columns, and the name, row and CSV functions follow that layout,
 * which keeps headings and values aligned.
 */
#include "core/pipeline/step_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/base/csv.h"
#include "core/base/parallel.h"
#include "core/measure/intensity_calibration.h"
#include "core/worksheet/worksheet.h"

namespace orvel {

namespace {

std::string Quoted(std::string_view s) {
    return "'" + std::string(s) + "'";
}

// Empty parts are kept: "a,,b" gives three parts and an empty text gives one empty part, so
// callers can refuse or skip them. The parts are views into the text, which has to outlive them.
std::vector<std::string_view> SplitList(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

// Searched in both directions, by name when parsing and by kind when writing a step line. A kind
// without a row here cannot be parsed and is written as an empty name.
const std::pair<const char*, BinaryFilterKind> kBinaryKinds[] = {
    {"erode", BinaryFilterKind::Erode},
    {"keep-residues", BinaryFilterKind::KeepResidues},
    {"split-objects", BinaryFilterKind::SplitObjects},
    {"erode-preserve-shape", BinaryFilterKind::ErodePreserveShape},
    {"dilate", BinaryFilterKind::Dilate},
    {"dilate-residues", BinaryFilterKind::DilateResidues},
    {"dont-merge", BinaryFilterKind::DontMerge},
    {"dilate-preserve-shape", BinaryFilterKind::DilatePreserveShape},
    {"delete-residues", BinaryFilterKind::DeleteResidues},
    {"boundary", BinaryFilterKind::Boundary},
};

// The numbers are also positions in InitialGrayFilterTable, which MakeGrayFilter indexes with
// them, so they have to follow that table.
const std::pair<const char*, int> kGrayKinds[] = {
    {"median", kFilterMedian},
    {"averaging", kFilterAveraging},
    {"laplacian-4", kFilterLaplacian4},
    {"laplacian-8", kFilterLaplacian8},
    {"prewitt-e", kFilterPrewittE},
    {"prewitt-n", kFilterPrewittN},
    {"ranking", kFilterRanking},
    {"gradient", kFilterGradient},
    {"sobel-magnitude", kFilterSobelMagnitude},
    {"sobel-angle", kFilterSobelAngle},
    {"roberts-ne", kFilterRobertsNE},
    {"roberts-nw", kFilterRobertsNW},
    {"custom", kFilterCustom},
};

// "A=B" into its two sides.
std::string SplitAssignment(std::string_view text, std::string_view what, std::string_view* from,
                            std::string_view* to) {
    // The first "=" splits the text. In "1=2=3" the right side is "2=3", which the number parsers
    // then refuse.
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos) return std::string(what) + " takes FROM=TO";
    *from = text.substr(0, eq);
    *to = text.substr(eq + 1);
    return {};
}

}  // namespace

// Accepts a decimal number only if it uses up the whole text and lies in lo to hi, both included.
// On an error *out keeps its old value, and the message starts with `what`, the option's name.
std::string ParseWholeNumber(std::string_view text, std::string_view what, long lo, long hi,
                             long* out) {
    long v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    // std::from_chars does not accept a leading plus sign, so it is stepped over here and "+5"
    // reads as 5.
    if (b != e && *b == '+') ++b;
    const auto [p, ec] = std::from_chars(b, e, v);
    // The pointer test refuses trailing text such as "12x". The error code also covers a number
    // too large for a long.
    if (ec != std::errc() || p != e || text.empty())
        return std::string(what) + ": " + Quoted(text) + " is not a whole number";
    if (v < lo || v > hi)
        return std::string(what) + ": " + std::string(text) + " is outside " + std::to_string(lo) +
               " … " + std::to_string(hi);
    *out = v;
    return {};
}

std::string ParseRealNumber(std::string_view text, std::string_view what, double* out) {
    // strtod needs a terminated string, which a view does not promise, hence the copy.
    const std::string s(text);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The end test refuses leftovers such as "1.5mm". The finite test refuses "inf", "nan" and
    // values that overflow, such as 1e999, so later arithmetic starts from finite numbers.
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v))
        return std::string(what) + ": " + Quoted(text) + " is not a number";
    *out = v;
    return {};
}

// Reads "0-110,200-255" as two ranges, kept in the order written and not merged when they overlap.
// *out changes only after every part has passed.
std::string ParseThresholdRanges(std::string_view text, RangeList* out) {
    RangeList ranges;
    for (std::string_view part : SplitList(text, ',')) {
        // The first dash separates the ends, so "-5-10" has an empty lower end and is refused. An
        // empty part, as after a trailing comma, has no dash and is refused here too.
        const size_t dash = part.find('-');
        if (dash == std::string_view::npos) return "--range: expected LO-HI, got " + Quoted(part);
        long lo = 0, hi = 0;
        if (auto e = ParseWholeNumber(part.substr(0, dash), "--range", 0, 255, &lo); !e.empty())
            return e;
        if (auto e = ParseWholeNumber(part.substr(dash + 1), "--range", 0, 255, &hi); !e.empty())
            return e;
        // Equal ends are allowed: "7-7" selects the single value 7.
        if (lo > hi)
            return "--range: " + std::string(part) + " has its lower end above its upper end";
        ranges.push_back({static_cast<int16_t>(lo), static_cast<int16_t>(hi)});
    }
    *out = std::move(ranges);
    return {};
}

// Writes what ParseThresholdRanges reads. An empty list gives an empty text, which that parser
// refuses, so ThresholdStepLine deals with this case before calling.
std::string FormatThresholdRanges(const RangeList& ranges) {
    std::string out;
    for (const ThresholdRange& r : ranges) {
        if (!out.empty()) out += ',';
        out += std::to_string(r.lower) + "-" + std::to_string(r.upper);
    }
    return out;
}

std::optional<BinaryFilterKind> BinaryFilterKindByName(std::string_view name) {
    for (const auto& [text, kind] : kBinaryKinds)
        if (name == text) return kind;
    return std::nullopt;
}

const char* BinaryFilterKindName(BinaryFilterKind kind) {
    for (const auto& [text, k] : kBinaryKinds)
        if (k == kind) return text;
    return "";
}

int GrayFilterIndexByName(std::string_view name) {
    for (const auto& [text, index] : kGrayKinds)
        if (name == text) return index;
    return -1;
}

const char* GrayFilterName(int index) {
    for (const auto& [text, i] : kGrayKinds)
        if (i == index) return text;
    return "";
}

// Starts from the filter's table entry, so an option left out keeps the value the entry has. A
// returned text means the options do not fit the filter, and then neither *refused nor *out is
// touched. Otherwise *out is set even if *refused holds an error, so *refused has to be tested
// before the filter is used.
std::string MakeGrayFilter(std::string_view name, const GrayFilterOptions& options, GrayFilter* out,
                           Status* refused) {
    const int index = GrayFilterIndexByName(name);
    if (index < 0) return "unknown filter kind " + Quoted(name);
    GrayFilter f = InitialGrayFilterTable()[static_cast<size_t>(index)];
    // Values go through the dialog's own checks, so the refusals are the program's texts.
    GrayFilterFields fields = FieldsOfGrayFilter(f);
    // Puts one option into its dialog field as text. A missing option leaves the field alone; one
    // the filter does not use is an error, not silently ignored.
    auto take = [&](const char* option, const std::optional<std::string>& value, bool used,
                    std::string& box) -> std::string {
        if (!value) return {};
        if (!used) return std::string(name) + " takes no --" + option;
        box = *value;
        return {};
    };
    // All four calls run before the loop looks at their results, so the first error in this order
    // is returned. Fields already filled do no harm, being local.
    for (auto e : {take("iterations", options.iterations, true, fields.iterations),
                   take("rank", options.rank, f.useRank, fields.rank),
                   take("divisor", options.divisor, f.useDivisor, fields.divisor),
                   take("offset", options.offset, f.useOffset, fields.offset)})
        if (!e.empty()) return e;
    if (options.kernel) {
        if (index != kFilterCustom) return "only the custom filter takes --kernel";
        const auto parts = SplitList(*options.kernel, ',');
        if (parts.size() != 9) return "--kernel needs nine weights, top row first";
        for (size_t i = 0; i < 9; ++i) {
            // A kernel box holds at most three characters.
            long w = 0;
            if (auto e = ParseWholeNumber(parts[i], "--kernel", -99, 999, &w); !e.empty()) return e;
            // Writing the parsed number back drops a plus sign and leading zeros: "+0007" becomes
            // "7", which fits the box.
            fields.kernel[i] = std::to_string(w);
        }
    }
    *refused = StoreGrayFilterFields(f, fields);
    *out = f;
    return {};
}

// Replaces the default selection with the listed features and lays their columns side by side from
// column 0. MeasureStepLine sorts by these columns to get the list back.
std::string SelectMeasureFeatures(std::string_view list, MeasureSet* out) {
    MeasureSet set = DefaultMeasureSet();
    for (auto& e : set.entries) e.selected = false;
    const auto& cat = MeasureCatalogue();
    // The columns follow the list; a name given twice keeps its first place, and "all" adds
    // the rest in catalogue order.
    std::vector<int> order;
    auto add = [&](int i) {
        if (set.entries[i].selected) return;
        set.entries[i].selected = true;
        order.push_back(i);
    };
    for (std::string_view name : SplitList(list, ',')) {
        // Stray commas are tolerated, so "area," selects area. A list of nothing but commas leaves
        // the order empty and is refused after the loop.
        if (name.empty()) continue;
        if (name == "all") {
            for (int i = 0; i < kMeasureCount; ++i)
                if (cat[i].cls == MEAS_OBJECT) add(i);
            continue;
        }
        int found = -1;
        // The class test makes a measurement that is not an object measurement an unknown feature,
        // even if the catalogue has its name.
        for (int i = 0; i < kMeasureCount; ++i)
            if (name == cat[i].cliName && cat[i].cls == MEAS_OBJECT) found = i;
        if (found < 0) return "unknown feature " + Quoted(name);
        add(found);
    }
    if (order.empty()) return "--features names no measurement";
    // Each feature starts where the previous one ends: one of two columns followed by one of a
    // single column get first columns 0 and 2.
    int column = 0;
    for (int i : order) {
        set.entries[i].firstCol = column;
        column += set.entries[i].columns;
    }
    *out = set;
    return {};
}

namespace {
// The selected entries in worksheet column order, which is the order they were asked for.
std::vector<int> SelectedInColumnOrder(const MeasureSet& set) {
    std::vector<int> selected;
    for (int i = 0; i < kMeasureCount; ++i)
        if (set.entries[i].selected) selected.push_back(i);
    std::stable_sort(selected.begin(), selected.end(), [&](int a, int b) {
        return set.entries[a].firstCol < set.entries[b].firstCol;
    });
    return selected;
}
}  // namespace

// Gives one name per worksheet column, not per feature, in the order MeasureRowValues gives its
// values. A feature of several columns repeats its name with a suffix for each, and the unit
// follows in brackets unless its label is empty.
std::vector<std::string> MeasureColumnNames(const MeasureSet& set, const Calibration& cal) {
    std::vector<std::string> names;
    for (int i : SelectedInColumnOrder(set)) {
        const MeasureEntry& e = set.entries[i];
        const std::string unit = MeasureUnitsLabel(cal, e.type);
        for (int k = 0; k < e.columns; ++k) {
            std::string name =
                std::string(MeasureCatalogue()[i].cliName) + MeasureValueSuffix(e.columns, k);
            if (!unit.empty()) name += " (" + unit + ")";
            names.push_back(std::move(name));
        }
    }
    return names;
}

namespace {
// The worksheet columns of a selection, in the order its values are written.
std::vector<int> SelectedColumns(const MeasureSet& set) {
    // A feature with first column 4 and two columns contributes 4 and 5.
    std::vector<int> columns;
    for (int i : SelectedInColumnOrder(set))
        for (int k = 0; k < set.entries[i].columns; ++k) columns.push_back(set.entries[i].firstCol + k);
    return columns;
}

// A cell that holds no number, or one that is not finite, counts as having no value.
std::optional<double> CellNumber(const WorksheetAccess& sheet, int row, int column) {
    bool isNumber = false;
    const double v = sheet.GetWorksheetValue(row, column, &isNumber);
    return isNumber && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}
}  // namespace

// A missing value still takes its place in the row, so position k belongs to the k-th name of
// MeasureColumnNames.
std::vector<std::optional<double>> MeasureRowValues(const MeasureSet& set,
                                                    const WorksheetAccess& sheet, int row) {
    std::vector<std::optional<double>> values;
    for (int column : SelectedColumns(set)) values.push_back(CellNumber(sheet, row, column));
    return values;
}

// Writes the heading line, then formats blocks of rows in parallel and joins them in block order,
// so the text does not depend on how the work was divided. The sheet is read from several threads
// and must not change meanwhile.
std::string MeasurementCsv(const MeasureSet& set, const Calibration& cal,
                           const WorksheetAccess& sheet, int rows) {
    std::string out;
    AppendCsvLine(out, MeasureColumnNames(set, cal));
    // A table without rows still gets its heading.
    if (rows <= 0) return out;
    // Small blocks, so that a table of a few thousand rows still spreads over every core.
    constexpr int kRowsPerBlock = 256;
    // Rounds up so that a partial block counts: 600 rows make 855 / 256 = 3 blocks, the last
    // holding 88 rows.
    const int blocks = (rows + kRowsPerBlock - 1) / kRowsPerBlock;
    const std::vector<int> columns = SelectedColumns(set);
    // Each block has its own string, so the threads need no lock.
    std::vector<std::string> text(static_cast<size_t>(blocks));
    ParallelFor(0, blocks, 1, [&](int b0, int b1) {
        // The shortest form of a double is far below 64 characters, so the conversion below cannot
        // run out of room. Being inside the lambda, the buffer is not shared between threads.
        char number[64];
        for (int b = b0; b < b1; ++b) {
            std::string& part = text[static_cast<size_t>(b)];
            const int end = std::min(rows, (b + 1) * kRowsPerBlock);
            for (int r = b * kRowsPerBlock; r < end; ++r) {
                for (size_t c = 0; c < columns.size(); ++c) {
                    // The comma depends on the column alone, so a missing value leaves an empty
                    // field and later values stay under their headings.
                    if (c > 0) part += ',';
                    if (const auto v = CellNumber(sheet, r, columns[c])) {
                        const auto done = std::to_chars(number, number + sizeof number, *v);
                        part.append(number, done.ptr);
                    }
                }
                part += '\n';
            }
        }
    });
    size_t size = out.size();
    for (const std::string& part : text) size += part.size();
    out.reserve(size);
    for (const std::string& part : text) out += part;
    return out;
}

// Builds on a default calibration in a local copy, so *out changes only when the text is valid and
// nothing was refused. A returned text has to be checked first: *refused can still be clear at
// that point.
std::string MakeCalibration(const CalibrationOptions& options, Calibration* out, Status* refused) {
    Calibration c = DefaultCalibration();
    *refused = {};
    if (!options.points.empty()) {
        // SolveThreePoint works from exactly three points; with none, the spatial part keeps its
        // defaults.
        if (options.points.size() != 3) return "--point is given three times (or not at all)";
        for (size_t i = 0; i < 3; ++i) {
            std::string_view from, to;
            if (auto e = SplitAssignment(options.points[i], "--point", &from, &to); !e.empty())
                return e;
            const auto xy = SplitList(from, ',');
            const auto uv = SplitList(to, ',');
            if (xy.size() != 2) return "--point: expected X,Y, got " + Quoted(from);
            if (uv.size() != 2) return "--point: expected U,V";
            long px = 0, py = 0;
            for (auto [text, v] : {std::pair{xy[0], &px}, std::pair{xy[1], &py}}) {
                // The wide limits only establish that this is a whole number. 40000 passes them
                // and then gets the more helpful 16-bit message, and the check also keeps the
                // casts below from changing the value.
                if (auto e = ParseWholeNumber(text, "--point", -2147483647L, 2147483647L, v);
                    !e.empty())
                    return e;
                if (*v < -32768 || *v > 32767)
                    return "--point: pixel coordinates are 16-bit integers";
            }
            double u = 0, v = 0;
            if (auto e = ParseRealNumber(uv[0], "--point", &u); !e.empty()) return e;
            if (auto e = ParseRealNumber(uv[1], "--point", &v); !e.empty()) return e;
            c.pixel[i][2] = {static_cast<int16_t>(px), static_cast<int16_t>(py)};
            c.calibrated[i][2] = {u, v};
        }
        // A refusal ends the work at once with an empty text, so the units and intensity points
        // after it are not looked at.
        if (Status s = SolveThreePoint(c); !s) {
            *refused = s;
            return {};
        }
        c.mode = kCalThreePoints;
    }
    for (const auto& [name, value, field] :
         {std::tuple{"length-unit", &options.lengthUnit, &c.lengthUnit},
          std::tuple{"area-unit", &options.areaUnit, &c.areaUnit},
          std::tuple{"intensity-unit", &options.intensityUnit, &c.intensityUnit}}) {
        // A unit that was not given keeps its default, while one given as an empty word replaces
        // it.
        if (!*value) continue;
        if ((*value)->size() >= kCalTextField)
            return std::string("--") + name + " is longer than 39 characters";
        *field = **value;
    }
    const auto& levels = options.intensity;
    if (levels.size() == 1) return "--intensity needs at least two points";
    std::vector<std::pair<double, double>> pairs;
    for (const std::string& level : levels) {
        std::string_view from, to;
        if (auto e = SplitAssignment(level, "--intensity", &from, &to); !e.empty()) return e;
        double g = 0, v = 0;
        // The two-point function takes integer grey levels, so these must be whole and within 0 to
        // 255. With three or more points the level may be any finite number.
        if (levels.size() == 2) {
            long whole = 0;
            if (auto e = ParseWholeNumber(from, "--intensity", 0, 255, &whole); !e.empty())
                return e;
            g = static_cast<double>(whole);
        } else if (auto e = ParseRealNumber(from, "--intensity", &g); !e.empty()) {
            return e;
        }
        if (auto e = ParseRealNumber(to, "--intensity", &v); !e.empty()) return e;
        pairs.emplace_back(g, v);
    }
    // Two points go straight to the two-point fit. More are copied to a scratch worksheet, levels
    // in column 0 and values in column 1, because the many-point fit reads its data from columns.
    // With no points neither runs and the default intensity stays.
    if (pairs.size() == 2) {
        *refused =
            TwoPointIntensityCalibration(c, static_cast<int>(pairs[0].first), pairs[0].second,
                                         static_cast<int>(pairs[1].first), pairs[1].second);
    } else if (pairs.size() > 2) {
        Worksheet sheet;
        for (size_t i = 0; i < pairs.size(); ++i) {
            sheet.PutWorksheetValue(static_cast<int>(i), 0, pairs[i].first);
            sheet.PutWorksheetValue(static_cast<int>(i), 1, pairs[i].second);
        }
        *refused = ManyPointIntensityCalibration(c, sheet, 0, 1);
    }
    if (refused->ok()) *out = c;
    return {};
}

}  // namespace orvel
