#pragma once
// The wait cursor's memory: StartWait shows the hourglass and remembers the cursor it
// replaced; EndWait puts that cursor back. Calls come in pairs around long operations and
// nest. The program drives the real cursor from what this object answers.

#include <array>
#include <cstdint>
#include <optional>

namespace orvel {

/// Whatever the program uses to name a cursor (an index into its cursor table, a handle).
using CursorToken = std::uintptr_t;

class WaitStack {
  public:
    static constexpr int kSlots = 50;
    static constexpr int kMaxDepth = kSlots - 1;

    /// Remembers `replaced` in the slot at the current depth and raises the depth while it is
    /// below 49. At depth 49 each further call overwrites slot 49, which is never given back,
    /// so nesting deeper than 49 loses the extra levels. Returns true when the depth rose.
    bool Start(CursorToken replaced);

    /// With a depth above 0: lowers it and returns the cursor stored in that slot, which the
    /// program sets again. At depth 0 returns nothing: the program leaves the cursor as it is,
    /// reloads the default image-window cursor and sets the cursor window back to one pixel.
    std::optional<CursorToken> End();

    /// 0 … 49.
    int depth() const { return depth_; }

  private:
    std::array<CursorToken, kSlots> slots_{};
    int depth_ = 0;
};

}  // namespace orvel
