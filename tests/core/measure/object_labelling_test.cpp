#include <gtest/gtest.h>

#include <queue>
#include <random>

#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/measure/full_count_command.h"
#include "core/measure/object_labelling.h"
#include "core/worksheet/column_table.h"
#include "measure_fixtures.h"

namespace orvel::test {
namespace {

/// Reference labelling: breadth-first over the interior, numbering objects as their first
/// pixel is met scanning rows upward, each from the left.
std::vector<int> NaiveLabels(ConstPlaneView p, int* count) {
    const int w = p.width, h = p.height;
    std::vector<int> lab(static_cast<size_t>(w) * h, 0);
    int n = 0;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            if (!p.get(x, y) || lab[y * w + x]) continue;
            ++n;
            std::queue<std::pair<int, int>> q;
            q.push({x, y});
            lab[y * w + x] = n;
            while (!q.empty()) {
                auto [cx, cy] = q.front();
                q.pop();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = cx + dx, ny = cy + dy;
                        if (nx < 1 || ny < 1 || nx > w - 2 || ny > h - 2) continue;
                        if (!p.get(nx, ny) || lab[ny * w + nx]) continue;
                        lab[ny * w + nx] = n;
                        q.push({nx, ny});
                    }
            }
        }
    *count = n;
    return lab;
}

TEST(ObjectLabelling, DrawnCases) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int objects;
    };
    const Case cases[] = {
        {"empty", {"....", "....", "....", "...."}, 0},
        {"corner contact joins", {"......", ".#....", "..#...", "...##.", "......"}, 1},
        {"border is trimmed", {"#.....", "#.....", "#.....", "......"}, 0},
        {"U joins where the arms meet", {".......", ".#...#.", ".#...#.", ".#####.", "......."}, 1},
        {"V opened from both arms", {".......", ".#...#.", "..#.#..", "...#...", "......."}, 1},
        {"separate blobs", {"........", ".##..#..", "......#.", ".#......", "........"}, 3},
    };
    for (const Case& c : cases) {
        const Dib plane = PlaneFromRows(c.rows);
        CountWorkspace ws;
        NullProgress progress;
        LabelResult r;
        ASSERT_TRUE(LabelObjects(plane.plane(), ws, progress, &r).ok()) << c.name;
        EXPECT_EQ(r.objects, c.objects) << c.name;
        LabelResult counted;
        ASSERT_TRUE(CountObjects(plane.plane(), progress, &counted).ok());
        EXPECT_EQ(counted.objects, c.objects) << c.name;
    }
}

TEST(ObjectLabelling, NumbersFollowFirstPixelFromTheBottom) {
    // Drawn top row first: A (top left), B (a vertical bar reaching lowest), C (a dot).
    // B's first pixel is met first, then C's, then A's.
    Dib p2 = PlaneFromRows(
        {"..........", ".###......", ".......#..", "...#...#..", ".......#..", ".........."});
    CountWorkspace ws;
    NullProgress progress;
    LabelResult r;
    ASSERT_TRUE(LabelObjects(p2.plane(), ws, progress, &r).ok());
    ASSERT_EQ(r.objects, 3);
    EXPECT_EQ(ws.at(7, 1), 1);  // B's bottom pixel, row 1
    EXPECT_EQ(ws.at(3, 2), 2);  // C, row 2
    EXPECT_EQ(ws.at(2, 4), 3);  // A, row 4
    EXPECT_EQ(ws.at(0, 0), 0);
}

