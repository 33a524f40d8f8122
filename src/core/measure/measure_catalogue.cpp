/*
 * Keeps the table of measurement types and the rules that tie each selected type to worksheet
 * columns. DefaultMeasureSet turns the table into a MeasureSet whose entries stand in table order,
 * so one index serves both. A setup dialog works on a separate SetupFields: InitSetupFields fills
 * it, the entry functions edit it, ValidateSetup checks it, and StoreSetup writes it back and
 * relies on that check. While measuring, ComputeNextMeasureRow finds the row below the existing
 * data, WriteMeasureValues writes from there and AdvanceMeasureRow moves on. Column numbers are
 * 1-based in the table, the dialog and the assignment text, but 0-based in the set.
 */
#include "core/measure/measure_catalogue.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "core/base/field_checks.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/worksheet/worksheet_access.h"

namespace orvel {

namespace {

// clang-format off
constexpr std::array<MeasureInfo, kMeasureCount> kCatalogue = {{
    {kMeasTally, MEAS_POINT, msg::ColTally, 1, 1, 101, 201, kDlgManual, kUnitNone, "Tally", "tally"},
    {kMeasXY, MEAS_POINT, msg::ColXY, 2, 2, 102, 202, kDlgManual, kUnitDistance, "X,Y", "x-y"},
    {kMeasSlope, MEAS_SLOPE, msg::ColSlope, 4, 1, 103, 203, kDlgManual, kUnitNone, "Slope", "slope"},
    {kMeasAngle, MEAS_ANGLE, msg::ColAngle, 5, 1, 104, 204, kDlgManual, kUnitNone, "Angle", "angle"},
    {kMeasDist, MEAS_LINE, msg::ColDist, 6, 1, 105, 205, kDlgManual, kUnitDistance, "Distance", "distance"},
    {kMeasInten, MEAS_POINT, msg::ColInten, 7, 1, 106, 206, kDlgManual, kUnitIntensity, "Intensity", "intensity"},
    {kMeasLineInten, MEAS_LINE, msg::ColLineInten, 8, 1, 107, 207, kDlgManual, kUnitIntensity, "Line Inten", "line-intensity"},
    {kMeasPerim, MEAS_OBJECT, msg::ColPerim, 9, 1, 109, 209, kDlgAll, kUnitDistance, "Perimeter", "perimeter"},
    {kMeasArea, MEAS_OBJECT, msg::ColArea, 10, 1, 110, 210, kDlgAll, kUnitArea, "Area", "area"},
    {kMeasFeret, MEAS_OBJECT, msg::ColFeretDiam, 11, 1, 111, 211, kDlgAll, kUnitDistance, "Feret Diameter", "feret-diameter"},
    {kMeasShapeFactor, MEAS_OBJECT, msg::ColShapeFactor, 12, 1, 112, 212, kDlgAll, kUnitNone, "Shape Factor", "shape-factor"},
    {kMeasCompact, MEAS_OBJECT, msg::ColCompact, 13, 1, 113, 213, kDlgAll, kUnitNone, "Compactness", "compactness"},
    {kMeasAvgInten, MEAS_OBJECT, msg::ColAvgInten, 14, 1, 129, 130, kDlgAll, kUnitIntensity, "Avg Intensity", "average-intensity"},
    {kMeasPixels, MEAS_OBJECT, msg::ColPixels, 15, 1, 108, 208, kDlgAll, kUnitNone, "# Pixels", "pixel-count"},
    {kMeasCmBin, MEAS_OBJECT, msg::ColCMBin, 16, 2, 114, 214, kDlgAll, kUnitDistance, "CM Binary", "center-of-mass-binary"},
    {kMeasCmGray, MEAS_OBJECT, msg::ColCMGray, 18, 2, 115, 215, kDlgAll, kUnitDistance, "CM Gray", "center-of-mass-gray"},
    {kMeasMajLen, MEAS_OBJECT, msg::ColMajAxLen, 20, 1, 116, 216, kDlgAll, kUnitDistance, "Maj Axis Length", "major-axis-length"},
    {kMeasMajSlope, MEAS_OBJECT, msg::ColMajAxSlope, 21, 1, 117, 217, kDlgAll, kUnitNone, "Maj Axis Slope", "major-axis-slope"},
    {kMeasMajEnds, MEAS_OBJECT, msg::ColMajAxEndpts, 22, 4, 118, 218, kDlgAll, kUnitDistance, "Maj Axis Endpts", "major-axis-endpoints"},
    {kMeasMinLen, MEAS_OBJECT, msg::ColMinAxLength, 26, 1, 119, 219, kDlgAll, kUnitDistance, "Min Axis Length", "minor-axis-length"},
    {kMeasMinSlope, MEAS_OBJECT, msg::ColMinAxSlope, 27, 1, 120, 220, kDlgAll, kUnitNone, "Min Axis Slope", "minor-axis-slope"},
    {kMeasMinEnds, MEAS_OBJECT, msg::ColMinAxEndpts, 28, 4, 121, 221, kDlgAll, kUnitDistance, "Min Axis Endpts", "minor-axis-endpoints"},
    {kMeasObjId, MEAS_OBJECT, msg::ColObjID, 32, 1, 138, 139, kDlgAuto, kUnitNone, "Object Number", "object-id"},
    {kMeasObjCount, MEAS_OBJECT, msg::ColObjCount, 33, 1, 136, 137, kDlgAuto, kUnitNone, "# Objects", "object-count"},
}};
// clang-format on

/// A positive whole number read by the field rule, or 0.
long ParseColumnText(const std::string& text) {
    // Unreadable text, zero and negative numbers all become 0, so callers need just one test for a
    // usable number.
    const auto v = ParseFieldInteger(text);
    return v && *v > 0 ? *v : 0;
}

bool NumberInRange(const std::string& text, long lo, long hi) {
    return CheckIntegerInRange(text, static_cast<int32_t>(lo), static_cast<int32_t>(hi))
        .has_value();
}

// The whole block must fit, not just its first column: with 10 sheet columns a 4-column type may
// start at 7 (7 + 3 = 10) but not at 8.
bool ValidColumn(const std::string& text, int columns, int sheetColumns) {
    const long c = ParseColumnText(text);
    return c >= 1 && c + columns - 1 <= sheetColumns;
}

// Half-open ranges given as start and length. Neighbours that only touch don't overlap: start 1
// length 2 against start 3 length 1 fails at 3 < 1 + 2.
bool Overlaps(int a0, int an, int b0, int bn) {
    return a0 < b0 + bn && b0 < a0 + an;
}

// Counts both No and Cancel as a refusal, so it serves Yes/No and OK/Cancel questions alike.
bool AskNo(Prompter& p, int id, int style) {
    const int answer = MessageBoxById(p, id, style);
    return answer == kAnswerNo || answer == kAnswerCancel;
}

}  // namespace

const std::array<MeasureInfo, kMeasureCount>& MeasureCatalogue() {
    return kCatalogue;
}

// Any other column count, or a `k` outside the block, gives an empty suffix. The strings are
// static, so the caller must not free them.
const char* MeasureValueSuffix(int columns, int k) {
    static const char* const two[] = {"-x", "-y"};
    static const char* const four[] = {"-x1", "-y1", "-x2", "-y2"};
    if (columns == 2 && k >= 0 && k < 2) return two[k];
    if (columns == 4 && k >= 0 && k < 4) return four[k];
    return "";
}

// Only X,Y starts out selected. The other entries still get their default column, shifted to
// 0-based: Slope's 4 becomes firstCol 3.
MeasureSet DefaultMeasureSet() {
    MeasureSet s;
    for (int i = 0; i < kMeasureCount; ++i) {
        const MeasureInfo& m = kCatalogue[i];
        // The values are positional, so their order must follow the field order of MeasureEntry.
        s.entries[i] = {m.type,    m.cls,     m.type == kMeasXY, m.headerId, m.defaultColumn - 1,
                        m.columns, m.checkId, m.editId};
    }
    return s;
}

// Maps a type code to its place in the set. The two are different numbers, and -1 must be ruled
// out before indexing.
int FindMeasureIndex(const MeasureSet& set, int type) {
    for (int i = 0; i < kMeasureCount; ++i)
        if (set.entries[i].type == type) return i;
    return -1;
}

// Returns the row before the move, which is where the reserved block starts: from row 7 with n = 2
// it returns 7 and leaves 9.
int AdvanceMeasureRow(MeasureSet& set, int n) {
    const int before = set.curRow;
    set.curRow += n;
    return before;
}

// Takes the longest used column among the selected entries, so that one new row lies below all of
// those it looked at. With nothing selected, the row goes back to 0.
void ComputeNextMeasureRow(MeasureSet& set, const WorksheetAccess& sheet) {
    int row = 0;
    for (const MeasureEntry& e : set.entries) {
        if (!e.selected) continue;
        row = std::max(row, sheet.ColumnUsedRows(e.firstCol));
        // X and Y may have been filled to different lengths, so the longer of the two counts.
        if (e.type == kMeasXY) row = std::max(row, sheet.ColumnUsedRows(e.firstCol + 1));
    }
    set.curRow = row;
}

// Both ends of the type range are included. Codes without an entry are passed over, and a reversed
// range gives false.
bool AnyMeasureSelected(const MeasureSet& set, int fromType, int toType) {
    for (int t = fromType; t <= toType; ++t) {
        const int i = FindMeasureIndex(set, t);
        if (i >= 0 && set.entries[i].selected) return true;
    }
    return false;
}

// Relies on the axis entries being adjacent in the table, major before minor. Inserting or
// reordering rows there changes what this loop tests.
bool AxisMeasureSelected(const MeasureSet& set, bool minorOnly) {
    for (int i = minorOnly ? kIdxMinLen : kIdxMajLen; i <= kIdxMinEnds; ++i)
        if (set.entries[i].selected) return true;
    return false;
}

// Writes from the current row without moving it; the caller advances by the returned number of
// rows. At row 5, column 1, two values go to (5,1) and (5,2) and return 1 when `across`, or to
// (5,1) and (6,1) and return 2 otherwise. `error` is set only when a write fails, so the caller
// must initialise it.
int WriteMeasureValues(MeasureSet& set, WorksheetAccess& sheet, int entryIndex,
                       const double* values, int n, bool across, Status* error) {
    if (!set.writing || entryIndex < 0 || entryIndex >= kMeasureCount || n <= 0) return 0;
    const MeasureEntry& e = set.entries[entryIndex];
    for (int k = 0; k < n; ++k) {
        // Only four values are kept per entry, enough for the widest type. They are stored before
        // the sheet is touched, so the last result is there even if the write fails.
        if (k < 4) set.lastValues[entryIndex][k] = values[k];
        const int row = across ? set.curRow : set.curRow + k;
        const int col = across ? e.firstCol + k : e.firstCol;
        Status s = sheet.PutWorksheetValue(row, col, values[k]);
        if (!s.ok()) {
            if (error) *error = s;
            break;
        }
    }
    return across ? 1 : n;
}

// An empty label has two meanings: a type without a unit, or an unknown type. Only the second sets
// `error`, so pass it where the difference matters.
std::string MeasureUnitsLabel(const Calibration& cal, int type, Status* error) {
    int index = -1;
    for (int i = 0; i < kMeasureCount; ++i)
        if (kCatalogue[i].type == type) index = i;
    if (index < 0) {
        if (error) *error = Status(msg::InternalError, MessageText(msg::UnexpectedValue));
        return {};
    }
    switch (kCatalogue[index].unit) {
        case kUnitDistance:
            return LengthUnitLabel(cal);
        case kUnitArea:
            return AreaUnitLabel(cal);
        case kUnitIntensity:
            return IntensityUnitLabel(cal);
        case kUnitNone:
            break;
    }
    return {};
}

void SetWorksheetTitles(const MeasureSet& set, const Calibration& cal, WorksheetAccess& sheet) {
    int last = 0;
    // Unselected entries count too, so the titles of measures that were just switched off are also
    // cleared. With the default columns the furthest end is 32 + 1 = 33, cut to the sheet width
    // below.
    for (const MeasureEntry& e : set.entries) last = std::max(last, e.firstCol + e.columns);
    last = std::min(last, sheet.columnCount());
    for (int c = 0; c < last; ++c) sheet.SetColumnTitle(c, "");
    for (const MeasureEntry& e : set.entries) {
        if (!e.selected) continue;
        const std::string label = MeasureUnitsLabel(cal, e.type);
        // A unitless measure leaves its columns with the blank title set above.
        if (label.empty()) continue;
        for (int k = 0; k < e.columns && e.firstCol + k < sheet.columnCount(); ++k)
            sheet.SetColumnTitle(e.firstCol + k, "(" + label + ")");
    }
}

// Matches the first column only: the second column of X,Y gives 0 like an unassigned one.
int ColumnFooterId(const MeasureSet& set, int column) {
    for (const MeasureEntry& e : set.entries)
        if (e.selected && e.firstCol == column) return e.headerId;
    return 0;
}

// Writes one item per entry in set order, "x" or the 1-based column, each with a comma. The
// default set starts "x,2,x,". The comma after the last item matters, because
// ParseMeasureAssignments needs it to end a number. `out` is written only on success.
Status FormatMeasureAssignments(const MeasureSet& set, std::string* out) {
    std::string text;
    for (const MeasureEntry& e : set.entries) {
        text += e.selected ? std::to_string(e.firstCol + 1) + "," : std::string("x,");
        if (text.size() > 246) return Status(msg::AssignmentsTooLong);
    }
    *out = text;
    return {};
}

// Reads the items back by position, so the text must follow the entry order. Empty text keeps the
// set as it is. Entries are changed as they are read, so after an error the earlier ones already
// hold new values; parse into a copy if the old set must survive.
Status ParseMeasureAssignments(MeasureSet& set, std::string_view text, int sheetColumns) {
    if (text.empty()) return {};
    const std::string_view t = text.substr(0, std::min<size_t>(text.size(), 256));
    size_t pos = 0;
    for (MeasureEntry& e : set.entries) {
        if (pos >= t.size()) return Status(msg::AssignmentsIncomplete);
        if (t[pos] == 'x') {
            e.selected = false;
            // Steps over the "x" and the separator after it.
            pos += 2;
            continue;
        }
        e.selected = true;
        size_t p = pos;
        while (p < t.size() && (t[p] == ' ' || t[p] == '\t')) ++p;
        long v = 0;
        size_t digits = 0;
        while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) {
            // Stops growing once the value exceeds the sheet, which prevents overflow on long
            // digit runs yet keeps it too large to pass. With 100 columns, "99999" stops at 999
            // and is rejected below.
            if (v <= sheetColumns) v = v * 10 + (t[p] - '0');
            ++p;
            ++digits;
        }
        if (digits == 0 || v == 0 || v + e.columns - 1 > sheetColumns)
            return Status(msg::AssignmentsInvalid);
        e.firstCol = static_cast<int>(v - 1);
        while (p < t.size() && t[p] != ',') ++p;
        // A number must be closed by a comma, even the last one; otherwise the text counts as cut
        // off.
        if (p >= t.size()) return Status(msg::AssignmentsIncomplete);
        pos = p + 1;
    }
    return {};
}

