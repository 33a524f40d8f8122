/*
 * Turns the difference between a record before and after a command into one packed step, and swaps
 * that step with the record to move back and forth. Steps sit in one vector split by a position:
 * those before it can be undone, those from it on can be redone. The same split drives the saved
 * mark, the names and ids, and the trimming to the budget. A snapshot has to be captured before
 * the command runs and handed to Record afterwards, because a step is built only from what differs
 * between the two.
 */
#include "core/image/undo_history.h"

#include <lz4.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace orvel {

namespace {

// LZ4 blocks take int sizes; a 24-bit image of the largest size does not fit in one.
constexpr size_t kChunk = size_t(1) << 26;

// Writes the lowest byte first whatever the machine's byte order: 0x00012345 becomes 45 23 01 00,
// which Get32 reverses.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

UndoHistory::Packed Pack(const uint8_t* data, size_t size) {
    return {UndoCompress(data, size), size};
}

// Equal byte counts matter as well as equal dimensions: Record compares header and rows with
// memcmp, which must not run past the shorter bitmap.
bool SameShape(const Dib& a, const Dib& b) {
    return a.width() == b.width() && a.height() == b.height() && a.bitCount() == b.bitCount() &&
           a.bytes().size() == b.bytes().size();
}

// Leaves the bitmap out; Record compares that separately.
bool SameMeta(const OverlayPlane& a, const OverlayPlane& b) {
    return a.displayed == b.displayed && a.thresholdLevels == b.thresholdLevels &&
           a.rgbColor == b.rgbColor && a.fromThreshold == b.fromThreshold &&
           a.annotationTarget == b.annotationTarget && a.auxiliary == b.auxiliary &&
           a.modified == b.modified && a.rcExtent == b.rcExtent;
}

// The copy drops its bitmap so that a step does not hold the plane's pixels unpacked beside the
// packed ones.
OverlayPlane MetaOf(const OverlayPlane& p) {
    OverlayPlane m = p;
    m.bitmap = Dib();
    return m;
}

// A plane that was not created gets an empty Packed with raw 0, and Apply then puts back an empty
// bitmap without unpacking anything.
UndoHistory::PlaneState PlaneStateOf(int index, const OverlayPlane& p) {
    UndoHistory::PlaneState s;
    s.index = index;
    s.meta = MetaOf(p);
    s.created = p.created();
    if (s.created) s.bitmap = Pack(p.bitmap.bytes().data(), p.bitmap.bytes().size());
    return s;
}

// Serves whole bitmaps only, since the bytes must start with a header that DibFromMemory can read.
// Row ranges have none, so Apply decompresses those directly.
bool Unpack(const UndoHistory::Packed& packed, Dib* out) {
    std::vector<uint8_t> raw(packed.raw);
    if (!UndoDecompress(packed.data, raw.data(), raw.size())) return false;
    int error = 0;
    *out = DibFromMemory(raw, &error);
    return !out->null();
}

}  // namespace

UndoSnapshot CaptureUndoSnapshot(const ImageRecord& record) {
    UndoSnapshot s;
    s.image = record.image;
    s.planes = record.planes;
    s.lut = record.palette;
    s.calibration = record.calibration;
    s.modified = record.modified;
    s.palIndex = record.palIndex;
    return s;
}

// The output is a run of chunks, each a 4-byte compressed length followed by its LZ4 block. With
// 64 MiB chunks, 150 MiB of input gives blocks for 64, 64 and 22 MiB. Raw chunk sizes are not
// stored: UndoDecompress derives them from the total size, so both must use the same kChunk.
std::vector<uint8_t> UndoCompress(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    for (size_t at = 0; at < size; at += kChunk) {
        const int n = static_cast<int>(std::min(kChunk, size - at));
        // An offset rather than a pointer, because the resize below may move the buffer. The
        // length is written as 0 first and patched once LZ4 has reported it.
        const size_t head = out.size();
        Put32(out, 0);
        out.resize(head + 4 + static_cast<size_t>(LZ4_compressBound(n)));
        const int written = LZ4_compress_default(reinterpret_cast<const char*>(data + at),
                                                 reinterpret_cast<char*>(out.data() + head + 4), n,
                                                 LZ4_compressBound(n));
        out.resize(head + 4 + static_cast<size_t>(std::max(written, 0)));
        for (int i = 0; i < 4; ++i)
            out[head + i] = static_cast<uint8_t>(uint32_t(written) >> (8 * i));
    }
    // Each chunk was given LZ4's worst-case room, and that capacity would otherwise stay allocated
    // although Step::bytes() counts only the size.
    out.shrink_to_fit();
    return out;
}

