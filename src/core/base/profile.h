#pragma once
// Profile files ("ORVEL.INI" and session files): sections of "key=value" lines.
//
// Section and key names compare without regard to ASCII letter case. Everything the program
// does not touch survives a load and save unchanged: comments (lines starting with ";" or
// "#"), blank lines, unknown sections and keys, and lines that are not "key=value" at all
// (a line whose key would start with "[" is one of them: written back as a key it could read
// as a section header). What Serialize writes parses back to the same sections, keys and
// values.
// Values are stored plainly when they can be; a value with leading or trailing blanks, a
// leading double quote or a control character is written in double quotes with backslash
// escapes (\\, \", \n, \r, \t), so every text survives a round trip byte for byte.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/msg.h"
#include "core/base/status.h"

namespace orvel {

/// The largest profile file that is read (larger files are refused, not truncated).
inline constexpr uint64_t kMaxProfileBytes = uint64_t{16} << 20;

class Profile {
  public:
    /// Parses `text`; never fails: lines it cannot read are kept as they are.
    static Profile Parse(std::string_view text);
    /// The file's text, with "\n" line ends.
    std::string Serialize() const;

    /// Reads `path`. A missing file gives an empty profile and success; a file that cannot
    /// be read (or is larger than kMaxProfileBytes) gives msg::ImageError and leaves *this
    /// unchanged.
    Status Load(const std::string& path);
    /// Writes to a temporary file beside `path` and renames it over `path` (creating the
    /// folder when needed); on failure the old file stays as it was.
    Status Save(const std::string& path) const;

    /// The value of `key` in `section` (the first one when a key repeats).
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    /// Sets `key` in `section`, adding the section and key at their ends when missing. Keys
    /// with "=", a leading "[", ";" or "#", or a line break cannot be stored: returns false.
    bool Set(std::string_view section, std::string_view key, std::string_view value);
    /// Removes every `key` of `section`; true when one was there.
    bool Remove(std::string_view section, std::string_view key);
    /// Removes the whole section (its header, keys and comments).
    void RemoveSection(std::string_view section);
    bool HasSection(std::string_view section) const;

    /// Section names in file order ("" for lines before the first header, when any).
    std::vector<std::string> Sections() const;
    /// Key names of `section` in file order (repeated keys once).
    std::vector<std::string> Keys(std::string_view section) const;

  private:
    struct Line {
        enum class Kind { Raw, Entry } kind = Kind::Raw;
        std::string raw;  ///< Raw: the line as read
        std::string key;  ///< Entry
        std::string value;
    };
    struct Section {
        std::string name;
        bool header = true;  ///< false only for the lines before the first header
        std::vector<Line> lines;
    };
    Section* Find(std::string_view name);
    const Section* Find(std::string_view name) const;
    std::vector<Section> sections_;
};

/// ASCII case-insensitive equality of names.
bool NamesEqual(std::string_view a, std::string_view b);

}  // namespace orvel
