#pragma once
// The measuring state the program keeps for the whole run: the measurement record, where
// measurements are written, the settings they read, and the calibration dialogs' own state.

#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/settings.h"
#include "core/image/calibration.h"
#include "core/measure/measure_catalogue.h"
#include "core/measure/measure_options.h"
#include "core/worksheet/worksheet.h"

namespace orvel {

class FrameWindow;
class ImageWindow;

/// What the intensity calibration dialog remembers between openings (fields as typed).
struct IntensityDialogState {
    int kind = 129;  ///< 128 none, 129 two points, 130 many points
    std::string level1 = "0", level2 = "0";
    std::string value1 = "0", value2 = "0";
    std::string pixelColumn = "1", userColumn = "2";
};

/// The spatial calibration dialog while calibration mode picks its points: the calibration
/// it was opened with (the pixel columns of the one- and two-point modes filled in by the
/// picking) and its fields as left, so that it reopens as it was.
struct SpatialDialogState {
    Calibration cal;
    int mode = kCalRaw;
    std::vector<std::string> fields;  ///< in the order of SpatialCalibrationDialog::fields()
};

class MeasureState : public QObject {
    Q_OBJECT
  public:
    explicit MeasureState(FrameWindow& frame);

    /// The program's measurement record (its assignments are read once from the settings).
    MeasureSet& set();
    /// The data worksheet, or a private sheet while no worksheet is connected.
    WorksheetAccess& sheet();
    /// The settings table, or a private one while no worksheet is connected.
    Settings& settings();
    /// The measuring preferences as the settings hold them now.
    MeasureOptions options();
    /// Opens the worksheet window when there is none (beside `image`).
    void EnsureWorksheet(ImageWindow* image);
    /// After a change of the selection or of a calibration: the column titles from `cal`,
    /// the footers, and the "MeasurementAssignments" text.
    void SetupChanged(const Calibration& cal);
    /// Brings the worksheet view to the next measurement row (it becomes the last row shown
    /// when it is out of view); nothing without a worksheet window.
    void ScrollToMeasureRow();
    /// Once the worksheet is connected: reads the assignments and installs the footers.
    void Bind();

    IntensityDialogState intensity;
    /// Set while calibration mode runs for the spatial dialog; the next opening uses it.
    std::optional<SpatialDialogState> spatialReopen;
    /// The intensity dialog reopens after calibration mode: its kind is kept as it was left.
    bool intensityReopen = false;

  private:
    void InstallFooters();

    FrameWindow& frame_;
    MeasureSet set_ = DefaultMeasureSet();
    bool assignmentsRead_ = false;
    Worksheet ownSheet_;
    Settings ownSettings_;
};

/// The state of `frame`, made on first use (it lives as long as the frame).
MeasureState& MeasureStateOf(FrameWindow& frame);

}  // namespace orvel
