#pragma once
// The program's string table: every message, caption, title and help text by its number.

#include <span>

namespace orvel {

struct StringEntry {
    int id;
    const char* text;
};

/// The text of string `id`, or nullptr when the table has no such string.
const char* LookupString(int id);

/// The whole table, sorted by id (for checks and for tools that list the texts).
std::span<const StringEntry> StringTable();

}  // namespace orvel
