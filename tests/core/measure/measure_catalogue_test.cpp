/*
 * Checks the table of measurement entries and the steps that turn a user's choices into worksheet
 * columns. Choices travel from a measure set into dialog fields, through validation, and back by
 * storing; they can also be written to and read from a comma-separated text. Columns are counted
 * from 0 in the set and the worksheet, but from 1 in dialog fields and in that text, so a stored
 * column is one less than the typed one. Entries with several values take that many adjacent
 * columns, which is where most of the overlap and range checks come from.
 */
#include <gtest/gtest.h>

#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/measure/measure_catalogue.h"
#include "core/worksheet/worksheet.h"
#include "measure_fixtures.h"

namespace orvel::test {
namespace {

TEST(MeasureCatalogue, DefaultsAndAssignmentText) {
    MeasureSet s = DefaultMeasureSet();
    ASSERT_EQ(s.entries.size(), 24u);
    EXPECT_EQ(s.entries[kIdxXY].firstCol, 1);
    EXPECT_TRUE(s.entries[kIdxXY].selected);
    EXPECT_EQ(s.entries[kIdxMinEnds].firstCol, 27);
    EXPECT_EQ(s.entries[kIdxObjCount].type, kMeasObjCount);
    EXPECT_EQ(FindMeasureIndex(s, kMeasAvgInten), kIdxAvgInten);
    // Valid types end at 23 for the 24 entries, so 24 is the first one that is not found.
    EXPECT_EQ(FindMeasureIndex(s, 24), -1);
    std::string text;
    ASSERT_TRUE(FormatMeasureAssignments(s, &text).ok());
    // One field per entry in index order, each closed by a comma: x for an unselected entry,
    // otherwise the column counted from 1. X,Y is stored at column 1 and therefore written as 2.
    EXPECT_EQ(text, "x,2,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,");
    MeasureSet back = DefaultMeasureSet();
    // Unselected first, so that the check below proves parsing turns the entry on again.
    back.entries[kIdxXY].selected = false;
    EXPECT_TRUE(ParseMeasureAssignments(back, text).ok());
    EXPECT_EQ(back.entries[kIdxXY].selected, true);
    EXPECT_EQ(back.entries[kIdxXY].firstCol, 1);

    // Too long (only reachable with columns beyond any sheet): refused, nothing given.
    MeasureSet wide = DefaultMeasureSet();
    // Each column number has ten digits, so with its comma an entry takes 11 characters and the
    // whole text 264.
    for (int i = 0; i < 24; ++i)
        wide.entries[i] = {wide.entries[i].type, 0, true, 0, 1000000000 + i, 1};
    EXPECT_EQ(FormatMeasureAssignments(wide, &text).id(), msg::AssignmentsTooLong);
}

TEST(MeasureCatalogue, ParseStopsSafely) {
    struct Case {
        const char* text;
        int id;
    };
    // The second field belongs to X,Y, so the bad columns are tried there. A last field without
    // its comma counts as incomplete, even if its number is good.
    const Case cases[] = {
        {"x,3,", msg::AssignmentsIncomplete},
        {"", 0},
        {"x,0,", msg::AssignmentsInvalid},
        {"x,abc,", msg::AssignmentsInvalid},
        {"x,16300,", msg::AssignmentsInvalid},  // X,Y needs two columns: 16300 … 16301 is outside
        {"x,99999999999999999999,", msg::AssignmentsInvalid},
        {"x,4", msg::AssignmentsIncomplete},
        {"x", msg::AssignmentsIncomplete},
    };
    for (const Case& c : cases) {
        MeasureSet s = DefaultMeasureSet();
        s.entries[kIdxTally].selected = true;
        EXPECT_EQ(ParseMeasureAssignments(s, c.text).id(), c.id) << c.text;
    }
    MeasureSet s = DefaultMeasureSet();
    s.entries[kIdxTally].selected = true;
    s.entries[kIdxArea].selected = true;
    // Fields read before the text runs out are already applied: x turns Tally off and 3 puts X,Y
    // at stored column 2. An incomplete text therefore leaves a mixture of new and old
    // assignments.
    EXPECT_EQ(ParseMeasureAssignments(s, "x,3,").id(), msg::AssignmentsIncomplete);
    EXPECT_FALSE(s.entries[kIdxTally].selected);
    EXPECT_EQ(s.entries[kIdxXY].firstCol, 2);
    EXPECT_TRUE(s.entries[kIdxArea].selected);  // the rest keep their state
    // An invalid column differs from a short text: the entry it was meant for is left as it was.
    MeasureSet bad = DefaultMeasureSet();
    EXPECT_EQ(ParseMeasureAssignments(bad, "x,0,").id(), msg::AssignmentsInvalid);
    EXPECT_TRUE(bad.entries[kIdxXY].selected);
    EXPECT_EQ(bad.entries[kIdxXY].firstCol, 1);  // old column kept
}

TEST(MeasureCatalogue, WriteAndNextRow) {
    MeasureSet s = SetWith({kIdxTally, kIdxXY});
    Worksheet ws;
    ws.PutWorksheetValue(3, 2, 1.0);  // data typed into X,Y's second column
    // The next row lies below the lowest data in the selected entries' columns, counting the
    // second column of a pair: data in row 3 gives row 4.
    ComputeNextMeasureRow(s, ws);
    EXPECT_EQ(s.curRow, 4);
    const double v[2] = {5, 6};
    Status err;
    // With true the values go side by side in one row, columns 1 and 2 here, and the result is the
    // number of rows written, not of values.
    EXPECT_EQ(WriteMeasureValues(s, ws, kIdxXY, v, 2, true, &err), 1);
    EXPECT_EQ(ws.GetWorksheetValue(4, 1, nullptr), 5);
    EXPECT_EQ(ws.GetWorksheetValue(4, 2, nullptr), 6);
    EXPECT_EQ(s.lastValues[kIdxXY][1], 6);
    // With false the values go down a single column. They start at row 4 again, because writing
    // does not advance the current row, and so the second value lands in row 5.
    EXPECT_EQ(WriteMeasureValues(s, ws, kIdxTally, v, 2, false, &err), 2);
    EXPECT_EQ(ws.GetWorksheetValue(5, 0, nullptr), 6);
    s.writing = false;
    EXPECT_EQ(WriteMeasureValues(s, ws, kIdxTally, v, 1, true, &err), 0);
    // A write outside the sheet is an error, not a success.
    s.writing = true;
    // Rows count from 0, so this is the first row past the end of the sheet.
    s.curRow = kSheetRows;
    Status bad;
    WriteMeasureValues(s, ws, kIdxTally, v, 1, true, &bad);
    EXPECT_FALSE(bad.ok());
}

TEST(MeasureCatalogue, UnitsAndTitles) {
    Calibration cal = DefaultCalibration();
    cal.lengthUnit = "um";
    cal.areaUnit = "sq um";
    cal.intensityUnit = "OD";
    EXPECT_EQ(MeasureUnitsLabel(cal, kMeasPerim), "");  // calibration off: no unit
    cal.spatialOn = 1;
    cal.intensityOn = 1;
    EXPECT_EQ(MeasureUnitsLabel(cal, kMeasPerim), "um");
    EXPECT_EQ(MeasureUnitsLabel(cal, kMeasArea), "sq um");
    EXPECT_EQ(MeasureUnitsLabel(cal, kMeasAvgInten), "OD");
    EXPECT_EQ(MeasureUnitsLabel(cal, kMeasShapeFactor), "");
    Status err;
    // An unknown type is reported through the optional status; the calls above leave that argument
    // out.
    EXPECT_EQ(MeasureUnitsLabel(cal, 99, &err), "");
    EXPECT_EQ(err.id(), msg::InternalError);
    MeasureSet s = SetWith({kIdxCmBin, kIdxArea});
    Worksheet ws;
    ws.SetColumnTitle(0, "(old)");
    SetWorksheetTitles(s, cal, ws);
    EXPECT_EQ(ws.ColumnTitle(0), "");
    // A coordinate pair gets its unit over both columns, 15 and 16, but the footer text below
    // belongs to the first one only.
    EXPECT_EQ(ws.ColumnTitle(15), "(um)");
    EXPECT_EQ(ws.ColumnTitle(16), "(um)");
    EXPECT_EQ(ws.ColumnTitle(9), "(sq um)");
    EXPECT_EQ(ColumnFooterId(s, 15), msg::ColCMBin);
    EXPECT_EQ(ColumnFooterId(s, 16), 0);
}

TEST(MeasureCatalogue, SelectAllGivesTheDefaultColumns) {
    MeasureSet s = DefaultMeasureSet();
    SetupFields f = InitSetupFields(s, kDlgManual);
    ClearAll(f);
    SelectAll(f);
    for (int i = 0; i < kMeasureCount; ++i) {
        // A dialog offers only some of the entries; those without a box have no column text to
        // compare.
        if (!f.has(i)) continue;
        EXPECT_EQ(f.column[i], std::to_string(MeasureCatalogue()[i].defaultColumn)) << i;
    }
    EXPECT_FALSE(f.has(kIdxObjId));
    SetupFields g = InitSetupFields(s, kDlgFlood);
    EXPECT_EQ(SuggestedColumn(g), 1);  // X,Y has no box in the flood dialog
    // Checking an entry gives it the suggested column. Area gets 1, the pair then gets 2 and
    // covers 2 and 3, so the next suggestion is 4.
    SetEntryChecked(g, kIdxArea, true);
    EXPECT_EQ(g.column[kIdxArea], "1");
    SetEntryChecked(g, kIdxCmBin, true);
    EXPECT_EQ(g.column[kIdxCmBin], "2");
    EXPECT_EQ(SuggestedColumn(g), 4);
    SetEntryColumnText(g, kIdxArea, "");
    EXPECT_FALSE(g.checked[kIdxArea]);
}

TEST(MeasureCatalogue, ValidationOrderAndMessages) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> fields;
        int dialog;
        int id;
    };
    // Each case breaks one rule. Major axis ends need four columns, so 16298 would reach 16301,
    // one past the last. The pair at 3 also covers 4, which clashes with Area although their first
    // columns differ; in the last case 4 and 5 to 6 do not touch.
    const Case cases[] = {
        {"bad number", {{kIdxArea, "x"}}, kDlgAuto, msg::InvalidDestinationColumn},
        {"past the last column", {{kIdxMajEnds, "16298"}}, kDlgAuto, msg::InvalidDestinationColumn},
        {"same first column",
         {{kIdxArea, "4"}, {kIdxPerim, "4"}},
         kDlgAuto,
         msg::SameDestinationColumn},
        {"inside a coordinate pair",
         {{kIdxCmBin, "3"}, {kIdxArea, "4"}},
         kDlgAuto,
         msg::CoordinateNeedsTwoColumns},
        {"even line width", {{kIdxLineInten, "8"}}, kDlgManual, msg::InvalidLineWidth},
        {"fine", {{kIdxArea, "4"}, {kIdxCmBin, "5"}}, kDlgAuto, 0},
    };
    for (const Case& c : cases) {
        SetupFields f = InitSetupFields(DefaultMeasureSet(), c.dialog);
        ClearAll(f);
        // An even width is set for every case but is an error only when line intensity is
        // selected, as the other cases show.
        f.lineWidth = "4";
        for (const auto& [i, text] : c.fields) SetEntryColumnText(f, i, text);
        ScriptedPrompter p;
        EXPECT_EQ(ValidateSetup(f, p, false).status.id(), c.id) << c.name;
    }
    // Questions: nothing selected (novice), overlay covered by the source.
    SetupFields f = InitSetupFields(DefaultMeasureSet(), kDlgAuto);
    ClearAll(f);
    ScriptedPrompter no{kAnswerNo};
    // The last argument turns on the novice questions, and answering No to one cancels the setup.
    EXPECT_TRUE(ValidateSetup(f, no, true).status.cancelled());
    EXPECT_EQ(no.ids(), std::vector<int>{msg::NoMeasurementsQuestion});
    SetEntryColumnText(f, kIdxArea, "3");
    f.sourceOverlay = 2;
    f.labelingOverlay = 1;
    f.drawMajMinAxes = true;
    f.axisOverlay = 2;
    ScriptedPrompter yes;
    EXPECT_TRUE(ValidateSetup(f, yes, false).status.ok());
    // The object labels on overlay 1 are asked about before the axes, which share overlay 2 with
    // the source. Agreeing to both lets the setup pass.
    EXPECT_EQ(yes.ids(), (std::vector<int>{msg::ObjectLabelsCovered, msg::AxisLabelsOnSource}));
    ScriptedPrompter cancel{kAnswerCancel};
    const SetupCheck c = ValidateSetup(f, cancel, false);
    EXPECT_TRUE(c.status.cancelled());
    // On Cancel the result also tells the dialog to return the focus to the source overlay field.
    EXPECT_TRUE(c.focusSource);
}