TEST(ObjectLabelling, MatchesReferenceOnRandomPlanes) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 40; ++trial) {
        const int w = 3 + static_cast<int>(rng() % 150), h = 3 + static_cast<int>(rng() % 60);
        Dib d = DibCreate(w, h, 1);
        MaskPrepare(d);
        const double density = 0.2 + 0.1 * (trial % 6);
        std::bernoulli_distribution bit(density);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) d.plane().set(x, y, bit(rng));
        int n = 0;
        const std::vector<int> ref = NaiveLabels(d.plane(), &n);
        CountWorkspace ws;
        NullProgress progress;
        LabelResult r;
        ASSERT_TRUE(LabelObjects(d.plane(), ws, progress, &r).ok());
        ASSERT_EQ(r.objects, n) << trial;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(ws.at(x, y), ref[y * w + x]) << trial;

        // The fused gather agrees with gathering each object on its own.
        CountWorkspace ws2;
        ObjectTable table;
        const Dib image = GreyImage(w, h, 3);
        std::array<double, 256> identity{};
        for (int g = 0; g < 256; ++g) identity[g] = g;
        ASSERT_TRUE(LabelAndGather(d.plane(), image, identity, ws2, table, progress, &r).ok());
        ASSERT_EQ(ws2.labels, ws.labels);
        for (int k = 1; k <= n; ++k) {
            // Gathering assumes the workspace holds only the object measured.
            CountWorkspace only = ws;
            for (Label& l : only.labels)
                if (l != static_cast<Label>(k)) l = 0;
            ObjectRecord single;
            ASSERT_TRUE(
                GatherObject(only, k, image, identity, 0, w - 1, 0, h - 1, single, progress).ok());
            const ObjectRecord& o = table.records[k];
            EXPECT_EQ(o.pixelCount, single.pixelCount);
            EXPECT_EQ(o.sumX, single.sumX);
            EXPECT_EQ(o.sumY, single.sumY);
            EXPECT_EQ(o.horizontal, single.horizontal);
            EXPECT_EQ(o.vertical, single.vertical);
            EXPECT_EQ(o.corners, single.corners);
            EXPECT_EQ(o.sumI, single.sumI);
            EXPECT_EQ(o.startX, single.startX);
            EXPECT_EQ(o.startY, single.startY);
        }
    }
}

/// Isolated pixels on every other column of every other row: 500 labels per row on a
/// 1002-wide plane, whose limit is 65535 − 501 = 65034.
Dib Dotted(int w, int h) {
    Dib d = DibCreate(w, h, 1);
    MaskPrepare(d);
    for (int y = 1; y < h - 1; y += 2)
        for (int x = 1; x < w - 1; x += 2) d.plane().set(x, y, true);
    return d;
}

TEST(ObjectLabelling, LabelLimitHaltsBeforeTheRow) {
    const Dib d = Dotted(1002, 300);
    CountWorkspace ws;
    NullProgress progress;
    LabelResult r;
    ASSERT_TRUE(LabelObjects(d.plane(), ws, progress, &r).ok());
    EXPECT_TRUE(r.halted);
    EXPECT_EQ(r.provisional, 131 * 500);  // 131 dotted rows, y = 1 … 261
    EXPECT_EQ(r.rowsLabelled, 263);       // halted before row 262
    EXPECT_EQ(r.objects, 131 * 500);
    EXPECT_EQ(ws.at(999, 261), 65500);
    EXPECT_EQ(ws.at(1, 263), 0);  // above the halt line: not labelled

    // The count reports both information boxes and writes the rows labelled.
    ImageRecord image = CreateImageRecord("dots");
    image.SetImage(GreyImage(1002, 300, 50));
    image.planes[0].bitmap = d;
    MeasureSet set = SetWith({kIdxObjCount});
    Worksheet sheet;
    ScriptedPrompter prompter;
    MeasureOptions o;
    o.drawObjNumbers = false;
    ASSERT_TRUE(FullCount(image, set, sheet, o, prompter, progress).ok());
    EXPECT_EQ(prompter.ids(),
              (std::vector<int>{msg::CountHaltsAtLabelLimit, msg::CropToContinueCount}));
    EXPECT_EQ(sheet.ColumnUsedRows(set.entries[kIdxObjCount].firstCol), 65500);

    ScriptedPrompter fast;
    ASSERT_TRUE(FastCount(image, set, sheet, o, fast, progress).ok());
    EXPECT_EQ(fast.ids(), (std::vector<int>{msg::FastCountHaltsAtLimit, msg::CropToContinueCount}));
}

