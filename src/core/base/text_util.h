#pragma once
// Small text helpers shared by the readers of text files.

#include <string_view>

namespace orvel {

/// A space or a tab.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

/// `s` without leading and trailing blanks.
constexpr std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace orvel
