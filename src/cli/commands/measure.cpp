// `orvel-cli measure`: the automatic count of a plane's objects with their measurements.

#include "cli/commands/measure.h"

#include <cstdio>
#include <sstream>

#include "cli/cli_prompter.h"
#include "cli/command.h"
#include "cli/commands/cli_images.h"
#include "core/base/csv.h"
#include "core/base/file_util.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/image/image_record.h"
#include "core/io/calibration_file.h"
#include "core/io/overlay_files.h"
#include "core/measure/full_count_command.h"
#include "core/measure/object_labels.h"
#include "core/pipeline/step_options.h"
#include "core/worksheet/column_table.h"

namespace orvel::cli {

// SelectMeasureFeatures reports through its returned text: empty means success, and anything else
// becomes the usage error's message.
MeasureSet SelectFeatures(const std::string& list) {
    MeasureSet set;
    if (std::string e = SelectMeasureFeatures(list, &set); !e.empty()) throw UsageError{e};
    return set;
}

Status WriteText(const std::string& path, const std::string& text) {
    // Flushing at once puts the table out before anything the command prints afterwards.
    if (path == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return {};
    }
    // The span only views the bytes of text, without a copy, so text must stay alive until the
    // write returns.
    return WriteFileAtomic(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// The defaults go in first, so an empty path is a success that leaves cal fully set rather than an
// error.
Status LoadCalibrationOption(const std::string& path, Calibration* cal) {
    *cal = DefaultCalibration();
    if (path.empty()) return {};
    return ReadCalibrationFile(path, cal);
}

namespace {

int Run(const Args& args) {
    args.expectPositionals(1, 1);
    const std::string imagePath = args.positional(0, "IMAGE");
    const std::string planePath = args.require("plane");
    const std::string csv = args.require("csv");
    // The feature list is resolved before any file is read, so a misspelt name ends the command at
    // once.
    MeasureSet set = SelectFeatures(args.option("features").value_or("all"));
    MeasureOptions options;
    // Each of these options does two jobs: its presence turns the drawing on in FullCount, and its
    // value is the file the drawn plane goes to after the count.
    const auto labelsOut = args.option("labels-out");
    const auto axesOut = args.option("axes-out");
    options.drawObjNumbers = labelsOut.has_value();
    options.drawMajMinAxes = axesOut.has_value();
    options.axisSampleFreq = static_cast<int>(args.integer("sample-freq", 1, 1, 1000));
    options.countLimitOff = args.flag("no-limit");

    ImageRecord image = CreateImageRecord(imagePath);
    Dib pixels, plane;
    if (Status s = ReadMeasureImage(imagePath, &pixels); !s) return Fail(s);
    // The plane is read against the size of the image, so pixels must still hold the image here;
    // it is moved into the record only afterwards.
    if (Status s = ReadMeasurePlane(planePath, &plane, pixels.width(), pixels.height()); !s)
        return Fail(s);
    image.SetImageUndisplayed(std::move(pixels));
    // The plane to be counted goes into the first overlay slot of the record, whatever number its
    // file name carries.
    image.planes[0].bitmap = std::move(plane);
    const std::string calPath = args.option("cal").value_or("");
    if (Status s = LoadCalibrationOption(calPath, &image.calibration); !s) return Fail(s, calPath);

    // Rows go straight to the CSV file, so they are kept compactly and without the
    // worksheet's row limit.
    ColumnTable sheet;
    CliPrompter prompter;
    LabelResult result;
    // FullCount fills two things that the CSV needs together: sheet with the measured values and
    // result with the objects. It also draws the requested overlays into the planes of image,
    // which is why the files are written after it.
    if (Status s = FullCount(image, set, sheet, options, prompter, TerminalProgress(), &result); !s)
        return Fail(s, imagePath);
    // Pairs each output path with the overlay index that options holds for that drawing. An option
    // that was not given has no path and is skipped. The plane is ensured first, so that there is
    // a bitmap to write. These files come before the CSV: if one of them fails, the command
    // returns without writing the table.
    for (const auto& [path, index] : {std::pair{labelsOut, options.labelingOverlay},
                                      std::pair{axesOut, options.majMinLabelOverlay}}) {
        if (!path) continue;
        if (!EnsureOverlayPlane(image, index)) return Fail(Status(msg::InsufficientMemory));
        if (Status s = WritePlaneFile(*path, image.planes[index].bitmap); !s) return Fail(s);
    }
    // The calibration must be the one the count ran with, so it is taken from the record and not
    // loaded again.
    if (Status s = WriteText(csv, MeasurementCsv(set, image.calibration, sheet, result.objects));
        !s)
        return Fail(s);
    // The halt was reported on standard error; the table holds only the rows below it, which
    // a script must not take for the whole count.
    return result.halted ? kExitFailed : kExitOk;
}

const Register reg({"measure",
                    "measure every object of a plane (the automatic count)",
                    "usage: orvel-cli measure IMAGE --plane PLANE.ov1 [--cal FILE.cal]\n"
                    "                        [--features LIST] [--sample-freq N]\n"
                    "                        [--labels-out F.ov3] [--axes-out F.ov4] [--no-limit]\n"
                    "                        --csv F\n\n"
                    "Labels the eight-connected objects of PLANE (the border rows and columns\n"
                    "are never labelled; objects are numbered from the bottom row up) and\n"
                    "writes one CSV row per object with every value of the selected\n"
                    "measurements, calibrated by FILE when given. LIST names measurements:\n"
                    "area, perimeter, feret-diameter, shape-factor, compactness,\n"
                    "average-intensity, pixel-count, center-of-mass-binary,\n"
                    "center-of-mass-gray, major-axis-length, major-axis-slope,\n"
                    "major-axis-endpoints, minor-axis-length, minor-axis-slope,\n"
                    "minor-axis-endpoints, object-id, object-count, or all (the default).\n"
                    "--sample-freq caps the axis search's sampling step (default 1: every\n"
                    "pair). --labels-out writes a plane with each object's number (its\n"
                    "worksheet row) at its centre, --axes-out one with its axes.\n"
                    "'--csv -' writes to standard output.\n"
                    "The count halts below the first row at which more than 65535 - width/2\n"
                    "provisional labels exist: the message is printed, the objects below that\n"
                    "row are written and the exit status is 1. --no-limit labels every row.",
                    {"plane", "cal", "features", "csv", "sample-freq", "labels-out", "axes-out"},
                    {"no-limit"},
                    &Run});

}  // namespace
}  // namespace orvel::cli
