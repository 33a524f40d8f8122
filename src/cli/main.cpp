// orvel-cli: the program's operations on files, for scripts and checks.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli/command.h"
#include "core/base/file_util.h"

using namespace orvel::cli;

namespace {

// The command list comes from Commands(), so a newly registered command shows up here without any
// change to this text.
void PrintHelp() {
    std::printf(
        "usage: orvel-cli COMMAND [OPTIONS] ARGS\n\n"
        "Runs Orvel's image operations on files. Coordinates: x from the left, y from the\n"
        "bottom row, both from 0. Outputs are written atomically; long work shows a progress\n"
        "bar on a terminal (--quiet silences it). --threads N sets the threads the\n"
        "operations use (0, the default: every core; ORVEL_THREADS also sets it).\n\n"
        "commands:\n");
    for (const auto& [name, cmd] : Commands())
        std::printf("  %-12s %s\n", name.c_str(), cmd.summary);
    std::printf(
        "\n'orvel-cli COMMAND --help' describes a command.\n"
        "Exit status: 0 success, 1 bad input or failed operation, 2 usage error.\n");
}

// What went to standard output only counts once it is out of our buffer: a full disk or
// /dev/full shows here, and the command fails instead of reporting success.
int FinishStdout(int status) {
    // Both tests are needed: fflush reports a failure of this last write, while ferror remembers
    // one from an earlier printf that had already emptied the buffer.
    const bool bad = std::fflush(stdout) != 0 || std::ferror(stdout);
    // Saved at once, because the fprintf below may change errno.
    const int err = errno;
    if (!bad) return status;
    std::fprintf(stderr, "orvel-cli: can't write standard output: %s\n", std::strerror(err));
    // Only a success is turned into a failure; a command that had already failed keeps its own
    // exit code.
    return status == kExitOk ? kExitFailed : status;
}

int RunCommand(const Command& cmd, const std::string& name, const std::vector<std::string>& args) {
    // Args is built inside the try block, so a bad option is reported in the same way as a
    // UsageError thrown by the command itself.
    try {
        const Args parsed(args, cmd.valued, cmd.flags);
        return cmd.run(parsed);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "orvel-cli %s: %s\n%s\n", name.c_str(), e.message.c_str(), cmd.usage);
        return kExitUsage;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "orvel-cli %s: out of memory\n", name.c_str());
        return kExitFailed;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvel-cli %s: %s\n", name.c_str(), e.what());
        return kExitFailed;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Called first, before any command can begin to write an output file.
    orvel::RemoveTempsOnSignals();
    std::vector<std::string> args(argv + 1, argv + argc);
    // Running without a command prints the help but still counts as a usage error, whereas asking
    // for help succeeds.
    if (args.empty()) {
        PrintHelp();
        return kExitUsage;
    }
    // A copy, not a reference: the erase below shifts the elements, and a reference to the first
    // would then name another argument.
    const std::string name = args.front();
    if (name == "--help" || name == "-h" || name == "help") {
        PrintHelp();
        return FinishStdout(kExitOk);
    }
    if (name == "--version") {
        std::printf("orvel-cli %s\n", ORVEL_VERSION);
        return FinishStdout(kExitOk);
    }
    const auto& commands = Commands();
    const auto it = commands.find(name);
    if (it == commands.end()) {
        std::fprintf(stderr, "orvel-cli: unknown command '%s' (see orvel-cli --help)\n",
                     name.c_str());
        return kExitUsage;
    }
    const Command& cmd = it->second;
    args.erase(args.begin());
    // Help is looked for among all the arguments before they are parsed, so it works even when
    // required options or files are left out.
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            std::printf("%s\n", cmd.usage);
            return FinishStdout(kExitOk);
        }
    }
    return FinishStdout(RunCommand(cmd, name, args));
}