TEST(ObjectLabelling, WithoutTheLimitEveryObjectIsNumberedInScanOrder) {
    // A dense 640-wide field: far more than 65535 objects, joined into odd shapes by noise.
    Dib d = Dotted(640, 520);
    std::mt19937 rng(11);
    std::bernoulli_distribution noise(0.015);
    for (int y = 0; y < 520; ++y)
        for (int x = 0; x < 640; ++x)
            if (noise(rng)) d.plane().set(x, y, true);
    int n = 0;
    const std::vector<int> ref = NaiveLabels(d.plane(), &n);
    ASSERT_GT(n, 65535);
    NullProgress progress;
    CountWorkspace ws;
    LabelResult r;
    ASSERT_TRUE(LabelObjects(d.plane(), ws, progress, &r, LabelLimit::None).ok());
    EXPECT_FALSE(r.halted);
    EXPECT_EQ(r.objects, n);
    for (int y = 0; y < 520; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(ws.at(x, y), static_cast<Label>(ref[y * 640 + x])) << x << "," << y;
    LabelResult counted;
    ASSERT_TRUE(CountObjects(d.plane(), progress, &counted, LabelLimit::None).ok());
    EXPECT_EQ(counted.objects, n);

    // The automatic count with the limit off writes every object, with no message.
    ImageRecord image = CreateImageRecord("dense");
    image.SetImage(GreyImage(640, 520, 50));
    image.planes[0].bitmap = d;
    MeasureSet set = SetWith({kIdxPixels});
    ColumnTable sheet;  // the data worksheet stops at 65500 rows
    ScriptedPrompter prompter;
    MeasureOptions o;
    o.drawObjNumbers = false;
    o.countLimitOff = true;
    ASSERT_TRUE(FullCount(image, set, sheet, o, prompter, progress, &r).ok());
    EXPECT_TRUE(prompter.ids().empty());
    EXPECT_EQ(r.objects, n);
    EXPECT_EQ(sheet.ColumnUsedRows(set.entries[kIdxPixels].firstCol), n);

    // The default still halts where a 640-wide row could overflow 16 bits: 319 objects per
    // dotted row, so more than 65215 provisional labels exist first before row 410.
    const Dib dots = Dotted(640, 520);
    ASSERT_TRUE(CountObjects(dots.plane(), progress, &counted).ok());
    EXPECT_TRUE(counted.halted);
    EXPECT_EQ(counted.provisional, 205 * 319);
    EXPECT_EQ(counted.rowsLabelled, 411);
}

TEST(FullCount, RowsNumbersAndOverlays) {
    ImageRecord image = RecordWithPlane(
        {"..........", ".##....#..", ".##....#..", "..........", "....#.....", ".........."});
    MeasureSet set = SetWith({kIdxObjId, kIdxObjCount, kIdxPixels, kIdxTally});
    set.tally = 4;
    Worksheet sheet;
    sheet.PutWorksheetValue(0, set.entries[kIdxPixels].firstCol, 99);  // data already there
    ScriptedPrompter p;
    NullProgress progress;
    MeasureOptions o;  // numbers drawn into overlay 3
    LabelResult r;
    ASSERT_TRUE(FullCount(image, set, sheet, o, p, progress, &r).ok());
    ASSERT_EQ(r.objects, 3);
    // Rows 2 … 4 (1-based): Obj ID is the row, Obj Count N; the tally belongs to clicks,
    // not to a count, and its column stays empty.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Cell(sheet, set, kIdxObjId, 1 + k), 2 + k);
        EXPECT_EQ(Cell(sheet, set, kIdxObjCount, 1 + k), 3);
    }
    EXPECT_EQ(sheet.ColumnUsedRows(set.entries[kIdxTally].firstCol), 0);
    EXPECT_EQ(Cell(sheet, set, kIdxPixels, 1), 1);  // the lowest object first
    EXPECT_EQ(Cell(sheet, set, kIdxPixels, 2), 4);
    EXPECT_EQ(Cell(sheet, set, kIdxPixels, 3), 2);
    ASSERT_TRUE(image.planes[2].created());
    EXPECT_EQ(image.planes[2].modified, 1);
    EXPECT_TRUE(image.countWorkspace);
    EXPECT_EQ(image.objects->records[1].pixelCount, 1u);
    // The workspace keeps the final numbers; the calibration record is untouched.
    EXPECT_EQ(image.countWorkspace->at(4, 1), 1);
    EXPECT_EQ(image.calibration, DefaultCalibration());
    EXPECT_TRUE(p.ids().empty());
}

