/*
 * Installs a bitmap into an image record and reads or writes the record's 16-bit state by numeric
 * index. Both install paths go through SetImageUndisplayed, which derives size, palette, histogram
 * state and readiness from the new image; SetImage then adds the display copy. The accessors
 * answer a null record with 0 and report an unknown index through the prompter.
 */
#include "core/image/image_record.h"

#include <atomic>

namespace orvel {

namespace {

// GetImageWindowInfo asks this before its own switch, so an index added there but not here is
// still reported as unknown and gives 0.
bool KnownIndex(int index) {
    switch (index) {
        case IWI_HPAL:
        case IWI_HDIB:
        case IWI_HBI:
        case IWI_MODIFIED:
        case IWI_READY:
        case IWI_AOI:
        case IWI_HEIGHT:
        case IWI_WIDTH:
        case IWI_HISTSTATE:
        case IWI_OVLDISPLAY:
        case IWI_PALINDEX:
        case IWI_SAVELUT:
        case IWI_HASFILE:
            return true;
        default:
            return false;
    }
}

}  // namespace

void ImageRecord::SetImage(Dib pixels) {
    SetImageUndisplayed(std::move(pixels));
    // The copy must come last, because the call above resets display; a null bitmap leaves both
    // null.
    display = image;
}

void ImageRecord::SetImageUndisplayed(Dib pixels) {
    image = std::move(pixels);
    display = Dib();
    // Sides go up to 32767, the int16_t maximum, so the narrowing keeps them exact.
    width = static_cast<int16_t>(image.width());
    height = static_cast<int16_t>(image.height());
    palette = image.bitCount() == 24 ? Palette::Gray() : image.palette();
    // Marks the cached counts as stale; the histogram array itself keeps its old values.
    histState = 0;
    // Depends on image alone, so a record without a display copy also counts as ready.
    ready = image.null() ? 0 : 1;
}

ImageRecord CreateImageRecord(const std::string& name, double zoom) {
    ImageRecord r;
    r.fileName = name;
    r.zoom = zoom;
    return r;
}

int32_t GetImageWindowInfo(const ImageRecord* record, int index, Prompter& prompter) {
    if (!record) return 0;
    if (!KnownIndex(index)) {
        MessageBoxById(
            prompter, msg::InternalError, kButtonOk | kIconError,
            "Unknown IWI Index in GetImageWindowInfo().\nPossible cause: Arguments switched");
        return 0;
    }
    switch (index) {
        case IWI_HPAL:
            return 1;
        case IWI_HDIB:
            return record->display.null() ? 0 : 1;
        case IWI_HBI:
            return record->image.null() ? 0 : 1;
        case IWI_MODIFIED:
            return record->modified;
        case IWI_READY:
            return record->ready;
        case IWI_AOI:
            return record->aoi;
        case IWI_HEIGHT:
            return record->height;
        case IWI_WIDTH:
            return record->width;
        case IWI_HISTSTATE:
            return record->histState;
        case IWI_OVLDISPLAY:
            return record->ovlDisplay;
        case IWI_PALINDEX:
            return record->palIndex;
        case IWI_SAVELUT:
            return record->saveLut;
        case IWI_HASFILE:
            return record->hasFile;
        default:
            return 0;
    }
}

int SetImageWindowInfo(ImageRecord* record, int32_t value, int index, Prompter& prompter) {
    if (!record) return 0;
    // Just the low 16 bits survive, taken as signed: 65535 is stored as −1 and 65537 as 1.
    const auto word = static_cast<int16_t>(value & 0xFFFF);
    switch (index) {
        case IWI_MODIFIED:
            record->modified = word;
            return 1;
        case IWI_READY:
            record->ready = word;
            return 1;
        case IWI_AOI:
            record->aoi = word;
            return 1;
        // Height and width change in the record alone; the bitmaps keep their own size.
        case IWI_HEIGHT:
            record->height = word;
            return 1;
        case IWI_WIDTH:
            record->width = word;
            return 1;
        case IWI_HISTSTATE:
            record->histState = word;
            return 1;
        case IWI_OVLDISPLAY:
            record->ovlDisplay = word;
            return 1;
        case IWI_PALINDEX:
            record->palIndex = word;
            return 1;
        case IWI_SAVELUT:
            record->saveLut = word;
            return 1;
        case IWI_HASFILE:
            record->hasFile = word;
            return 1;
        case IWI_HPAL:
        case IWI_HDIB:
        case IWI_HBI:
            // Bitmaps and palettes are values here; they are set on the record itself.
            return 1;
        default:
            MessageBoxById(
                prompter, msg::InternalError, kButtonOk | kIconError,
                "Unknown IWI Index in SetImageWindowInfo().\nPossible cause: Arguments switched");
            return 0;
    }
}

ImageDocument::ImageDocument(ImageRecord record) : record_(std::move(record)) {
    // Shared by all documents and atomic, so concurrent constructions still draw different ids,
    // starting at 1.
    static std::atomic<uint64_t> next{1};
    id_ = next++;
}

}  // namespace orvel
