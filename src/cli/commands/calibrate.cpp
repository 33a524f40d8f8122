// `orvel-cli calibrate`: builds or prints a calibration side file.

#include <cstdio>

#include "command.h"
#include "io/calibration_file.h"
#include "measure/intensity_calibration.h"
#include "worksheet/worksheet.h"

namespace orvel::cli {
namespace {

/// "A=B" with A and B read by the given parsers.
std::pair<std::string, std::string> SplitPair(const std::string& text, const char* what) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos) throw UsageError{std::string(what) + " takes FROM=TO"};
    return {text.substr(0, eq), text.substr(eq + 1)};
}

std::pair<double, double> RealPair(const std::string& text, const char* what) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos) throw UsageError{std::string(what) + ": expected U,V"};
    return {ParseReal(text.substr(0, comma), what), ParseReal(text.substr(comma + 1), what)};
}

int Show(const Args& args, const std::string& path) {
    Calibration c;
    if (Status s = ReadCalibrationFile(path, &c); !s) return Fail(s, path);
    const StepLengths st = CalibrationSteps(c);
    if (args.flag("json")) {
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
        std::printf("X = %s x + %s y + %s\nY = %s x + %s y + %s\n", FormatReal(c.a11).c_str(),
                    FormatReal(c.a12).c_str(), FormatReal(c.c1).c_str(), FormatReal(c.a21).c_str(),
                    FormatReal(c.a22).c_str(), FormatReal(c.c2).c_str());
        std::printf("pixel step: x %s, y %s %s\n", FormatReal(st.ex).c_str(),
                    FormatReal(st.ey).c_str(), c.lengthUnit.c_str());
        std::printf("length unit: %s\narea unit: %s\n", c.lengthUnit.c_str(), c.areaUnit.c_str());
    }
    std::printf("intensity calibration: %s\n", c.intensityOn ? "on" : "off");
    if (c.intensityOn)
        std::printf("level 0 = %s, 128 = %s, 255 = %s %s\n", FormatReal(c.intensity[0]).c_str(),
                    FormatReal(c.intensity[128]).c_str(), FormatReal(c.intensity[255]).c_str(),
                    c.intensityUnit.c_str());
    return kExitOk;
}

int Run(const Args& args) {
    args.expectPositionals(0, 0);
    if (auto show = args.option("show")) return Show(args, *show);
    const std::string out = args.require("o");
    Calibration c = DefaultCalibration();
    const std::vector<std::string> points = args.all("point");
    if (!points.empty()) {
        if (points.size() != 3) throw UsageError{"--point is given three times (or not at all)"};
        for (size_t i = 0; i < 3; ++i) {
            const auto [from, to] = SplitPair(points[i], "--point");
            const auto [px, py] = ParsePair(from, "--point");
            if (px < -32768 || px > 32767 || py < -32768 || py > 32767)
                throw UsageError{"--point: pixel coordinates are 16-bit integers"};
            const auto [u, v] = RealPair(to, "--point");
            c.pixel[i][2] = {static_cast<int16_t>(px), static_cast<int16_t>(py)};
            c.calibrated[i][2] = {u, v};
        }
        if (Status s = SolveThreePoint(c); !s) return Fail(s, "--point");
        c.mode = kCalThreePoints;
    }
    for (const auto& [name, field] :
         {std::pair<const char*, std::string*>{"length-unit", &c.lengthUnit},
          {"area-unit", &c.areaUnit},
          {"intensity-unit", &c.intensityUnit}}) {
        if (auto v = args.option(name)) {
            if (v->size() >= kCalTextField)
                throw UsageError{std::string("--") + name + " is longer than 39 characters"};
            *field = *v;
        }
    }
    const std::vector<std::string> levels = args.all("intensity");
    if (levels.size() == 1) throw UsageError{"--intensity needs at least two points"};
    if (levels.size() == 2) {
        int g[2];
        double v[2];
        for (int i = 0; i < 2; ++i) {
            const auto [from, to] = SplitPair(levels[i], "--intensity");
            g[i] = static_cast<int>(ParseInteger(from, "--intensity", 0, 255));
            v[i] = ParseReal(to, "--intensity");
        }
        if (Status s = TwoPointIntensityCalibration(c, g[0], v[0], g[1], v[1]); !s)
            return Fail(s, "--intensity");
    } else if (levels.size() > 2) {
        Worksheet sheet;
        for (size_t i = 0; i < levels.size(); ++i) {
            const auto [from, to] = SplitPair(levels[i], "--intensity");
            sheet.PutWorksheetValue(static_cast<int>(i), 0, ParseReal(from, "--intensity"));
            sheet.PutWorksheetValue(static_cast<int>(i), 1, ParseReal(to, "--intensity"));
        }
        if (Status s = ManyPointIntensityCalibration(c, sheet, 0, 1); !s)
            return Fail(s, "--intensity");
    }
    if (Status s = WriteCalibrationFile(out, c); !s) return Fail(s);
    return kExitOk;
}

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
