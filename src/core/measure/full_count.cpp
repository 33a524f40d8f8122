#include "core/measure/full_count.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/parallel.h"
#include "core/base/prompter.h"
#include "core/base/string_table.h"
#include "core/image/image_record.h"
#include "core/measure/intensity_calibration.h"
#include "core/measure/object_labels.h"
#include "core/worksheet/worksheet_access.h"

namespace orvel {

namespace {

/// Shows a text of several arguments as message `id` (information icon).
void ShowInformation(Prompter& prompter, int id, const std::vector<MessageArg>& args) {
    const char* format = LookupString(id);
    Message m;
    m.id = id;
    m.style = kButtonOk | kIconInformation;
    m.caption = kAppTitle;
    m.text = format ? FormatMessageArgs(format, args) : MessageText(id);
    prompter.Show(m);
}

const Dib* SourcePlane(const ImageRecord& image, int index) {
    if (index < 0 || index >= kUserOverlayCount) return nullptr;
    const OverlayPlane& p = image.planes[index];
    if (!p.created() || p.bitmap.bitCount() != 1) return nullptr;
    if (p.bitmap.width() != image.image.width() || p.bitmap.height() != image.image.height())
        return nullptr;
    return &p.bitmap;
}

// Each object's axes depend only on its own pixels, so objects are shared out among the
// threads, unless the slow-search question may be asked: then one object after another on
// the caller's thread, as the question must come from there. The first failure in object
// order is the one returned.
Status FindEveryObjectsAxes(const CountWorkspace& ws, ObjectTable& objects, int n,
                            const Calibration& cal, const AxisOptions& ao, Prompter& prompter,
                            Progress& progress) {
    if (ao.noviceWarnings) {
        AxisScratch scratch;
        NullProgress quiet;
        for (int k = 1; k <= n; ++k) {
            if (progress.Step(k, n)) return Status::Cancelled();
            Status s =
                FindObjectAxes(ws, k, objects.records[k], cal, ao, &prompter, quiet, &scratch);
            if (!s) return s;
        }
        return {};
    }
    std::mutex mutex;
    int failedAt = n + 1;
    Status failure;
    const bool done = ParallelRows(
        1, n + 1, 16, [](int) { return true; }, [&](int k) { return progress.Step(k, n); },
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

LabelLimit CountLimit(const MeasureOptions& options) {
    return options.countLimitOff ? LabelLimit::None : LabelLimit::Provisional16;
}

}  // namespace

Status FullCount(ImageRecord& image, MeasureSet& set, WorksheetAccess& sheet,
                 const MeasureOptions& options, Prompter& prompter, Progress& progress,
                 LabelResult* result) {
    LabelResult local;
    LabelResult& res = result ? *result : local;
    res = {};
    if (!AnyObjectMeasureSelected(set)) return Status(msg::SelectOneMeasurement);
    const Dib* plane = SourcePlane(image, options.sourceOverlay);
    if (!plane) return Status(msg::SourceOverlayAbsent);
    if (image.image.bitCount() != 8) return Status(msg::CurrentImageNot8Bit);

    // The previous count's workspace is reused (cleared) when nothing else holds it, and
    // released first otherwise, so two never coexist.
    std::shared_ptr<CountWorkspace> ws = std::move(image.countWorkspace);
    std::shared_ptr<ObjectTable> objects = std::move(image.objects);
    if (!ws || ws.use_count() > 1) {
        ws.reset();
        ws = std::make_shared<CountWorkspace>();
    }
    if (!objects || objects.use_count() > 1) objects = std::make_shared<ObjectTable>();
    const std::array<double, 256> table = EffectiveIntensityTable(image.calibration);
    progress.SetText(MessageText(msg::AppCaption), "Making basic measurements");
    {
        SubProgress labelling(progress, 0, 60);
        Status s = LabelAndGather(plane->plane(), image.image, table, *ws, *objects, labelling,
                                  &res, CountLimit(options));
        if (!s) return s;
    }
    image.countWorkspace = ws;
    image.objects = objects;
    if (res.halted) {
        ShowInformation(prompter, msg::CountHaltsAtLabelLimit,
                        {static_cast<unsigned>(res.provisional),
                         static_cast<unsigned>(res.rowsLabelled), "Full Count", 65535u});
        MessageBoxById(prompter, msg::CropToContinueCount, kButtonOk | kIconInformation);
    }
    const int n = res.objects;
    const bool axes = AxisMeasureSelected(set) || options.drawMajMinAxes;
    if (axes) {
        progress.SetText(MessageText(msg::AppCaption), "Making axis measurements");
        SubProgress axisProgress(progress, 60, 85);
        AxisOptions ao;
        ao.minor = AxisMeasureSelected(set, true) || options.drawMajMinAxes;
        ao.sampleFreq = options.axisSampleFreq;
        ao.noviceWarnings = options.noviceWarnings;
        ao.slowQuestionAsked = &set.axisQuestionAsked;
        if (Status s = FindEveryObjectsAxes(*ws, *objects, n, image.calibration, ao, prompter,
                                            axisProgress);
            !s)
            return s;
    }

    progress.SetText(MessageText(msg::AppCaption), "Storing and labeling data");
    SubProgress writing(progress, 85, 100);
    ComputeNextMeasureRow(set, sheet);
    int row = set.curRow;
    const bool isGray = DibIsGray8(image.image);
    ClearCountLabels(image, options);
    if (n > 0) sheet.BeginBulkWrite();
    Status error;
    ResultArray values;
    for (int k = 1; k <= n; ++k) {
        if (k % 64 == 1 && writing.Step(k, n)) {
            error = Status::Cancelled();
            break;
        }
        ComputeObjectFeatures(objects->records[k], values, n, isGray, image.calibration, set,
                              options.anglesInDegrees, image.image.width(), image.image.height());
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
    if (n > 0) {
        Status flushed = sheet.EndBulkWrite();
        if (error.ok() && !flushed.ok()) error = flushed;
    }
    return error;
}

Status FastCount(ImageRecord& image, MeasureSet& set, WorksheetAccess& sheet,
                 const MeasureOptions& options, Prompter& prompter, Progress& progress,
                 LabelResult* result) {
    LabelResult local;
    LabelResult& res = result ? *result : local;
    res = {};
    const Dib* plane = SourcePlane(image, options.sourceOverlay);
    if (!plane) return Status(msg::SourceOverlayAbsent);
    progress.SetText(kAppTitle, MessageText(msg::AutomaticMeasurementFastCount));
    if (Status s = CountObjects(plane->plane(), progress, &res, CountLimit(options)); !s) return s;
    if (res.halted) {
        ShowInformation(prompter, msg::FastCountHaltsAtLimit,
                        {static_cast<unsigned>(res.provisional),
                         static_cast<unsigned>(res.rowsLabelled), 65535u});
        MessageBoxById(prompter, msg::CropToContinueCount, kButtonOk | kIconInformation);
        return {};
    }
    MessageBoxById(prompter, msg::FastCountResults, kButtonOk | kIconInformation,
                   static_cast<unsigned>(res.objects));
    ComputeNextMeasureRow(set, sheet);
    const int column = set.entries[kIdxObjCount].firstCol;
    const int row = std::max(set.curRow, sheet.ColumnUsedRows(column));
    set.curRow = row;
    if (Status s = sheet.PutWorksheetValue(row, column, res.objects); !s) return s;
    AdvanceMeasureRow(set, 1);
    return {};
}

}  // namespace orvel
