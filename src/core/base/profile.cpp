/*
 * Turns sectioned key=value text into an editable in-memory form and back again. Parse files each
 * line under its section, as an entry when it splits into a usable key and a value and as raw text
 * otherwise; Serialize walks the same lists in order to write them out. Get, Set and Remove reach
 * their section through Find and compare names with ASCII case folded. Quote and Unquote have to
 * stay inverse to each other, because Save and Load depend on that for values a plain line cannot
 * carry.
 */
#include "core/base/profile.h"

#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "core/base/file_util.h"
#include "core/base/text_util.h"

namespace orvel {

namespace {

// Folds ASCII letters only and ignores the locale, so the bytes of a multi-byte UTF-8 character
// pass through unchanged.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Picks the values that a plain line would alter: Parse trims outer blanks, Unquote may strip a
// leading quote, and a line feed would end the line. Quotes or backslashes further in need
// nothing, so C:\dir is written as it stands, because Unquote decodes only text that both starts
// and ends with a quote.
bool NeedsQuotes(std::string_view v) {
    if (v.empty()) return false;
    if (IsBlank(v.front()) || IsBlank(v.back()) || v.front() == '"') return true;
    for (char c : v)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

std::string Quote(std::string_view v) {
    std::string out = "\"";
    for (char c : v) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // The unsigned cast matters: where char is signed, bytes from 0x80 up would be
                // negative and count as control characters, and UTF-8 text would turn into
                // escapes. Byte 0x1F becomes \x1f, with exactly the two digits that Unquote reads.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    static const char* hex = "0123456789abcdef";
                    out += "\\x";
                    out += hex[(c >> 4) & 0xF];
                    out += hex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A value as written in the file: quoted values lose their quotes and escapes; a quoted
// value that does not close properly is kept as it stands.
std::string Unquote(std::string_view v) {
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') return std::string(v);
    std::string out;
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        char c = v[i];
        if (c == '"') return std::string(v);  // an unescaped quote inside: not our form
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i + 2 >= v.size()) return std::string(v);  // escape runs into the closing quote
        const char e = v[++i];
        switch (e) {
            case '\\':
                out += '\\';
                break;
            case '"':
                out += '"';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                // Both digits must come before the closing quote. For "\x0A" the size is 6 and i
                // is 2 here, so the digits sit at 3 and 4, and 0 * 16 + 10 gives a line feed.
                if (i + 3 >= v.size()) return std::string(v);
                const int h = HexDigit(v[i + 1]), l = HexDigit(v[i + 2]);
                if (h < 0 || l < 0) return std::string(v);
                out += static_cast<char>(h * 16 + l);
                i += 2;
                break;
            }
            default:
                return std::string(v);
        }
    }
    return out;
}

// Parse and Set share this test, so a key that Set accepts is also one Parse recognises. "=" is
// refused because Parse splits at the first one: key "a=b" with value "c" would read back as key
// "a" with value "b=c".
bool ValidKey(std::string_view key) {
    key = TrimBlanks(key);
    if (key.empty() || key.front() == '[' || key.front() == ';' || key.front() == '#') return false;
    for (char c : key)
        if (c == '=' || c == '\n' || c == '\r') return false;
    return true;
}

}  // namespace

bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

Profile Profile::Parse(std::string_view text) {
    Profile p;
    Section* current = nullptr;
    std::unordered_map<std::string, size_t> index;  // folded header name → section
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // Steps past the line feed, so text that ends in one yields no extra empty line. Without a
        // final line feed pos becomes size + 1, which also ends the loop.
        pos = end + 1;
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view t = TrimBlanks(line);
        if (!t.empty() && t.front() == '[' && t.back() == ']' && t.size() >= 2) {
            const std::string name(TrimBlanks(t.substr(1, t.size() - 2)));
            std::string folded = name;
            for (char& c : folded) c = Lower(c);
            // A repeated header continues the first section of that folded name. [Plot], [View],
            // [PLOT] gives two sections, with the lines under [PLOT] appended to Plot, so a later
            // save writes them together under the first spelling.
            auto [it, fresh] = index.try_emplace(folded, p.sections_.size());
            if (fresh) p.sections_.push_back({name, true, {}});
            // Fetched again after each header, since push_back may move the sections and leave an
            // older pointer dangling.
            current = &p.sections_[it->second];
            continue;
        }
        // Reached only before the first header, so the section without a header comes first in the
        // list and Serialize writes its lines at the top.
        if (!current) {
            p.sections_.push_back({"", false, {}});
            current = &p.sections_.back();
        }
        Line l;
        const size_t eq = t.find('=');
        // A key that starts like a header would read back as one once written as "key=value";
        // such a line stays as it stands, so a save never turns it into a section.
        if (eq != std::string_view::npos && ValidKey(t.substr(0, eq))) {
            l.kind = Line::Kind::Entry;
            l.key = std::string(TrimBlanks(t.substr(0, eq)));
            l.value = Unquote(TrimBlanks(t.substr(eq + 1)));
        } else {
            // Stores the untrimmed line, less its trailing carriage returns, so that indentation
            // survives a save.
            l.raw = std::string(line);
        }
        current->lines.push_back(std::move(l));
    }
    return p;
}

