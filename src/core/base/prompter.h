#pragma once
// Showing reports and asking questions. The program shows them in message boxes, the batch
// tool prints them, and tests answer from a script and keep a log.

#include <deque>
#include <source_location>
#include <vector>

#include "core/base/messages.h"

namespace orvel {

class Prompter {
  public:
    virtual ~Prompter() = default;
    /// Shows a composed message and returns the answer (kAnswerOk, kAnswerCancel, kAnswerYes,
    /// kAnswerNo).
    virtual int Show(const Message& message) = 0;

    /// Whether reports carry their source position (the `TechSuppMode` setting).
    bool techSuppMode = false;
};

/// Composes report `id` with `arg` and shows it through `prompter`. Style 0 shows the warning
/// icon with an OK button.
int MessageBoxById(Prompter& prompter, int id, int style = kButtonOk, MessageArg arg = {},
                   const char* caption = kAppTitle,
                   std::source_location where = std::source_location::current());

/// Shows a status that has not been reported yet; returns the status id unchanged so callers
/// can pass it upward. A cancelled status shows the cancel report ("Operation Cancelled").
int ReportStatus(Prompter& prompter, const Status& status);

/// Shows the cancel report and returns msg::OperationCanceled.
int ReportCancelled(Prompter& prompter,
                    std::source_location where = std::source_location::current());

/// Answers from a script, records every message. With an empty script it answers the
/// default button: kAnswerOk for OK boxes, kAnswerYes for questions.
class ScriptedPrompter : public Prompter {
  public:
    ScriptedPrompter() = default;
    explicit ScriptedPrompter(std::initializer_list<int> answers) : answers_(answers) {}
    int Show(const Message& message) override;

    void Push(int answer) { answers_.push_back(answer); }
    const std::vector<Message>& log() const { return log_; }
    std::vector<int> ids() const;
    void Clear() { log_.clear(); }

  private:
    std::deque<int> answers_;
    std::vector<Message> log_;
};

/// Answers every question with its default and shows nothing (for batch use).
class SilentPrompter : public Prompter {
  public:
    int Show(const Message& message) override;
};

}  // namespace orvel
