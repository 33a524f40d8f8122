#pragma once
// Loading a text of the string table for use in the user interface (titles, list entries,
// labels), with a visible report when the text is missing.

#include <source_location>
#include "core/base/msg.h"

namespace orvel {

class Prompter;

/// The text of string `id`. A missing id reports "Internal Error: %s" with "Invalid string"
/// (msg::InternalError with the text of msg::InvalidString) and gives "Invalid string". The text
/// lives in the table itself, so it stays valid for the life of the program however many strings
/// are loaded after it.
const char* ResString(Prompter& prompter, int id,
                      std::source_location where = std::source_location::current());

}  // namespace orvel
