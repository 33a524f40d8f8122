/*
 * Runs a small assignment language over a worksheet, with muParser evaluating the right sides. The
 * program is split into statements, and each one has its target parsed, its right side translated
 * into variables muParser can bind, and its result written to a staging copy of the sheet. Later
 * statements therefore see the results of earlier ones. Errors travel as a Fault carrying a
 * position in the statement, cancellation as a thrown Status, and RunTransform turns both into its
 * return value. The caller's sheet is replaced only after the last statement succeeds.
 */
#include "core/worksheet/worksheet_transform.h"

#include <muParser.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <regex>
#include <vector>

#include "core/base/msg.h"
#include "core/worksheet/worksheet_statistics.h"

namespace orvel {

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Thrown by the parsing and evaluation helpers and caught in RunTransform. A position of -1 means
// the thrower does not know the place, and evaluate fills it in.
struct Fault {
    int position;  // 0-based inside the statement
    std::string message;
};

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

struct Statement {
    std::string text;
    int number = 0;
};

// Splits at ";" and line breaks, dropping comments and blank statements.
std::vector<Statement> SplitStatements(std::string_view program) {
    std::vector<Statement> out;
    std::string current;
    bool comment = false;
    auto flush = [&] {
        bool blank = true;
        for (char c : current) blank = blank && (IsBlank(c) || c == ' ');
        // Numbers count kept statements only, so in "a;;b" the statement b is number 2. The text
        // keeps its leading blanks, so positions are counted from just after the separator.
        if (!blank) out.push_back({current, static_cast<int>(out.size()) + 1});
        current.clear();
    };
    for (char c : program) {
        if (c == '\n') {
            // A comment ends only at a line break; a ";" inside it does not split.
            comment = false;
            flush();
        } else if (comment) {
            continue;
        } else if (c == '#') {
            comment = true;
        } else if (c == ';') {
            flush();
        } else {
            current += c;
        }
    }
    flush();
    return out;
}

// Reads blanks, then a whole positive number at `i`; advances `i`.
bool ReadNumber(const std::string& s, size_t& i, long& value) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    const size_t start = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    // At most nine digits are taken, so std::stol cannot overflow even a 32-bit long. Zero is
    // accepted here and is refused by the callers' range checks.
    if (i == start || i - start > 9) return false;
    value = std::stol(s.substr(start, i - start));
    return true;
}

bool Expect(const std::string& s, size_t& i, char c) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    if (i >= s.size() || s[i] != c) return false;
    ++i;
    return true;
}

// "col(n)" starting at `i` (at the "c"); on success `i` is past the ")".
bool ReadColRef(const std::string& s, size_t& i, long& column) {
    // The name must end after "col", so a longer name such as "col2" or "column" is no reference.
    if (s.compare(i, 3, "col") != 0 || (i + 3 < s.size() && IsNameChar(s[i + 3]))) return false;
    // Parsing works on a copy, which leaves i untouched on failure and lets the caller try another
    // reading.
    size_t j = i + 3;
    if (!Expect(s, j, '(') || !ReadNumber(s, j, column) || !Expect(s, j, ')')) return false;
    i = j;
    return true;
}

// The order is tied to the case numbers in StatValue and to the indices 6, 7 and 8 tested in
// Translate; change them together.
const char* const kStatNames[] = {"mean",   "sd",  "se",  "count", "missing",
                                  "median", "sum", "min", "max"};

double StatValue(const ColumnStatistics& s, int which) {
    switch (which) {
        case 0:
            return s.mean;
        case 1:
            return s.sd;
        case 2:
            return s.se;
        case 3:
            return static_cast<double>(s.count);
        case 4:
            return static_cast<double>(s.missing);
        case 5:
            return s.median;
        case 6:
            return s.sum;
        case 7:
            return s.min;
        default:
            return s.max;
    }
}

