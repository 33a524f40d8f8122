/*
 * Builds messages from report ids or statuses and hands them to a Prompter, whose Show supplies
 * the answer. MessageBoxById returns that answer, while the two Report functions drop it and
 * return an id for the caller to pass on. The scripted and silent prompters answer without a user,
 * choosing the default from the button bits of the style.
 */
#include "core/base/prompter.h"

namespace orvel {

int MessageBoxById(Prompter& prompter, int id, int style, MessageArg arg, const char* caption,
                   std::source_location where) {
    Message m = ComposeMessage(id, arg, style, caption ? caption : kAppTitle, prompter.techSuppMode,
                               static_cast<int>(where.line()), where.file_name());
    // Only a plain OK box without an icon gets the warning icon; a question without one stays as
    // the caller styled it.
    if ((m.style & kIconMask) == 0 && (m.style & kButtonMask) == kButtonOk) m.style |= kIconWarning;
    return prompter.Show(m);
}

int ReportCancelled(Prompter& prompter, std::source_location where) {
    MessageBoxById(prompter, msg::OperationCanceled, kButtonOk | kIconInformation, {},
                   "Operation Cancelled", where);
    return msg::OperationCanceled;
}

int ReportStatus(Prompter& prompter, const Status& status) {
    if (status.ok()) return 0;
    if (status.cancelled()) {
        MessageBoxById(prompter, msg::OperationCanceled, kButtonOk | kIconInformation, {},
                       "Operation Cancelled");
        return msg::OperationCanceled;
    }
    // Composed here rather than through MessageBoxById, so that the report carries the line and
    // file stored in the status.
    Message m = ComposeMessage(status.id(), status.arg(), kButtonOk | kIconWarning, kAppTitle,
                               prompter.techSuppMode, status.line(), status.file());
    prompter.Show(m);
    return status.id();
}

// Logs the message before answering, then takes answers from the front in the order pushed. With
// one scripted answer, the second call already gets the default.
int ScriptedPrompter::Show(const Message& message) {
    log_.push_back(message);
    if (!answers_.empty()) {
        const int a = answers_.front();
        answers_.pop_front();
        return a;
    }
    const int type = message.style & kButtonMask;
    return (type == kButtonsYesNo || type == kButtonsYesNoCancel) ? kAnswerYes : kAnswerOk;
}

std::vector<int> ScriptedPrompter::ids() const {
    std::vector<int> out;
    for (const auto& m : log_) out.push_back(m.id);
    return out;
}

int SilentPrompter::Show(const Message& message) {
    const int type = message.style & kButtonMask;
    return (type == kButtonsYesNo || type == kButtonsYesNoCancel) ? kAnswerYes : kAnswerOk;
}

}  // namespace orvel
