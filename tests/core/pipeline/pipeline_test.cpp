/*
 * Checks pipeline scripts from text to table. ParsePipeline turns script lines into typed steps,
 * RunPipeline applies the steps to an ImageRecord and fills a PipelineResult, and EncodeBatchTable
 * and MeasurementCsv write rows as comma-separated text. The step-line functions go the other way,
 * from settings to a script line, and much of their output is parsed again and compared with those
 * settings. Overlays count from 1 in the script and from 0 in the structures. Running a pipeline
 * changes its record, so each run here gets a new one, while the result and failure objects are
 * reused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/base/messages.h"
#include "core/base/parallel.h"
#include "core/image/dib.h"
#include "core/image/image_record.h"
#include "core/measure/intensity_calibration.h"
#include "core/pipeline/batch_table.h"
#include "core/pipeline/pipeline.h"
#include "core/pipeline/step_lines.h"
#include "core/pipeline/step_options.h"
#include "core/worksheet/column_table.h"
#include "core/worksheet/worksheet_access.h"

namespace orvel::test {
namespace {

// A parse error is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The caller gets p back even then, so tests that index the steps assert their count first.
Pipeline Parsed(const std::string& text) {
    Pipeline p;
    const Status s = ParsePipeline(text, &p);
    EXPECT_TRUE(s.ok()) << StatusText(s);
    return p;
}

TEST(PipelineParse, StepsCommentsAndQuotedWords) {
    const Pipeline p = Parsed(
        "# made by hand\n\n"
        "orvel-pipeline 1   # header comment\n"
        "threshold --range 0-110,200-255 --overlay=2\n"
        "  \t# an indented comment\n"
        "binfilter erode --overlay 2 --to 3 --iterations 2\r\n"
        "calibrate --point 0,0=0,0 --point 100,0=50,0 --point 100,100=50,50 "
        "--length-unit \"micro metre\" --area-unit \"sq \\\"um\\\"\"\n"
        "measure --features area,object-id # trailing\n");
    ASSERT_EQ(p.steps.size(), 4u);
    EXPECT_EQ(p.measureStep, 3);
    EXPECT_EQ(p.steps[0].line, 4);
    EXPECT_EQ(p.steps[2].line, 7);
    EXPECT_EQ(p.steps[3].text, "measure --features area,object-id");

    const auto& t = std::get<ThresholdStep>(p.steps[0].action);
    EXPECT_EQ(t.overlay, 1);
    EXPECT_EQ(t.ranges, (RangeList{{0, 110}, {200, 255}}));
    const auto& b = std::get<BinFilterStep>(p.steps[1].action).settings;
    EXPECT_EQ(b.kind, BinaryFilterKind::Erode);
    EXPECT_EQ(b.source, 1);
    EXPECT_EQ(b.destination, 2);
    EXPECT_EQ(b.iterations, 2);
    const auto& c = std::get<CalibrateStep>(p.steps[2].action).calibration;
    EXPECT_TRUE(c.spatialOn);
    // Pixel x 100 maps to 50 length units, so one pixel is 50 / 100 = 0.5.
    EXPECT_DOUBLE_EQ(c.a11, 0.5);
    EXPECT_EQ(c.lengthUnit, "micro metre");
    EXPECT_EQ(c.areaUnit, "sq \"um\"");
}

TEST(PipelineParse, WordsWrittenByTheRecorderReadBack) {
    // Written bare, the word with a blank would split in two, #hash would start a comment and the
    // empty word would leave the option without a value. PipelineWord has to quote and escape such
    // words so that the parser returns the same characters.
    const std::vector<std::string> words = {"plain",       "two words", "quote\"d",
                                            "back\\slash", "#hash",     ""};
    for (const std::string& w : words) {
        const Pipeline p =
            Parsed("orvel-pipeline 1\ncalibrate --length-unit " + PipelineWord(w) + "\n");
        ASSERT_EQ(p.steps.size(), 1u) << w;
        EXPECT_EQ(std::get<CalibrateStep>(p.steps[0].action).calibration.lengthUnit, w);
    }
}

TEST(PipelineParse, ErrorsNameLineAndColumn) {
    struct Case {
        const char* text;
        const char* where;  // "LINE:COLUMN: " prefix
        const char* says;   // part of the text
    };
    // Columns count from 1 and point at the part to blame. In "threshold --range 5-300" the bad
    // value starts at column 19, a missing option is reported at the step name in column 1, and a
    // setting that the filter refuses is reported at its option. In a feature list the column is
    // that of the whole value, so girth is reported at 20, not at 25 where the word starts.
    const Case cases[] = {
        {"", "1:1: ", "header line"},
        {"threshold --range 1-2\n", "1:1: ", "header line"},
        {"orvel-pipeline 2\n", "1:16: ", "newer"},
        {"orvel-pipeline x\n", "1:16: ", "version"},
        {"orvel-pipeline 1\nthreshhold --range 1-2\n", "2:1: ", "unknown step 'threshhold'"},
        {"orvel-pipeline 1\nthreshold --range 1-2 --colour 3\n", "2:23: ", "no option --colour"},
        {"orvel-pipeline 1\nthreshold --range 5-300\n", "2:19: ", "outside 0 … 255"},
        {"orvel-pipeline 1\nthreshold --range 9-3\n", "2:19: ", "lower end above"},
        {"orvel-pipeline 1\nthreshold\n", "2:1: ", "needs --range"},
        {"orvel-pipeline 1\nfill-holes --overlay 5\n", "2:22: ", "outside 1 … 4"},
        {"orvel-pipeline 1\nfill-holes --overlay\n", "2:12: ", "needs a value"},
        {"orvel-pipeline 1\nbinfilter melt\n", "2:11: ", "unknown filter kind 'melt'"},
        {"orvel-pipeline 1\nbinfilter\n", "2:1: ", "needs a kind"},
        {"orvel-pipeline 1\nbinfilter erode extra\n", "2:17: ", "unexpected argument 'extra'"},
        {"orvel-pipeline 1\nbinfilter erode --iterations 101\n", "2:17: ", ""},
        {"orvel-pipeline 1\nbinmath and --overlay 1\n", "2:9: ", "needs --with"},
        {"orvel-pipeline 1\nfilter median --kernel 1,2\n", "2:15: ", "only the custom filter"},
        {"orvel-pipeline 1\nfilter median --divisor 2\n", "2:15: ", "takes no --divisor"},
        {"orvel-pipeline 1\nfilter ranking --rank 10\n", "2:16: ", ""},
        {"orvel-pipeline 1\nmeasure --features area,girth\n", "2:20: ", "unknown feature 'girth'"},
        {"orvel-pipeline 1\nmeasure\nmeasure\n", "3:1: ", "measures once"},
        {"orvel-pipeline 1\ncalibrate --point 0,0=0,0\n", "2:11: ", "three times"},
        {"orvel-pipeline 1\ncalibrate --point 0,0=0,0 --point 1,1=1,1 --point 2,2=2,2\n",
         "2:11: ", ""},
        {"orvel-pipeline 1\ncalibrate --length-unit \"open\n", "2:25: ", "unterminated quote"},
        {"orvel-pipeline 1\ncalibrate --length-unit \"a\\b\"\n", "2:27: ", "backslash"},
    };
    for (const Case& c : cases) {
        Pipeline p;
        p.measureStep = 42;  // a failed parse leaves the output alone
        const Status s = ParsePipeline(c.text, &p);
        ASSERT_EQ(s.id(), msg::PipelineError) << c.text;
        const std::string text = s.arg().text();
        // rfind with position 0 can match at the start alone, so this is a starts-with check. A
        // case with an empty says passes the next check with any wording.
        EXPECT_EQ(text.rfind(c.where, 0), 0u) << c.text << " → " << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << c.text << " → " << text;
        EXPECT_EQ(p.measureStep, 42);
    }
}

// Dark discs on a bright ground; one disc has a bright hole.
ImageRecord DiscImage() {
    ImageRecord r = CreateImageRecord("discs");
    Dib img = DibCreate(64, 48, 8);
    struct Disc {
        int cx, cy, radius;
    };
    // The discs lie clear of each other and of the borders, so a threshold of 0 to 110 yields four
    // objects. The distance test includes the rim: radius 5 covers 81 pixels and radius 7 covers
    // 149, or 148 with the hole.
    const Disc discs[] = {{12, 10, 5}, {40, 12, 7}, {20, 32, 6}, {50, 36, 4}};
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            int level = 200;
            for (const Disc& d : discs)
                if ((x - d.cx) * (x - d.cx) + (y - d.cy) * (y - d.cy) <= d.radius * d.radius)
                    level = 60;
            if (x == 40 && y == 12) level = 200;  // the hole
            img.row(y)[x] = static_cast<uint8_t>(level);
        }
    r.SetImage(std::move(img));
    return r;
}

// Column names and row values share one index. A missing value and an unknown column both give -1,
// which no count or area can be; an unknown column also fails the test, and a row out of range
// throws from at().
double Column(const PipelineResult& r, const std::string& name, size_t row) {
    for (size_t c = 0; c < r.columns.size(); ++c)
        if (r.columns[c] == name) return r.rows.at(row).at(c).value_or(-1);
    ADD_FAILURE() << "no column " << name;
    return -1;
}

TEST(PipelineRun, StepsChangeTheImageAsTheCommandsDo) {
    ImageRecord record = DiscImage();
    PipelineResult result;
    NullProgress progress;
    // None of these steps names an overlay, so they work on the same default one: threshold draws
    // it, fill-holes changes it and measure counts its objects.
    const Pipeline p = Parsed(
        "orvel-pipeline 1\n"
        "threshold --range 0-110\n"
        "fill-holes\n"
        "measure --features pixel-count,object-id,area\n");
    ASSERT_TRUE(RunPipeline(p, record, &result, progress).ok());
    ASSERT_TRUE(result.measured);
    // object-id is the batch table's own column, so the step does not repeat it.
    EXPECT_EQ(result.columns, (std::vector<std::string>{"pixel-count", "area"}));
    ASSERT_EQ(result.rows.size(), 4u);
    // Objects are numbered from the bottom row up, left to right: both lowest discs start
    // on row 5, the one of radius 5 further left.
    EXPECT_EQ(Column(result, "pixel-count", 0), 81);
    EXPECT_EQ(Column(result, "pixel-count", 1), 149);  // radius 7, its hole filled

    // Without fill-holes the hole stays, and an erosion shrinks every object.
    ImageRecord second = DiscImage();
    PipelineResult eroded;
    ASSERT_TRUE(RunPipeline(Parsed("orvel-pipeline 1\nthreshold --range 0-110 --overlay 2\n"
                                   "binfilter erode --overlay 2 --to 1\n"
                                   "measure --overlay 1 --features pixel-count\n"),
                            second, &eroded, progress)
                    .ok());
    ASSERT_EQ(eroded.rows.size(), 4u);
    // 148 is the disc of radius 7 with its hole, so a smaller count means that the erosion took
    // pixels away. The source, overlay 2, is still there next to the result in overlay 1.
    EXPECT_LT(Column(eroded, "pixel-count", 1), 148);
    EXPECT_FALSE(second.planes[1].bitmap.null());
}

TEST(PipelineRun, CalibrationGivesUnitsAndFailuresNameTheStep) {
    ImageRecord record = DiscImage();
    PipelineResult result;
    NullProgress progress;
    ASSERT_TRUE(RunPipeline(Parsed("orvel-pipeline 1\n"
                                   "calibrate --point 0,0=0,0 --point 10,0=5,0 --point 10,10=5,5 "
                                   "--length-unit um --area-unit um2\n"
                                   "threshold --range 0-110\nfill-holes\n"
                                   "measure --features area\n"),
                            record, &result, progress)
                    .ok());
    EXPECT_EQ(result.columns, (std::vector<std::string>{"area (um2)"}));
    // Ten pixels are 5 um along both axes, so a pixel covers 0.5 × 0.5 = 0.25 um2 and 149 pixels
    // give 37.25. The unit is part of the column name.
    EXPECT_NEAR(Column(result, "area (um2)", 1), 149 * 0.25, 1e-9);

    // A 24-bit image cannot be thresholded: the run stops there, and says where.
    ImageRecord colour = CreateImageRecord("colour");
    colour.SetImage(DibCreate(8, 8, 24));
    PipelineFailure failure;
    const Status s = RunPipeline(Parsed("orvel-pipeline 1\n# first\nfilter median\n"
                                        "threshold --range 0-1\nmeasure\n"),
                                 colour, &result, progress, &failure);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(failure.step, 1);
    EXPECT_EQ(failure.line, 3);
    EXPECT_EQ(failure.name, "filter");

    // A count that halts at the label limit fails the run instead of passing off the rows
    // below the halt as the whole table: isolated pixels in every other column of every other
    // row open 320 labels a row, past 65,535 before the top.
    ImageRecord dense = CreateImageRecord("dense");
    Dib dots = DibCreate(640, 420, 8);
    // Of the 420 rows, 210 hold dots, which makes 210 × 320 = 67,200 objects. The blank row and
    // column between dots keep them apart even on the diagonal.
    for (int y = 0; y < 420; ++y)
        for (int x = 0; x < 640; ++x)
            dots.row(y)[x] = (x % 2 == 0 && y % 2 == 0) ? 0 : 255;
    dense.SetImage(std::move(dots));
    const Status halted = RunPipeline(
        Parsed("orvel-pipeline 1\nthreshold --range 0-110\nmeasure --features pixel-count\n"),
        dense, &result, progress, &failure);
    EXPECT_EQ(halted.id(), msg::CountHaltsAtLabelLimit);
    EXPECT_EQ(failure.name, "measure");

    // Cancel inside a step is the run's answer.
    ImageRecord cancelled = DiscImage();
    CancelAfter cancel(1);
    EXPECT_TRUE(RunPipeline(Parsed("orvel-pipeline 1\nthreshold --range 0-110\n"), cancelled,
                            &result, cancel)
                    .cancelled());
}

TEST(BatchTable, HeaderOnceQuotedFilesAndEmptyFields) {
    // A name with a comma is quoted, and so is one that reads as a number, while measured numbers
    // stay bare. A missing value leaves its field empty but keeps the comma, so the columns stay
    // aligned.
    const std::vector<BatchRow> rows = {
        {"a.tif", {1.0, 2.5}}, {"b, c.tif", {2.0, std::nullopt}}, {"123", {3.0, 0.1}}};
    EXPECT_EQ(EncodeBatchTable({"object-id", "area"}, rows),
              "file,object-id,area\na.tif,1,2.5\n\"b, c.tif\",2,\n\"123\",3,0.1\n");
    EXPECT_EQ(EncodeBatchTable({"object-id"}, {}), "file,object-id\n");

    // Longer than one worksheet: every row, the header once.
    std::vector<BatchRow> many(kSheetRows + 10, BatchRow{"x", {7.0}});
    const std::string csv = EncodeBatchTable({"v"}, many);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), kSheetRows + 11);
    EXPECT_EQ(csv.find("file,v"), 0u);
    EXPECT_EQ(csv.find("file,v", 1), std::string::npos);
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

// Every line the recorder writes reads back into the step that does what the program did.
TEST(PipelineStepLines, ReadBackIntoTheSameSettings) {
    // The step-line functions return a line without its end, so the line breaks are added here,
    // while PipelineHeader brings its own. Indexes are passed from 0: overlay index 2 is written
    // as 3 and read back as 2.
    const Pipeline p =
        Parsed(PipelineHeader() + ThresholdStepLine(LevelSetFromRanges({{0, 9}, {20, 20}}), 2) +
               "\n" + FillHolesStepLine(3) + "\n" +
               BinFilterStepLine({1, 1, BinaryFilterKind::ErodePreserveShape, 7, 3}) + "\n" +
               BinFilterStepLine({0, 2, BinaryFilterKind::Boundary, 5, 2}) + "\n" +
               BinMathStepLine({0, 3, 1, PlaneOp::Xor, OverlayMathOperation::Function}) + "\n" +
               BinMathStepLine({2, 0, 1, PlaneOp::And, OverlayMathOperation::Copy}) + "\n" +
               BinMathStepLine({0, 0, 3, PlaneOp::And, OverlayMathOperation::Clear}) + "\n");
    ASSERT_EQ(p.steps.size(), 7u);
    const auto& t = std::get<ThresholdStep>(p.steps[0].action);
    EXPECT_EQ(t.ranges, (RangeList{{0, 9}, {20, 20}}));
    EXPECT_EQ(t.overlay, 2);
    EXPECT_EQ(std::get<FillHolesStep>(p.steps[1].action).overlay, 3);
    const auto& b = std::get<BinFilterStep>(p.steps[2].action).settings;
    EXPECT_EQ(b.kind, BinaryFilterKind::ErodePreserveShape);
    EXPECT_EQ(b.source, 1);
    EXPECT_EQ(b.destination, 1);
    EXPECT_EQ(b.iterations, 7);
    // The settings carried 5 iterations, which this kind does not use, so the line leaves them
    // out.
    EXPECT_EQ(p.steps[3].text, "binfilter boundary --overlay 1 --to 3");  // nothing unused
    for (auto [i, want] :
         {std::pair{4, OverlayMathRequest{0, 3, 1, PlaneOp::Xor}},
          std::pair{6, OverlayMathRequest{0, 1, 3, PlaneOp::And, OverlayMathOperation::Clear}}}) {
        const auto& r = std::get<BinMathStep>(p.steps[static_cast<size_t>(i)].action).request;
        EXPECT_EQ(r.operation, want.operation) << i;
        EXPECT_EQ(r.destination, want.destination) << i;
        // Sources matter for a function alone. For the clear, want holds other sources than the
        // recorded request, so comparing them would be meaningless.
        if (want.operation == OverlayMathOperation::Function) {
            EXPECT_EQ(r.function, want.function);
            EXPECT_EQ(r.source1, want.source1);
            EXPECT_EQ(r.source2, want.source2);
        }
    }
    const auto& copy = std::get<BinMathStep>(p.steps[5].action).request;
    EXPECT_EQ(copy.operation, OverlayMathOperation::Copy);
    EXPECT_EQ(copy.source1, 2);
    EXPECT_EQ(copy.destination, 1);
    // An empty level set has no range to write: a comment says so.
    EXPECT_EQ(ThresholdStepLine(LevelSet{}, 0).rfind("# not replayable: ", 0), 0u);
}

TEST(PipelineStepLines, FiltersAndMeasurementsReadBack) {
    // Rank, divisor and offset are set just for the filters that use them, because the parser
    // rejects an option that the filter does not take: "filter median --divisor 2" is an error. An
    // untouched table entry, as in the check after the loop, gives the bare filter name.
    for (int index = 0; index < kGrayFilterCount; ++index) {
        GrayFilter f = InitialGrayFilterTable()[static_cast<size_t>(index)];
        f.iterations = 4;
        if (f.useRank) f.rank = 2;
        if (f.useDivisor) f.divisor = 3;
        if (f.useOffset) f.offset = 7;
        if (index == kFilterCustom) f.kernel = {1, -2, 3, -4, 5, -6, 7, -8, 999};
        const std::string line = FilterStepLine(f, index);
        const Pipeline p = Parsed(PipelineHeader() + line + "\n");
        ASSERT_EQ(p.steps.size(), 1u) << line;
        const GrayFilter& g = std::get<FilterStep>(p.steps[0].action).filter;
        EXPECT_EQ(g.iterations, 4) << line;
        EXPECT_EQ(g.rank, f.rank) << line;
        EXPECT_EQ(g.divisor, f.divisor) << line;
        EXPECT_EQ(g.offset, f.offset) << line;
        EXPECT_EQ(g.kernel, f.kernel) << line;
    }
    EXPECT_EQ(FilterStepLine(InitialGrayFilterTable()[kFilterMedian], kFilterMedian),
              "filter median");

    MeasureSet set = DefaultMeasureSet();
    for (auto& e : set.entries) e.selected = false;
    EXPECT_EQ(MeasureStepLine(set, 0), "");
    set.entries[kIdxArea].selected = set.entries[kIdxMajEnds].selected = true;
    set.entries[kIdxDist].selected = true;  // a manual measurement: not part of a count
    EXPECT_EQ(MeasureStepLine(set, 1, 4),
              "measure --overlay 2 --features area,major-axis-endpoints --sample-freq 4");
    // The replayed table has the worksheet's column order, not the catalogue's.
    set.entries[kIdxArea].firstCol = 0;
    // firstCol decides the order: area 0, perimeter 1, endpoints 2. Perimeter is selected after
    // the endpoints, yet it is written ahead of them.
    set.entries[kIdxPerim].selected = true;
    set.entries[kIdxPerim].firstCol = 1;
    set.entries[kIdxMajEnds].firstCol = 2;
    EXPECT_EQ(MeasureStepLine(set, 0),
              "measure --overlay 1 --features area,perimeter,major-axis-endpoints");
}

TEST(PipelineStepLines, CalibrationReadsBackToTheSameTables) {
    // Values such as 1.0 / 3 need all their digits in the line, because what is read back is
    // compared for exact equality. SolveThreePoint has to run before the comparison, as it works
    // out the coefficients from the three pairs of points.
    Calibration spatial = DefaultCalibration();
    spatial.pixel[0][2] = {0, 0};
    spatial.pixel[1][2] = {30, 0};
    spatial.pixel[2][2] = {30, 40};
    spatial.calibrated[0][2] = {0.1, 0.2};
    spatial.calibrated[1][2] = {1.0 / 3, 0.2};
    spatial.calibrated[2][2] = {1.0 / 3, 7.25};
    ASSERT_TRUE(SolveThreePoint(spatial).ok());
    spatial.mode = kCalThreePoints;
    spatial.lengthUnit = "µm \"wide\"";
    spatial.areaUnit = "µm²";

    Calibration linear = DefaultCalibration();
    // Levels 10 and 200 map to 0.0 and 1.9, a straight line with a slope of 1.9 / 190 = 0.01. The
    // curved table below follows a square root, so two points cannot describe it.
    ASSERT_TRUE(TwoPointIntensityCalibration(linear, 10, 0.0, 200, 1.9).ok());
    linear.intensityUnit = "OD";
    Calibration curved = DefaultCalibration();
    curved.intensityOn = 1;
    for (int g = 0; g < 256; ++g) curved.intensity[static_cast<size_t>(g)] = std::sqrt(g) / 7;

    for (const Calibration* cal : {&spatial, &linear, &curved}) {
        const std::string line = CalibrateStepLine(*cal);
        const Pipeline p = Parsed(PipelineHeader() + line + "\n");
        ASSERT_EQ(p.steps.size(), 1u) << line;
        const Calibration& got = std::get<CalibrateStep>(p.steps[0].action).calibration;
        EXPECT_EQ(got.spatialOn, cal->spatialOn);
        EXPECT_EQ(got.a11, cal->a11);
        EXPECT_EQ(got.a22, cal->a22);
        EXPECT_EQ(got.c2, cal->c2);
        EXPECT_EQ(got.lengthUnit, cal->lengthUnit);
        EXPECT_EQ(got.areaUnit, cal->areaUnit);
        EXPECT_EQ(got.intensityOn, cal->intensityOn);
        EXPECT_EQ(got.intensity, cal->intensity) << line.substr(0, 80);
        EXPECT_EQ(got.intensityUnit, cal->intensityUnit);
    }
    // A linear table is not listed level by level: level 0 appears, level 1 does not. With nothing
    // calibrated, the line is the bare step name.
    EXPECT_NE(CalibrateStepLine(linear).find("--intensity 0="), std::string::npos);
    EXPECT_EQ(CalibrateStepLine(linear).find("--intensity 1="), std::string::npos);
    EXPECT_EQ(CalibrateStepLine(DefaultCalibration()), "calibrate");
}

TEST(MeasurementCsv, BlocksOfRowsJoinInOrderForAnyThreadCount) {
    MeasureSet set;
    // The cells below go to the columns named by firstCol in this set, so the selection has to
    // come first. An empty text means success.
    ASSERT_EQ(SelectMeasureFeatures("pixel-count,area", &set), "");
    ColumnTable sheet;
    // More rows than one block holds, a missing value and values needing all their digits.
    const int rows = 9000;
    for (int r = 0; r < rows; ++r) {
        ASSERT_TRUE(sheet.PutWorksheetValue(r, set.entries[kIdxPixels].firstCol, r + 1).ok());
        if (r != 5000) {
            ASSERT_TRUE(
                sheet.PutWorksheetValue(r, set.entries[kIdxArea].firstCol, (r + 1) / 3.0).ok());
        }
    }
    // The thread count outlives the calls that use it, so it is set to 0 before the checks instead
    // of staying at 8 for later tests.
    SetThreadCount(1);
    const std::string one = MeasurementCsv(set, DefaultCalibration(), sheet, rows);
    SetThreadCount(8);
    const std::string eight = MeasurementCsv(set, DefaultCalibration(), sheet, rows);
    SetThreadCount(0);
    EXPECT_EQ(one, eight);
    EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), rows + 1);
    EXPECT_EQ(one.substr(0, one.find('\n')), "pixel-count,area");
    // Sheet rows count from 0 and the stored counts from 1. Row 4096 holds 4097 and 4097 / 3,
    // written with 17 significant digits; row 5000, where the area was skipped, becomes 5001 with
    // an empty field.
    EXPECT_NE(one.find("\n4097,1365.6666666666667\n"), std::string::npos);
    EXPECT_NE(one.find("\n5001,\n"), std::string::npos);
}

}  // namespace
}  // namespace orvel::test
