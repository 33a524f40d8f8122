/*
 * Looks up an interface text by id. On a miss it shows an internal-error box with the caller's
 * source position and returns the fallback text, so the result is never null.
 */
#include "core/base/res_string.h"

#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/base/string_table.h"

namespace orvel {

namespace {
constexpr const char* kInvalidString = "Invalid string";
}  // namespace

const char* ResString(Prompter& prompter, int id, std::source_location where) {
    if (const char* text = LookupString(id)) return text;
    const char* invalid = LookupString(msg::InvalidString);
    if (!invalid) invalid = kInvalidString;
    MessageBoxById(prompter, msg::InternalError, kButtonOk, MessageArg(invalid), kAppTitle, where);
    return invalid;
}

}  // namespace orvel
