#pragma once
// The catalogue of the 24 measurement types, the selection and destination columns of each
// (one `MeasureSet` per program), the column rules of the three setup dialogs, the
// "MeasurementAssignments" text, and the one routine through which measured values reach
// the worksheet.
//
// Worksheet rows and columns count from 0 here; dialogs, messages and stored texts count
// from 1. A measurement of several values writes them into adjacent columns of one row:
// coordinates X then Y, end points X1, Y1, X2, Y2.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/msg.h"
#include "core/base/sheet_size.h"
#include "core/base/status.h"
#include "core/image/calibration.h"

namespace orvel {

class Prompter;
class WorksheetAccess;

/// Measure classes; the manual task is chosen by the largest selected class.
enum MeasureClass : int {
    MEAS_POINT = 1,
    MEAS_SLOPE = 2,
    MEAS_ANGLE = 4,
    MEAS_LINE = 8,
    MEAS_OBJECT = 16
};

/// Type codes by which the program names a measurement.
enum MeasureType : int {
    kMeasTally = 0,
    kMeasXY = 1,
    kMeasSlope = 2,
    kMeasAngle = 3,
    kMeasDist = 4,
    kMeasInten = 5,
    kMeasLineInten = 6,
    kMeasObjCount = 7,
    kMeasObjId = 8,
    kMeasAvgInten = 9,
    kMeasPerim = 10,
    kMeasArea = 11,
    kMeasPixels = 12,
    kMeasFeret = 13,
    kMeasShapeFactor = 14,
    kMeasCompact = 15,
    kMeasCmBin = 16,
    kMeasCmGray = 17,
    kMeasMajLen = 18,
    kMeasMajSlope = 19,
    kMeasMajEnds = 20,
    kMeasMinLen = 21,
    kMeasMinSlope = 22,
    kMeasMinEnds = 23,
};

inline constexpr int kMeasureCount = 24;

/// Entry indexes (catalogue order) of the types that other code refers to.
enum MeasureIndex : int {
    kIdxTally = 0,
    kIdxXY = 1,
    kIdxSlope = 2,
    kIdxAngle = 3,
    kIdxDist = 4,
    kIdxInten = 5,
    kIdxLineInten = 6,
    kIdxPerim = 7,
    kIdxArea = 8,
    kIdxFeret = 9,
    kIdxShapeFactor = 10,
    kIdxCompact = 11,
    kIdxAvgInten = 12,
    kIdxPixels = 13,
    kIdxCmBin = 14,
    kIdxCmGray = 15,
    kIdxMajLen = 16,
    kIdxMajSlope = 17,
    kIdxMajEnds = 18,
    kIdxMinLen = 19,
    kIdxMinSlope = 20,
    kIdxMinEnds = 21,
    kIdxObjId = 22,
    kIdxObjCount = 23,
};

enum UnitCategory : int { kUnitNone, kUnitDistance, kUnitArea, kUnitIntensity };

/// The setup dialogs a type appears in.
enum SetupDialog : int { kDlgManual = 1, kDlgFlood = 2, kDlgAuto = 4, kDlgAll = 7 };

/// The fixed facts of one catalogue entry.
struct MeasureInfo {
    int type;
    int cls;
    int headerId;       ///< string id of the two-line column footer
    int defaultColumn;  ///< 1-based
    int columns;        ///< 1, 2 (coordinates) or 4 (end points)
    int checkId, editId;
    int dialogs;  ///< SetupDialog bits
    UnitCategory unit;
    const char* caption;  ///< the check box caption
    const char* cliName;  ///< kebab-case name for batch use and CSV headers
};

/// The 24 entries in catalogue order (index = entry index).
const std::array<MeasureInfo, kMeasureCount>& MeasureCatalogue();

/// The suffixes naming each value of an entry in a table header: "" for one value, "-x",
/// "-y" for coordinates, "-x1" … "-y2" for end points.
const char* MeasureValueSuffix(int columns, int k);

struct MeasureEntry {
    int type = 0;
    int cls = 0;
    bool selected = false;
    int headerId = 0;
    int firstCol = 0;  ///< 0-based
    int columns = 1;
    int checkId = 0, editId = 0;
};

/// The program-wide measurement record and the measuring state that goes with it.
struct MeasureSet {
    std::string name = "Manual";
    int rowWise = 1;
    int curRow = 0;        ///< 0-based row the next values are written to
    int collectClass = 0;  ///< the class that chose the current manual task
    int floodDarker = 1;   ///< objects darker than the background
    int floodManual = 0;   ///< 1: manual threshold level, 0: automatic
    int floodLevel = 128;  ///< manual level 0 … 255
    int floodRange = 50;   ///< automatic "% Range" 0 … 100
    std::array<MeasureEntry, kMeasureCount> entries{};

