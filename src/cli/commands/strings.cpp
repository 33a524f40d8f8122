// `orvel-cli strings`: lists the string table (id and text), for translators and checks.

#include <cstdio>

#include "cli/command.h"
#include "core/base/string_table.h"

namespace orvel::cli {
namespace {

int Run(const Args& args) {
    args.expectPositionals(0, 0);
    for (const auto& e : StringTable()) {
        std::string t = e.text;
        std::string esc;
        for (char c : t) esc += c == '\n' ? std::string("\\n") : std::string(1, c);
        std::printf("%d\t%s\n", e.id, esc.c_str());
    }
    return kExitOk;
}

const Register reg(
    {"strings",
     "list the message texts by id",
     "usage: orvel-cli strings\n\nPrints every message text with its id, one per line.",
     {},
     {},
     &Run});

}  // namespace
}  // namespace orvel::cli