// The numerically largest class among the selected entries wins, so the order of the MEAS_ values
// decides which task runs. Class 0 is reserved for "nothing selected", which falls back to the
// point task, with a note if warnings are on and there is a prompter.
int SelectCollectionTask(MeasureSet& set, Prompter* prompter, bool noviceWarnings) {
    int cls = 0;
    for (const MeasureEntry& e : set.entries)
        if (e.selected) cls = std::max(cls, e.cls);
    if (cls == 0) {
        if (noviceWarnings && prompter)
            MessageBoxById(*prompter, msg::NoMeasurementsNote, kButtonOk | kIconInformation);
        cls = MEAS_POINT;
    }
    set.collectClass = cls;
    return cls;
}

// Clears only the selection; the columns stay assigned for when these measures are selected again.
void EnterFloodMode(MeasureSet& set) {
    for (int i : {kIdxXY, kIdxSlope, kIdxAngle, kIdxDist, kIdxInten})
        set.entries[i].selected = false;
}

// ---- Setup dialogs ----

bool SetupFields::has(int entryIndex) const {
    // The range test comes first, so an index of -1 is answered without reading the table.
    return entryIndex >= 0 && entryIndex < kMeasureCount &&
           (kCatalogue[entryIndex].dialogs & dialog) != 0;
}

