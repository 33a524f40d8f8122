// Whole jobs as a batch user runs them, against the same job done with OpenCV:
//   ours:   read TIFF → threshold into a plane → full count with every measurement → CSV
//   OpenCV: imread → threshold → connectedComponentsWithStats + contours → CSV
// at 2048² and 8192², with sparse and dense objects. Files live in the temporary folder and
// are removed when the group is done.

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "bench.h"
#include "core/base/prompter.h"
#include "core/image/image_record.h"
#include "core/io/image_file.h"
#include "core/measure/full_count_command.h"
#include "core/overlay/plane_operations.h"
#include "core/overlay/threshold.h"
#include "core/pipeline/step_options.h"
#include "core/worksheet/column_table.h"

namespace orvel::bench {
namespace {

// Puts the name in the temp folder and passes it through TemporaryFile, which adds the process id
// and lists the file for removal. The same name gives the same path throughout the run.
std::string TempPath(const std::string& name) {
    return TemporaryFile(
        (std::filesystem::temp_directory_path() / ("orvel_job_bench_" + name)).string());
}

// Dark discs (levels 40 … 80) on a bright textured background (180 … 220).
Dib MakeImage(int side, int discs, int maxRadius) {
    Dib d = DibCreate(side, side, 8);
    // The fixed seed makes each call with the same arguments draw the same picture, so repeated
    // runs work on equal data.
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> pos(0, side - 1), rad(2, maxRadius), noise(0, 40);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) d.row(y)[x] = static_cast<uint8_t>(180 + noise(rng));
    // Centres may fall right at an edge, so the loops below clip each disc to the image. Discs may
    // also overlap and merge, so the object count can be lower than discs.
    for (int i = 0; i < discs; ++i) {
        const int cx = pos(rng), cy = pos(rng), r = rad(rng);
        for (int y = std::max(0, cy - r); y <= std::min(side - 1, cy + r); ++y)
            for (int x = std::max(0, cx - r); x <= std::min(side - 1, cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    d.row(y)[x] = static_cast<uint8_t>(40 + noise(rng));
    }
    return d;
}

// Shortest round-trip text, as orvel-cli writes its tables; both sides use it.
void PutReal(FILE* f, double v) {
    // The shortest form of a double takes at most 24 characters, so 32 are enough and r.ec needs
    // no check. to_chars writes no terminating zero, hence the explicit length below.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::fwrite(buf, 1, static_cast<size_t>(r.ptr - buf), f);
}

// A failed read, threshold, count or file open aborts the whole run, so that a job cut short is
// not timed as a fast one.
void OursJob(const std::string& tif, const std::string& csv) {
    ImageFileRequest in{.path = tif};
    if (!ImageFileOpen(in).ok()) std::abort();
    ImageRecord image = CreateImageRecord(tif);
    Dib plane = DibCreate(in.dib.width(), in.dib.height(), 1);
    MaskPrepare(plane);
    LevelSet levels{};
    // Levels 0 to 110 inclusive, the same pixels that THRESH_BINARY_INV at 110 selects in
    // OpenCvJob. Discs reach at most 80 and the background starts at 180, so noise cannot move a
    // pixel across the limit.
    for (int v = 0; v <= 110; ++v) SetLevel(levels, v, true);
    NullProgress progress;
    if (!FillThresholdPlane(in.dib, levels, plane, progress).ok()) std::abort();
    // This has to follow the threshold, which still reads in.dib; after the move in.dib must not
    // be used.
    image.image = std::move(in.dib);  // no display copy: nothing is shown
    image.planes[0].bitmap = std::move(plane);
    MeasureSet set;
    SelectMeasureFeatures("all", &set);
    ColumnTable sheet;
    SilentPrompter prompter;
    MeasureOptions options;
    options.drawObjNumbers = false;
    // The densest case draws 190000 discs, so the count runs with its limit off.
    options.countLimitOff = true;
    LabelResult r;
    if (!FullCount(image, set, sheet, options, prompter, progress, &r).ok()) std::abort();
    // The batch tool's own table writer, as `orvel-cli measure` writes the table.
    const std::string text = MeasurementCsv(set, image.calibration, sheet, r.objects);
    FILE* f = std::fopen(csv.c_str(), "w");
    if (!f) std::abort();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

void OpenCvJob(const std::string& tif, const std::string& csv) {
    const cv::Mat img = cv::imread(tif, cv::IMREAD_GRAYSCALE);
    cv::Mat mask, labels, stats, centroids;
    cv::threshold(img, mask, 110, 255, cv::THRESH_BINARY_INV);
    // Uses 8-connectivity. n includes the background as label 0, which is why the rows below start
    // at 1.
    const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    FILE* f = std::fopen(csv.c_str(), "w");
    if (!f) return;
    for (int k = 1; k < n; ++k) {
        for (int s : {cv::CC_STAT_LEFT, cv::CC_STAT_TOP, cv::CC_STAT_WIDTH, cv::CC_STAT_HEIGHT,
                      cv::CC_STAT_AREA}) {
            PutReal(f, stats.at<int>(k, s));
            std::fputc(',', f);
        }
        PutReal(f, centroids.at<double>(k, 0));
        std::fputc(',', f);
        PutReal(f, centroids.at<double>(k, 1));
        std::fputc('\n', f);
    }
    // findContours has its own order, not that of the labels, so the perimeters follow as separate
    // rows instead of joining the object rows. The true closes each contour from its last point to
    // its first.
    for (const auto& c : contours) {
        PutReal(f, cv::arcLength(c, true));
        std::fputc('\n', f);
    }
    std::fclose(f);
}

std::vector<Comparison> Make() {
    std::vector<Comparison> out;
    struct Case {
        int side;
        const char* density;
        int discs, radius;
    };
    // The radius is the upper bound of a random draw from 2. The dense cases keep about the same
    // density: 8192² has 16 times the pixels of 2048², and 16 x 12000 = 192000, close to 190000.
    for (const Case c : {Case{2048, "sparse", 300, 12}, Case{2048, "dense", 12000, 6},
                         Case{8192, "sparse", 4000, 20}, Case{8192, "dense", 190000, 6}}) {
        const std::string tag = std::to_string(c.side) + "_" + c.density;
        const std::string tif = TempPath(tag + ".tif");
        const std::string csvOurs = TempPath(tag + "_ours.csv");
        const std::string csvCv = TempPath(tag + "_cv.csv");
        Comparison cmp;
        cmp.name = "job_count_" + tag;
        // Writes the input once, before the warm-up, so making and saving the picture is not
        // timed. The lambdas capture by value because they outlive this loop iteration.
        cmp.setup = [c, tif] {
            ImageFileRequest w{.path = tif, .dib = MakeImage(c.side, c.discs, c.radius)};
            if (!ImageFileSave(w).ok()) std::abort();
        };
        cmp.ours = [tif, csvOurs] { OursJob(tif, csvOurs); };
        cmp.opencv = [tif, csvCv] { OpenCvJob(tif, csvCv); };
        cmp.repetitions = c.side > 4096 ? 3 : 7;
        out.push_back(cmp);
    }
    return out;
}

const Register reg("job", &Make);

}  // namespace
}  // namespace orvel::bench
