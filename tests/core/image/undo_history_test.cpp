/*
 * Checks the undo history of an image record. A caller takes a snapshot, changes the record and
 * then calls Record, which compares the two and keeps a compressed step if they differ. Undo and
 * Redo apply steps to the same record, so it must still be in the state the history last saw.
 * Other cases cover the saved state, the byte budget and the compression underneath.
 */
#include "core/image/undo_history.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "core/base/progress.h"
#include "core/process/crop.h"
#include "core/process/gray_filters.h"

namespace orvel {
namespace {

// Noise, so that compression has real work and a filter changes almost every row.
ImageRecord NoisyRecord(int w, int h, unsigned seed = 7) {
    ImageRecord r = CreateImageRecord("undo.tif");
    Dib d = DibCreate(w, h, 8);
    // mt19937 gives the same sequence for a seed on every platform, so the step sizes measured
    // below do not vary between runs.
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d.row(y)[x] = static_cast<uint8_t>(rng() & 0xff);
    r.SetImage(std::move(d));
    Dib plane = DibCreate(w, h, 1);
    MaskPrepare(plane);
    MaskSetPixel(plane, 1, 1, 1);
    r.planes[0].bitmap = std::move(plane);
    r.planes[0].displayed = 1;
    r.planes[0].rcExtent = {1, 1, 1, 1};
    return r;
}

// Holds deep copies of what undo has to restore, so later edits of the record cannot alter an
// earlier State. The display copy is not part of it and is checked separately.
struct State {
    std::vector<uint8_t> image;
    std::vector<std::vector<uint8_t>> planes;
    std::vector<int> flags;
    Palette lut;
    Calibration calibration;
    int width, height, modified;
};

State StateOf(const ImageRecord& r) {
    State s{{r.image.bytes().begin(), r.image.bytes().end()},
            {},
            {},
            r.palette,
            r.calibration,
            r.width,
            r.height,
            r.modified};
    // Planes that were never created are included with their bytes and flags, so a plane that undo
    // should have removed shows up as a difference.
    for (const OverlayPlane& p : r.planes) {
        s.planes.emplace_back(p.bitmap.bytes().begin(), p.bitmap.bytes().end());
        s.flags.insert(s.flags.end(), {p.created(), p.displayed, p.modified, p.fromThreshold,
                                       p.annotationTarget, p.rcExtent.xMin, p.rcExtent.yMax});
    }
    return s;
}

void ExpectSame(const State& a, const State& b, const char* when) {
    EXPECT_EQ(a.image, b.image) << when;
    EXPECT_EQ(a.planes, b.planes) << when;
    EXPECT_EQ(a.flags, b.flags) << when;
    EXPECT_TRUE(a.lut == b.lut) << when;
    EXPECT_TRUE(a.calibration == b.calibration) << when;
    EXPECT_EQ(a.width, b.width) << when;
    EXPECT_EQ(a.height, b.height) << when;
    EXPECT_EQ(a.modified, b.modified) << when;
}

struct EditCase {
    const char* name;
    std::function<void(ImageRecord&)> apply;
};

// Each case starts from a fresh record and history and runs undo, redo and undo again. The second
// undo matters because redo must leave the step usable in the other direction.
TEST(UndoHistory, EveryKindOfChangeUndoesAndRedoesExactly) {
    NullProgress progress;
    const std::vector<EditCase> cases = {
        {"one row", [](ImageRecord& r) { r.image.row(5)[3] ^= 0xff; }},
        {"median filter",
         [&](ImageRecord& r) {
             // ASSERT_TRUE returns from the lambda only, so a failing filter does not stop the
             // surrounding loop.
             ASSERT_TRUE(ApplyGrayFilter(&r, InitialGrayFilterTable()[0], progress).ok());
         }},
        {"crop (size change)",
         [](ImageRecord& r) {
             r.SetImage(CropPixels(r.image, SelectionRect{2, 3, 20, 11}));
             // The planes must shrink together with the image; otherwise their size would no
             // longer match it.
             for (auto& p : r.planes)
                 if (p.created()) p.bitmap = CropPlane(p.bitmap, SelectionRect{2, 3, 20, 11});
         }},
        {"colour table only",
         [](ImageRecord& r) {
             // No pixel byte changes here, so a comparison of the rows alone would miss the edit.
             Palette p = r.image.palette();
             p[10] = {1, 2, 3};
             r.image.setPalette(p);
             r.display = r.image;
         }},
        {"new plane",
         [](ImageRecord& r) {
             Dib plane = DibCreate(r.width, r.height, 1);
             MaskPrepare(plane);
             r.planes[2].bitmap = std::move(plane);
             r.planes[2].fromThreshold = 1;
             r.planes[2].displayed = 1;
         }},
        {"plane stroke and flags",
         [](ImageRecord& r) {
             MaskSetPixel(r.planes[0].bitmap, 9, 9, 1);
             r.planes[0].modified = 1;
             r.planes[0].rcExtent = {1, 9, 1, 9};
         }},
        {"clear plane", [](ImageRecord& r) { r.planes[0] = InitialOverlayPlanes()[0]; }},
        {"lookup table", [](ImageRecord& r) { r.palette = GrayLogPalette(2); }},
        {"calibration",
         [](ImageRecord& r) {
             r.calibration.spatialOn = 1;
             r.calibration.a11 = 2.5;
             r.calibration.lengthUnit = "mm";
         }},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        ImageRecord r = NoisyRecord(40, 30);
        UndoHistory history;
        const State before = StateOf(r);
        // Must come before apply, because Record works out the step from the difference between
        // this snapshot and the record as it then stands.
        const UndoSnapshot snap = CaptureUndoSnapshot(r);
        c.apply(r);
        // The flag is set before the after state is taken, so redo is expected to bring it back as
        // well.
        r.modified = 1;
        const State after = StateOf(r);
        ASSERT_EQ(history.Record(c.name, snap, r), UndoRecordResult::Recorded);
        EXPECT_EQ(history.undoName(), c.name);
        ASSERT_TRUE(history.Undo(r));
        ExpectSame(StateOf(r), before, "after undo");
        EXPECT_TRUE(r.display == r.image) << "the display copy follows the image";
        EXPECT_FALSE(history.canUndo());
        EXPECT_EQ(history.redoName(), c.name);
        ASSERT_TRUE(history.Redo(r));
        ExpectSame(StateOf(r), after, "after redo");
        ASSERT_TRUE(history.Undo(r));
        ExpectSame(StateOf(r), before, "after a second undo");
    }
}

TEST(UndoHistory, ManyStepsUndoInOrderAndANewChangeClearsRedo) {
    ImageRecord r = NoisyRecord(16, 16);
    UndoHistory history;
    // states[k] is the record after k steps. Five steps make six states, and three steps back from
    // states[5] is states[2].
    std::vector<State> states{StateOf(r)};
    for (int k = 0; k < 5; ++k) {
        const UndoSnapshot snap = CaptureUndoSnapshot(r);
        // Adding 1 changes the byte even at 255, where the cast wraps it to 0, so no step can turn
        // into NoChange.
        r.image.row(k)[k] = static_cast<uint8_t>(r.image.row(k)[k] + 1);
        r.display = r.image;
        ASSERT_EQ(history.Record("step " + std::to_string(k), snap, r), UndoRecordResult::Recorded);
        states.push_back(StateOf(r));
    }
    EXPECT_EQ(history.undoNames().front(), "step 4");
    EXPECT_EQ(history.UndoSteps(r, 3), 3);
    ExpectSame(StateOf(r), states[2], "three back");
    EXPECT_TRUE(history.canRedo());

    const UndoSnapshot snap = CaptureUndoSnapshot(r);
    EXPECT_EQ(history.Record("nothing", snap, r), UndoRecordResult::NoChange);
    EXPECT_TRUE(history.canRedo());  // a command that changed nothing keeps the redo steps
    r.palette = GrayLogPalette(3);
    // The snapshot taken before the empty command still fits, because nothing has changed since.
    // Recording drops the three redo steps and adds one to the two left, which makes the size 3.
    ASSERT_EQ(history.Record("lut", snap, r), UndoRecordResult::Recorded);
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.size(), 3u);
    // Asking for more steps than exist undoes what there is and returns that number.
    EXPECT_EQ(history.UndoSteps(r, 10), 3);
    ExpectSame(StateOf(r), states[0], "all the way back");
}

TEST(UndoHistory, UndoingPastTheSaveMarksTheImageModified) {
    ImageRecord r = NoisyRecord(8, 8);
    UndoHistory history;
    UndoSnapshot snap = CaptureUndoSnapshot(r);
    r.image.row(0)[0] ^= 1;
    r.modified = 1;
    history.Record("a", snap, r);
    // A save clears the flag and then tells the history, which ties the unmodified state to this
    // position between steps a and b.
    r.modified = 0;  // saved
    history.MarkSaved();
    snap = CaptureUndoSnapshot(r);
    r.image.row(1)[0] ^= 1;
    r.modified = 1;
    history.Record("b", snap, r);

    ASSERT_TRUE(history.Undo(r));
    EXPECT_EQ(r.modified, 0) << "back at the saved state";
    // Step a was recorded before the save, so undoing it moves away from the file on disk. The
    // flag has to become 1 instead of going back to an older value, or the difference could be
    // lost unsaved.
    ASSERT_TRUE(history.Undo(r));
    EXPECT_EQ(r.modified, 1) << "before the save, the file differs";
    ASSERT_TRUE(history.Redo(r));
    EXPECT_EQ(r.modified, 0);
}

// A step describes a change to one exact state. Applied to a 5 x 5 image, a step recorded at 8 x 8
// would write wrong data, so Undo returns false, empties the history and leaves the pixels alone.
TEST(UndoHistory, RecordThatNoLongerMatchesClearsInsteadOfCorrupting) {
    ImageRecord r = NoisyRecord(8, 8);
    UndoHistory history;
    const UndoSnapshot snap = CaptureUndoSnapshot(r);
    r.image.row(0)[0] ^= 1;
    history.Record("a", snap, r);
    r.SetImage(DibCreate(5, 5, 8));  // changed behind the history's back
    const std::vector<uint8_t> now(r.image.bytes().begin(), r.image.bytes().end());
    EXPECT_FALSE(history.Undo(r));
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(std::vector<uint8_t>(r.image.bytes().begin(), r.image.bytes().end()), now);
}

TEST(UndoHistory, OneRowChangeOfALargeImageIsSmall) {
    ImageRecord r = NoisyRecord(4096, 64);
    UndoHistory history;
    const UndoSnapshot snap = CaptureUndoSnapshot(r);
    r.image.row(40)[100] ^= 0xff;
    ASSERT_EQ(history.Record("row", snap, r), UndoRecordResult::Recorded);
    // One noisy row of 4096 bytes (incompressible) and a little bookkeeping.
    EXPECT_LT(history.lastStepBytes(), 4096u + 512u);
    std::printf("one-row step on noise: %zu bytes\n", history.lastStepBytes());
}

TEST(UndoHistory, BudgetDropsTheOldestStepsAndRefusesAStepTooLarge) {
    NullProgress progress;
    ImageRecord r = NoisyRecord(2048, 2048);
    // 64 MiB against 4 MiB of pixels per image, so several steps fit but 200 large ones do not.
    const size_t budget = size_t(64) << 20;
    UndoHistory history(budget);
    const GrayFilter averaging = InitialGrayFilterTable()[1];
    // Tracks the peak, because a history that kept only the newest step would also stay within the
    // budget.
    size_t most = 0;
    for (int k = 0; k < 200; ++k) {
        const UndoSnapshot snap = CaptureUndoSnapshot(r);
        ASSERT_TRUE(ApplyGrayFilter(&r, averaging, progress).ok());
        history.Record("filter " + std::to_string(k), snap, r);
        EXPECT_LE(history.bytes(), budget);
        most = std::max(most, history.size());
    }
    EXPECT_GT(most, 1u);
    EXPECT_LT(history.size(), 200u);
    EXPECT_EQ(history.undoNames().front(), "filter 199");  // the newest stay
    // The names must run without a gap: if 16 steps were kept, they would be filter 199 down to
    // filter 200 - 16 = 184.
    const size_t kept = history.size();
    // What was dropped is the oldest run of steps, nothing from the middle.
    EXPECT_EQ(history.undoNames().back(), "filter " + std::to_string(200 - kept));
    // Dropping old steps must not harm the rest, so every step still held has to undo.
    EXPECT_EQ(history.UndoSteps(r, 1000), static_cast<int>(kept));

    // A changed row of 200 noisy bytes fits into 8000, but the filter touches almost all of the
    // 40000 pixels and does not.
    UndoHistory tiny(8000);
    ImageRecord small = NoisyRecord(200, 200);
    const UndoSnapshot snap = CaptureUndoSnapshot(small);
    small.image.row(0)[0] ^= 1;
    EXPECT_EQ(tiny.Record("ok", snap, small), UndoRecordResult::Recorded);
    const UndoSnapshot snap2 = CaptureUndoSnapshot(small);
    ASSERT_TRUE(ApplyGrayFilter(&small, averaging, progress).ok());
    EXPECT_EQ(tiny.Record("big", snap2, small), UndoRecordResult::TooLarge);
    // The earlier step goes too. The image has moved on by a change that was not kept, so that
    // step no longer fits the pixels it would be applied to.
    EXPECT_FALSE(tiny.canUndo());
    EXPECT_EQ(tiny.bytes(), 0u);
}

TEST(UndoHistory, CompressionRoundTripsAndRejectsDamage) {
    std::vector<uint8_t> data(100000);
    // Runs of 300 equal bytes, wrapping past 255 near the end, which compress to well under a
    // tenth.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i / 300);
    const std::vector<uint8_t> packed = UndoCompress(data.data(), data.size());
    EXPECT_LT(packed.size(), data.size() / 10);
    std::vector<uint8_t> out(data.size());
    ASSERT_TRUE(UndoDecompress(packed, out.data(), out.size()));
    EXPECT_EQ(out, data);
    // A stream that lost its last five bytes must be reported as damaged, not returned as a partly
    // filled buffer.
    std::vector<uint8_t> cut(packed.begin(), packed.end() - 5);
    EXPECT_FALSE(UndoDecompress(cut, out.data(), out.size()));
    // The output size has to agree with the packed data; one byte too few is refused instead of
    // being cut or overrun.
    EXPECT_FALSE(UndoDecompress(packed, out.data(), out.size() - 1));
}

}  // namespace
}  // namespace orvel
