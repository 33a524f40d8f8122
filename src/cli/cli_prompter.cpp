#include "cli/cli_prompter.h"

#include <cstdio>
#include <string>

namespace orvel::cli {

int CliPrompter::Show(const Message& message) {
    std::string text = message.text;
    for (char& c : text)
        if (c == '\n') c = ' ';
    std::fprintf(stderr, "orvel-cli: %s\n", text.c_str());
    const int type = message.style & kButtonMask;
    return (type == kButtonsYesNo || type == kButtonsYesNoCancel) ? kAnswerYes : kAnswerOk;
}

}  // namespace orvel::cli
