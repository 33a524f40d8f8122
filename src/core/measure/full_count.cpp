#include "core/measure/full_count.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/base/msg.h"
#include "core/base/parallel.h"
#include "core/base/prompter.h"
#include "core/image/image_record.h"
#include "core/measure/object_labels.h"
#include "core/worksheet/worksheet_access.h"

namespace orvel {

namespace {

// The axis search decides by itself when an object needs the slow sampling and asks there.
// Standing in for the person, this answers No and remembers that the search wanted to ask,
// which turns the question into a stop the caller can ask about.
class SlowSearchStop final : public Prompter {
  public:
    int Show(const Message& message) override {
        if (message.id == msg::AxisMeasurementSlow) wanted = true;
        return kAnswerNo;
    }
    bool wanted = false;
};

Status FindAxesInOrder(const CountWorkspace& ws, ObjectTable& objects, const Calibration& cal,
                       const CountAxesOptions& options, Progress& progress, int* stoppedAt) {
    AxisOptions ao = options.axis;
    bool asked = false;
    ao.noviceWarnings = true;
    ao.slowQuestionAsked = &asked;
    AxisScratch scratch;
    NullProgress quiet;
    const int n = options.last;
    for (int k = options.first; k <= n; ++k) {
        if (progress.Step(k, n)) return Status::Cancelled();
        SlowSearchStop stop;
        asked = false;
        Status s = FindObjectAxes(ws, k, objects.records[k], cal, ao, &stop, quiet, &scratch);
        if (stop.wanted) {
            if (stoppedAt) *stoppedAt = k;
            return Status(msg::AxisMeasurementSlow);
        }
        if (!s) return s;
    }
    return {};
}

}  // namespace

// Each object's axes depend only on its own pixels, so objects are shared out among the
// threads, unless the search must stop before a slow object: then one object after another,
// so that the objects before it are exactly the ones done. The first failure in object order
// is the one returned.
Status FindCountAxes(const CountWorkspace& ws, ObjectTable& objects, const Calibration& cal,
                     const CountAxesOptions& options, Progress& progress, int* stoppedAt) {
    if (stoppedAt) *stoppedAt = 0;
    if (options.stopBeforeSlowSearch)
        return FindAxesInOrder(ws, objects, cal, options, progress, stoppedAt);
    AxisOptions ao = options.axis;
    ao.noviceWarnings = false;
    ao.slowQuestionAsked = nullptr;
    const int n = options.last;
    std::mutex mutex;
    int failedAt = n + 1;
    Status failure;
    const bool done = ParallelRows(
        options.first, n + 1, 16, [](int) { return true; },
        [&](int k) { return progress.Step(k, n); },
        [&](int first, int last) {
            AxisScratch scratch;
            NullProgress quiet;
            for (int k = first; k < last; ++k) {
                Status s =
                    FindObjectAxes(ws, k, objects.records[k], cal, ao, nullptr, quiet, &scratch);
                if (s) continue;
                std::lock_guard lock(mutex);
                if (k < failedAt) {
                    failedAt = k;
                    failure = s;
                }
                return;
            }
        });
    if (failedAt <= n) return failure;
    return done ? Status{} : Status::Cancelled();
}

Status WriteCountRows(ImageRecord& image, const ObjectTable& objects, int n, MeasureSet& set,
                      WorksheetAccess& sheet, const MeasureOptions& options, Progress& progress) {
    ComputeNextMeasureRow(set, sheet);
    int row = set.curRow;
    const bool isGray = DibIsGray8(image.image);
    ClearCountLabels(image, options);
    if (n > 0) sheet.BeginBulkWrite();
    Status error;
    // Features are worked out for a block of objects on every thread; the rows, labels and
    // polls then follow one by one in object order, exactly as a plain loop makes them.
    constexpr int kBlock = 2048;
    std::vector<ResultArray> block(static_cast<size_t>(std::min(n, kBlock)));
    const int width = image.image.width(), height = image.image.height();
    for (int first = 1; first <= n && error.ok(); first += kBlock) {
        const int last = std::min(n, first + kBlock - 1);
        ParallelFor(first, last + 1, 64, [&](int a, int b) {
            for (int k = a; k < b; ++k)
                ComputeObjectFeatures(objects.records[k], block[static_cast<size_t>(k - first)],
                                      n, isGray, image.calibration, set, options.anglesInDegrees,
                                      width, height);
        });
        for (int k = first; k <= last; ++k) {
            if (k % 64 == 1 && progress.Step(k, n)) {
                error = Status::Cancelled();
                break;
            }
            ResultArray& values = block[static_cast<size_t>(k - first)];
            values[kIdxObjId][0] = row + 1;
            Status w;
            WriteObjectRow(set, sheet, values, row, &w);
            if (!w.ok()) {
                error = w;
                break;
            }
            DrawObjectLabels(image, values, row + 1, options);
            ++row;
        }
    }
    if (n > 0) {
        Status flushed = sheet.EndBulkWrite();
        if (error.ok() && !flushed.ok()) error = flushed;
    }
    return error;
}

}  // namespace orvel
