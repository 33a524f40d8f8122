// Grey filters and image math against their OpenCV counterparts, single thread, on 8-bit
// images of 4096² and 8192² pixels. Our side runs one filter pass from a source image into a
// preallocated result (as OpenCV's calls do); the "_run" lines time the whole transactional
// run (working copies included) against the same reference.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>
#include <string>

#include "bench.h"
#include "core/base/progress.h"
#include "core/image/dib.h"
#include "core/process/gray_filters.h"
#include "core/process/image_math.h"

namespace orvel::bench {
namespace {

struct Images {
    Dib src, src2, dst, run;
    cv::Mat cvSrc, cvSrc2, cvDst, cvA, cvB, cvC, cvPing;
};

std::shared_ptr<Images> MakeImages(int side) {
    auto im = std::make_shared<Images>();
    im->src = DibCreate(side, side, 8);
    im->src2 = DibCreate(side, side, 8);
    uint32_t s = 12345;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            // Smooth structure plus noise, so rank filters see ordinary data.
            im->src.row(y)[x] = static_cast<uint8_t>(((x + y) >> 4) + (s >> 27));
            im->src2.row(y)[x] = static_cast<uint8_t>(s >> 24);
        }
    im->dst = im->src;
    im->run = im->src;
    im->cvSrc = cv::Mat(side, side, CV_8UC1, im->src.bits(), im->src.stride());
    im->cvSrc2 = cv::Mat(side, side, CV_8UC1, im->src2.bits(), im->src2.stride());
    im->cvDst.create(side, side, CV_8UC1);
    return im;
}

GrayFilter Filter(int index, int rank = 0) {
    GrayFilter f = InitialGrayFilterTable()[static_cast<size_t>(index)];
    if (rank) f.rank = static_cast<int16_t>(rank);
    return f;
}

Comparison FilterCase(const std::string& name, std::shared_ptr<Images> im, GrayFilter f,
                      std::function<void()> reference) {
    Comparison c;
    c.name = name;
    c.ours = [im, f] {
        NullProgress p;
        RunGrayFilterPass(f, im->src.view8(), im->dst.view8(), 0, p);
        DoNotOptimize(im->dst.bits());
    };
    c.opencv = std::move(reference);
    c.repetitions = 9;  // the machine is shared: the median of more runs is steadier
    return c;
}

// One group per size, so that the repetitions interleaved within a group are of one image
// size, as a user's repeated runs on one image are.
std::vector<Comparison> Make(int side) {
    std::vector<Comparison> out;
    {
        auto im = MakeImages(side);
        std::string sz = "_";
        sz += std::to_string(side);
        out.push_back(FilterCase("filter_median" + sz, im, Filter(kFilterMedian), [im] {
            cv::medianBlur(im->cvSrc, im->cvDst, 3);
            DoNotOptimize(im->cvDst.data);
        }));
        out.push_back(FilterCase("filter_rank1" + sz, im, Filter(kFilterRanking, 1), [im] {
            cv::dilate(im->cvSrc, im->cvDst, cv::Mat());
            DoNotOptimize(im->cvDst.data);
        }));
        out.push_back(FilterCase("filter_rank9" + sz, im, Filter(kFilterRanking, 9), [im] {
            cv::erode(im->cvSrc, im->cvDst, cv::Mat());
            DoNotOptimize(im->cvDst.data);
        }));
        // OpenCV has no k-th-largest filter but the median: these lines are against the median,
        // not like for like.
        for (int rank : {2, 3, 4, 6, 7, 8})
            out.push_back(FilterCase("filter_rank" + std::to_string(rank) + "_vs_median" + sz, im,
                                     Filter(kFilterRanking, rank), [im] {
                                         cv::medianBlur(im->cvSrc, im->cvDst, 3);
                                         DoNotOptimize(im->cvDst.data);
                                     }));
        out.push_back(FilterCase("filter_averaging" + sz, im, Filter(kFilterAveraging), [im] {
            cv::blur(im->cvSrc, im->cvDst, cv::Size(3, 3));
            DoNotOptimize(im->cvDst.data);
        }));
        out.push_back(FilterCase("filter_laplacian4" + sz, im, Filter(kFilterLaplacian4), [im] {
            const cv::Mat k = (cv::Mat_<float>(3, 3) << 0, -1, 0, -1, 4, -1, 0, -1, 0) / 8.0f;
            cv::filter2D(im->cvSrc, im->cvDst, -1, k, cv::Point(-1, -1), 128.0);
            DoNotOptimize(im->cvDst.data);
        }));
        out.push_back(FilterCase("filter_laplacian8" + sz, im, Filter(kFilterLaplacian8), [im] {
            const cv::Mat k = (cv::Mat_<float>(3, 3) << -1, -1, -1, -1, 8, -1, -1, -1, -1) / 16.0f;
            cv::filter2D(im->cvSrc, im->cvDst, -1, k, cv::Point(-1, -1), 128.0);
            DoNotOptimize(im->cvDst.data);
        }));
        out.push_back(
            FilterCase("filter_sobel_magnitude" + sz, im, Filter(kFilterSobelMagnitude), [im] {
                cv::Sobel(im->cvSrc, im->cvA, CV_32F, 1, 0);
                cv::Sobel(im->cvSrc, im->cvB, CV_32F, 0, 1);
                cv::magnitude(im->cvA, im->cvB, im->cvC);
                im->cvC.convertTo(im->cvDst, CV_8U);  // into 8 bits, as ours
                DoNotOptimize(im->cvDst.data);
            }));
        out.push_back(FilterCase("filter_sobel_angle" + sz, im, Filter(kFilterSobelAngle), [im] {
            cv::Sobel(im->cvSrc, im->cvA, CV_32F, 1, 0);
            cv::Sobel(im->cvSrc, im->cvB, CV_32F, 0, 1);
            cv::phase(im->cvA, im->cvB, im->cvC);
            DoNotOptimize(im->cvC.data);
        }));
        {
            Comparison c;
            c.name = "filter_median_run" + sz;
            c.ours = [im] {
                NullProgress p;
                ApplyGrayFilter(im->run, Filter(kFilterMedian), p);
                DoNotOptimize(im->run.bits());
            };
            c.opencv = [im] {
                cv::medianBlur(im->cvSrc, im->cvDst, 3);
                DoNotOptimize(im->cvDst.data);
            };
            out.push_back(c);
        }
        {
            // Four iterations in one run (ours in place after the first pass) against four
            // calls going back and forth between two images.
            Comparison c;
            c.name = "filter_median_run4" + sz;
            c.ours = [im] {
                NullProgress p;
                GrayFilter f = Filter(kFilterMedian);
                f.iterations = 4;
                ApplyGrayFilter(im->run, f, p);
                DoNotOptimize(im->run.bits());
            };
            c.opencv = [im] {
                cv::medianBlur(im->cvSrc, im->cvDst, 3);
                cv::medianBlur(im->cvDst, im->cvPing, 3);
                cv::medianBlur(im->cvPing, im->cvDst, 3);
                cv::medianBlur(im->cvDst, im->cvPing, 3);
                DoNotOptimize(im->cvPing.data);
            };
            out.push_back(c);
        }
        {
            Comparison c;
            c.name = "math_add" + sz;
            c.repetitions = 21;  // memory-bound: more runs even out the shared machine
            c.ours = [im] {
                NullProgress p;
                CombinePixels(im->src.view8(), im->src2.view8(), MathOperation::Add,
                              im->dst.view8(), p);
                DoNotOptimize(im->dst.bits());
            };
            c.opencv = [im] {
                cv::add(im->cvSrc, im->cvSrc2, im->cvDst);
                DoNotOptimize(im->cvDst.data);
            };
            out.push_back(c);
        }
    }
    return out;
}

const Register reg4096("process", [] { return Make(4096); });
const Register reg8192("process", [] { return Make(8192); });

}  // namespace
}  // namespace orvel::bench
