#include "cli/cli_prompter.h"

#include <cstdio>
#include <string>

namespace orvel::cli {

int CliPrompter::Show(const Message& message) {
    std::string text = message.text;
    for (char& c : text)
        if (c == '\n') c = ' ';
    const int type = message.style & kButtonMask;
    const bool question = type == kButtonsYesNo || type == kButtonsYesNoCancel;
    // A question is shown with the answer it got, so that a log reads as what happened.
    std::fprintf(stderr, "orvel-cli: %s%s\n", text.c_str(), question ? " [Yes]" : "");
    return question ? kAnswerYes : kAnswerOk;
}

}  // namespace orvel::cli