TEST(MeasureCatalogue, StoringUnselectsOverlappingEntries) {
    MeasureSet s = DefaultMeasureSet();
    s.entries[kIdxAngle].selected = true;  // column 5, manual only
    SetupFields f = InitSetupFields(s, kDlgFlood);
    SetEntryColumnText(f, kIdxArea, "5");
    ScriptedPrompter p;
    // Angle has no box in the flood dialog, so validation does not see the clash on column 5; it
    // is resolved only when the setup is stored.
    ASSERT_TRUE(ValidateSetup(f, p, false).status.ok());
    StoreSetup(s, f);
    EXPECT_FALSE(s.entries[kIdxAngle].selected);
    EXPECT_TRUE(s.entries[kIdxArea].selected);
    EXPECT_EQ(s.entries[kIdxArea].firstCol, 4);
    // X,Y covers columns 2 … 3: a new assignment of column 3 overlaps it.
    SetupFields g = InitSetupFields(s, kDlgAuto);
    SetEntryColumnText(g, kIdxPerim, "3");
    // Stored without validating first, so the overlap reaches this step, where the new assignment
    // wins and the older X,Y is dropped.
    StoreSetup(s, g);
    EXPECT_FALSE(s.entries[kIdxXY].selected);
    EXPECT_TRUE(s.entries[kIdxPerim].selected);
}

