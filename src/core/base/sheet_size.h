#pragma once
// The size of the data worksheet. The settings bound their column choices by it, so it lives
// below the worksheet itself.

namespace orvel {

inline constexpr int kSheetRows = 65500;
inline constexpr int kSheetColumns = 16300;

}  // namespace orvel