struct Expression {
    std::string text;                        // for muParser
    std::vector<int> origin;                 // statement position of each character of `text`
    // The index k in this list is the K of the variable _cK, and RunStatement fills colValues in
    // the same order.
    std::vector<int> columns;                // 0-based columns used as col(n), in variable order
    std::vector<std::pair<int, int>> stats;  // (column, statistic) in variable order
};

// Gives each emitted character the same statement position, keeping text and origin equally long.
// For "col(3) = col(1) * 2" the text is "_c0 * 2" and the origins are 9, 9, 9, 15, 16, 17, 18.
void Emit(Expression& e, const std::string& s, int at) {
    e.text += s;
    e.origin.insert(e.origin.end(), s.size(), at);
}

// Turns the right side into muParser's language: col(n) becomes the variable _cK and
// stat(col(n)) the variable _sK.
Expression Translate(const std::string& stmt, size_t from, int columnCount) {
    Expression e;
    size_t i = from;
    auto checkColumn = [&](long c, size_t at) {
        // The range is checked while the number is still 1-based, so the message shows it as the
        // user typed it.
        if (c < 1 || c > columnCount)
            throw Fault{static_cast<int>(at), "column " + std::to_string(c) +
                                                  " is outside the sheet (1 to " +
                                                  std::to_string(columnCount) + ")"};
        return static_cast<int>(c - 1);
    };
    // A column used repeatedly shares one variable, so it is read once per row: col(2) + col(2)
    // becomes _c0 + _c0.
    auto columnVar = [&](int c) {
        for (size_t k = 0; k < e.columns.size(); ++k)
            if (e.columns[k] == c) return "_c" + std::to_string(k);
        e.columns.push_back(c);
        return "_c" + std::to_string(e.columns.size() - 1);
    };
    while (i < stmt.size()) {
        const char ch = stmt[i];
        if (!IsNameChar(ch) || std::isdigit(static_cast<unsigned char>(ch))) {
            // Numbers (with their exponents) pass through whole so "1e5" stays one token.
            if (std::isdigit(static_cast<unsigned char>(ch)) || ch == '.') {
                const size_t start = i;
                // A sign belongs to the number only directly after e or E, so "1e-5" is one token
                // while "1-5" stops at the minus.
                while (i < stmt.size() && (IsNameChar(stmt[i]) || stmt[i] == '.' ||
                                           ((stmt[i] == '+' || stmt[i] == '-') &&
                                            (stmt[i - 1] == 'e' || stmt[i - 1] == 'E'))))
                    ++i;
                // Emitting one character at a time gives each its own origin, so an error inside a
                // number can be located exactly.
                for (size_t k = start; k < i; ++k)
                    Emit(e, std::string(1, stmt[k]), static_cast<int>(k));
                continue;
            }
            Emit(e, std::string(1, ch), static_cast<int>(i));
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < stmt.size() && IsNameChar(stmt[i])) ++i;
        const std::string name = stmt.substr(start, i - start);
        if (name == "col") {
            size_t j = start;
            long c;
            if (!ReadColRef(stmt, j, c))
                throw Fault{static_cast<int>(start), "col() takes one column number, as in col(2)"};
            Emit(e, columnVar(checkColumn(c, start)), static_cast<int>(start));
            i = j;
            continue;
        }
        // The name may be a statistic, and this becomes its index in kStatNames. A statistic is
        // recognised only when its whole argument is one col(n).
        int stat = -1;
        for (int k = 0; k < static_cast<int>(std::size(kStatNames)); ++k)
            if (name == kStatNames[k]) stat = k;
        if (stat >= 0) {
            size_t j = i;
            long c;
            size_t colAt = j;
            while (colAt < stmt.size() && IsBlank(stmt[colAt])) ++colAt;
            if (Expect(stmt, j, '(')) {
                while (j < stmt.size() && IsBlank(stmt[j])) ++j;
                colAt = j;
                // For min(col(1), 2) the closing parenthesis is not found after the reference.
                // Only j has moved, so the name is then emitted as it stands and the loop
                // translates the arguments normally.
                if (ReadColRef(stmt, j, c) && Expect(stmt, j, ')')) {
                    const int column = checkColumn(c, colAt);
                    e.stats.emplace_back(column, stat);
                    Emit(e, "_s" + std::to_string(e.stats.size() - 1), static_cast<int>(start));
                    i = j;
                    continue;
                }
            }
            if (stat != 6 && stat != 7 && stat != 8)  // sum, min and max are also muParser's
                throw Fault{static_cast<int>(start),
                            name + "() takes one column, as in " + name + "(col(1))"};
        }
        // Other names, such as row and cell, pass through for muParser to resolve.
        Emit(e, name, static_cast<int>(start));
    }
    return e;
}

