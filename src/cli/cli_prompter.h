#pragma once
// How the batch tool meets a command's notes and questions: nobody is there to answer.

#include "core/base/prompter.h"

namespace orvel::cli {

/// Prints every note and question on standard error ("orvel-cli: text", on one line) and
/// answers each question with its default button, Yes, printed after it as " [Yes]": the
/// command line already said what to do.
class CliPrompter final : public Prompter {
  public:
    int Show(const Message& message) override;
};

}  // namespace orvel::cli