SetupFields InitSetupFields(const MeasureSet& set, int dialog) {
    SetupFields f;
    // Must be set before the loop, since has() tests each entry against it.
    f.dialog = dialog;
    for (int i = 0; i < kMeasureCount; ++i) {
        if (!f.has(i)) continue;
        f.checked[i] = set.entries[i].selected;
        if (f.checked[i]) f.column[i] = std::to_string(set.entries[i].firstCol + 1);
    }
    f.floodManual = set.floodManual;
    f.floodDarker = set.floodDarker;
    f.floodLevel = std::to_string(set.floodLevel);
    f.floodRange = std::to_string(set.floodRange);
    return f;
}

// One past the rightmost column taken by a checked entry; gaps further left are not reused. X,Y at
// 2 ends at 3, so 4 is suggested. The result may lie beyond the sheet, which ValidateSetup then
// reports.
int SuggestedColumn(const SetupFields& f, int sheetColumns) {
    int last = 0;
    for (int i = 0; i < kMeasureCount; ++i) {
        if (!f.has(i) || !f.checked[i]) continue;
        const long c = ParseColumnText(f.column[i]);
        if (c < 1 || c > sheetColumns) continue;
        last = std::max<long>(last, c + kCatalogue[i].columns - 1);
    }
    return last + 1;
}