TEST(FullCount, Refusals) {
    ScriptedPrompter p;
    NullProgress progress;
    MeasureOptions o;
    Worksheet sheet;
    ImageRecord image = RecordWithPlane({"....", ".#..", "....", "...."});
    MeasureSet none = SetWith({kIdxXY});
    EXPECT_EQ(FullCount(image, none, sheet, o, p, progress).id(), msg::SelectOneMeasurement);
    MeasureSet set = SetWith({kIdxArea});
    MeasureOptions other = o;
    other.sourceOverlay = 1;
    EXPECT_EQ(FullCount(image, set, sheet, other, p, progress).id(), msg::SourceOverlayAbsent);
    ImageRecord colour = CreateImageRecord("c");
    colour.SetImage(DibCreate(4, 4, 24));
    colour.planes[0].bitmap = image.planes[0].bitmap;
    EXPECT_EQ(FullCount(colour, set, sheet, o, p, progress).id(), msg::CurrentImageNot8Bit);
    // Cancel: msg::OperationCanceled, nothing written, no message.
    CancelAfter cancel(1);
    EXPECT_EQ(FullCount(image, set, sheet, o, p, cancel).id(), msg::OperationCanceled);
    EXPECT_EQ(sheet.ColumnUsedRows(set.entries[kIdxArea].firstCol), 0);
    EXPECT_TRUE(p.ids().empty());
}

/// A worksheet whose writes fail from the n-th on.
class FailingSheet : public Worksheet {
  public:
    explicit FailingSheet(int okWrites) : ok_(okWrites) {}
    Status PutWorksheetValue(int row, int column, double value) override {
        if (ok_-- <= 0) return Status(msg::InternalError, "disk full");
        return Worksheet::PutWorksheetValue(row, column, value);
    }

  private:
    int ok_;
};

