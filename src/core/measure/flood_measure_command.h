#pragma once
// The flood measurement a click makes, in the program and in `orvel-cli flood`: the checks and
// questions (through the caller's Prompter), the fill of flood_measure.h and the measurement
// of the filled object. Failures are returned, not shown.

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/base/status.h"
#include "core/measure/flood_measure.h"
#include "core/measure/measure_catalogue.h"
#include "core/measure/measure_options.h"

namespace orvel {

class Prompter;
class WorksheetAccess;
struct ImageRecord;

/// Fills and measures the object at (x, y). Checks in order: msg::Requires8BitMonoImage (not an
/// 8-bit grey image), msg::NoMeasurementsNoData question when nothing would be written and
/// noviceWarnings (No: msg::OperationCanceled), msg::PointOnImageEdge a point on the image's edge,
/// then the threshold (FloodThreshold), asking msg::PointNearMaximum / msg::PointNearMinimum
/// when its range is narrow (No: msg::OperationCanceled). Cancel and failures leave the source
/// overlay as it was; the label workspace does not outlive the call.
Status FloodMeasure(ImageRecord& image, MeasureSet& set, WorksheetAccess& sheet,
                    const MeasureOptions& options, int x, int y, Prompter& prompter,
                    Progress& progress, FloodResult* result = nullptr);

}  // namespace orvel
