#include "process/mono.h"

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

Status ConvertToMono(const Dib& image, Dib& result, Progress& progress) {
    const bool colour8 = DibIsColor8(image);
    if (image.null() || (!colour8 && image.bitCount() != 24)) return Status(kNotColour);
    Dib out = DibCreate(image.width(), image.height(), 8);
    if (out.null()) return Status(kNoMemory);
    const View8 o = out.view8();
    const int64_t every = StepInterval(o.height, 5);
    if (colour8) {
        const std::array<uint8_t, 256> t = MonoTable(image.palette(), image.numColors());
        const ConstView8 in = image.view8();
        for (int y = 0; y < o.height; ++y) {
            if (y % every == 0 && progress.Step(y, o.height)) return Status::Cancelled();
            const uint8_t* s = in.row(y);
            uint8_t* d = o.row(y);
            for (int x = 0; x < o.width; ++x) d[x] = t[s[x]];
        }
    } else {
        const ConstView24 in = image.view24();
        for (int y = 0; y < o.height; ++y) {
            if (y % every == 0 && progress.Step(y, o.height)) return Status::Cancelled();
            const Bgr* s = in.row(y);
            uint8_t* d = o.row(y);
            for (int x = 0; x < o.width; ++x) d[x] = MonoLevel({s[x].r, s[x].g, s[x].b});
        }
    }
    result = std::move(out);
    return {};
}

Status ConvertToMono(const ImageRecord& record, const MonoOptions& options, Prompter& prompter,
                     Progress& progress, Dib& result) {
    const Dib& image = record.hbi;
    if (image.null() || (!DibIsColor8(image) && image.bitCount() != 24)) return Status(kNotColour);
    if (record.modified && options.confirmModifications &&
        MessageBoxById(prompter, kConfirmIrreversible, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return Status::Cancelled();
    return ConvertToMono(image, result, progress);
}

}  // namespace orvel
