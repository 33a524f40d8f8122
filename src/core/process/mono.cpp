#include "process/mono.h"

#include <cstring>

#include "base/messages.h"

namespace orvel {

namespace {
constexpr int kNotColour = 18134;
constexpr int kConfirmIrreversible = 22734;
constexpr int kNoMemory = 16290;
}  // namespace

std::array<uint8_t, 256> MonoTable(const Palette& table, int count) {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < count && i < 256; ++i) t[static_cast<size_t>(i)] = MonoLevel(table[i]);
    return t;
}

namespace {

bool Convertible(const Dib& image) {
    return !image.null() && (DibIsColor8(image) || image.bitCount() == 24);
}

void MapRow(const uint8_t* s, uint8_t* d, int n, const std::array<uint8_t, 256>& t) {
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        uint64_t w;
        std::memcpy(&w, s + x, 8);
        uint64_t o = 0;
        for (int k = 0; k < 8; ++k) o |= static_cast<uint64_t>(t[(w >> (8 * k)) & 0xFF]) << (8 * k);
        std::memcpy(d + x, &o, 8);
    }
    for (; x < n; ++x) d[x] = t[s[x]];
}

}  // namespace

Status ConvertToMonoInto(const Dib& image, View8 o, Progress& progress) {
    if (!Convertible(image)) return Status(kNotColour);
    if (o.width != image.width() || o.height != image.height())
        return Status(kInternalErrorClass, "Converting image to monochrome");
    const int64_t every = StepInterval(o.height, 5);
    progress.SetText(kAppTitle, MessageText(19009));
    if (image.bitCount() == 8) {
        const std::array<uint8_t, 256> t = MonoTable(image.palette(), image.numColors());
        const ConstView8 in = image.view8();
        for (int y = 0; y < o.height; ++y) {
            if (y % every == 0 && progress.Step(y, o.height)) return Status::Cancelled();
            MapRow(in.row(y), o.row(y), o.width, t);
        }
        return {};
    }
    const ConstView24 in = image.view24();
    for (int y = 0; y < o.height; ++y) {
        if (y % every == 0 && progress.Step(y, o.height)) return Status::Cancelled();
        const Bgr* s = in.row(y);
        uint8_t* d = o.row(y);
        for (int x = 0; x < o.width; ++x) d[x] = MonoLevel({s[x].r, s[x].g, s[x].b});
    }
    return {};
}

Status ConvertToMono(const Dib& image, Dib& result, Progress& progress) {
    if (!Convertible(image)) return Status(kNotColour);
    Dib out = DibCreate(image.width(), image.height(), 8);
    if (out.null()) return Status(kNoMemory);
    if (Status s = ConvertToMonoInto(image, out.view8(), progress); !s) return s;
    result = std::move(out);
    return {};
}

Status ConvertToMono(const ImageRecord& record, const MonoOptions& options, Prompter& prompter,
                     Progress& progress, Dib& result) {
    const Dib& image = record.hbi;
    if (!Convertible(image)) return Status(kNotColour);
    if (record.modified && options.confirmModifications &&
        MessageBoxById(prompter, kConfirmIrreversible, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return Status::Cancelled();
    return ConvertToMono(image, result, progress);
}

}  // namespace orvel
