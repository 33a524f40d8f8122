// Overlay engine against OpenCV on an 8192 × 8192 image: histogram, threshold to a plane,
// the plane filters (1 bit per pixel) against 3 × 3 morphology on the same mask as 8 bits,
// and colour to mono against a table lookup.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>

#include "bench.h"
#include "core/overlay/binary_filters.h"
#include "core/overlay/overlay_compose.h"
#include "core/overlay/threshold.h"
#include "core/process/histogram.h"
#include "core/process/mono.h"

namespace orvel::bench {
namespace {

constexpr int kSide = 8192;
// Both bounds are inclusive, in the level loops as well as in cv::inRange, so both sides select
// the same 81 levels.
constexpr int kLo = 100, kHi = 180;

// Shared data, made once: a smooth pattern with noise, so thresholding gives blobs.
struct Data {
    Dib image;     // 8-bit grey
    Dib colour;    // the same pixels under a colour table
    Dib plane;     // image in [kLo, kHi] as a 1-bit plane
    cv::Mat mat;   // image as a cv::Mat (copy, continuous)
    cv::Mat mask;  // plane as 0/255 bytes
    cv::Mat lut;   // the colour table's grey levels, for cv::LUT
    // Fills the grey image first, since the rest derives from its pixels or from the palette. Both
    // sides thus work on equal data.
    Data() {
        image = DibCreate(kSide, kSide, 8);
        uint32_t seed = 12345;
        const View8 v = image.view8();
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // Unsigned arithmetic wraps modulo 2^32, as this kind of generator needs. The
                // noise comes from the top four bits, 0 to 15, because the low bits repeat after
                // short periods.
                seed = seed * 1664525u + 1013904223u;
                // Blocks of 37 x 29 pixels in seven steps from 0 to 216. At (100, 60) the sum is 2
                // + 2 = 4, so the base is 144 and noise keeps it within 144 to 159, inside the
                // range. A base of 72 stays below it, and 180 is inside only with zero noise.
                const int base = ((x / 37 + y / 29) % 7) * 36;
                v.at(x, y) =
                    static_cast<uint8_t>(std::min(255, base + static_cast<int>(seed >> 28)));
            }
        colour = image;
        Palette p;
        for (int i = 0; i < 256; ++i)
            p[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                    static_cast<uint8_t>(i / 2)};
        colour.setPalette(p);
        plane = DibCreate(kSide, kSide, 1);
        LevelSet s{};
        for (int l = kLo; l <= kHi; ++l) SetLevel(s, l, true);
        NullProgress np;
        FillThresholdPlane(image, s, plane, np);
        mat = cv::Mat(kSide, kSide, CV_8UC1);
        // Row y goes to row y without a flip, so mat and mask keep the row order of the view.
        for (int y = 0; y < kSide; ++y) std::memcpy(mat.ptr(y), v.row(y), kSide);
        cv::inRange(mat, cv::Scalar(kLo), cv::Scalar(kHi), mask);
        // Holds the grey level that MonoTable gives for each palette entry, so cv::LUT over the
        // plain pixels does the same conversion as the colour image needs.
        lut = cv::Mat(1, 256, CV_8UC1);
        const auto t = MonoTable(p);
        for (int i = 0; i < 256; ++i) lut.at<uint8_t>(0, i) = t[static_cast<size_t>(i)];
    }
};

Data& D() {
    // Built on the first call and kept until the program ends. Make does not call it itself, so a
    // run that selects other groups never pays for it. Comparisons without a setup build it in
    // their warm-up, which is untimed.
    static Data d;
    return d;
}

std::vector<Comparison> Make() {
    auto hist = std::make_shared<Histogram>();
    auto cvHist = std::make_shared<cv::Mat>();
    // The output buffers are shared between comparisons and repetitions. The lambdas copy the
    // pointers, so the buffers outlive Make.
    auto outPlane = std::make_shared<Dib>();
    auto outMat = std::make_shared<cv::Mat>();
    auto grey = std::make_shared<Dib>();
    std::vector<Comparison> c;
    c.push_back({"histogram_8192", [] { D(); },
                 [=] {
                     NullProgress np;
                     ComputeHistogram(D().image, *hist, np);
                     DoNotOptimize(hist.get());
                 },
                 [=] {
                     const int channels[] = {0};
                     const int size[] = {256};
                     // The upper bound is exclusive, so 0 to 256 over 256 bins gives each grey
                     // level a bin of its own.
                     const float range[] = {0, 256};
                     const float* ranges[] = {range};
                     cv::calcHist(&D().mat, 1, channels, cv::Mat(), *cvHist, 1, size, ranges);
                     DoNotOptimize(cvHist->data);
                 }});
    // The plane is allocated in the setup, outside the timing. OpenCV allocates outMat in its
    // warm-up and then reuses it while size and type stay the same.
    c.push_back({"threshold_to_plane_8192", [=] { *outPlane = DibCreate(kSide, kSide, 1); },
                 [=] {
                     LevelSet s{};
                     for (int l = kLo; l <= kHi; ++l) SetLevel(s, l, true);
                     NullProgress np;
                     FillThresholdPlane(D().image, s, *outPlane, np);
                     DoNotOptimize(outPlane->bits());
                 },
                 [=] {
                     cv::inRange(D().mat, cv::Scalar(kLo), cv::Scalar(kHi), *outMat);
                     DoNotOptimize(outMat->data);
                 }});
    // A full 3 x 3 square: a pixel survives erosion only if it and its eight neighbours are set.
    const cv::Mat k = cv::getStructuringElement(cv::MORPH_RECT, {3, 3});
    c.push_back({"erode_plane_vs_erode8_8192",
                 {},
                 [=] {
                     BinaryFilterSettings s;
                     NullProgress np;
                     FilterPlane(D().plane, *outPlane, s, np);
                     DoNotOptimize(outPlane->bits());
                 },
                 [=] {
                     cv::erode(D().mask, *outMat, k);
                     DoNotOptimize(outMat->data);
                 }});
    c.push_back({"boundary_plane_vs_morph_gradient8_8192",
                 {},
                 [=] {
                     BinaryFilterSettings s;
                     s.kind = BinaryFilterKind::Boundary;
                     NullProgress np;
                     FilterPlane(D().plane, *outPlane, s, np);
                     DoNotOptimize(outPlane->bits());
                 },
                 [=] {
                     // The gradient is dilation minus erosion, so it marks pixels on both sides of
                     // an edge, where the erode-and-subtract reference below marks only those
                     // inside.
                     cv::morphologyEx(D().mask, *outMat, cv::MORPH_GRADIENT, k);
                     DoNotOptimize(outMat->data);
                 }});
    // The closer reference of the boundary (set pixels with a clear neighbour).
    auto eroded = std::make_shared<cv::Mat>();
    c.push_back({"boundary_plane_vs_erode_subtract8_8192",
                 {},
                 [=] {
                     BinaryFilterSettings s;
                     s.kind = BinaryFilterKind::Boundary;
                     NullProgress np;
                     FilterPlane(D().plane, *outPlane, s, np);
                     DoNotOptimize(outPlane->bits());
                 },
                 [=] {
                     // Subtracting the eroded mask leaves the rim. A solid 5 x 5 block away from
                     // the border erodes to 3 x 3, so 25 - 9 = 16 pixels remain.
                     cv::erode(D().mask, *eroded, k);
                     cv::subtract(D().mask, *eroded, *outMat);
                     DoNotOptimize(outMat->data);
                 }});
    c.push_back({"colour_to_mono_8192", [=] { *grey = DibCreate(kSide, kSide, 8); },
                 [=] {
                     NullProgress np;
                     ConvertToMonoInto(D().colour, grey->view8(), np);
                     DoNotOptimize(grey->bits());
                 },
                 [=] {
                     cv::LUT(D().mat, D().lut, *outMat);
                     DoNotOptimize(outMat->data);
                 }});
    // Composition for painting (no reference): a full-HD view at zoom 1 and the whole image
    // shrunk by 8, with two overlays shown.
    auto record = std::make_shared<ImageRecord>();
    auto argb = std::make_shared<std::vector<uint32_t>>();
    // Returns the timed function for one zoom and source rectangle. The functions it makes share
    // record and argb.
    const auto compose = [=](int zoom, SourceRect rect) {
        return [=] {
            // Filled by whichever composition runs first, which happens in its warm-up, so the
            // timed runs find the record ready.
            if (record->image.null()) {
                record->SetImage(D().image);
                // Both overlays use the same plane.
                for (int i : {0, 3}) {
                    record->planes[static_cast<size_t>(i)].bitmap = D().plane;
                    record->planes[static_cast<size_t>(i)].displayed = 1;
                }
            }
            // The two views need different sizes, so the buffer is fitted on each call; at an
            // unchanged size this does nothing. A pixel takes one uint32_t, hence the row length
            // of width times 4 bytes below.
            argb->resize(static_cast<size_t>(ComposedSide(rect.width, zoom)) *
                         static_cast<size_t>(ComposedSide(rect.height, zoom)));
            ComposeDisplay(*record, rect, zoom,
                           {argb->data(), ComposedSide(rect.width, zoom) * 4, true});
            DoNotOptimize(argb->data());
        };
    };
    // The last empty braces leave opencv unset, so main prints only our time for these two.
    c.push_back({"compose_1920x1080_zoom1", {}, compose(1, {100, 100, 1920, 1080}), {}});
    c.push_back({"compose_8192_zoom_minus8", {}, compose(-8, {0, 0, kSide, kSide}), {}});
    return c;
}

// Registering stores the pointer to Make without calling it; main calls it when it reaches this
// group, and only then are its comparisons created.
const Register reg("overlay", &Make);

}  // namespace
}  // namespace orvel::bench
