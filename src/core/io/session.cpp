/*
 * Turns the open image windows into numbered profile keys and back, and replays them through a
 * host at restore. WriteSession and ReadSession are the two halves of that format, and the
 * file-level functions wrap them with settings, loading and saving. Stored text is checked while
 * reading, but zoom, rectangle and style are fitted to what can be shown only in
 * RestoreSessionImages. When settings and session are saved together, the session must enter the
 * profile before the settings file is saved.
 */
#include "core/io/session.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/base/file_names.h"
#include "core/base/file_util.h"
#include "core/base/msg.h"
#include "core/base/string_table.h"

namespace orvel {

namespace {

// Accepts the text only if strtol consumes it to the end, so "12x" gives nullopt just as missing
// or empty text does. Base 0 lets a 0x prefix select hexadecimal.
std::optional<long> Whole(const std::optional<std::string>& text, int base = 10) {
    if (!text || text->empty()) return std::nullopt;
    // strtol sets errno on overflow but does not clear it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text->c_str(), &end, base);
    if (errno == ERANGE || *end != '\0') return std::nullopt;
    return v;
}

// "a,b" or "a,b,c,d" as integers within 16 bits.
bool Ints(const std::optional<std::string>& text, int* out, int n) {
    if (!text) return false;
    const char* p = text->c_str();
    for (int i = 0; i < n; ++i) {
        errno = 0;
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p || errno == ERANGE || v < -32768 || v > 32767) return false;
        // A later bad number still returns false after earlier slots were filled, so callers may
        // use `out` only on true.
        out[i] = static_cast<int>(v);
        p = end;
        if (i + 1 < n) {
            if (*p != ',') return false;
            ++p;
        }
    }
    return *p == '\0';
}

std::string Key(int n, const char* field) {
    return "Image" + std::to_string(n) + "." + field;
}

}  // namespace

double SnapSessionZoom(unsigned zoom64) {
    // Without this case log2(0) would be minus infinity and clamp to the smallest step, 1/16.
    if (zoom64 == 0) return 1.0;
    const double z = zoom64 / 64.0;
    // For example 96 is zoom 1.5, whose log2 of about 0.58 rounds to 1 and gives 2; 90 is about
    // 1.41, rounds to 0 and gives 1.
    const double steps = std::clamp(std::round(std::log2(z)), -4.0, 4.0);
    return std::ldexp(1.0, static_cast<int>(steps));
}

unsigned StoredZoom(double zoom) {
    // A zoom below 1/64 is cut to 0, which SnapSessionZoom later turns into 1.
    const double z = std::floor(zoom * 64.0);
    return static_cast<unsigned>(std::clamp(z, 0.0, 65535.0));
}

uint32_t SessionStyleBits(uint32_t style) {
    return style & (kStyleMinimize | kStyleMaximize);
}

SessionRect ClampRectIntoArea(SessionRect r, int areaWidth, int areaHeight) {
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    auto fit = [](int& lo, int& hi, int extent) {
        // An area without extent leaves this axis as it was; fitting to it would collapse the
        // rectangle.
        if (extent <= 0) return;
        const int size = std::min(hi - lo, extent);
        // With edges 900 and 1300 in an extent of 1000, the size is 400, lo is clamped to 600 and
        // hi becomes 1000.
        lo = std::clamp(lo, 0, extent - size);
        hi = lo + size;
    };
    fit(r.left, r.right, areaWidth);
    fit(r.top, r.bottom, areaHeight);
    return r;
}

std::optional<SessionRect> StoredPlacement(int x, int y, int width, int height, int areaWidth,
                                           int areaHeight, int minSize) {
    if (x == kDefaultPlacement || y == kDefaultPlacement || width == kDefaultPlacement ||
        height == kDefaultPlacement || width < minSize || height < minSize)
        return std::nullopt;
    return ClampRectIntoArea({x, y, x + width, y + height}, areaWidth, areaHeight);
}

void WriteSession(const Session& session, Profile& profile) {
    // Clearing first keeps keys of higher-numbered images from a longer, earlier session from
    // lingering.
    profile.RemoveSection(kSessionSection);
    const int n = static_cast<int>(std::min<size_t>(session.images.size(), kMaxSessionImages));
    profile.Set(kSessionSection, "Images", std::to_string(n));
    for (int i = 0; i < n; ++i) {
        const SessionImage& im = session.images[static_cast<size_t>(i)];
        const int k = i + 1;
        // Four ints of at most 11 characters, three commas and the terminator need 48 bytes.
        char buf[96];
        profile.Set(kSessionSection, Key(k, "File"), im.file);
        std::snprintf(buf, sizeof buf, "%d,%d,%d,%d", im.rect.left, im.rect.top, im.rect.right,
                      im.rect.bottom);
        profile.Set(kSessionSection, Key(k, "Rect"), buf);
        profile.Set(kSessionSection, Key(k, "Zoom"), std::to_string(im.zoom64));
        std::snprintf(buf, sizeof buf, "%d,%d", im.scrollX, im.scrollY);
        profile.Set(kSessionSection, Key(k, "Scroll"), buf);
        std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(im.style));
        profile.Set(kSessionSection, Key(k, "Style"), buf);
        profile.Set(kSessionSection, Key(k, "HasFile"), im.hasFile ? "1" : "0");
        profile.Set(kSessionSection, Key(k, "Open"), std::to_string(im.secondOpen));
    }
}

