// The count's operations ask nothing; the command asks the slow-search question where the
// search reaches the first object that needs it, and goes on from there.

#include <gtest/gtest.h>

#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/measure/full_count_command.h"
#include "core/measure/intensity_calibration.h"
#include "measure_fixtures.h"

namespace orvel::test {
namespace {

// Two dots and, between them in scan order, a comb whose every pixel is a boundary point
// (about 6,000 of them: more than the fast sampling allows without asking).
ImageRecord DotsAndComb() {
    const int w = 170, h = 100;
    ImageRecord r = CreateImageRecord("comb");
    r.SetImage(GreyImage(w, h, 100));
    Dib plane = DibCreate(w, h, 1);
    MaskPrepare(plane);
    PlaneView p = plane.plane();
    p.set(5, 3, true);
    p.set(5, h - 4, true);
    for (int y = 10; y < 90; ++y) {
        p.set(10, y, true);
        if (y % 2 == 0)
            for (int x = 10; x < 165; ++x) p.set(x, y, true);
    }
    r.planes[0].bitmap = plane;
    return r;
}

struct Count {
    ImageRecord image = DotsAndComb();
    MeasureSet set = SetWith({kIdxPixels, kIdxMajLen});
    Worksheet sheet;
    MeasureOptions options;
    NullProgress progress;
    Count() {
        options.drawObjNumbers = false;
        options.noviceWarnings = true;
    }
};

TEST(FullCountCommand, AsksOnceAtTheSlowObjectAndYesMeasuresAll) {
    Count c;
    ScriptedPrompter yes{kAnswerYes};
    LabelResult r;
    ASSERT_TRUE(FullCount(c.image, c.set, c.sheet, c.options, yes, c.progress, &r).ok());
    EXPECT_EQ(yes.ids(), std::vector<int>{msg::AxisMeasurementSlow});
    ASSERT_EQ(r.objects, 3);
    for (int row = 0; row < 3; ++row) EXPECT_GT(Cell(c.sheet, c.set, kIdxPixels, row), 0) << row;
    EXPECT_TRUE(c.set.axisQuestionAsked);

    // Asked once per measure set: the next count goes straight through.
    ScriptedPrompter quiet;
    ASSERT_TRUE(FullCount(c.image, c.set, c.sheet, c.options, quiet, c.progress).ok());
    EXPECT_TRUE(quiet.ids().empty());
}

TEST(FullCountCommand, NoCancelsBeforeAnyRowIsWritten) {
    Count c;
    ScriptedPrompter no{kAnswerNo};
    EXPECT_TRUE(FullCount(c.image, c.set, c.sheet, c.options, no, c.progress).cancelled());
    EXPECT_EQ(no.ids(), std::vector<int>{msg::AxisMeasurementSlow});
    EXPECT_EQ(c.sheet.ColumnUsedRows(c.set.entries[kIdxPixels].firstCol), 0);
}

TEST(FullCountCommand, AxesStopBeforeTheSlowObjectWithoutAPrompter) {
    Count c;
    CountWorkspace ws;
    ObjectTable objects;
    LabelResult r;
    const auto table = EffectiveIntensityTable(c.image.calibration);
    ASSERT_TRUE(LabelAndGather(c.image.planes[0].bitmap.plane(), c.image.image, table, ws, objects,
                               c.progress, &r)
                    .ok());
    ASSERT_EQ(r.objects, 3);
    CountAxesOptions ao;
    ao.last = r.objects;
    ao.stopBeforeSlowSearch = true;
    int stoppedAt = -1;
    const Calibration cal = DefaultCalibration();
    EXPECT_EQ(FindCountAxes(ws, objects, cal, ao, c.progress, &stoppedAt).id(),
              msg::AxisMeasurementSlow);
    ASSERT_GE(stoppedAt, 1);
    const ObjectRecord& comb = objects.records[static_cast<size_t>(stoppedAt)];
    EXPECT_GT(comb.xMax - comb.xMin, 100);  // the comb, not a dot
    // Without the stop the same search finds every axis, the comb's along its teeth.
    ao.stopBeforeSlowSearch = false;
    ASSERT_TRUE(FindCountAxes(ws, objects, cal, ao, c.progress, &stoppedAt).ok());
    EXPECT_EQ(stoppedAt, 0);
    EXPECT_GE(std::abs(comb.majX2 - comb.majX1), 150);
}

}  // namespace
}  // namespace orvel::test
