#pragma once
// orvel-cli's commands register themselves here; each lives in commands/<name>.cpp.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/progress.h"
#include "core/base/status.h"

namespace orvel::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

/// Thrown for a usage error (exit status 2).
struct UsageError {
    std::string message;
};

/// Parsed arguments: options "--name value" or "--name=value", flags "--name", positionals.
/// Commands declare which options take a value and which are flags; anything else is a
/// usage error.
class Args {
  public:
    Args(std::vector<std::string> argv, std::vector<std::string> valued,
         std::vector<std::string> flags);
    bool flag(const std::string& name) const;
    std::optional<std::string> option(const std::string& name) const;
    /// Every value of a repeatable option, in order.
    std::vector<std::string> all(const std::string& name) const;
    std::string require(const std::string& name) const;
    const std::vector<std::string>& positionals() const { return positionals_; }
    /// Every valued option with its value, in the order given on the command line.
    const std::vector<std::pair<std::string, std::string>>& sequence() const { return sequence_; }
    /// The positional at `i`, or a usage error naming `what`.
    const std::string& positional(size_t i, const char* what) const;
    void expectPositionals(size_t min, size_t max) const;

    long integer(const std::string& name, long fallback, long lo, long hi) const;
    double real(const std::string& name, double fallback) const;

  private:
    std::vector<std::string> positionals_;
    std::multimap<std::string, std::string> options_;
    std::vector<std::pair<std::string, std::string>> sequence_;
    std::vector<std::string> flags_;
};

/// Parses an integer that must lie in lo … hi; a usage error names `what`.
long ParseInteger(const std::string& text, const char* what, long lo, long hi);
double ParseReal(const std::string& text, const char* what);
/// "X,Y" as two integers.
std::pair<long, long> ParsePair(const std::string& text, const char* what);
/// Comma-separated integers.
std::vector<long> ParseList(const std::string& text, const char* what);

struct Command {
    const char* name;
    const char* summary;              ///< one line for the command list
    const char* usage;                ///< full help text of the command
    std::vector<std::string> valued;  ///< options taking a value (without "--")
    std::vector<std::string> flags;   ///< flag options (without "--")
    int (*run)(const Args& args);
};

/// Registers a command at start-up (one static instance per command file).
struct Register {
    explicit Register(Command command);
};

const std::map<std::string, Command>& Commands();

/// Prints "orvel-cli: <text>" on standard error and returns kExitFailed.
int Fail(const std::string& text);
/// Prints a failed status's text (with `context`, e.g. the file, when given).
int Fail(const Status& status, const std::string& context = {});

/// The progress bar on standard error (silent when it is not a terminal or with --quiet).
Progress& TerminalProgress();
void SetQuiet(bool quiet);

/// Writes JSON string literal escaping of `s`.
std::string JsonString(const std::string& s);
/// Shortest round-trip form of a double ("%.17g" fallback); empty for a missing value.
std::string FormatReal(double v);

}  // namespace orvel::cli