bool UndoDecompress(const std::vector<uint8_t>& packed, uint8_t* out, size_t size) {
    size_t in = 0;
    for (size_t at = 0; at < size; at += kChunk) {
        const size_t n = std::min(kChunk, size - at);
        if (in + 4 > packed.size()) return false;
        const uint32_t len = Get32(packed.data() + in);
        in += 4;
        // Written as a subtraction so that a huge stored length cannot overflow; the check before
        // it ensures that in is at most packed.size().
        if (len > packed.size() - in) return false;
        const int got = LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data() + in),
                                            reinterpret_cast<char*>(out + at),
                                            static_cast<int>(len), static_cast<int>(n));
        if (got != static_cast<int>(n)) return false;
        in += len;
    }
    // Bytes left over mean that the data and the expected size do not belong together. Empty data
    // with size 0 passes.
    return in == packed.size();
}

// Recomputed on each call, so whoever changes a step's contents must take the old value off bytes_
// and add the new one, as Apply does.
size_t UndoHistory::Step::bytes() const {
    size_t n = sizeof(Step) + name.size() + head.size() + pixels.data.size();
    for (const PlaneState& p : planes)
        n += sizeof(PlaneState) + p.bitmap.data.size() + p.meta.auxiliary.size();
    if (lut) n += sizeof(Palette);
    if (calibration)
        n += sizeof(Calibration) + calibration->lengthUnit.size() + calibration->areaUnit.size() +
             calibration->intensityUnit.size();
    return n;
}

UndoHistory::UndoHistory(size_t budgetBytes) : budget_(budgetBytes) {}

UndoRecordResult UndoHistory::Record(const std::string& name, const UndoSnapshot& before,
                                     const ImageRecord& after) {
    Step step;
    step.name = name;
    const Dib& was = before.image;
    const Dib& now = after.image;
    if (!was.null() && !now.null() && SameShape(was, now)) {
        // With an unchanged shape only one continuous range is kept, from the first to the last
        // differing row, including equal rows in between. If rows 10 and 40 changed, firstRow is
        // 10 and rowCount is 31.
        const size_t stride = was.stride();
        const size_t headSize = was.bitsOffset();
        int first = -1, last = -1;
        for (int y = 0; y < was.height(); ++y) {
            if (std::memcmp(was.row(y), now.row(y), stride) != 0) {
                if (first < 0) first = y;
                last = y;
            }
        }
        // Everything in front of the pixel bits is compared here, so a change to the colour table
        // alone still makes a step, with rowCount 0.
        const bool headChanged = std::memcmp(was.bytes().data(), now.bytes().data(), headSize) != 0;
        if (first >= 0 || headChanged) {
            step.hasImage = true;
            if (headChanged)
                step.head.assign(was.bytes().begin(),
                                 was.bytes().begin() + static_cast<long>(headSize));
            if (first >= 0) {
                step.firstRow = first;
                step.rowCount = last - first + 1;
                step.pixels = Pack(was.row(first), stride * static_cast<size_t>(step.rowCount));
            }
        }
    } else if (was.null() != now.null() || !SameShape(was, now)) {
        step.hasImage = true;
        step.wholeImage = true;
        // When there was no image before, pixels.raw stays 0, and Apply takes that as the order to
        // restore an empty one.
        if (!was.null()) step.pixels = Pack(was.bytes().data(), was.bytes().size());
    }
    // Undo meets the record as the command left it, so the expected shape is that of the state
    // after the command, not before.
    step.expectBytes = now.bytes().size();
    step.expectWidth = now.width();
    step.expectHeight = now.height();
    step.expectBits = now.bitCount();

    for (int i = 0; i < kOverlayCount; ++i) {
        const OverlayPlane& a = before.planes[static_cast<size_t>(i)];
        const OverlayPlane& b = after.planes[static_cast<size_t>(i)];
        if (!(a.bitmap == b.bitmap) || !SameMeta(a, b)) step.planes.push_back(PlaneStateOf(i, a));
    }
    if (!(before.lut == after.palette)) step.lut = std::make_unique<Palette>(before.lut);
    if (!(before.calibration == after.calibration))
        step.calibration = std::make_unique<Calibration>(before.calibration);
    step.modified = before.modified;
    step.palIndex = before.palIndex;
    // A changed modified mark alone does not count as a change. Returning here, before the redo
    // steps are dropped, lets a command without effect leave redo available.
    if (!step.hasImage && step.planes.empty() && !step.lut && !step.calibration &&
        before.palIndex == after.palIndex)
        return UndoRecordResult::NoChange;

    // The redo steps describe a future that this change replaces.
    if (savedAt_ > static_cast<long>(position_)) savedAt_ = -2;
    while (steps_.size() > position_) {
        // The size must be taken off before the pop, while the step still exists.
        bytes_ -= steps_.back().bytes();
        steps_.pop_back();
    }
    // Checked before the step joins the total, so Trim never has to drop the step just added: once
    // the older ones are gone, it fits by itself.
    if (step.bytes() > budget_) {
        Clear();
        return UndoRecordResult::TooLarge;
    }
    // Ids only grow and Clear does not reset the counter, so an id is not reused within one
    // history.
    step.id = nextId_++;
    bytes_ += step.bytes();
    steps_.push_back(std::move(step));
    position_ = steps_.size();
    Trim();
    return UndoRecordResult::Recorded;
}

