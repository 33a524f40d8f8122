#pragma once
// Runs orvel-cli in a child process and collects its exit status and output.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.h"

namespace orvel::test {

struct CliResult {
    int status = -1;
    std::string out;  ///< standard output
    std::string err;  ///< standard error
};

inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

/// `args` is the command line after "orvel-cli", already quoted where needed.
inline CliResult RunCli(const std::string& args) {
    static int serial = 0;
    const std::string errFile =
        (temp_dir_detail::Root() / ("cli_err_" + std::to_string(serial++))).string();
    const std::string cmd = ShellQuote(ORVEL_CLI_PATH) + " " + args + " 2>" + ShellQuote(errFile);
    CliResult r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    if (FILE* e = std::fopen(errFile.c_str(), "rb")) {
        while ((n = std::fread(buf.data(), 1, buf.size(), e)) > 0) r.err.append(buf.data(), n);
        std::fclose(e);
    }
    std::remove(errFile.c_str());
    return r;
}

}  // namespace orvel::test
