// Feeds arbitrary text to the profile-file reader and the settings validation. What a
// profile writes must read back to the same text and to the same sections, keys and values,
// and settings read from anything must stay within their ranges.

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/base/profile.h"
#include "core/base/settings.h"
#include "core/io/session.h"

namespace {
std::vector<std::string> Contents(const orvel::Profile& p) {
    std::vector<std::string> out;
    for (const std::string& section : p.Sections()) {
        out.push_back("[" + section + "]");
        for (const std::string& key : p.Keys(section))
            out.push_back(key + "=" + p.Get(section, key).value_or("<missing>"));
    }
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const orvel::Profile p = orvel::Profile::Parse(text);
    const std::string once = p.Serialize();
    const orvel::Profile back = orvel::Profile::Parse(once);
    if (back.Serialize() != once || Contents(back) != Contents(p)) std::abort();

    orvel::Settings s;
    s.ReadFrom(p);
    for (int i = 0; i < orvel::kNumericSettingCount; ++i) {
        int16_t v;
        if (!s.GetNumeric(i, &v) || !orvel::NumericSettingValid(i, v)) std::abort();
    }
    for (int i = 0; i < orvel::kTextSettingCount; ++i)
        if (s.get(static_cast<orvel::TextSetting>(i)).size() > orvel::kTextSettingChars)
            std::abort();
    const orvel::Session session = orvel::ReadSession(p);
    if (session.images.size() > static_cast<size_t>(orvel::kMaxSessionImages)) std::abort();
    return 0;
}
