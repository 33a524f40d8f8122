// Labelling and the full automatic count against OpenCV's single-thread labelling, on
// images with thousands of objects; and the memory a count of an 8192² image needs.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "bench.h"
#include "core/base/prompter.h"
#include "core/image/image_record.h"
#include "core/measure/full_count_command.h"
#include "core/measure/object_labelling.h"
#include "core/worksheet/column_table.h"
#include "core/worksheet/worksheet.h"

namespace orvel::bench {
namespace {

/// Random discs (radius 4 … maxRadius, overlaps allowed) over a textured background: the
/// plane marks the discs, the image holds darker discs with noise.
struct Scene {
    int side = 0;
    Dib plane;
    Dib image;
    cv::Mat mask;  // 8-bit 0/255, the same pixels
    // Output of the OpenCV labelling, kept here so that its buffer is reused between repetitions
    // instead of allocated each time.
    cv::Mat labels;
};

// Draws each disc into the plane, the grey image and the OpenCV mask in one pass, so that both
// sides are given the same objects. The fixed seed repeats the scene from run to run.
std::unique_ptr<Scene> MakeScene(int side, int discs, int maxRadius) {
    auto s = std::make_unique<Scene>();
    s->side = side;
    s->plane = DibCreate(side, side, 1);
    MaskPrepare(s->plane);
    s->image = DibCreate(side, side, 8);
    s->mask = cv::Mat::zeros(side, side, CV_8U);
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> pos(0, side - 1), rad(4, maxRadius), noise(0, 40);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) s->image.row(y)[x] = static_cast<uint8_t>(180 + noise(rng));
    // A view onto s->plane: bits set through p land in the scene's own plane.
    PlaneView p = s->plane.plane();
    for (int i = 0; i < discs; ++i) {
        const int cx = pos(rng), cy = pos(rng), r = rad(rng);
        for (int y = std::max(0, cy - r); y <= std::min(side - 1, cy + r); ++y)
            for (int x = std::max(0, cx - r); x <= std::min(side - 1, cx + r); ++x) {
                // Keeps a pixel at exactly the radius. With r = 4, the offset (4, 0) gives 16 and
                // is drawn, while (3, 3) gives 18 and is skipped.
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r) continue;
                p.set(x, y, true);
                s->image.row(y)[x] = static_cast<uint8_t>(40 + noise(rng));
                // OpenCV's rows run top-down; flipping keeps the same objects.
                s->mask.at<uint8_t>(side - 1 - y, x) = 255;
            }
    }
    return s;
}

// Goes through SetImage, whereas the job benchmark assigns the image field directly to do without
// a display copy. The discs go into plane 0.
ImageRecord RecordOf(const Scene& s) {
    ImageRecord r = CreateImageRecord("bench");
    r.SetImage(s.image);
    r.planes[0].bitmap = s.plane;
    return r;
}

// Sets the selection of each entry anew: object measurements on, those of other classes off,
// whatever the default set had chosen.
MeasureSet EveryMeasurement() {
    MeasureSet set = DefaultMeasureSet();
    for (auto& e : set.entries) e.selected = e.cls == MEAS_OBJECT;
    return set;
}

// The rows go to a column table, as `orvel-cli measure` keeps them (OpenCV's side keeps its
// results in matrices too), or into the program's worksheet, as the Measure command writes them.
template <class Sheet = ColumnTable>
int FullCountOnce(ImageRecord& image) {
    MeasureSet set = EveryMeasurement();
    // A new sheet for each call, so rows do not pile up over the repetitions and filling an empty
    // sheet is part of the measured time.
    Sheet sheet;
    SilentPrompter prompter;
    NullProgress progress;
    MeasureOptions options;
    LabelResult r;
    FullCount(image, set, sheet, options, prompter, progress, &r);
    return r.objects;
}

void OpenCvStatsAndPerimeters(Scene& s) {
    cv::Mat stats, centroids;
    const int n = cv::connectedComponentsWithStats(s.mask, s.labels, stats, centroids, 8, CV_32S);
    std::vector<std::vector<cv::Point>> contours;
    // RETR_LIST also returns the contours of holes, which overlapping discs can enclose, so their
    // perimeters are added too. The job benchmark takes outer contours only.
    cv::findContours(s.mask, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
    double total = 0;
    for (const auto& c : contours) total += cv::arcLength(c, true);
    DoNotOptimize(&total);
    DoNotOptimize(&n);
}

// Returns the number after key in this process's status file, or -1 if no line starts with it. The
// key includes its colon; stol skips the blanks after it and stops at the unit, so "VmRSS:   1200
// kB" gives 1200.
long ProcKb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return -1;
}