// Drops the oldest done steps only. Redo steps are never removed here, so after several undos the
// total may stay above the budget. Each removal shifts all positions down by one: a saved mark at
// 3 becomes 2, while a mark at 0 named the state before the dropped step and can no longer be
// reached.
void UndoHistory::Trim() {
    while (bytes_ > budget_ && position_ > 0 && !steps_.empty()) {
        bytes_ -= steps_.front().bytes();
        steps_.erase(steps_.begin());
        --position_;
        if (savedAt_ == 0)
            savedAt_ = -2;
        else if (savedAt_ > 0)
            --savedAt_;
    }
}

// Exchanges the step's state with the record's, so the same call serves undo and redo. It relies
// on steps being applied strictly in order, since a step fits only the state next to it.
bool UndoHistory::Apply(Step& step, ImageRecord& record) {
    Dib& image = record.image;
    if (step.hasImage) {
        if (image.bytes().size() != step.expectBytes || image.width() != step.expectWidth ||
            image.height() != step.expectHeight || image.bitCount() != step.expectBits)
            return false;
    }
    for (const PlaneState& p : step.planes) {
        // Decompress first so that a damaged step leaves the record untouched.
        if (p.created && p.bitmap.raw == 0) return false;
    }
    // Taken before the swap, because the state moving in may compress to another size and bytes_
    // has to follow the difference.
    const size_t oldBytes = step.bytes();
    if (step.hasImage && step.wholeImage) {
        Dib restored;
        if (step.pixels.raw > 0 && !Unpack(step.pixels, &restored)) return false;
        step.pixels = image.null() ? Packed{} : Pack(image.bytes().data(), image.bytes().size());
        // The next use of this step runs in the other direction and will meet the restored bitmap,
        // so the expected shape turns round too.
        step.expectBytes = restored.bytes().size();
        step.expectWidth = restored.width();
        step.expectHeight = restored.height();
        step.expectBits = restored.bitCount();
        image = std::move(restored);
    } else if (step.hasImage) {
        const size_t stride = image.stride();
        // The rows are unpacked into a buffer before the image is touched, so a failure here
        // leaves the bitmap as it was.
        std::vector<uint8_t> rows(stride * static_cast<size_t>(step.rowCount));
        if (step.rowCount > 0 && !UndoDecompress(step.pixels.data, rows.data(), rows.size()))
            return false;
        // Copies as many bytes as the step holds: none when the head did not change, so it stays
        // empty for the opposite direction.
        std::vector<uint8_t> head(image.bytes().begin(),
                                  image.bytes().begin() + static_cast<long>(step.head.size()));
        if (!step.head.empty())  // an unchanged header and table are not kept
            std::memcpy(image.bytes().data(), step.head.data(), step.head.size());
        step.head = std::move(head);
        if (step.rowCount > 0) {
            uint8_t* at = image.row(step.firstRow);
            // The current rows must be packed before the copy below overwrites them, or redo would
            // have nothing to restore.
            step.pixels = Pack(at, rows.size());
            std::memcpy(at, rows.data(), rows.size());
        }
    }
    for (PlaneState& p : step.planes) {
        OverlayPlane& plane = record.planes[static_cast<size_t>(p.index)];
        Dib bitmap;
        if (p.created && !Unpack(p.bitmap, &bitmap)) continue;
        // Captured before the plane is overwritten; it becomes the step's content for the opposite
        // direction.
        PlaneState current = PlaneStateOf(p.index, plane);
        plane = p.meta;
        plane.bitmap = std::move(bitmap);
        p = std::move(current);
    }
    if (step.lut) std::swap(*step.lut, record.palette);
    if (step.calibration) std::swap(*step.calibration, record.calibration);
    std::swap(step.modified, record.modified);
    std::swap(step.palIndex, record.palIndex);

    record.display = record.image;
    record.width = static_cast<int16_t>(record.image.width());
    record.height = static_cast<int16_t>(record.image.height());
    record.histState = 0;
    record.ready = record.image.null() ? 0 : 1;
    bytes_ = bytes_ - oldBytes + step.bytes();
    return true;
}

