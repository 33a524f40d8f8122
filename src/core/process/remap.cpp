#include "process/remap.h"

#include <array>
#include <new>

#include "base/messages.h"
#include "base/parallel.h"
#include "process/mono.h"

namespace orvel {

namespace {
constexpr int kGeneralError = 22741;
constexpr int kNoMemory = 16290;
}  // namespace

Status CommitDisplayBitmap(ImageRecord& record) {
    if (record.hdib.null()) return Status(kGeneralError);
    Dib image;
    try {
        image = record.hdib;
    } catch (const std::bad_alloc&) {
        return Status(kNoMemory);
    }
    if (image.numColors() > 0) image.setPalette(record.hpal);
    if (record.hdib.numColors() > 0) record.hdib.setPalette(record.hpal);
    record.hbi = std::move(image);
    return {};
}

Status RemapPixelsThroughLut(ImageRecord& record, Progress& progress) {
    if (record.hdib.null() || record.hdib.bitCount() != 8) return Status(kGeneralError);
    std::array<uint8_t, 256> map;
    for (int v = 0; v < 256; ++v) map[static_cast<size_t>(v)] = record.hpal[v].g;
    Dib work;
    try {
        work = record.hdib;
    } catch (const std::bad_alloc&) {
        return Status(kNoMemory);
    }
    const View8 d = work.view8();
    progress.SetText(kAppTitle, MessageText(22745));
    const int64_t every = StepInterval(d.height, 26);
    if (Status s = RowsInBands(d.height, d.width, every, progress,
                               [&](int y0, int y1) {
                                   for (int y = y0; y < y1; ++y)
                                       MapBytesThroughTable(d.row(y), d.row(y), d.width, map);
                               });
        !s)
        return s;
    const Palette gray = Palette::Gray();
    work.setPalette(gray);
    Dib image;
    try {
        image = work;
    } catch (const std::bad_alloc&) {
        return Status(kNoMemory);
    }
    record.hdib = std::move(work);
    record.hbi = std::move(image);
    record.hpal = gray;
    record.histState = 0;
    return {};
}

}  // namespace orvel
