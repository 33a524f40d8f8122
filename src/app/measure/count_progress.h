#pragma once
// The progress box of a count, which never stands in front of the count's own messages: it
// closes before any message is shown and opens again when the work goes on, at the part of
// the bar and with the texts it had.

#include <memory>
#include <string>

#include "core/base/progress.h"
#include "core/base/prompter.h"

namespace orvel {

class ShellDialogs;

class CountProgress : public Progress {
  public:
    CountProgress(ShellDialogs& dialogs, std::string title);
    ~CountProgress() override;

    bool Step(int64_t done, int64_t total) override;
    void SetRange(int fromPercent, int toPercent) override;
    void SetText(const std::string& title, const std::string& line) override;
    /// Closes the box now (the next step opens a new one).
    void Close();
    bool shown() const { return box_ != nullptr; }

  private:
    ShellDialogs& dialogs_;
    std::string title_, line_;
    int from_ = 0, to_ = 100;
    bool ranged_ = false, texted_ = false;
    bool cancelled_ = false;
    std::unique_ptr<Progress> box_;
};

/// Shows messages through `inner` after closing `progress`.
class CountPrompter : public Prompter {
  public:
    CountPrompter(Prompter& inner, CountProgress& progress);
    int Show(const Message& message) override;

  private:
    Prompter& inner_;
    CountProgress& progress_;
};

}  // namespace orvel
