#pragma once
// Clang 14, the fuzzing compiler on Debian 12, lacks __builtin_source_location, so with
// libstdc++ 12 std::source_location does not exist there. This stand-in gives the same
// interface from __builtin_LINE and friends, which report the caller's position when used as
// default arguments. The fuzz build force-includes it only when the check in
// fuzz/CMakeLists.txt finds the real one missing.

#include <cstdint>
#include <version>

#if !defined(__cpp_lib_source_location)
#include <source_location>  // declares nothing here, but must not come later and clash

namespace std {
struct source_location {
    static constexpr source_location current(uint_least32_t line = __builtin_LINE(),
                                             const char* file = __builtin_FILE(),
                                             const char* function = __builtin_FUNCTION()) noexcept {
        source_location s;
        s.line_ = line;
        s.file_ = file;
        s.function_ = function;
        return s;
    }
    constexpr source_location() noexcept = default;
    constexpr uint_least32_t line() const noexcept { return line_; }
    constexpr uint_least32_t column() const noexcept { return 0; }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }

  private:
    uint_least32_t line_ = 0;
    const char* file_ = "";
    const char* function_ = "";
};
}  // namespace std
#endif