// Shared between evaluate and CellFunction: the flag is cleared before each evaluation and tells
// afterwards whether a cell() call met a cell without a number.
struct CellContext {
    const Worksheet* sheet = nullptr;
    bool missing = false;
};

// Callback for cell(c, r), column first and both 1-based. A cell without a number yields NaN so
// that evaluation can go on, and the flag it sets makes the result empty.
mu::value_type CellFunction(void* data, mu::value_type c, mu::value_type r) {
    auto* ctx = static_cast<CellContext*>(data);
    // Written as a negated range test so that NaN arguments, for which every comparison is false,
    // are rejected before the casts to int.
    if (!(c >= 1 && c <= ctx->sheet->columnCount() && r >= 1 && r <= ctx->sheet->rowCount()) ||
        c != std::floor(c) || r != std::floor(r)) {
        char text[96];
        std::snprintf(text, sizeof text, "cell(%g, %g) is not a cell of the sheet", c, r);
        throw Fault{-1, text};
    }
    bool number = false;
    const double v =
        ctx->sheet->GetWorksheetValue(static_cast<int>(r) - 1, static_cast<int>(c) - 1, &number);
    if (!number) ctx->missing = true;
    return number ? v : kNan;
}

// Removes the position muParser writes into its message, since that counts characters of the
// translated text and RunTransform reports one in the user's statement.
std::string CleanMuMessage(const std::string& msg) {
    static const std::regex pos(R"(\s*at (expression )?position \d+)");
    return std::regex_replace(msg, pos, "");
}

// Finds the one assignment "=" (not part of ==, <=, >=, !=).
size_t FindAssignment(const std::string& s) {
    size_t found = std::string::npos;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '=') continue;
        const char prev = i > 0 ? s[i - 1] : '\0';
        const char next = i + 1 < s.size() ? s[i + 1] : '\0';
        if (next == '=') {
            // Steps over the second "=" so that it is not taken for an assignment. In "col(3) =
            // col(1) == 2" only the one at index 7 is found.
            ++i;
            continue;
        }
        if (prev == '<' || prev == '>' || prev == '!') continue;
        if (found != std::string::npos)
            throw Fault{static_cast<int>(i), "a statement holds one \"=\""};
        found = i;
    }
    return found;
}