TEST(MeasureCatalogue, TaskChoice) {
    MeasureSet s = SetWith({kIdxXY, kIdxAngle});
    // Angle needs three vertices and X,Y only one, and the more specific task wins over plain
    // points.
    EXPECT_EQ(SelectCollectionTask(s), MEAS_ANGLE);
    MeasureSet none = SetWith({});
    ScriptedPrompter p;
    // With nothing selected the task falls back to points; given a prompter and the novice flag,
    // it also shows a note.
    EXPECT_EQ(SelectCollectionTask(none, &p, true), MEAS_POINT);
    EXPECT_EQ(p.ids(), std::vector<int>{msg::NoMeasurementsNote});
    MeasureSet flood = SetWith({kIdxTally, kIdxXY, kIdxInten, kIdxLineInten, kIdxArea});
    // Entering flood mode drops the single-point entries X,Y and intensity but leaves the tally
    // and line intensity selected.
    EnterFloodMode(flood);
    EXPECT_TRUE(flood.entries[kIdxTally].selected);
    EXPECT_TRUE(flood.entries[kIdxLineInten].selected);
    EXPECT_FALSE(flood.entries[kIdxXY].selected);
    EXPECT_FALSE(flood.entries[kIdxInten].selected);
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

TEST(MeasureCatalogue, FloodThresholdFields) {
    struct Case {
        int manual;
        const char *level, *range;
        int id;
    };
    // Only the field in use is checked. In manual mode the level must lie in 0 to 255 and a range
    // of x is ignored; otherwise the range must be a percentage from 0 to 100 and a level of x is
    // ignored.
    const Case cases[] = {{1, "0", "x", 0},
                          {1, "255", "", 0},
                          {1, "256", "50", msg::InvalidThresholdValue},
                          {1, "", "50", msg::InvalidThresholdValue},
                          {0, "x", "100", 0},
                          {0, "128", "101", msg::InvalidPercentage},
                          {0, "128", "-1", msg::InvalidPercentage},
                          {0, "128", "0", 0}};
    for (const Case& c : cases) {
        SetupFields f = InitSetupFields(DefaultMeasureSet(), kDlgFlood);
        f.floodManual = c.manual;
        f.floodLevel = c.level;
        f.floodRange = c.range;
        ScriptedPrompter p;
        EXPECT_EQ(ValidateSetup(f, p, false).status.id(), c.id) << c.level << " " << c.range;
    }
    MeasureSet s = DefaultMeasureSet();
    SetupFields f = InitSetupFields(s, kDlgFlood);
    f.floodManual = 1;
    f.floodDarker = 0;
    f.floodLevel = "90";
    // Storing turns the level text into a number and copies the two switches into the set.
    StoreSetup(s, f);
    EXPECT_EQ(s.floodManual, 1);
    EXPECT_EQ(s.floodDarker, 0);
    EXPECT_EQ(s.floodLevel, 90);
}

}  // namespace
}  // namespace orvel::test
