#pragma once
// Undo and redo for one image record. A command's effect is kept as the state it replaced:
// the changed rows of the image (or the whole bitmap when its size or depth changed), the
// overlay planes it touched, and the small fields (lookup table, calibration, size, the
// modified mark), compressed. Undoing a step swaps the kept state with the record's current
// state, so the same step then holds what redo puts back: nothing is ever recomputed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/image/image_record.h"

namespace orvel {

/// The default memory budget of one image's history (setting UndoMemoryMB).
inline constexpr int kDefaultUndoMemoryMB = 1024;

/// A full copy of what commands may change, taken before a command runs.
struct UndoSnapshot {
    Dib image;
    std::array<OverlayPlane, kOverlayCount> planes;
    Palette lut;
    Calibration calibration;
    int16_t modified = 0;
    int16_t palIndex = 1;
};
UndoSnapshot CaptureUndoSnapshot(const ImageRecord& record);

/// LZ4 block compression of `data` (the raw size is kept by the caller).
std::vector<uint8_t> UndoCompress(const uint8_t* data, size_t size);
/// Inverse of UndoCompress; false when `packed` does not give exactly `size` bytes.
bool UndoDecompress(const std::vector<uint8_t>& packed, uint8_t* out, size_t size);

enum class UndoRecordResult {
    Recorded,
    NoChange,  ///< the command changed nothing that undo keeps
    TooLarge,  ///< the step alone exceeds the budget; the history was cleared
};

class UndoHistory {
  public:
    explicit UndoHistory(size_t budgetBytes = size_t(kDefaultUndoMemoryMB) << 20);

    /// Compares `before` with the record now and keeps what changed as a step named `name`.
    /// Clears the redo steps, then drops the oldest steps until the history fits the budget.
    /// A step that cannot fit even alone is not kept, and since the steps before it would no
    /// longer lead back to a real state, the whole history is cleared.
    UndoRecordResult Record(const std::string& name, const UndoSnapshot& before,
                            const ImageRecord& after);

    bool canUndo() const { return position_ > 0; }
    bool canRedo() const { return position_ < steps_.size(); }
    std::string undoName() const;
    std::string redoName() const;
    /// Names of the steps that can be undone, the most recent first.
    std::vector<std::string> undoNames() const;
    /// Stable ids of the steps that can be undone, the most recent first (parallel to
    /// undoNames), so that others can follow which steps were undone.
    std::vector<uint64_t> undoIds() const;
    uint64_t redoId() const;

    /// False when there is nothing to undo (redo) or the record no longer matches the
    /// history (then the history is cleared and the record left as it is).
    bool Undo(ImageRecord& record);
    bool Redo(ImageRecord& record);
    /// Undoes `count` steps; returns how many were undone.
    int UndoSteps(ImageRecord& record, int count);

    /// The image was saved: the current position is the state of the file.
    void MarkSaved();
    void Clear();

    size_t bytes() const { return bytes_; }
    size_t budget() const { return budget_; }
    void setBudget(size_t budgetBytes);
    size_t size() const { return steps_.size(); }
    /// Compressed bytes of the most recent step (0 when none).
    size_t lastStepBytes() const;

    struct Packed {
        std::vector<uint8_t> data;
        size_t raw = 0;
    };
    struct PlaneState {
        int index = 0;
        OverlayPlane meta;  ///< every field but the bitmap
        bool created = false;
        Packed bitmap;
    };
    struct Step {
        uint64_t id = 0;
        std::string name;
        // Image: either a row range of a bitmap of unchanged shape (with its header and
        // colour table), or the whole packed bitmap.
        bool hasImage = false;
        bool wholeImage = false;
        int firstRow = 0, rowCount = 0;
        std::vector<uint8_t> head;  ///< header and colour table, when they changed
        Packed pixels;
        /// The shape the record has when this step can be applied (the other side's shape).
        size_t expectBytes = 0;
        int expectWidth = 0, expectHeight = 0, expectBits = 0;
        std::vector<PlaneState> planes;
        // Kept only when changed: most steps leave them alone.
        std::unique_ptr<Palette> lut;
        std::unique_ptr<Calibration> calibration;
        int16_t modified = 0;
        int16_t palIndex = 1;
        size_t bytes() const;
    };

  private:
    bool Apply(Step& step, ImageRecord& record);
    void Trim();

    std::vector<Step> steps_;
    size_t position_ = 0;  ///< steps before this are done
    size_t bytes_ = 0;
    size_t budget_;
    uint64_t nextId_ = 1;
    /// The position whose state is the saved file; −1 unknown, −2 no longer reachable.
    long savedAt_ = -1;
};

}  // namespace orvel