void SetEntryChecked(SetupFields& f, int entryIndex, bool on, int sheetColumns) {
    if (!f.has(entryIndex)) return;
    f.checked[entryIndex] = on;
    // The entry is already marked as checked here, but one that was off has empty text, which
    // parses as 0 and is skipped, so it doesn't push its own suggestion.
    f.column[entryIndex] = on ? std::to_string(SuggestedColumn(f, sheetColumns)) : std::string();
}

void SetEntryColumnText(SetupFields& f, int entryIndex, std::string text) {
    if (!f.has(entryIndex)) return;
    // Typing a column checks the entry and emptying it unchecks it. The test must come before the
    // text is moved away.
    f.checked[entryIndex] = !text.empty();
    f.column[entryIndex] = std::move(text);
}

void SelectAll(SetupFields& f, int sheetColumns) {
    for (int i = 0; i < kMeasureCount; ++i) {
        if (!f.has(i)) continue;
        if (f.column[i].empty()) f.column[i] = std::to_string(SuggestedColumn(f, sheetColumns));
        // Checked only after its column is set, so the next suggestion counts it. From an empty
        // manual dialog this gives Tally 1, X,Y 2, Slope 4, Angle 5.
        f.checked[i] = true;
    }
}

void ClearAll(SetupFields& f) {
    for (int i = 0; i < kMeasureCount; ++i) {
        if (!f.has(i)) continue;
        f.checked[i] = false;
        f.column[i].clear();
    }
}

