#pragma once
// Pipeline step lines for what the program did, so that a recording replays as it happened.
// Each line reads back (ParsePipeline) into a step that does exactly what the program did.

#include <string>

#include "core/image/calibration.h"
#include "core/image/image_record.h"
#include "core/image/overlay_plane.h"
#include "core/measure/measure_catalogue.h"
#include "core/overlay/binary_filters.h"
#include "core/overlay/binary_math.h"
#include "core/process/gray_filters.h"

namespace orvel {

/// `threshold` of overlay `index` (0 … 3) with the pixel values in `levels`.
std::string ThresholdStepLine(const LevelSet& levels, int index);
std::string FillHolesStepLine(int index);
std::string BinFilterStepLine(const BinaryFilterSettings& settings);
std::string BinMathStepLine(const OverlayMathRequest& request);
/// `filter` with the options where `filter` differs from the initial table's entry `index`.
std::string FilterStepLine(const GrayFilter& filter, int index);
/// `measure` of overlay `index` with the selected object measurements of `set`; empty when
/// none is selected.
std::string MeasureStepLine(const MeasureSet& set, int index, int sampleFreq = 1);
/// `calibrate` giving exactly `cal`: its three points and units when spatially calibrated,
/// its intensity table as two points when linear, else as one point per grey level.
std::string CalibrateStepLine(const Calibration& cal);
/// A comment line for work no step describes.
std::string NotReplayableLine(const std::string& why);

}  // namespace orvel
