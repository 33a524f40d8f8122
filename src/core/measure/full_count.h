#pragma once
// The phases of the automatic count after the labelling (object_labelling.h): the axes of
// every object and the rows written for them. They ask nothing; full_count_command.h puts
// them together with the checks and notes of Full Count and Fast Count.

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/base/status.h"
#include "core/measure/measure_catalogue.h"
#include "core/measure/measure_options.h"
#include "core/measure/object_features.h"
#include "core/measure/object_labelling.h"

namespace orvel {

class WorksheetAccess;
struct ImageRecord;

struct CountAxesOptions {
    int first = 1;     ///< the first object searched (objects first … last, 1-based)
    int last = 0;      ///< the last object searched
    AxisOptions axis;  ///< minor, sampling cap; noviceWarnings and slowQuestionAsked are ignored
    /// Stop before the first object whose search needs the slow sampling instead of searching
    /// it, so that the caller can ask whether to go on.
    bool stopBeforeSlowSearch = false;
};

/// Finds the axes of objects first … last of `objects` (their boxes gathered into `ws`).
/// Results do not depend on the number of threads. With stopBeforeSlowSearch the objects are
/// searched in order and the search stops before the first slow one: msg::AxisMeasurementSlow
/// with `*stoppedAt` set to that object (objects before it are done). Other failures: the
/// first in object order; Cancel: msg::OperationCanceled.
Status FindCountAxes(const CountWorkspace& ws, ObjectTable& objects, const Calibration& cal,
                     const CountAxesOptions& options, Progress& progress, int* stoppedAt = nullptr);

/// Writes one worksheet row per object 1 … n of `objects` from set.curRow on (after
/// ComputeNextMeasureRow): Obj ID is the object's 1-based worksheet row, Obj Count is n on
/// every row, Tally repeats the tally counter. The count labels of the previous count are
/// cleared and each object's number and axes drawn into the labelling overlays. Cancel:
/// msg::OperationCanceled (the rows written before it stay); the first failed write is
/// returned.
Status WriteCountRows(ImageRecord& image, const ObjectTable& objects, int n, MeasureSet& set,
                      WorksheetAccess& sheet, const MeasureOptions& options, Progress& progress);

}  // namespace orvel