TEST(FullCount, FailedWriteIsReturned) {
    ImageRecord image = RecordWithPlane({"......", ".#.#..", "......", "......"});
    MeasureSet set = SetWith({kIdxArea});
    FailingSheet sheet(1);
    ScriptedPrompter p;
    NullProgress progress;
    MeasureOptions o;
    EXPECT_EQ(FullCount(image, set, sheet, o, p, progress).id(), msg::InternalError);
    EXPECT_EQ(sheet.ColumnUsedRows(set.entries[kIdxArea].firstCol), 1);
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

TEST(FullCount, RecountStartsFromACleanWorkspace) {
    ImageRecord image = RecordWithPlane({"......", ".##...", ".##.#.", "......"});
    MeasureSet set = SetWith({kIdxPixels});
    Worksheet sheet;
    ScriptedPrompter p;
    NullProgress progress;
    MeasureOptions o;
    o.drawObjNumbers = false;
    ASSERT_TRUE(FullCount(image, set, sheet, o, p, progress).ok());
    const CountWorkspace* first = image.countWorkspace.get();
    image.planes[0].bitmap = PlaneFromRows({"......", "......", "....#.", "......"});
    ASSERT_TRUE(FullCount(image, set, sheet, o, p, progress).ok());
    EXPECT_EQ(image.countWorkspace.get(), first);  // the same memory, cleared
    EXPECT_EQ(image.countWorkspace->at(1, 1), 0);
    EXPECT_EQ(image.countWorkspace->at(4, 1), 1);
    EXPECT_EQ(image.objects->records.size(), 3u);
    // A workspace someone else still holds is left alone.
    const auto held = image.countWorkspace;
    ASSERT_TRUE(FullCount(image, set, sheet, o, p, progress).ok());
    EXPECT_NE(image.countWorkspace.get(), held.get());
    EXPECT_EQ(held->at(4, 1), 1);
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

TEST(FullCount, ObjectRowsHoldOnlyObjectMeasures) {
    ImageRecord image = RecordWithPlane({"......", ".##...", ".##.#.", "......"});
    // Select All in the manual dialog: every measure at its default column.
    MeasureSet set = DefaultMeasureSet();
    for (auto& e : set.entries) e.selected = true;
    set.tally = 5;
    for (auto& row : set.lastValues) row = {7, 7, 7, 7};  // what earlier clicks left behind
    Worksheet sheet;
    ScriptedPrompter p;
    NullProgress progress;
    MeasureOptions o;
    ASSERT_TRUE(FullCount(image, set, sheet, o, p, progress).ok());
    for (int i = 0; i < kMeasureCount; ++i) {
        const MeasureEntry& e = set.entries[i];
        for (int k = 0; k < e.columns; ++k)
            EXPECT_EQ(sheet.ColumnUsedRows(e.firstCol + k), e.cls == MEAS_OBJECT ? 2 : 0)
                << "entry " << i << " value " << k;
    }
    EXPECT_EQ(Cell(sheet, set, kIdxPixels, 0), 4);
    EXPECT_EQ(Cell(sheet, set, kIdxPixels, 1), 1);
}

TEST(FullCount, ARecountReplacesTheNumbersItDrewBefore) {
    const std::vector<std::string> first = {"..........", ".##.......", ".##....#..",
                                            "..........", "..........", ".........."};
    const std::vector<std::string> second = {"..........", "..........", "..........",
                                             "..........", "......##..", ".........."};
    ScriptedPrompter p;
    NullProgress progress;
    MeasureOptions o;  // numbers into overlay 3
    MeasureSet set = SetWith({kIdxPixels});
    Worksheet sheet;
    ImageRecord image = RecordWithPlane(first);
    ASSERT_TRUE(FullCount(image, set, sheet, o, p, progress).ok());
    image.planes[0].bitmap = PlaneFromRows(second);
    ASSERT_TRUE(FullCount(image, set, sheet, o, p, progress).ok());
    // The same as a count into an empty labelling overlay: only the new number shows.
    ImageRecord fresh = RecordWithPlane(second);
    MeasureSet freshSet = SetWith({kIdxPixels});
    Worksheet freshSheet;
    freshSheet.PutWorksheetValue(1, freshSet.entries[kIdxPixels].firstCol, 0);  // same row
    ASSERT_TRUE(FullCount(fresh, freshSet, freshSheet, o, p, progress).ok());
    EXPECT_EQ(RowsOfPlane(image.planes[2].bitmap), RowsOfPlane(fresh.planes[2].bitmap));

    // A labelling overlay that is the source overlay is never emptied.
    MeasureOptions same = o;
    same.labelingOverlay = 0;
    ImageRecord shared = RecordWithPlane(first);
    ASSERT_TRUE(FullCount(shared, set, sheet, same, p, progress).ok());
    EXPECT_TRUE(shared.planes[0].bitmap.plane().get(1, 4));
}

TEST(FullCount, TheLastWorksheetRowEndsRowsAndLabels) {
    ImageRecord image = RecordWithPlane({"......", ".#.#..", "......", "......"});
    MeasureSet set = SetWith({kIdxPixels, kIdxObjId});
    Worksheet sheet;
    sheet.PutWorksheetValue(kSheetRows - 1, set.entries[kIdxPixels].firstCol, 1);
    ScriptedPrompter p;
    NullProgress progress;
    MeasureOptions o;
    const Status s = FullCount(image, set, sheet, o, p, progress);
    EXPECT_EQ(s.id(), msg::PlainText);
    EXPECT_NE(StatusText(s).find("Row 65501, column 15 "), std::string::npos) << StatusText(s);
    EXPECT_EQ(sheet.ColumnUsedRows(set.entries[kIdxObjId].firstCol), 0);
    // No number is drawn for a row that was never written.
    const OverlayPlane& labels = image.planes[2];
    if (labels.created()) {
        for (const std::string& row : RowsOfPlane(labels.bitmap)) {
            EXPECT_EQ(row.find('#'), std::string::npos) << row;
        }
    }
}

}  // namespace
}  // namespace orvel::test
