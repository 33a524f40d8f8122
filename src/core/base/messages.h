#pragma once
// Composition of user-visible reports from string ids, and the message-box contract.

#include <source_location>
#include <string>
#include <vector>

#include "core/base/msg.h"
#include "core/base/status.h"

namespace orvel {

// Message-box styles (button and icon bits), as the reports name them.
enum MessageStyle : int {
    kButtonOk = 0x0000,
    kButtonsOkCancel = 0x0001,
    kButtonsYesNoCancel = 0x0003,
    kButtonsYesNo = 0x0004,
    kIconError = 0x0010,
    kIconQuestion = 0x0020,
    kIconWarning = 0x0030,
    kIconInformation = 0x0040,
    kButtonMask = 0x000F,
    kIconMask = 0x00F0,
};

// Answers.
enum MessageAnswer : int { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

// Classes that wrap a second text.
inline constexpr const char* kAppTitle = "Orvel";

/// Formats `format` (a printf format with at most one conversion) with `arg`. A format
/// without a conversion is returned as it is; a missing argument formats as "" or 0.
std::string FormatMessage(const std::string& format, const MessageArg& arg);

/// Formats `format` with several arguments in order (for texts the caller composes).
std::string FormatMessageArgs(const std::string& format, const std::vector<MessageArg>& args);

/// A composed report, ready to be shown.
struct Message {
    int id = 0;             ///< the id asked for
    MessageArg arg;         ///< its argument
    int style = kButtonOk;  ///< style after composition (forced to kButtonOk for a missing id)
    std::string caption;    ///< box caption
    std::string text;       ///< final text
};

/// Composes the report `id` with `arg`: a missing id gives msg::MissingErrorText filled with the id
/// and an OK button; msg::InternalError without an argument reads "Internal Error: "; with
/// `techSuppMode` the source position is appended as "%s\n\n(Line %d in %s)".
Message ComposeMessage(int id, const MessageArg& arg, int style, std::string caption,
                       bool techSuppMode, int line, const char* file);

/// The text of string `id` filled with `arg`, or the msg::MissingErrorText text when it is missing.
std::string MessageText(int id, const MessageArg& arg = {});

/// The text of a status (empty for success), e.g. for a terminal.
std::string StatusText(const Status& status);

}  // namespace orvel