// Compares overlay numbers with the source overlay: a lower one or the same one each raises a
// question. With source 3, labels on 1 and axes on 3, the first and the fourth are asked. The
// first refusal ends the check and points the focus at the source choice.
SetupCheck ValidateOverlayChoices(const SetupFields& f, Prompter& prompter) {
    SetupCheck r;
    const int s = f.sourceOverlay, n = f.labelingOverlay, a = f.axisOverlay;
    const struct {
        bool when;
        int id;
    } questions[] = {{f.drawObjNumbers && n < s, msg::ObjectLabelsCovered},
                     {f.drawMajMinAxes && a < s, msg::AxisLabelsCovered},
                     {f.drawObjNumbers && n == s, msg::ObjectLabelsOnSource},
                     {f.drawMajMinAxes && a == s, msg::AxisLabelsOnSource}};
    for (const auto& q : questions) {
        if (!q.when) continue;
        if (AskNo(prompter, q.id, kButtonsOkCancel | kIconQuestion)) {
            r.status = Status::Cancelled();
            r.focusSource = true;
            return r;
        }
    }
    return r;
}

// Stops at the first problem and names the field to focus. The order matters: later steps compare
// column numbers that step 1 has proved readable. Turning off `noviceWarnings` skips the questions
// asked here, but not the errors or the overlay questions at the end.
SetupCheck ValidateSetup(const SetupFields& f, Prompter& prompter, bool noviceWarnings,
                         int sheetColumns) {
    SetupCheck r;
    // 1. Valid column numbers, whole ranges inside the sheet.
    for (int i = 0; i < kMeasureCount; ++i) {
        if (!f.has(i) || !f.checked[i]) continue;
        if (!ValidColumn(f.column[i], kCatalogue[i].columns, sheetColumns)) {
            r.status = Status(msg::InvalidDestinationColumn);
            r.focusEntry = i;
            return r;
        }
    }
    // 2. Distinct first columns.
    bool any = false;
    for (int i = 0; i < kMeasureCount; ++i) {
        if (!f.has(i) || !f.checked[i]) continue;
        any = true;
        for (int j = i + 1; j < kMeasureCount; ++j) {
            if (!f.has(j) || !f.checked[j]) continue;
            // Compares the numbers rather than the texts, and focuses the later entry of the pair.
            if (ParseColumnText(f.column[i]) == ParseColumnText(f.column[j])) {
                r.status = Status(msg::SameDestinationColumn);
                r.focusEntry = j;
                return r;
            }
        }
    }
    // 3. Nothing selected.
    if (!any && noviceWarnings &&
        AskNo(prompter, msg::NoMeasurementsQuestion, kButtonsYesNo | kIconQuestion)) {
        r.status = Status::Cancelled();
        return r;
    }
    // 4. Further columns of multi-column types must not be another type's first column.
    for (int i = 0; i < kMeasureCount; ++i) {
        if (!f.has(i) || !f.checked[i] || kCatalogue[i].columns == 1) continue;
        const long c = ParseColumnText(f.column[i]);
        for (int j = 0; j < kMeasureCount; ++j) {
            if (!f.has(j) || !f.checked[j] || j == i) continue;
            const long cj = ParseColumnText(f.column[j]);
            // Equal starts were ruled out in step 2, so any remaining overlap has one start inside
            // the other's block. X,Y at 2 also covers 3, so another entry at 3 is refused.
            if (cj > c && cj <= c + kCatalogue[i].columns - 1) {
                r.status = Status(msg::CoordinateNeedsTwoColumns);
                r.focusEntry = j;
                return r;
            }
        }
    }
    // 5. Line width (manual dialog).
    if ((f.dialog & kDlgManual) && f.checked[kIdxLineInten]) {
        const long w = ParseColumnText(f.lineWidth);
        // Only odd widths pass: 1 and 3 do, while 2 and unreadable text, parsed as 0, don't.
        if (w <= 0 || w % 2 == 0) {
            r.status = Status(msg::InvalidLineWidth);
            r.focusLineWidth = true;
            return r;
        }
        bool object = false;
        for (int i = 0; i < kMeasureCount; ++i)
            if (f.has(i) && f.checked[i] && kCatalogue[i].cls == MEAS_OBJECT) object = true;
        if (w > 1 && object && noviceWarnings &&
            AskNo(prompter, msg::FatLineOffEdge, kButtonsYesNo | kIconQuestion)) {
            r.status = Status::Cancelled();
            return r;
        }
    }
    // Flood threshold method: the active method's field.
    if (f.dialog & kDlgFlood) {
        // Only the field of the chosen method is checked; the other may hold any text.
        if (f.floodManual && !NumberInRange(f.floodLevel, 0, 255)) {
            r.status = Status(msg::InvalidThresholdValue);
            r.focusThreshold = true;
            return r;
        }
        if (!f.floodManual && !NumberInRange(f.floodRange, 0, 100)) {
            r.status = Status(msg::InvalidPercentage);
            r.focusThreshold = true;
            return r;
        }
    }
    return ValidateOverlayChoices(f, prompter);
}

