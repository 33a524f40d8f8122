#include "base/res_string.h"

#include "base/messages.h"
#include "base/prompter.h"
#include "base/string_table.h"

namespace orvel {

namespace {
constexpr int kInvalidStringId = 18149;
constexpr const char* kInvalidString = "Invalid string";
}  // namespace

const char* ResString(Prompter& prompter, int id, std::source_location where) {
    if (const char* text = LookupString(id)) return text;
    const char* invalid = LookupString(kInvalidStringId);
    if (!invalid) invalid = kInvalidString;
    MessageBoxById(prompter, kInternalErrorClass, MB_OK, MessageArg(invalid), kAppTitle, where);
    return invalid;
}

}  // namespace orvel