Session ReadSession(const Profile& profile) {
    Session s;
    const auto count = Whole(profile.Get(kSessionSection, "Images"));
    if (!count || *count <= 0) return s;
    // The minimum is taken as long, before narrowing, so a huge count cannot wrap.
    const int n = static_cast<int>(std::min<long>(*count, kMaxSessionImages));
    for (int k = 1; k <= n; ++k) {
        SessionImage im;
        const auto file = profile.Get(kSessionSection, Key(k, "File"));
        // Skipped items leave no gap: if Image2 has no file, Image3 becomes images[1].
        if (!file || file->empty()) continue;
        im.file = *file;
        int v[4];
        // One bad number discards the whole rectangle, and the default with equal left and right
        // restores without one.
        if (Ints(profile.Get(kSessionSection, Key(k, "Rect")), v, 4))
            im.rect = {v[0], v[1], v[2], v[3]};
        if (auto z = Whole(profile.Get(kSessionSection, Key(k, "Zoom")));
            z && *z >= 0 && *z <= 65535)
            im.zoom64 = static_cast<unsigned>(*z);
        if (Ints(profile.Get(kSessionSection, Key(k, "Scroll")), v, 2)) {
            im.scrollX = std::max(v[0], 0);
            im.scrollY = std::max(v[1], 0);
        }
        // Base 0 is needed because WriteSession stores the style with a 0x prefix.
        if (auto st = Whole(profile.Get(kSessionSection, Key(k, "Style")), 0);
            st && *st >= 0 && *st <= 0xFFFFFFFFL)
            im.style = static_cast<uint32_t>(*st);
        if (auto h = Whole(profile.Get(kSessionSection, Key(k, "HasFile"))); h)
            im.hasFile = *h != 0;
        if (auto o = Whole(profile.Get(kSessionSection, Key(k, "Open"))); o && *o >= 0 && *o <= 1)
            im.secondOpen = static_cast<int>(*o);
        s.images.push_back(std::move(im));
    }
    return s;
}

Status SaveSessionFile(const std::string& path, const Settings& settings, const Session& session) {
    // Keep what else the file held (comments, sections of a newer version).
    Profile p;
    // Anything a failed load left in the profile is dropped before writing.
    if (Status s = p.Load(path); !s) p = Profile();
    settings.WriteTo(p);
    WriteSession(session, p);
    return p.Save(path);
}

Status LoadSessionFile(const std::string& path, Settings& settings, Session& session) {
    Profile p;
    if (!FileExists(path)) return Status(msg::ImageError, "Can't open " + path + ": no such file");
    // Both early returns come before `settings` or `session` is touched, so a failure leaves the
    // caller's values alone.
    if (Status s = p.Load(path); !s) return s;
    settings.ReadFrom(p, true);
    session = ReadSession(p);
    return {};
}

bool IsSessionFileName(const std::string& path) {
    std::string ext = FileExtension(path);
    // tolower is undefined for negative values other than EOF, hence the cast through unsigned
    // char.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == kSessionExtension;
}

Session LastSession(const SettingsFile& file) {
    return ReadSession(file.profile());
}

Status SaveSettingsAndSession(SettingsFile& file, const Settings& settings,
                              const Session& session) {
    // Kept so that a failed save can put the in-memory profile back as it was before the new
    // session went in.
    const Profile before = file.profile();
    WriteSession(session, file.profile());
    Status s = file.Save(settings);
    if (!s) file.profile() = before;
    return s;
}

int ReportSessionFailure(Prompter& prompter, const Status& status) {
    if (status.ok()) return 0;
    const char* caption = LookupString(msg::SessionFailure);
    MessageBoxById(prompter, status.id(), kButtonOk | kIconWarning, status.arg(),
                   caption ? caption : "Session failure");
    return status.id();
}

Session LoadSettingsAtStartup(SettingsFile& file, Settings& settings, Prompter& prompter) {
    if (Status s = file.Load(settings); !s) {
        ReportSessionFailure(prompter, s);
        return {};
    }
    return LastSession(file);
}

int QuerySaveWorksheetAtExit(WorksheetDocument& doc, Settings& settings, Prompter& prompter,
                             const AskFileName& ask,
                             const std::function<Status()>& rewriteSettings) {
    const int q = QuerySaveWorksheet(doc, prompter, ask);
    // A cancelled or failed save ends here, before the settings change.
    if (q != 0) return q;
    if (!doc.fileName.empty() && doc.fileName != settings.DataWorksheetFile()) {
        settings.SetDataWorksheetFile(doc.fileName);
        // Calling an empty std::function would throw, so the callback is optional.
        if (rewriteSettings) {
            // A failed rewrite is shown but does not stop the close; the function still returns 0.
            if (Status s = rewriteSettings(); !s) {
                MessageBoxById(prompter, s.id(), kButtonOk | kIconWarning, s.arg(),
                               "Session failure");
            }
        }
    }
    return 0;
}

RestoreResult RestoreSessionImages(const Session& session, SessionHost& host, int areaWidth,
                                   int areaHeight) {
    RestoreResult r;
    for (size_t i = 0; i < session.images.size(); ++i) {
        const SessionImage& im = session.images[i];
        std::optional<SessionRect> rect;
        // Equal left and right edges mean no stored rectangle, so the host receives nullopt.
        if (im.rect.left != im.rect.right) rect = ClampRectIntoArea(im.rect, areaWidth, areaHeight);
        const uint32_t style = SessionStyleBits(im.style);
        const int status = host.RestoreImage(im, SnapSessionZoom(im.zoom64), rect, style);
        // Recorded for failures too, so statuses[i] always belongs to images[i].
        r.statuses.push_back(status);
        if (status == kItemDone) {
            ++r.restored;
            // If several restored items are maximised, the last one wins; a failed item is not
            // considered.
            if (style & kStyleMaximize) r.maximise = static_cast<int>(i);
        }
    }
    return r;
}

}  // namespace orvel
