// `orvel-cli flood`: flood object measurement of the object at a pixel.

#include "cli/cli_prompter.h"
#include "cli/command.h"
#include "cli/commands/cli_images.h"
#include "cli/commands/measure.h"
#include "core/image/image_record.h"
#include "core/io/overlay_files.h"
#include "core/measure/flood_measure_command.h"

namespace orvel::cli {
namespace {

int Run(const Args& args) {
    args.expectPositionals(1, 1);
    const std::string imagePath = args.positional(0, "IMAGE");
    const auto [x, y] = ParsePair(args.require("at"), "--at");
    // Fetched before any file is read, so a missing --csv is reported before the measurement and
    // not after it.
    const std::string csv = args.require("csv");
    if (args.flag("dark") && args.flag("light"))
        throw UsageError{"--dark and --light exclude each other"};
    if (args.option("level") && args.option("range"))
        throw UsageError{"--level and --range exclude each other"};
    // The set carries both the features to report and the flood settings filled in below, and goes
    // to the measurement as well as to the CSV.
    MeasureSet set = SelectFeatures(args.option("features").value_or("all"));
    // Dark objects are the default, so --dark only states it; --light alone changes the value.
    set.floodDarker = args.flag("light") ? 0 : 1;
    if (args.option("level")) {
        set.floodManual = 1;
        // The option is known to be present in this branch, so the default of 128 does not come
        // into play.
        set.floodLevel = static_cast<int>(args.integer("level", 128, 0, 255));
    } else {
        // Without either option the range is 50 percent. With a clicked level of 100 and a row
        // extreme of 200, for example, the threshold lies halfway, at 150.
        set.floodRange = static_cast<int>(args.integer("range", 50, 0, 100));
    }
    MeasureOptions options;
    options.drawObjNumbers = false;

    ImageRecord image = CreateImageRecord(imagePath);
    Dib pixels;
    if (Status s = ReadMeasureImage(imagePath, &pixels); !s) return Fail(s);
    // The pixels move into the record, whose calibration and planes the next steps also use.
    image.SetImage(std::move(pixels));
    const std::string calPath = args.option("cal").value_or("");
    // Called without --cal too, then with an empty path. The calibration is stored in the record
    // because both the measurement and the CSV read it from there.
    if (Status s = LoadCalibrationOption(calPath, &image.calibration); !s) return Fail(s, calPath);
    Worksheet sheet;
    CliPrompter prompter;
    FloodResult result;
    if (Status s = FloodMeasure(image, set, sheet, options, static_cast<int>(x),
                                static_cast<int>(y), prompter, TerminalProgress(), &result);
        !s)
        return Fail(s, imagePath);
    // The first plane holds the filled object only after FloodMeasure has run. It is saved before
    // the CSV, so it remains on disk if writing the CSV fails.
    if (auto out = args.option("plane-out"))
        if (Status s = WritePlaneFile(*out, image.planes[0].bitmap); !s) return Fail(s);
    if (Status s = WriteText(csv, MeasurementCsv(set, image.calibration, sheet, 1)); !s)
        return Fail(s);
    return kExitOk;
}

const Register reg({"flood",
                    "measure the object grown from one pixel",
                    "usage: orvel-cli flood IMAGE --at X,Y [--dark|--light] [--level T|--range P]\n"
                    "                      [--cal FILE.cal] [--features LIST] [--plane-out F.ov1]\n"
                    "                      --csv F\n\n"
                    "Grows the object at X,Y of an 8-bit grey image (dark objects by default):\n"
                    "with --level T the pixels up to T (dark) or from T (light) join it; with\n"
                    "--range P (default 50) T lies P percent of the way from the clicked level\n"
                    "to the row's extreme. Writes the object's measurements (see 'measure')\n"
                    "as one CSV row; --plane-out saves the filled plane.",
                    {"at", "level", "range", "cal", "features", "csv", "plane-out"},
                    {"dark", "light"},
                    &Run});

}  // namespace
}  // namespace orvel::cli