    uint16_t tally = 0;  ///< incremented by every accepted click
    /// The values most recently written for each entry (at most 4 each).
    std::array<std::array<double, 4>, 25> lastValues{};
    bool writing = true;             ///< false suspends all writing of WriteMeasureValues
    bool axisQuestionAsked = false;  ///< the slow-axis question has been asked this run
};

/// The record at start-up: every entry at its default column, only X,Y selected.
MeasureSet DefaultMeasureSet();

/// Entry index of `type`, or −1.
int FindMeasureIndex(const MeasureSet& set, int type);
/// Adds `n` to curRow and returns the row before.
int AdvanceMeasureRow(MeasureSet& set, int n);
/// curRow = the largest used-row count over the first column of every selected entry (and
/// X,Y's second column); 0 when nothing is selected.
void ComputeNextMeasureRow(MeasureSet& set, const WorksheetAccess& sheet);
/// Whether an entry whose type lies in fromType … toType is selected (7 … 23: the object
/// measures).
bool AnyMeasureSelected(const MeasureSet& set, int fromType, int toType);
inline bool AnyObjectMeasureSelected(const MeasureSet& set) {
    return AnyMeasureSelected(set, kMeasObjCount, kMeasMinEnds);
}
/// Whether any axis measurement is selected (major ones when `minorOnly` is false).
bool AxisMeasureSelected(const MeasureSet& set, bool minorOnly = false);

/// Writes `n` values of entry `entryIndex` from (curRow, firstCol), one column to the right
/// (`across`) or one row down per value, and keeps them in lastValues. Returns the rows
/// used (1 across, else n; 0 while writing is suspended). The first failing write stops and
/// goes to `*error`.
int WriteMeasureValues(MeasureSet& set, WorksheetAccess& sheet, int entryIndex,
                       const double* values, int n, bool across, Status* error);

/// The unit label of `type` from the image's calibration: the length unit for distances,
/// the area unit for areas, the intensity unit for intensities (each empty while its
/// calibration is off), empty for the others. An unknown type gives msg::InternalError
/// (msg::UnexpectedValue) in
/// `*error` and an empty text.
std::string MeasureUnitsLabel(const Calibration& cal, int type, Status* error = nullptr);

/// Column titles: clears the titles of the catalogue's columns and gives every column of
/// each selected entry "(" + unit label + ")", or none when the label is empty.
void SetWorksheetTitles(const MeasureSet& set, const Calibration& cal, WorksheetAccess& sheet);

/// The footer string id of `column`: the headerId of the selected entry whose first column
/// it is, 0 for any other column.
int ColumnFooterId(const MeasureSet& set, int column);

/// The "MeasurementAssignments" text: for each entry "%u," (firstCol + 1) when selected,
/// else "x,". Over 246 characters: msg::AssignmentsTooLong and nothing.
Status FormatMeasureAssignments(const MeasureSet& set, std::string* out);

/// Reads the text (at most 256 bytes) entry by entry: "x" unselects, a number selects with
/// that 1-based first column. The end of the text gives msg::AssignmentsIncomplete with the
/// remaining entries unchanged; 0, no number, or a column range outside a sheet of `sheetColumns`
/// columns gives msg::AssignmentsInvalid (that entry stays selected with its old column). An empty
/// text changes nothing and returns 0.
Status ParseMeasureAssignments(MeasureSet& set, std::string_view text,
                               int sheetColumns = kSheetColumns);

/// Chooses the manual task: the largest class among the selected types (MEAS_POINT when
/// none is selected, after the hint msg::NoMeasurementsNote when `noviceWarnings`). Stores it in
/// collectClass and returns it.
int SelectCollectionTask(MeasureSet& set, Prompter* prompter = nullptr,
                         bool noviceWarnings = false);

/// Flood mode starts: X,Y, Slope, Angle, Dist and Inten are unselected.
void EnterFloodMode(MeasureSet& set);

// ---- The setup dialogs' column rules, as pure functions over the fields' contents ----

/// The contents of one setup dialog.
struct SetupFields {
    int dialog = kDlgManual;
    std::array<bool, kMeasureCount> checked{};
    std::array<std::string, kMeasureCount> column;  ///< the column fields, as typed
    std::string lineWidth = "1";                    ///< manual dialog
    // Flood dialog.
    int floodManual = 0, floodDarker = 1;
    std::string floodLevel = "128", floodRange = "50";
    // Overlay choices (0 … 3) and label switches.
    int sourceOverlay = 0, labelingOverlay = 2, axisOverlay = 3;
    bool drawObjNumbers = true, drawMajMinAxes = false;

