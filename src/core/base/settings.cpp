/*
 * Holds the settings tables, the checked access to their values, and their transfer to and from a
 * profile. The macro lists in the header generate both the tables and the enums, so one index
 * means the same setting in the enum, the table and the value array. Access by name first resolves
 * to an index and then takes the indexed path with its checks. SettingsFile keeps the profile that
 * Load read, and Save merges the settings into it, so Load has to come first if the file's other
 * sections are to survive.
 */
#include "core/base/settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "core/base/field_checks.h"

namespace orvel {

namespace {

constexpr NumericSettingInfo kNumeric[] = {
#define ORVEL_X(key, def, lo, hi) {#key, def, lo, hi},
    ORVEL_NUMERIC_SETTINGS(ORVEL_X)
#undef ORVEL_X
};
constexpr TextSettingInfo kText[] = {
#define ORVEL_X(key, def) {#key, def},
    ORVEL_TEXT_SETTINGS(ORVEL_X)
#undef ORVEL_X
};
static_assert(std::size(kNumeric) == kNumericSettingCount);
static_assert(std::size(kText) == kTextSettingCount);
// Pins a few indexes, so that an entry inserted or dropped ahead of one of them stops the build
// instead of silently renumbering the settings.
static_assert(static_cast<int>(NumericSetting::AxisSampleFreq) == 83);
static_assert(static_cast<int>(NumericSetting::TechSuppMode) == 10);
static_assert(static_cast<int>(TextSetting::MeasurementAssignments) == 10);

// Cuts `s` to at most `max` bytes without splitting a UTF-8 sequence.
std::string_view CutUtf8(std::string_view s, size_t max) {
    if (s.size() <= max) return s;
    // s[n] is the first byte to be dropped; if it is a continuation byte, the cut falls inside a
    // character and moves back to its lead byte. For "a€", four bytes with max 3, n goes from 3 to
    // 1 and only "a" remains.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

}  // namespace

const NumericSettingInfo* NumericSettingAt(int index) {
    return index >= 0 && index < kNumericSettingCount ? &kNumeric[index] : nullptr;
}

const TextSettingInfo* TextSettingAt(int index) {
    return index >= 0 && index < kTextSettingCount ? &kText[index] : nullptr;
}

int FindNumericSetting(std::string_view key) {
    for (int i = 0; i < kNumericSettingCount; ++i)
        if (NamesEqual(kNumeric[i].key, key)) return i;
    return -1;
}

int FindTextSetting(std::string_view key) {
    for (int i = 0; i < kTextSettingCount; ++i)
        if (NamesEqual(kText[i].key, key)) return i;
    return -1;
}

// Compares while the value is still a long, so 70000 is refused rather than wrapped to 4464. The
// limits are 16-bit themselves, hence the later cast to int16_t loses nothing.
bool NumericSettingValid(int index, long value) {
    const NumericSettingInfo* info = NumericSettingAt(index);
    if (!info || value < info->min || value > info->max) return false;
    // An image "Cut" clears to black or white, nothing in between.
    if (index == static_cast<int>(NumericSetting::ImageWindowBackground))
        return value == 0 || value == 255;
    return true;
}

Settings::Settings() {
    ResetToDefaults();
}

void Settings::ResetToDefaults() {
    for (int i = 0; i < kNumericSettingCount; ++i) numeric_[i] = kNumeric[i].defaultValue;
    for (int i = 0; i < kTextSettingCount; ++i) text_[i] = kText[i].defaultValue;
}

std::optional<int16_t> Settings::numeric(std::string_view key) const {
    const int i = FindNumericSetting(key);
    if (i < 0) return std::nullopt;
    return numeric_[i];
}

bool Settings::setNumeric(std::string_view key, long value) {
    // An unknown key arrives as index -1, which the range check refuses.
    return SetNumeric(FindNumericSetting(key), value);
}

std::optional<std::string> Settings::text(std::string_view key) const {
    const int i = FindTextSetting(key);
    if (i < 0) return std::nullopt;
    return text_[i];
}

bool Settings::setText(std::string_view key, std::string_view value) {
    return SetText(FindTextSetting(key), value);
}

bool Settings::GetNumeric(int index, int16_t* out) const {
    if (!out || index < 0 || index >= kNumericSettingCount) return false;
    *out = numeric_[index];
    return true;
}

bool Settings::SetNumeric(int index, long value) {
    if (!NumericSettingValid(index, value)) return false;
    numeric_[index] = static_cast<int16_t>(value);
    return true;
}

bool Settings::GetText(int index, char* out, size_t size) const {
    if (!out || size == 0 || index < 0 || index >= kTextSettingCount) return false;
    // One byte is held back for the terminator, so a size of 1 yields an empty string.
    const std::string_view t = CutUtf8(text_[index], size - 1);
    std::memcpy(out, t.data(), t.size());
    out[t.size()] = '\0';
    return true;
}

bool Settings::SetText(int index, const char* in, size_t size) {
    if (!in || index < 0 || index >= kTextSettingCount) return false;
    // Limits the size before the search for a zero byte, so the input needs no terminator and
    // nothing beyond size is read. The seven bytes "abc\0def" give n = 3 and store "abc".
    size = std::min(size, kTextSettingChars);
    const void* zero = std::memchr(in, 0, size);
    const size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - in) : size;
    return SetText(index, std::string_view(in, n));
}

bool Settings::SetText(int index, std::string_view value) {
    if (index < 0 || index >= kTextSettingCount) return false;
    text_[index] = std::string(CutUtf8(value, kTextSettingChars));
    return true;
}

void Settings::ReadFrom(const Profile& profile, bool keepMissing) {
    for (int i = 0; i < kNumericSettingCount; ++i) {
        // The default goes in first, so a missing or refused value needs no branch of its own:
        // DWSigDigs=99 lies outside 1 to 17 and leaves 9. With keepMissing the current value stays
        // instead.
        if (!keepMissing) numeric_[i] = kNumeric[i].defaultValue;
        if (auto v = profile.Get(kNumericSection, kNumeric[i].key)) {
            if (auto n = ParseFieldInteger(*v); n && NumericSettingValid(i, *n))
                numeric_[i] = static_cast<int16_t>(*n);
        }
    }
    for (int i = 0; i < kTextSettingCount; ++i) {
        if (!keepMissing) text_[i] = kText[i].defaultValue;
        if (auto v = profile.Get(kTextSection, kText[i].key)) SetText(i, *v);
    }
}

// Writes every setting, including those still at their default. Profile::Set updates existing keys
// in place, so their position in the file is kept.
void Settings::WriteTo(Profile& profile) const {
    for (int i = 0; i < kNumericSettingCount; ++i)
        profile.Set(kNumericSection, kNumeric[i].key, std::to_string(numeric_[i]));
    for (int i = 0; i < kTextSettingCount; ++i) profile.Set(kTextSection, kText[i].key, text_[i]);
}

std::string SettingsFilePath(const std::string& programDir) {
    namespace fs = std::filesystem;
    if (const char* dir = std::getenv("ORVEL_CONFIG_DIR"); dir && *dir)
        return (fs::path(dir) / kSettingsFileName).string();
    if (!programDir.empty()) {
        const fs::path portable = fs::path(programDir) / kSettingsFileName;
        // With an error code the check reports failure as false instead of throwing, and the
        // search moves on to the user's folders.
        std::error_code ec;
        if (fs::is_regular_file(portable, ec)) return portable.string();
    }
    // A relative XDG_CONFIG_HOME is ignored, since it would make the location depend on the
    // current directory.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && xdg[0] == '/')
        return (fs::path(xdg) / "orvel" / kSettingsFileName).string();
    const char* home = std::getenv("HOME");
    const fs::path base = (home && *home) ? fs::path(home) : fs::temp_directory_path();
    return (base / ".config" / "orvel" / kSettingsFileName).string();
}

Status SettingsFile::Load(Settings& settings) {
    settings.ResetToDefaults();
    // Read into a local, so a failed load leaves profile_ as it was while the settings already
    // stand at their defaults.
    Profile p;
    if (Status s = p.Load(path_); !s) return s;
    profile_ = std::move(p);
    settings.ReadFrom(profile_);
    return {};
}

Status SettingsFile::Save(const Settings& settings) {
    // Works on a copy, so after a failed write profile_ still holds what was last loaded or saved.
    Profile next = profile_;
    settings.WriteTo(next);
    if (Status s = next.Save(path_); !s) return s;
    profile_ = std::move(next);
    return {};
}

}  // namespace orvel