// Executes one statement against stage. The target and the whole right side are checked before
// anything is written, and a column target gets its cells only once all its rows have been
// computed.
void RunStatement(Worksheet& stage, const std::string& stmt, Progress& progress) {
    const size_t eq = FindAssignment(stmt);
    size_t first = 0;
    while (first < stmt.size() && IsBlank(stmt[first])) ++first;
    if (eq == std::string::npos)
        throw Fault{static_cast<int>(first),
                    "a statement assigns to col(n) or cell(c, r), as in col(3) = col(1) * 2"};
    // The target.
    size_t i = first;
    long targetColumn = 0, targetRow = 0;
    bool wholeColumn;
    if (ReadColRef(stmt, i, targetColumn)) {
        wholeColumn = true;
    } else if (stmt.compare(first, 4, "cell") == 0) {
        i = first + 4;
        if (!Expect(stmt, i, '(') || !ReadNumber(stmt, i, targetColumn) || !Expect(stmt, i, ',') ||
            !ReadNumber(stmt, i, targetRow) || !Expect(stmt, i, ')'))
            throw Fault{static_cast<int>(first), "the target cell is written cell(column, row)"};
        wholeColumn = false;
        if (targetRow < 1 || targetRow > stage.rowCount())
            throw Fault{static_cast<int>(first), "row " + std::to_string(targetRow) +
                                                     " is outside the sheet (1 to " +
                                                     std::to_string(stage.rowCount()) + ")"};
    } else {
        throw Fault{static_cast<int>(first), "the left side must be col(n) or cell(c, r)"};
    }
    while (i < eq && IsBlank(stmt[i])) ++i;
    // Catches leftovers between target and "=", as in "col(1) + 2 = 3". It also catches a target
    // that runs past the first "=".
    if (i != eq) throw Fault{static_cast<int>(i), "unexpected text before \"=\""};
    if (targetColumn < 1 || targetColumn > stage.columnCount())
        throw Fault{static_cast<int>(first), "column " + std::to_string(targetColumn) +
                                                 " is outside the sheet (1 to " +
                                                 std::to_string(stage.columnCount()) + ")"};
    size_t rhs = eq + 1;
    while (rhs < stmt.size() && IsBlank(stmt[rhs])) ++rhs;
    if (rhs >= stmt.size()) throw Fault{static_cast<int>(eq), "nothing follows \"=\""};

    const Expression e = Translate(stmt, rhs, stage.columnCount());
    // muParser keeps the addresses of these elements, so both vectors get their final size here
    // and must not be resized while the parser is in use.
    std::vector<double> colValues(e.columns.size());
    std::vector<double> statValues(e.stats.size());
    // One computation serves several statistics of a column: mean(col(1)) and sd(col(1)) share an
    // entry. The values are taken before this statement writes and stay fixed for all its rows.
    std::map<int, ColumnStatistics> statCache;
    for (size_t k = 0; k < e.stats.size(); ++k) {
        const int c = e.stats[k].first;
        auto it = statCache.find(c);
        if (it == statCache.end())
            it = statCache.emplace(c, ComputeColumnStatistics(stage, c)).first;
        statValues[k] = StatValue(it->second, e.stats[k].second);
    }
    double rowVar = 1;
    CellContext ctx{&stage, false};
    mu::Parser parser;
    try {
        parser.DefineVar("row", &rowVar);
        for (size_t k = 0; k < colValues.size(); ++k)
            parser.DefineVar("_c" + std::to_string(k), &colValues[k]);
        for (size_t k = 0; k < statValues.size(); ++k)
            parser.DefineVar("_s" + std::to_string(k), &statValues[k]);
        // The final false forbids muParser to fold calls with constant arguments. Folding cell(1,
        // 2) ahead of time would skip the callback during evaluation, and with it the missing
        // flag.
        parser.DefineFunUserData("cell", CellFunction, &ctx, false);
        parser.SetExpr(e.text);
    } catch (mu::Parser::exception_type& err) {
        // No finer place is worked out for setup errors, so they point at the start of the right
        // side.
        throw Fault{static_cast<int>(rhs), CleanMuMessage(err.GetMsg())};
    }
    // Computes the right side for one 0-based row by refreshing the bound variables and running
    // the parsed expression again. An empty Cell means that some input had no number.
    auto evaluate = [&](int row) -> Cell {
        rowVar = row + 1;
        ctx.missing = false;
        bool missing = false;
        // Each referenced column is read for the row whether or not the expression ends up using
        // it, so one missing number empties the result even in an untaken branch.
        for (size_t k = 0; k < e.columns.size(); ++k) {
            bool number = false;
            colValues[k] = stage.GetWorksheetValue(row, e.columns[k], &number);
            missing = missing || !number;
        }
        double v;
        try {
            v = parser.Eval();
            // A top-level comma, as in "1, 2", gives muParser several results, and the count is
            // known only after Eval.
            if (parser.GetNumResults() != 1)
                throw Fault{static_cast<int>(rhs), "the right side gives more than one value"};
        } catch (mu::Parser::exception_type& err) {
            const int p = err.GetPos();
            // Maps muParser's position in the translated text back to the statement; a position
            // beyond the text, such as an unexpected end, points just past the statement.
            const int at = (p >= 0 && p < static_cast<int>(e.origin.size()))
                               ? e.origin[static_cast<size_t>(p)]
                               : static_cast<int>(stmt.size());
            throw Fault{at, CleanMuMessage(err.GetMsg())};
        } catch (Fault& f) {
            // Faults from CellFunction arrive with -1 and are placed at the start of the right
            // side.
            if (f.position < 0) f.position = static_cast<int>(rhs);
            throw;
        }
        if (missing || ctx.missing) return Cell{};
        return Cell{v};
    };

    const int col = static_cast<int>(targetColumn - 1);
    // For a single target cell, row and the col(n) references take the target's own row: cell(3,
    // 5) = col(1) reads row 5 of column 1. An empty result is stored too.
    if (!wholeColumn) {
        const Cell c = evaluate(static_cast<int>(targetRow - 1));
        stage.PutCell(static_cast<int>(targetRow - 1), col, c);
        return;
    }
    int rows = 0;
    // The longest referenced column sets the row count; shorter ones make the extra rows empty.
    for (int c : e.columns) rows = std::max(rows, stage.ColumnUsedRows(c));
    // Statistics and cell() do not count as column references, so col(2) = mean(col(1)) fills as
    // many rows as the sheet uses.
    if (e.columns.empty()) rows = stage.UsedRows();
    // Results are held back until the loop ends because the expression may read the target,
    // directly or through cell() in another row. Writing at once would feed new values into later
    // rows.
    std::vector<Cell> results(static_cast<size_t>(rows));
    const int64_t every = 4096;
    for (int r = 0; r < rows; ++r) {
        // Progress is reported at rows 0, 4096, 8192 and so on, and a true return cancels. The
        // column has not been touched at that point.
        if (r % every == 0 && progress.Step(r, rows)) throw Status::Cancelled();
        results[static_cast<size_t>(r)] = evaluate(r);
    }
    // The whole column is cleared, not just the computed rows, so old values below a shorter
    // result do not survive.
    stage.ClearRange(col, col, 0, stage.rowCount() - 1);
    for (int r = 0; r < rows; ++r)
        if (!std::holds_alternative<std::monostate>(results[static_cast<size_t>(r)]))
            stage.PutCell(r, col, std::move(results[static_cast<size_t>(r)]));
}

}  // namespace

