#pragma once
// Composition of user-visible reports from string ids, and the message-box contract.

#include <source_location>
#include <string>
#include <vector>

#include "base/status.h"

namespace orvel {

// Message-box styles (button and icon bits), as the reports name them.
enum MessageStyle : int {
    MB_OK = 0x0000,
    MB_OKCANCEL = 0x0001,
    MB_YESNOCANCEL = 0x0003,
    MB_YESNO = 0x0004,
    MB_ICONERROR = 0x0010,
    MB_ICONQUESTION = 0x0020,
    MB_ICONWARNING = 0x0030,
    MB_ICONINFORMATION = 0x0040,
    MB_TYPEMASK = 0x000F,
    MB_ICONMASK = 0x00F0,
};

// Answers.
enum MessageAnswer : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Classes that wrap a second text.
inline constexpr int kNoteClass = 16050;
inline constexpr int kMissingTextId = 16070;
inline constexpr int kWarningClass = 16090;
inline constexpr int kInternalErrorClass = 16100;
inline constexpr int kFatalErrorClass = 16110;
inline constexpr int kImageErrorClass = 16410;
inline constexpr const char* kAppTitle = "Orvel";

/// Formats `format` (a printf format with at most one conversion) with `arg`. A format
/// without a conversion is returned as it is; a missing argument formats as "" or 0.
std::string FormatMessage(const std::string& format, const MessageArg& arg);

/// Formats `format` with several arguments in order (for texts the caller composes).
std::string FormatMessageArgs(const std::string& format, const std::vector<MessageArg>& args);

/// A composed report, ready to be shown.
struct Message {
    int id = 0;            ///< the id asked for
    MessageArg arg;        ///< its argument
    int style = MB_OK;     ///< style after composition (forced to MB_OK for a missing id)
    std::string caption;   ///< box caption
    std::string text;      ///< final text
};

/// Composes the report `id` with `arg`: a missing id gives 16070 filled with the id and an
/// OK button; 16100 without an argument reads "Internal Error: "; with `techSuppMode` the
/// source position is appended as "%s\n\n(Line %d in %s)".
Message ComposeMessage(int id, const MessageArg& arg, int style, std::string caption,
                       bool techSuppMode, int line, const char* file);

/// The text of string `id` filled with `arg`, or the 16070 text when it is missing.
std::string MessageText(int id, const MessageArg& arg = {});

/// The text of a status (empty for success), e.g. for a terminal.
std::string StatusText(const Status& status);

}  // namespace orvel
