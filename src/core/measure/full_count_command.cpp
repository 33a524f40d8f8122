/*
 * Runs the two automatic counts over the objects of a one-bit source overlay. The full count
 * labels and gathers the objects, searches their axes if a measure or the drawing needs them, then
 * writes the rows; each phase works on the workspace and object table that the first one filled.
 * The fast count only labels, shows the total and writes that one number. Both continue after the
 * checks on the same overlay rules and label limit, but a halted full count goes on with what it
 * has while a halted fast count stops.
 */
#include "core/measure/full_count_command.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/base/string_table.h"
#include "core/image/image_record.h"
#include "core/measure/intensity_calibration.h"
#include "core/measure/object_features.h"
#include "core/worksheet/worksheet_access.h"

namespace orvel {

namespace {

/// Shows a text of several arguments as message `id` (information icon).
void ShowInformation(Prompter& prompter, int id, const std::vector<MessageArg>& args) {
    // An id with no string-table entry falls back to MessageText, which gets none of the
    // arguments.
    const char* format = LookupString(id);
    Message m;
    m.id = id;
    m.style = kButtonOk | kIconInformation;
    m.caption = kAppTitle;
    m.text = format ? FormatMessageArgs(format, args) : MessageText(id);
    prompter.Show(m);
}

// Returns the overlay's bitmap only if it exists, has one bit per pixel and matches the image's
// size, so the labelling can use the same coordinates for both. The pointer leads into
// image.planes and is good only while that plane stays in place.
const Dib* SourcePlane(const ImageRecord& image, int index) {
    if (index < 0 || index >= kUserOverlayCount) return nullptr;
    const OverlayPlane& p = image.planes[index];
    if (!p.created() || p.bitmap.bitCount() != 1) return nullptr;
    if (p.bitmap.width() != image.image.width() || p.bitmap.height() != image.image.height())
        return nullptr;
    return &p.bitmap;
}

LabelLimit CountLimit(const MeasureOptions& options) {
    return options.countLimitOff ? LabelLimit::None : LabelLimit::Provisional16;
}

// The slow-search question comes once per measure set, when the search reaches the first
// object that needs it; Yes goes on from that object.
Status FindAxesAsking(const CountWorkspace& ws, ObjectTable& objects, int n, MeasureSet& set,
                      const Calibration& cal, const MeasureOptions& options, Prompter& prompter,
                      Progress& progress) {
    CountAxesOptions ao;
    ao.last = n;
    // Drawing the axes needs the minor one as well, even if no selected measure uses it.
    ao.axis.minor = AxisMeasureSelected(set, true) || options.drawMajMinAxes;
    ao.axis.sampleFreq = options.axisSampleFreq;
    for (;;) {
        // Asking is possible only in the first round. The flag set below turns the stop off, so
        // the second round runs through to object n.
        ao.stopBeforeSlowSearch = options.noviceWarnings && !set.axisQuestionAsked;
        int stoppedAt = 0;
        Status s = FindCountAxes(ws, objects, cal, ao, progress, &stoppedAt);
        // Objects are numbered from 1, so 0 means the search did not stop for the question: s is
        // then success, a failure or a cancel.
        if (stoppedAt == 0) return s;
        // Set before the answer is known, so after a No the next count with this set searches
        // without asking.
        set.axisQuestionAsked = true;
        if (MessageBoxById(prompter, msg::AxisMeasurementSlow, kButtonsYesNo | kIconQuestion) ==
            kAnswerNo)
            return Status::Cancelled();
        // The objects before this one are done. With n = 500 and a stop at 120, a Yes leads to a
        // second search of 120 to 500.
        ao.first = stoppedAt;
    }
}

}  // namespace

Status FullCount(ImageRecord& image, MeasureSet& set, WorksheetAccess& sheet,
                 const MeasureOptions& options, Prompter& prompter, Progress& progress,
                 LabelResult* result) {
    LabelResult local;
    LabelResult& res = result ? *result : local;
    // Cleared before the checks, so an early return leaves no numbers from an earlier count in the
    // caller's result.
    res = {};
    if (!AnyObjectMeasureSelected(set)) return Status(msg::SelectOneMeasurement);
    const Dib* plane = SourcePlane(image, options.sourceOverlay);
    if (!plane) return Status(msg::SourceOverlayAbsent);
    if (image.image.bitCount() != 8) return Status(msg::CurrentImageNot8Bit);

    // The previous count's workspace is reused (cleared) when nothing else holds it, and
    // released first otherwise, so two never coexist.
    std::shared_ptr<CountWorkspace> ws = std::move(image.countWorkspace);
    std::shared_ptr<ObjectTable> objects = std::move(image.objects);
    // The moves above emptied the image's own pointers, so a use count over 1 means another
    // holder, whose data must not be overwritten.
    if (!ws || ws.use_count() > 1) {
        ws.reset();
        ws = std::make_shared<CountWorkspace>();
    }
    if (!objects || objects.use_count() > 1) objects = std::make_shared<ObjectTable>();
    const std::array<double, 256> table = EffectiveIntensityTable(image.calibration);
    progress.SetText(MessageText(msg::AppCaption), "Making basic measurements");
    {
        // The three phases share one progress bar: labelling fills 0 to 60, the axes 60 to 85 and
        // the writing 85 to 100.
        SubProgress labelling(progress, 0, 60);
        Status s = LabelAndGather(plane->plane(), image.image, table, *ws, *objects, labelling,
                                  &res, CountLimit(options));
        if (!s) return s;
    }
    // Given back only after labelling succeeds; a failure above leaves the image with neither.
    // From here on they stay, even if the axis search or the writing is cancelled.
    image.countWorkspace = ws;
    image.objects = objects;
    if (res.halted) {
        ShowInformation(prompter, msg::CountHaltsAtLabelLimit,
                        {static_cast<unsigned>(res.provisional),
                         static_cast<unsigned>(res.rowsLabelled), "Full Count", 65535u});
        MessageBoxById(prompter, msg::CropToContinueCount, kButtonOk | kIconInformation);
    }
    const int n = res.objects;
    if (AxisMeasureSelected(set) || options.drawMajMinAxes) {
        progress.SetText(MessageText(msg::AppCaption), "Making axis measurements");
        SubProgress axisProgress(progress, 60, 85);
        if (Status s = FindAxesAsking(*ws, *objects, n, set, image.calibration, options, prompter,
                                      axisProgress);
            !s)
            return s;
    }

    progress.SetText(MessageText(msg::AppCaption), "Storing and labeling data");
    SubProgress writing(progress, 85, 100);
    return WriteCountRows(image, *objects, n, set, sheet, options, writing);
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
    // Rows count from 0, so a column's used length is its first free row: with curRow 5 and 8 used
    // rows in this column, the number goes into row 8 and overwrites nothing.
    const int row = std::max(set.curRow, sheet.ColumnUsedRows(column));
    set.curRow = row;
    if (Status s = sheet.PutWorksheetValue(row, column, res.objects); !s) return s;
    AdvanceMeasureRow(set, 1);
    return {};
}

}  // namespace orvel
