#pragma once
// Full Count and Fast Count as the program's menu and `orvel-cli` run them: the checks, the
// notes and questions (through the caller's Prompter) and the record's updates around the
// operations of object_labelling.h and full_count.h. Failures are returned, not shown: each
// caller reports them its own way.

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/base/status.h"
#include "core/measure/full_count.h"
#include "core/measure/measure_catalogue.h"
#include "core/measure/measure_options.h"
#include "core/measure/object_labelling.h"

namespace orvel {

class Prompter;
class WorksheetAccess;
struct ImageRecord;

/// Measures every eight-connected object of the source overlay (labelling conventions in
/// object_labelling.h) and writes one worksheet row per object, from the first row below
/// the selected columns' data (see WriteCountRows). Object numbers and axes are drawn into the
/// labelling overlays. The workspace (final numbers) and the object table stay with the
/// image. Intensities use the image's intensity calibration, or grey levels when it is off
/// (the record is never changed).
/// Errors: msg::SelectOneMeasurement no object measure selected, msg::SourceOverlayAbsent source
/// overlay missing, msg::CurrentImageNot8Bit not an 8-bit image, msg::InsufficientMemory memory; a
/// failed worksheet write is returned. The label limit shows msg::CountHaltsAtLabelLimit and
/// msg::CropToContinueCount through `prompter` and measures the rows labelled so far. With
/// noviceWarnings, the first object that needs the slow axis search asks msg::AxisMeasurementSlow
/// once per measure set (No: msg::OperationCanceled, nothing written). Cancel:
/// msg::OperationCanceled (rows written before a cancel in the writing phase stay).
Status FullCount(ImageRecord& image, MeasureSet& set, WorksheetAccess& sheet,
                 const MeasureOptions& options, Prompter& prompter, Progress& progress,
                 LabelResult* result = nullptr);

/// Counts the source overlay's objects, shows msg::FastCountResults with N, and writes N into the
/// first column assigned to Obj Count (selected or not) on the first row below both the selected
/// columns' data and that column's own data; curRow then advances by one. The label limit shows
/// msg::FastCountHaltsAtLimit and msg::CropToContinueCount and writes nothing. Errors:
/// msg::SourceOverlayAbsent, msg::InsufficientMemory; Cancel msg::OperationCanceled (nothing
/// written).
Status FastCount(ImageRecord& image, MeasureSet& set, WorksheetAccess& sheet,
                 const MeasureOptions& options, Prompter& prompter, Progress& progress,
                 LabelResult* result = nullptr);

}  // namespace orvel