// Expects fields that passed ValidateSetup, since an unreadable column would become -1 here.
// Entries not offered by this dialog keep their column but may lose their selection to a conflict.
void StoreSetup(MeasureSet& set, const SetupFields& f) {
    for (int i = 0; i < kMeasureCount; ++i) {
        if (!f.has(i)) continue;
        if (!f.checked[i]) {
            set.entries[i].selected = false;
            continue;
        }
        const int c = static_cast<int>(ParseColumnText(f.column[i])) - 1;
        const int n = set.entries[i].columns;
        for (int j = 0; j < kMeasureCount; ++j) {
            MeasureEntry& e = set.entries[j];
            // The newly stored block wins over any selected entry in its way, including those of
            // other dialogs. With X,Y stored at 0-based 1 and 2, an entry at 2 is dropped. One
            // from this dialog dropped for its old column is selected again on its own turn.
            if (j != i && e.selected && Overlaps(e.firstCol, e.columns, c, n)) e.selected = false;
        }
        set.entries[i].selected = true;
        set.entries[i].firstCol = c;
    }
    if (f.dialog & kDlgFlood) {
        set.floodManual = f.floodManual ? 1 : 0;
        set.floodDarker = f.floodDarker ? 1 : 0;
        // ParseColumnText turns unreadable text into 0, which is also what a valid "0" gives, so
        // the unused method's field may end up stored as 0.
        set.floodLevel = static_cast<int>(ParseColumnText(f.floodLevel));
        set.floodRange = static_cast<int>(ParseColumnText(f.floodRange));
    }
}

}  // namespace orvel