// On Linux, writing 5 to clear_refs sets the peak VmHWM back to the current resident size. The
// text is flushed when f closes on return, so the reset is done before the caller goes on.
void ResetPeak() {
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
}

/// Peak resident memory of an 8192² count, per pixel: with everything the open image holds
/// (image, display copy, plane) and for the count's own working memory.
void ReportCountMemory() {
    const int side = 8192;
    const double pixels = static_cast<double>(side) * side;
    ResetPeak();
    // What the process already holds, including the scenes that Make keeps for the other
    // comparisons. Subtracting it leaves the cost of this image alone.
    const long base = ProcKb("VmRSS:");
    long beforeCount = 0;
    {
        auto scene = MakeScene(side, 12000, 30);
        // The count does not use the OpenCV mask, which at one byte per pixel would add 64 MiB. It
        // and the rest of the scene must be gone before beforeCount is read.
        scene->mask.release();
        ImageRecord image = RecordOf(*scene);
        scene.reset();
        beforeCount = ProcKb("VmRSS:");
        // Drops the peak reached while the scene was built; otherwise VmHWM could report that
        // instead of the count.
        ResetPeak();
        const int n = FullCountOnce(image);
        const long peak = ProcKb("VmHWM:");
        // The status file counts in kB, hence the factor 1024. A rise of 65536 kB over the
        // 67108864 pixels prints as 1.00 byte per pixel.
        std::printf(
            "measure_count_memory_8192 objects=%d total_bytes_per_pixel=%.2f "
            "count_bytes_per_pixel=%.2f\n",
            n, (peak - base) * 1024.0 / pixels, (peak - beforeCount) * 1024.0 / pixels);
        std::fflush(stdout);
    }
}

std::vector<Comparison> Make() {
    std::vector<Comparison> out;
    struct Size {
        int side, discs, radius;
    };
    for (const Size sz : {Size{2048, 3000, 14}, Size{8192, 12000, 30}}) {
        // Built here, not in a setup, so that the comparisons of one size share one scene. The
        // lambdas hold it by shared_ptr, which keeps it alive after Make returns.
        auto scene = std::shared_ptr<Scene>(MakeScene(sz.side, sz.discs, sz.radius));
        // One workspace for both labelling comparisons of this size, so whatever it holds carries
        // over from one repetition to the next.
        auto ws = std::make_shared<CountWorkspace>();
        auto image = std::make_shared<ImageRecord>(RecordOf(*scene));
        const std::string tag = std::to_string(sz.side);
        out.push_back({"measure_label_" + tag, nullptr,
                       [scene, ws] {
                           NullProgress progress;
                           LabelResult r;
                           LabelObjects(scene->plane.plane(), *ws, progress, &r);
                           DoNotOptimize(&r);
                       },
                       [scene] {
                           const int n =
                               cv::connectedComponents(scene->mask, scene->labels, 8, CV_32S);
                           DoNotOptimize(&n);
                       },
                       7});
        // The same labelling and the same reference as above, but with LabelLimit::None in place
        // of the default limit.
        out.push_back({"measure_label_no_limit_" + tag, nullptr,
                       [scene, ws] {
                           NullProgress progress;
                           LabelResult r;
                           LabelObjects(scene->plane.plane(), *ws, progress, &r, LabelLimit::None);
                           DoNotOptimize(&r);
                       },
                       [scene] {
                           const int n =
                               cv::connectedComponents(scene->mask, scene->labels, 8, CV_32S);
                           DoNotOptimize(&n);
                       },
                       7});
        out.push_back({"measure_full_count_" + tag, nullptr,
                       [image] {
                           const int n = FullCountOnce(*image);
                           DoNotOptimize(&n);
                       },
                       [scene] { OpenCvStatsAndPerimeters(*scene); }, sz.side > 4096 ? 3 : 7});
        // The worksheet variant runs at the small size only. It differs from the comparison above
        // just in the sheet type, so the two times show what the sheet costs.
        if (sz.side == 2048)
            out.push_back({"measure_full_count_sheet_" + tag, nullptr,
                           [image] {
                               const int n = FullCountOnce<Worksheet>(*image);
                               DoNotOptimize(&n);
                           },
                           [scene] { OpenCvStatsAndPerimeters(*scene); }, 7});
    }
    // The measurement is the setup, so it runs once and prints its own line. The timed part is an
    // empty lambda rather than nullptr because main calls ours without testing it, and calling an
    // empty std::function throws.
    out.push_back({"measure_count_memory_8192", ReportCountMemory, [] {}, nullptr, 1});
    return out;
}

const Register reg("measure", &Make);

}  // namespace
}  // namespace orvel::bench
