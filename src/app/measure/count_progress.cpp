/*
 * Wraps the shell's progress box so that it can vanish and return during a count. Range and texts
 * are cached here, and Step replays them into each box it has to create. CountPrompter shares the
 * same object and closes the box before passing a message on.
 */
#include "app/measure/count_progress.h"

#include "app/shell/shell_services.h"

namespace orvel {

CountProgress::CountProgress(ShellDialogs& dialogs, std::string title)
    : dialogs_(dialogs), title_(std::move(title)) {
    box_ = dialogs_.MakeProgress(title_);
}

CountProgress::~CountProgress() = default;

bool CountProgress::Step(int64_t done, int64_t total) {
    // A Cancel pressed in a box that has since closed still stands.
    if (cancelled_) return true;
    if (!box_) {
        box_ = dialogs_.MakeProgress(title_);
        // Only values that were set are replayed; otherwise the new box keeps its own defaults.
        if (ranged_) box_->SetRange(from_, to_);
        if (texted_) box_->SetText(title_, line_);
    }
    cancelled_ = box_->Step(done, total);
    return cancelled_;
}

void CountProgress::SetRange(int fromPercent, int toPercent) {
    from_ = fromPercent;
    to_ = toPercent;
    ranged_ = true;
    if (box_) box_->SetRange(from_, to_);
}

void CountProgress::SetText(const std::string& title, const std::string& line) {
    title_ = title;
    line_ = line;
    texted_ = true;
    if (box_) box_->SetText(title_, line_);
}

void CountProgress::Close() {
    box_.reset();
}

CountPrompter::CountPrompter(Prompter& inner, CountProgress& progress)
    : inner_(inner), progress_(progress) {
    // Copied once, so a later change in the inner prompter is not followed.
    techSuppMode = inner.techSuppMode;
}

int CountPrompter::Show(const Message& message) {
    progress_.Close();
    return inner_.Show(message);
}

}  // namespace orvel
