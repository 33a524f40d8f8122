/*
 * Makes what is displayed the record's actual image, either by taking over the display bitmap with
 * the current palette or by writing the lookup table into the pixels. Both functions finish the
 * work that can fail on local bitmaps before assigning to the record.
 */
#include "core/process/remap.h"

#include <array>
#include <new>

#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/parallel.h"
#include "core/process/mono.h"

namespace orvel {

namespace {}  // namespace

Status CommitDisplayBitmap(ImageRecord& record) {
    if (record.display.null()) return Status(msg::GeneralError);
    Dib image;
    try {
        image = record.display;
    } catch (const std::bad_alloc&) {
        return Status(msg::InsufficientMemory);
    }
    // Bitmaps without a colour table are left alone.
    if (image.numColors() > 0) image.setPalette(record.palette);
    if (record.display.numColors() > 0) record.display.setPalette(record.palette);
    record.image = std::move(image);
    return {};
}

Status RemapPixelsThroughLut(ImageRecord& record, Progress& progress) {
    if (record.display.null() || record.display.bitCount() != 8) return Status(msg::GeneralError);
    std::array<uint8_t, 256> map;
    // Only the green component is used as the new level: if palette[10].g is 40, pixels of value
    // 10 become 40.
    for (int v = 0; v < 256; ++v) map[static_cast<size_t>(v)] = record.palette[v].g;
    Dib work;
    try {
        work = record.display;
    } catch (const std::bad_alloc&) {
        return Status(msg::InsufficientMemory);
    }
    const View8 d = work.view8();
    progress.SetText(kAppTitle, MessageText(msg::RemappingPixels));
    const int64_t every = StepInterval(d.height, 26);
    if (Status s = RowsInBands(d.height, d.width, every, progress,
                               [&](int y0, int y1) {
                                   // Source and destination are the same row, which
                                   // MapBytesThroughTable allows.
                                   for (int y = y0; y < y1; ++y)
                                       MapBytesThroughTable(d.row(y), d.row(y), d.width, map);
                               });
        !s)
        return s;
    // The pixels now carry the mapping, so a grey table must replace the old one or it would apply
    // twice.
    const Palette gray = Palette::Gray();
    work.setPalette(gray);
    Dib image;
    try {
        image = work;
    } catch (const std::bad_alloc&) {
        return Status(msg::InsufficientMemory);
    }
    record.display = std::move(work);
    record.image = std::move(image);
    record.palette = gray;
    // Counts taken before the remap no longer match the pixels.
    record.histState = 0;
    return {};
}

}  // namespace orvel
