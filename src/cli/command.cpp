/*
 * Gives the batch commands their common ground: a registry by name, command-line parsing, strict
 * number parsing, and output helpers for errors, progress and JSON. Static Register objects fill
 * the registry, and the option names a command declares tell Args how to read its line. Malformed
 * input is thrown as UsageError, while Fail prints a run-time failure and returns the exit status
 * for it. The quiet switch is shared by the whole process: Args sets it and the progress bar reads
 * it.
 */
#include "cli/command.h"

#include "core/base/parallel.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "core/base/messages.h"

namespace orvel::cli {

namespace {
// A function-local static is built on first use. Register objects in other source files run in no
// fixed order before main, so a plain global map might not exist yet when the first one inserts.
std::map<std::string, Command>& Registry() {
    static std::map<std::string, Command> commands;
    return commands;
}
bool gQuiet = false;

class BarProgress final : public Progress {
  public:
    bool Step(int64_t done, int64_t total) override {
        // A total of zero or less would make the division below meaningless, so it draws nothing.
        if (gQuiet || !isatty(STDERR_FILENO) || total <= 0) return false;
        // Maps the step's share into the current range, multiplying before dividing to keep the
        // fraction: 30 of 200 in the range 50 to 100 gives 50 + 50 * 30 / 200 = 57.
        const int pct =
            static_cast<int>(from_ + (to_ - from_) * std::clamp<int64_t>(done, 0, total) / total);
        // Callers may step far more often than the percentage moves; only a new value is drawn.
        if (pct == last_) return false;
        last_ = pct;
        const int width = 40, fill = pct * width / 100;
        // The carriage return redraws the same line. The first field cuts the hashes to the filled
        // part and the second pads the rest: 57% gives 22 hashes and 18 spaces.
        std::fprintf(stderr, "\r[%.*s%*s] %3d%%", fill, "########################################",
                     width - fill, "", pct);
        if (pct >= 100) std::fputc('\n', stderr);
        std::fflush(stderr);
        return false;
    }
    void SetRange(int fromPercent, int toPercent) override {
        from_ = fromPercent;
        to_ = toPercent;
    }

  private:
    // -1 is no real percentage, so the first 0% is drawn too.
    int last_ = -1, from_ = 0, to_ = 100;
};
}  // namespace

Register::Register(Command command) {
    // emplace keeps the entry already there, so a second command with the same name is ignored.
    Registry().emplace(command.name, std::move(command));
}
const std::map<std::string, Command>& Commands() {
    return Registry();
}

// Reads the line once from left to right. Both name lists are copies, so the options common to all
// commands can be added to them here. "erode p.ov1 --iterations=3" gives two positionals and one
// option.
Args::Args(std::vector<std::string> argv, std::vector<std::string> valued,
           std::vector<std::string> flags) {
    valued.push_back("csv");
    valued.push_back("threads");
    flags.push_back("quiet");
    flags.push_back("json");
    auto has = [](const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        // Everything after a bare "--" is positional, even when it starts with a dash.
        if (a == "--") {
            for (++i; i < argv.size(); ++i) positionals_.push_back(argv[i]);
            break;
        }
        std::string name, value;
        bool inlineValue = false;
        if (a.rfind("--", 0) == 0) {
            name = a.substr(2);
            // Splits at the first equals sign only, so "--point=1,2=3,4" keeps "1,2=3,4" as its
            // value.
            if (auto eq = name.find('='); eq != std::string::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
                inlineValue = true;
            }
        } else if (a == "-o") {
            name = "o";
        } else if (a == "-j") {
            name = "jobs";
        } else if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9')) {
            // A dash followed by a digit, such as "-5", is a positional, and so is a lone "-".
            throw UsageError{"unknown option " + a};
        } else {
            positionals_.push_back(a);
            continue;
        }
        // Both spellings share the key "o", which is accepted without being declared.
        if (name == "o" || name == "output") name = "o";
        if (name == "o" || has(valued, name)) {
            if (!inlineValue) {
                if (i + 1 >= argv.size()) throw UsageError{"option " + a + " needs a value"};
                // The next argument is taken whatever it looks like, so a value may begin with a
                // minus sign.
                value = argv[++i];
            }
            options_.emplace(name, value);
            // The multimap groups values by name; this list keeps the order across different
            // names.
            sequence_.emplace_back(name, value);
        } else if (has(flags, name)) {
            if (inlineValue) throw UsageError{"option --" + name + " takes no value"};
            flags_.push_back(name);
        } else {
            throw UsageError{"unknown option " + a};
        }
    }
    // These two take effect during parsing, before the command has an Args to run with.
    if (flag("quiet")) SetQuiet(true);
    if (const auto threads = option("threads"))
        SetThreadCount(static_cast<int>(ParseInteger(*threads, "--threads", 0, 1024)));
}

