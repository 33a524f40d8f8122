// Feeds arbitrary text to the profile-file reader and the settings validation. What a
// profile writes must read back to the same text, and settings read from anything must stay
// within their ranges.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/profile.h"
#include "base/settings.h"
#include "io/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const orvel::Profile p = orvel::Profile::Parse(text);
    const std::string once = p.Serialize();
    if (orvel::Profile::Parse(once).Serialize() != once) std::abort();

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
