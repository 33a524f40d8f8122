// `orvel-cli calibrate`: builds or prints a calibration side file.

#include <cstdio>

#include "cli/command.h"
#include "core/io/calibration_file.h"
#include "core/measure/intensity_calibration.h"
#include "core/pipeline/step_options.h"
#include "core/worksheet/worksheet.h"

namespace orvel::cli {
namespace {

// Prints a calibration file and writes nothing. The JSON form gives the transform and units even
// when a calibration is off, with a flag beside them, while the text form leaves out the parts
// that are off.
int Show(const Args& args, const std::string& path) {
    Calibration c;
    if (Status s = ReadCalibrationFile(path, &c); !s) return Fail(s, path);
    // The pixel steps are worked out from the calibration just read, once for both output forms.
    const StepLengths st = CalibrationSteps(c);
    if (args.flag("json")) {
        // The six transform numbers go out row by row: a11, a12, c1, then a21, a22, c2.
        std::printf(
            "{\"spatial\": %s, \"mode\": %d, \"transform\": [%s, %s, %s, %s, %s, %s], "
            "\"ex\": %s, \"ey\": %s, \"length_unit\": %s, \"area_unit\": %s, "
            "\"intensity\": %s, \"intensity_unit\": %s}\n",
            c.spatialOn ? "true" : "false", c.mode, FormatReal(c.a11).c_str(),
            FormatReal(c.a12).c_str(), FormatReal(c.c1).c_str(), FormatReal(c.a21).c_str(),
            FormatReal(c.a22).c_str(), FormatReal(c.c2).c_str(), FormatReal(st.ex).c_str(),
            FormatReal(st.ey).c_str(), JsonString(c.lengthUnit).c_str(),
            JsonString(c.areaUnit).c_str(), c.intensityOn ? "true" : "false",
            JsonString(c.intensityUnit).c_str());
        return kExitOk;
    }
    std::printf("spatial calibration: %s (mode %d)\n", c.spatialOn ? "on" : "off", c.mode);
    if (c.spatialOn) {
        // The first two factors of each row scale pixel x and y, and the third number is the
        // offset: with a11 = 0.5, a12 = 0 and c1 = 10, pixel x = 4 gives X = 12.
        std::printf("X = %s x + %s y + %s\nY = %s x + %s y + %s\n", FormatReal(c.a11).c_str(),
                    FormatReal(c.a12).c_str(), FormatReal(c.c1).c_str(), FormatReal(c.a21).c_str(),
                    FormatReal(c.a22).c_str(), FormatReal(c.c2).c_str());
        std::printf("pixel step: x %s, y %s %s\n", FormatReal(st.ex).c_str(),
                    FormatReal(st.ey).c_str(), c.lengthUnit.c_str());
        std::printf("length unit: %s\narea unit: %s\n", c.lengthUnit.c_str(), c.areaUnit.c_str());
    }
    std::printf("intensity calibration: %s\n", c.intensityOn ? "on" : "off");
    // The table is indexed by grey level; its two ends and one middle entry are enough to show its
    // course.
    if (c.intensityOn)
        std::printf("level 0 = %s, 128 = %s, 255 = %s %s\n", FormatReal(c.intensity[0]).c_str(),
                    FormatReal(c.intensity[128]).c_str(), FormatReal(c.intensity[255]).c_str(),
                    c.intensityUnit.c_str());
    return kExitOk;
}

int Run(const Args& args) {
    args.expectPositionals(0, 0);
    // Showing comes before the output is required, so --show works without -o; when both are
    // given, the file is printed and nothing is written.
    if (auto show = args.option("show")) return Show(args, *show);
    const std::string out = args.require("o");
    CalibrationOptions options;
    // all() keeps each repeat in the order given, where option() would return just the last pair.
    options.points = args.all("point");
    options.intensity = args.all("intensity");
    // The units stay optional, so a unit that was not given can be told from one given as empty
    // text.
    options.lengthUnit = args.option("length-unit");
    options.areaUnit = args.option("area-unit");
    options.intensityUnit = args.option("intensity-unit");
    Calibration c;
    Status refused;
    // There are two kinds of refusal. A returned text is a usage error with exit status 2; a
    // failed status in refused, checked next, ends with exit status 1. The file is written only
    // when neither occurred.
    if (std::string e = MakeCalibration(options, &c, &refused); !e.empty()) throw UsageError{e};
    if (!refused) return Fail(refused);
    if (Status s = WriteCalibrationFile(out, c); !s) return Fail(s);
    return kExitOk;
}

// Each listed option takes a value, --show included, as its value is the file to print. The flag
// --json is not listed because Args adds it for every command.
const Register reg({"calibrate",
                    "build or print a calibration side file",
                    "usage: orvel-cli calibrate [--point X,Y=U,V]... [--length-unit U]\n"
                    "                          [--area-unit U] [--intensity G=V]...\n"
                    "                          [--intensity-unit U] -o FILE.cal\n"
                    "       orvel-cli calibrate --show FILE.cal [--json]\n\n"
                    "Three --point pairs (pixel X,Y from the bottom-left, calibrated U,V) give\n"
                    "the three-point transform; two --intensity pairs (grey level G, value V)\n"
                    "the linear table, more the piecewise-linear one.",
                    {"point", "length-unit", "area-unit", "intensity", "intensity-unit", "show"},
                    {},
                    &Run});

}  // namespace
}  // namespace orvel::cli
