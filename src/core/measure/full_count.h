#pragma once
// Automatic measurement (Full Count) and Fast Count of the source overlay's objects.

#include "base/progress.h"
#include "base/status.h"
#include "measure/measure_catalogue.h"
#include "measure/measure_options.h"
#include "measure/object_labelling.h"

namespace orvel {

class Prompter;
class WorksheetAccess;
struct ImageRecord;

/// Measures every eight-connected object of the source overlay (labelling conventions in
/// object_labelling.h) and writes one worksheet row per object, from the first row below
/// the selected columns' data: Obj ID is the object's 1-based worksheet row, Obj Count is N
/// on every row, Tally repeats the tally counter. Object numbers and axes are drawn into the
/// labelling overlays. The workspace (final numbers) and the object table stay with the
/// image. Intensities use the image's intensity calibration, or grey levels when it is off
/// (the record is never changed).
/// Errors: 18160 no object measure selected, 19030 source overlay missing, 18002 not an
/// 8-bit image, 16290 memory; a failed worksheet write is returned. The label limit shows
/// 18159 and 19032 through `prompter` and measures the rows labelled so far. Cancel:
/// 16735 (rows written before a cancel in the writing phase stay).
Status FullCount(ImageRecord& image, MeasureSet& set, WorksheetAccess& sheet,
                 const MeasureOptions& options, Prompter& prompter, Progress& progress,
                 LabelResult* result = nullptr);

/// Counts the source overlay's objects, shows 18023 with N, and writes N into the first
/// column assigned to Obj Count (selected or not) on the first row below both the
/// selected columns' data and that column's own data; curRow then advances by one. The
/// label limit shows 19034 and 19032 and writes nothing. Errors: 19030, 16290; Cancel
/// 16735 (nothing written).
Status FastCount(ImageRecord& image, MeasureSet& set, WorksheetAccess& sheet,
                 const MeasureOptions& options, Prompter& prompter, Progress& progress,
                 LabelResult* result = nullptr);

}  // namespace orvel