Status RunTransform(Worksheet& sheet, std::string_view program, TransformError* error) {
    NullProgress none;
    return RunTransform(sheet, program, error, none);
}

// Applies the program as a unit: a fault or a cancellation returns early and discards stage,
// leaving sheet as it was. The error output is filled for faults and for an empty program, but not
// on cancellation or success.
Status RunTransform(Worksheet& sheet, std::string_view program, TransformError* error,
                    Progress& progress) {
    const std::vector<Statement> statements = SplitStatements(program);
    if (statements.empty()) {
        if (error) *error = {0, 0, "there is no statement to run"};
        return Status(msg::Warning, "There is no statement to run.");
    }
    Worksheet stage(sheet);
    for (const Statement& st : statements) {
        try {
            RunStatement(stage, st.text, progress);
        } catch (const Fault& f) {
            // Positions are 0-based inside the code and 1-based for the user, so a fault at 9 is
            // reported as position 10.
            TransformError te{st.number, f.position + 1, f.message};
            if (error) *error = te;
            return Status(msg::Warning, "Statement " + std::to_string(te.statement) +
                                            ", position " + std::to_string(te.position) + ": " +
                                            te.message);
        } catch (const Status& s) {
            // Cancellation is passed on unchanged, without a statement number.
            return s;
        }
    }
    // Reached only when all statements have succeeded; stage must not be used after its contents
    // are moved out.
    sheet.TakeContents(std::move(stage));
    sheet.setModified(true);
    return {};
}

}  // namespace orvel