bool UndoHistory::Undo(ImageRecord& record) {
    if (!canUndo()) return false;
    if (!Apply(steps_[position_ - 1], record)) {
        Clear();
        return false;
    }
    --position_;
    // Once a save is known, the mark follows from the position instead of the swapped value: at
    // the saved position it is 0, elsewhere 1. With −2 no position matches, so it is always 1.
    if (savedAt_ != -1) record.modified = static_cast<long>(position_) == savedAt_ ? 0 : 1;
    // The swapped step may now be larger than before and push the total over the budget.
    Trim();
    return true;
}

bool UndoHistory::Redo(ImageRecord& record) {
    if (!canRedo()) return false;
    // The step at position_ is the one Undo applied last, and now holds the state that Undo
    // replaced.
    if (!Apply(steps_[position_], record)) {
        Clear();
        return false;
    }
    ++position_;
    if (savedAt_ != -1) record.modified = static_cast<long>(position_) == savedAt_ ? 0 : 1;
    Trim();
    return true;
}

int UndoHistory::UndoSteps(ImageRecord& record, int count) {
    int done = 0;
    while (done < count && Undo(record)) ++done;
    return done;
}

void UndoHistory::MarkSaved() {
    savedAt_ = static_cast<long>(position_);
}

void UndoHistory::Clear() {
    steps_.clear();
    position_ = 0;
    bytes_ = 0;
    // An unknown saved position stays unknown; a known one is lost with the steps, so later undos
    // and redos mark the record as modified.
    savedAt_ = savedAt_ == -1 ? -1 : -2;
}

void UndoHistory::setBudget(size_t budgetBytes) {
    budget_ = budgetBytes;
    Trim();
}

size_t UndoHistory::lastStepBytes() const {
    return position_ > 0 ? steps_[position_ - 1].bytes() : 0;
}

std::string UndoHistory::undoName() const {
    return canUndo() ? steps_[position_ - 1].name : "";
}
std::string UndoHistory::redoName() const {
    return canRedo() ? steps_[position_].name : "";
}
uint64_t UndoHistory::redoId() const {
    return canRedo() ? steps_[position_].id : 0;
}

std::vector<std::string> UndoHistory::undoNames() const {
    std::vector<std::string> names;
    // Counts down from the position: with position 3 the order is steps 2, 1, 0. undoIds must walk
    // the same way to stay parallel.
    for (size_t i = position_; i > 0; --i) names.push_back(steps_[i - 1].name);
    return names;
}

std::vector<uint64_t> UndoHistory::undoIds() const {
    std::vector<uint64_t> ids;
    for (size_t i = position_; i > 0; --i) ids.push_back(steps_[i - 1].id);
    return ids;
}

}  // namespace orvel