std::string Profile::Serialize() const {
    std::string out;
    for (const Section& s : sections_) {
        if (s.header) out += "[" + s.name + "]\n";
        for (const Line& l : s.lines) {
            if (l.kind == Line::Kind::Raw) {
                out += l.raw;
            } else {
                out += l.key;
                out += '=';
                out += NeedsQuotes(l.value) ? Quote(l.value) : l.value;
            }
            out += '\n';
        }
    }
    return out;
}

Status Profile::Load(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        sections_.clear();
        return {};
    }
    std::vector<uint8_t> bytes;
    // The bytes go to a local buffer first, and the profile is replaced only once the read has
    // succeeded.
    if (Status s = ReadWholeFile(path, bytes, kMaxProfileBytes); !s) return s;
    *this = Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return {};
}

Status Profile::Save(const std::string& path) const {
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);  // a failure shows in the write below
    }
    // Held in a local because the span below only points at these bytes, which must live until the
    // write returns.
    const std::string text = Serialize();
    return WriteFileAtomic(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Gives the first match or null. The pointer leads into sections_, so adding or removing sections
// invalidates it.
Profile::Section* Profile::Find(std::string_view name) {
    for (Section& s : sections_)
        if (NamesEqual(s.name, name) && (s.header || name.empty())) return &s;
    return nullptr;
}

const Profile::Section* Profile::Find(std::string_view name) const {
    return const_cast<Profile*>(this)->Find(name);
}

std::optional<std::string> Profile::Get(std::string_view section, std::string_view key) const {
    const Section* s = Find(section);
    if (!s) return std::nullopt;
    for (const Line& l : s->lines)
        if (l.kind == Line::Kind::Entry && NamesEqual(l.key, key)) return l.value;
    return std::nullopt;
}

// The checks come before any change, so a refused call leaves the profile as it was. When a key
// repeats, only the first entry is updated, which is the one Get reads.
bool Profile::Set(std::string_view section, std::string_view key, std::string_view value) {
    if (!ValidKey(key)) return false;
    for (char c : section)
        if (c == '\n' || c == '\r' || c == ']') return false;
    key = TrimBlanks(key);
    Section* s = Find(section);
    if (!s) {
        sections_.push_back({std::string(TrimBlanks(section)), true, {}});
        s = &sections_.back();
    }
    for (Line& l : s->lines) {
        if (l.kind == Line::Kind::Entry && NamesEqual(l.key, key)) {
            l.value = std::string(value);
            return true;
        }
    }
    // New keys go after the section's last entry, so trailing comments and blank lines
    // (often the spacing before the next header) stay where they were.
    size_t at = s->lines.size();
    // With the lines a=1, blank, blank, at drops from 3 to 1 and the new key lands directly under
    // a=1.
    while (at > 0 && s->lines[at - 1].kind == Line::Kind::Raw &&
           TrimBlanks(s->lines[at - 1].raw).empty())
        --at;
    Line l;
    l.kind = Line::Kind::Entry;
    l.key = std::string(key);
    l.value = std::string(value);
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(l));
    return true;
}

bool Profile::Remove(std::string_view section, std::string_view key) {
    Section* s = Find(section);
    if (!s) return false;
    const size_t before = s->lines.size();
    // Repeats go as well; otherwise a later duplicate would surface through Get once the first
    // entry was gone.
    std::erase_if(s->lines, [&](const Line& l) {
        return l.kind == Line::Kind::Entry && NamesEqual(l.key, key);
    });
    return s->lines.size() != before;
}

// Drops every matching section, where Find would stop at the first. An empty name also matches the
// lines before the first header.
void Profile::RemoveSection(std::string_view section) {
    std::erase_if(sections_, [&](const Section& s) {
        return NamesEqual(s.name, section) && (s.header || section.empty());
    });
}

bool Profile::HasSection(std::string_view section) const {
    return Find(section) != nullptr;
}

std::vector<std::string> Profile::Sections() const {
    std::vector<std::string> out;
    for (const Section& s : sections_) out.push_back(s.name);
    return out;
}

std::vector<std::string> Profile::Keys(std::string_view section) const {
    std::vector<std::string> out;
    const Section* s = Find(section);
    if (!s) return out;
    // Holds folded names only to spot repeats; the result keeps the spelling of the first
    // occurrence, so Width and WIDTH give just Width.
    std::unordered_set<std::string> seen;
    for (const Line& l : s->lines) {
        if (l.kind != Line::Kind::Entry) continue;
        std::string folded = l.key;
        for (char& c : folded) c = Lower(c);
        if (seen.insert(std::move(folded)).second) out.push_back(l.key);
    }
    return out;
}

}  // namespace orvel
