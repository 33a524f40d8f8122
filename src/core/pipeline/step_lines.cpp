/*
 * Builds the text of a pipeline step from the settings the program holds in memory, the reverse of
 * what step_options.cpp does with option text. Filter names and range text come from that code's
 * own tables and formatter, so a spelling changes in both directions at once. Options that equal a
 * starting value are left out, which means the reader of a line has to fill in the same value. The
 * functions share no state and can be called in any order.
 */
#include "core/pipeline/step_lines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/measure/intensity_calibration.h"

#include "core/pipeline/pipeline.h"
#include "core/pipeline/step_options.h"
#include "core/worksheet/worksheet_csv.h"

namespace orvel {

namespace {

// Overlays count from 0 in memory and from 1 in the text, so index 0 with "overlay" gives "
// --overlay 1". The leading blank lets callers append the result directly.
std::string Overlay(const char* option, int index) {
    return std::string(" --") + option + " " + std::to_string(index + 1);
}

std::string Real(double v) {
    return ShortestReal(v);
}

}  // namespace

std::string ThresholdStepLine(const LevelSet& levels, int index) {
    const RangeList ranges = RangesFromLevelSet(levels);
    // A step always names a range; an overlay thresholded with none is an empty plane.
    if (ranges.empty())
        return NotReplayableLine("overlay " + std::to_string(index + 1) +
                                 " was thresholded without a range (an empty plane)");
    // Ranges 0 to 110 on index 0 give "threshold --range 0-110 --overlay 1".
    return "threshold --range " + FormatThresholdRanges(ranges) + Overlay("overlay", index);
}

std::string FillHolesStepLine(int index) {
    return "fill-holes" + Overlay("overlay", index);
}

std::string BinFilterStepLine(const BinaryFilterSettings& s) {
    std::string line =
        std::string("binfilter ") + BinaryFilterKindName(s.kind) + Overlay("overlay", s.source);
    // Without --to the result goes back to the source overlay. Source 0 and destination 2 give
    // "--overlay 1 --to 3".
    if (s.destination != s.source) line += Overlay("to", s.destination);
    // A line without --iterations has to read back as 1, and one without --edge-speed as 3.
    // Changing either default on the reading side would alter what recorded lines do.
    if (s.kind != BinaryFilterKind::DeleteResidues && s.kind != BinaryFilterKind::Boundary &&
        s.iterations != 1)
        line += " --iterations " + std::to_string(s.iterations);
    if ((s.kind == BinaryFilterKind::Erode || s.kind == BinaryFilterKind::Dilate) &&
        s.edgeSpeed != 3)
        line += " --edge-speed " + std::to_string(s.edgeSpeed);
    return line;
}

std::string BinMathStepLine(const OverlayMathRequest& r) {
    switch (r.operation) {
        case OverlayMathOperation::Clear:
            return "binmath clear" + Overlay("overlay", r.destination);
        case OverlayMathOperation::Copy:
            return "binmath copy" + Overlay("overlay", r.source1) + Overlay("to", r.destination);
        case OverlayMathOperation::Function:
            break;
    }
    // A function that is none of the four tested here is written as "copy".
    const char* op = r.function == PlaneOp::And   ? "and"
                     : r.function == PlaneOp::Or  ? "or"
                     : r.function == PlaneOp::Xor ? "xor"
                     : r.function == PlaneOp::Not ? "not"
                                                  : "copy";
    std::string line = std::string("binmath ") + op + Overlay("overlay", r.source1);
    // Not and Copy work on one source, so whatever source2 holds is left out.
    if (r.function != PlaneOp::Not && r.function != PlaneOp::Copy)
        line += Overlay("with", r.source2);
    return line + Overlay("to", r.destination);
}

std::string FilterStepLine(const GrayFilter& f, int index) {
    // Only differences from the table entry are written, because MakeGrayFilter starts from the
    // same entry. The index is used unchecked and must lie inside the table.
    const GrayFilter base = InitialGrayFilterTable()[static_cast<size_t>(index)];
    std::string line = std::string("filter ") + GrayFilterName(index);
    if (f.iterations != base.iterations) line += " --iterations " + std::to_string(f.iterations);
    // The use flags matter as much as the values: MakeGrayFilter refuses an option that the
    // filter's table entry does not use.
    if (f.useRank && f.rank != base.rank) line += " --rank " + std::to_string(f.rank);
    if (f.useDivisor && f.divisor != base.divisor)
        line += " --divisor " + std::to_string(f.divisor);
    if (f.useOffset && f.offset != base.offset) line += " --offset " + std::to_string(f.offset);
    // One changed weight writes all nine, since the reader takes a whole kernel or none, and takes
    // it for the custom filter only.
    if (index == kFilterCustom && f.kernel != base.kernel) {
        line += " --kernel ";
        for (size_t i = 0; i < 9; ++i) line += (i ? "," : "") + std::to_string(f.kernel[i]);
    }
    return line;
}

std::string MeasureStepLine(const MeasureSet& set, int index, int sampleFreq) {
    // A replay writes its columns in the order the features are named: name them in the order
    // of their worksheet columns, so the table comes out laid out as it was in the program.
    std::vector<int> chosen;
    // Only object measurements are listed, because SelectMeasureFeatures knows no other names.
    for (int i = 0; i < kMeasureCount; ++i)
        if (set.entries[static_cast<size_t>(i)].selected &&
            MeasureCatalogue()[i].cls == MEAS_OBJECT)
            chosen.push_back(i);
    // With area in column 3 and perimeter in column 0 the list becomes "perimeter,area". Entries
    // with equal columns stay in catalogue order.
    std::stable_sort(chosen.begin(), chosen.end(), [&](int a, int b) {
        return set.entries[static_cast<size_t>(a)].firstCol <
               set.entries[static_cast<size_t>(b)].firstCol;
    });
    std::string features;
    for (int i : chosen) {
        if (!features.empty()) features += ',';
        features += MeasureCatalogue()[i].cliName;
    }
    // SelectMeasureFeatures refuses a list that names nothing, so no line is made for it.
    if (features.empty()) return {};
    std::string line = "measure" + Overlay("overlay", index) + " --features " + features;
    if (sampleFreq != 1) line += " --sample-freq " + std::to_string(sampleFreq);
    return line;
}

std::string CalibrateStepLine(const Calibration& cal) {
    std::string line = "calibrate";
    if (cal.spatialOn) {
        // MakeCalibration takes three points or none, and fills the same [2] slot that is read
        // here. Pixel 10,20 with calibrated values 1.5 and 2.5 gives "--point 10,20=1.5,2.5".
        for (int p = 0; p < 3; ++p) {
            const CalPoint px = cal.pixel[static_cast<size_t>(p)][2];
            const CalValue v = cal.calibrated[static_cast<size_t>(p)][2];
            line += " --point " + std::to_string(px.x) + "," + std::to_string(px.y) + "=" +
                    Real(v.x) + "," + Real(v.y);
        }
    }
    // PipelineWord keeps a unit that holds a blank together as one word.
    if (!cal.lengthUnit.empty()) line += " --length-unit " + PipelineWord(cal.lengthUnit);
    if (!cal.areaUnit.empty()) line += " --area-unit " + PipelineWord(cal.areaUnit);
    if (cal.intensityOn) {
        const auto& t = cal.intensity;
        // Two points when they give the very same table, else every level, so a replay
        // measures the same intensities to the last bit.
        Calibration two = cal;
        // The trial fit runs on the copy, so t still refers to the untouched table it is compared
        // with. A table with equal ends skips the fit and is written level by level.
        const bool linear = t[0] != t[255] &&
                            TwoPointIntensityCalibration(two, 0, t[0], 255, t[255]).ok() &&
                            two.intensity == t;
        if (linear) {
            line += " --intensity 0=" + Real(t[0]) + " --intensity 255=" + Real(t[255]);
        } else {
            // Having more than two points sends MakeCalibration down its many-point path.
            for (int g = 0; g < 256; ++g)
                line += " --intensity " + std::to_string(g) + "=" + Real(t[static_cast<size_t>(g)]);
        }
        if (!cal.intensityUnit.empty())
            line += " --intensity-unit " + PipelineWord(cal.intensityUnit);
    }
    return line;
}

std::string NotReplayableLine(const std::string& why) {
    std::string text = why;
    // A line break would end the comment early, and the rest of the text would be read as a step.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return "# not replayable: " + text;
}

}  // namespace orvel