bool Args::flag(const std::string& name) const {
    return std::find(flags_.begin(), flags_.end(), name) != flags_.end();
}

std::optional<std::string> Args::option(const std::string& name) const {
    auto range = options_.equal_range(name);
    if (range.first == range.second) return std::nullopt;
    // Equal keys stay in insertion order, so the last element is the one given last: "--iterations
    // 1 --iterations 4" yields 4.
    auto last = range.second;
    --last;
    return last->second;
}

std::vector<std::string> Args::all(const std::string& name) const {
    std::vector<std::string> out;
    auto range = options_.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
    return out;
}

std::string Args::require(const std::string& name) const {
    if (auto v = option(name)) return *v;
    throw UsageError{name == "o" ? "missing output: -o FILE" : "missing option --" + name};
}

const std::string& Args::positional(size_t i, const char* what) const {
    if (i >= positionals_.size()) throw UsageError{std::string("missing ") + what};
    return positionals_[i];
}

void Args::expectPositionals(size_t min, size_t max) const {
    if (positionals_.size() < min) throw UsageError{"too few arguments"};
    if (positionals_.size() > max)
        throw UsageError{"unexpected argument '" + positionals_[max] + "'"};
}

// Only a given value is checked against lo and hi; the fallback is returned as it is.
long Args::integer(const std::string& name, long fallback, long lo, long hi) const {
    auto v = option(name);
    if (!v) return fallback;
    return ParseInteger(*v, ("--" + name).c_str(), lo, hi);
}

double Args::real(const std::string& name, double fallback) const {
    auto v = option(name);
    if (!v) return fallback;
    return ParseReal(*v, ("--" + name).c_str());
}

long ParseInteger(const std::string& text, const char* what, long lo, long hi) {
    long v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    // from_chars does not accept a leading plus sign, so it is skipped by hand.
    if (b != e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, v);
    // Stopping before the end rejects "12x"; a number too large for long also sets ec and gets the
    // same message.
    if (ec != std::errc() || p != e || text.empty())
        throw UsageError{std::string(what) + ": '" + text + "' is not a whole number"};
    if (v < lo || v > hi)
        throw UsageError{std::string(what) + ": " + text + " is outside " + std::to_string(lo) +
                         " … " + std::to_string(hi)};
    return v;
}

double ParseReal(const std::string& text, const char* what) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must be used up, and the finite check turns away "inf", "nan" and overflows
    // such as 1e999.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v))
        throw UsageError{std::string(what) + ": '" + text + "' is not a number"};
    return v;
}

// An empty piece, as in "1,,2" or after a trailing comma, reaches ParseInteger and is refused
// there, so the result holds at least one number.
std::vector<long> ParseList(const std::string& text, const char* what) {
    std::vector<long> out;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        out.push_back(
            ParseInteger(text.substr(start, comma - start), what, -2147483647L, 2147483647L));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

std::pair<long, long> ParsePair(const std::string& text, const char* what) {
    auto v = ParseList(text, what);
    if (v.size() != 2) throw UsageError{std::string(what) + ": expected X,Y, got '" + text + "'"};
    return {v[0], v[1]};
}

int Fail(const std::string& text) {
    std::fprintf(stderr, "orvel-cli: %s\n", text.c_str());
    return kExitFailed;
}

int Fail(const Status& status, const std::string& context) {
    std::string text = StatusText(status);
    // Line breaks become spaces so that each failure takes one line of the log.
    for (char& c : text)
        if (c == '\n') c = ' ';
    return Fail(context.empty() ? text : context + ": " + text);
}

Progress& TerminalProgress() {
    static BarProgress bar;
    return bar;
}
void SetQuiet(bool quiet) {
    gQuiet = quiet;
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up are copied unchanged instead of comparing as
    // negative and being escaped as control characters.
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string FormatReal(double v) {
    if (!std::isfinite(v)) return {};
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc()) {
        std::snprintf(buf, sizeof buf, "%.17g", v);
        return buf;
    }
    // to_chars writes no terminating zero, so the end pointer sets the length.
    return std::string(buf, p);
}

}  // namespace orvel::cli