    bool has(int entryIndex) const;
};

/// Fills the fields from the record (a checked box shows firstCol + 1).
SetupFields InitSetupFields(const MeasureSet& set, int dialog);
/// 1 + the largest column in use (c … c + columns − 1 of every checked type whose field holds
/// a valid number); 1 when none.
int SuggestedColumn(const SetupFields& f, int sheetColumns = kSheetColumns);
/// Checking a box puts the suggested column into its field; unchecking empties it.
void SetEntryChecked(SetupFields& f, int entryIndex, bool on, int sheetColumns = kSheetColumns);
/// Typing into a field checks the box exactly when the field holds text.
void SetEntryColumnText(SetupFields& f, int entryIndex, std::string text);
/// Checks every box in catalogue order, filling each empty field with the suggestion.
void SelectAll(SetupFields& f, int sheetColumns = kSheetColumns);
void ClearAll(SetupFields& f);

/// The result of validating: the status of the first failure and the field to focus
/// (an entry index, or −1).
struct SetupCheck {
    Status status;
    int focusEntry = -1;
    bool focusLineWidth = false, focusSource = false, focusThreshold = false;
};

/// The OK checks in their order: msg::InvalidDestinationColumn bad column (also a range ending past
/// the sheet), msg::SameDestinationColumn same first column, msg::NoMeasurementsQuestion nothing
/// selected (question, with `noviceWarnings`), msg::CoordinateNeedsTwoColumns overlapping ranges,
/// msg::InvalidLineWidth / msg::FatLineOffEdge line width, msg::InvalidThresholdValue /
/// msg::InvalidPercentage flood threshold, then the overlay questions msg::ObjectLabelsCovered …
/// msg::AxisLabelsOnSource. A question answered No or Cancel returns msg::OperationCanceled and
/// keeps the dialog open.
SetupCheck ValidateSetup(const SetupFields& f, Prompter& prompter, bool noviceWarnings,
                         int sheetColumns = kSheetColumns);
/// Only the overlay questions (before Fill Holes).
SetupCheck ValidateOverlayChoices(const SetupFields& f, Prompter& prompter);

/// Stores validated fields: every entry of the whole catalogue whose column range overlaps
/// a checked type's new range is unselected, then that type is selected at its column; an
/// unchecked box unselects; types without a box in this dialog keep their state. Also the
/// flood fields of the flood dialog.
void StoreSetup(MeasureSet& set, const SetupFields& f);

}  // namespace orvel
