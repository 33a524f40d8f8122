#include "measure/measure_catalogue.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/messages.h"
#include "base/prompter.h"
#include "worksheet/worksheet_access.h"

namespace orvel {

namespace {

// clang-format off
constexpr std::array<MeasureInfo, kMeasureCount> kCatalogue = {{
    {kMeasTally, MEAS_POINT, 22572, 1, 1, 101, 201, kDlgManual, kUnitNone, "Tally", "tally"},
    {kMeasXY, MEAS_POINT, 22573, 2, 2, 102, 202, kDlgManual, kUnitDistance, "X,Y", "x-y"},
    {kMeasSlope, MEAS_SLOPE, 22574, 4, 1, 103, 203, kDlgManual, kUnitNone, "Slope", "slope"},
    {kMeasAngle, MEAS_ANGLE, 22575, 5, 1, 104, 204, kDlgManual, kUnitNone, "Angle", "angle"},
    {kMeasDist, MEAS_LINE, 22576, 6, 1, 105, 205, kDlgManual, kUnitDistance, "Distance", "distance"},
    {kMeasInten, MEAS_POINT, 22577, 7, 1, 106, 206, kDlgManual, kUnitIntensity, "Intensity", "intensity"},
    {kMeasLineInten, MEAS_LINE, 22578, 8, 1, 107, 207, kDlgManual, kUnitIntensity, "Line Inten", "line-intensity"},
    {kMeasPerim, MEAS_OBJECT, 22579, 9, 1, 109, 209, kDlgAll, kUnitDistance, "Perimeter", "perimeter"},
    {kMeasArea, MEAS_OBJECT, 22580, 10, 1, 110, 210, kDlgAll, kUnitArea, "Area", "area"},
    {kMeasFeret, MEAS_OBJECT, 22581, 11, 1, 111, 211, kDlgAll, kUnitDistance, "Feret Diameter", "feret-diameter"},
    {kMeasShapeFactor, MEAS_OBJECT, 22582, 12, 1, 112, 212, kDlgAll, kUnitNone, "Shape Factor", "shape-factor"},
    {kMeasCompact, MEAS_OBJECT, 22583, 13, 1, 113, 213, kDlgAll, kUnitNone, "Compactness", "compactness"},
    {kMeasAvgInten, MEAS_OBJECT, 22584, 14, 1, 129, 130, kDlgAll, kUnitIntensity, "Avg Intensity", "average-intensity"},
    {kMeasPixels, MEAS_OBJECT, 22585, 15, 1, 108, 208, kDlgAll, kUnitNone, "# Pixels", "pixel-count"},
    {kMeasCmBin, MEAS_OBJECT, 22586, 16, 2, 114, 214, kDlgAll, kUnitDistance, "CM Binary", "center-of-mass-binary"},
    {kMeasCmGray, MEAS_OBJECT, 22587, 18, 2, 115, 215, kDlgAll, kUnitDistance, "CM Gray", "center-of-mass-gray"},
    {kMeasMajLen, MEAS_OBJECT, 22588, 20, 1, 116, 216, kDlgAll, kUnitDistance, "Maj Axis Length", "major-axis-length"},
    {kMeasMajSlope, MEAS_OBJECT, 22589, 21, 1, 117, 217, kDlgAll, kUnitNone, "Maj Axis Slope", "major-axis-slope"},
    {kMeasMajEnds, MEAS_OBJECT, 22590, 22, 4, 118, 218, kDlgAll, kUnitDistance, "Maj Axis Endpts", "major-axis-endpoints"},
    {kMeasMinLen, MEAS_OBJECT, 22591, 26, 1, 119, 219, kDlgAll, kUnitDistance, "Min Axis Length", "minor-axis-length"},
    {kMeasMinSlope, MEAS_OBJECT, 22592, 27, 1, 120, 220, kDlgAll, kUnitNone, "Min Axis Slope", "minor-axis-slope"},
    {kMeasMinEnds, MEAS_OBJECT, 22593, 28, 4, 121, 221, kDlgAll, kUnitDistance, "Min Axis Endpts", "minor-axis-endpoints"},
    {kMeasObjId, MEAS_OBJECT, 22594, 32, 1, 138, 139, kDlgAuto, kUnitNone, "Object Number", "object-id"},
    {kMeasObjCount, MEAS_OBJECT, 22595, 33, 1, 136, 137, kDlgAuto, kUnitNone, "# Objects", "object-count"},
}};
// clang-format on

/// A whole positive decimal number (surrounding blanks allowed), or 0.
long ParseColumnText(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    long v = 0;
    size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        if (v < 1000000) v = v * 10 + (text[i] - '0');
        ++i;
        ++digits;
    }
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return (digits == 0 || i != text.size()) ? 0 : v;
}

/// A whole decimal number lo … hi (surrounding blanks allowed).
bool NumberInRange(const std::string& text, long lo, long hi) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    long v = 0;
    size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        if (v <= hi) v = v * 10 + (text[i] - '0');
        ++i;
        ++digits;
    }
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return digits > 0 && i == text.size() && v >= lo && v <= hi;
}

bool ValidColumn(const std::string& text, int nCols, int sheetColumns) {
    const long c = ParseColumnText(text);
    return c >= 1 && c + nCols - 1 <= sheetColumns;
}

bool Overlaps(int a0, int an, int b0, int bn) {
    return a0 < b0 + bn && b0 < a0 + an;
}

bool AskNo(Prompter& p, int id, int style) {
    const int answer = MessageBoxById(p, id, style);
    return answer == IDNO || answer == IDCANCEL;
}

}  // namespace

const std::array<MeasureInfo, kMeasureCount>& MeasureCatalogue() {
    return kCatalogue;
}

const char* MeasureValueSuffix(int nCols, int k) {
    static const char* const two[] = {"-x", "-y"};
    static const char* const four[] = {"-x1", "-y1", "-x2", "-y2"};
    if (nCols == 2 && k >= 0 && k < 2) return two[k];
    if (nCols == 4 && k >= 0 && k < 4) return four[k];
    return "";
}

MeasureSet DefaultMeasureSet() {
    MeasureSet s;
    for (int i = 0; i < kMeasureCount; ++i) {
        const MeasureInfo& m = kCatalogue[i];
        s.entries[i] = {m.type,  m.cls,     m.type == kMeasXY, m.headerId, m.defaultColumn - 1,
                        m.nCols, m.checkId, m.editId};
    }
    return s;
}

int FindMeasureIndex(const MeasureSet& set, int type) {
    for (int i = 0; i < kMeasureCount; ++i)
        if (set.entries[i].type == type) return i;
    return -1;
}

int AdvanceMeasureRow(MeasureSet& set, int n) {
    const int before = set.curRow;
    set.curRow += n;
    return before;
}

void ComputeNextMeasureRow(MeasureSet& set, const WorksheetAccess& sheet) {
    int row = 0;
    for (const MeasureEntry& e : set.entries) {
        if (!e.selected) continue;
        row = std::max(row, sheet.ColumnUsedRows(e.firstCol));
        if (e.type == kMeasXY) row = std::max(row, sheet.ColumnUsedRows(e.firstCol + 1));
    }
    set.curRow = row;
}

bool AnyMeasureSelected(const MeasureSet& set, int fromType, int toType) {
    for (int t = fromType; t <= toType; ++t) {
        const int i = FindMeasureIndex(set, t);
        if (i >= 0 && set.entries[i].selected) return true;
    }
    return false;
}

bool AxisMeasureSelected(const MeasureSet& set, bool minorOnly) {
    for (int i = minorOnly ? kIdxMinLen : kIdxMajLen; i <= kIdxMinEnds; ++i)
        if (set.entries[i].selected) return true;
    return false;
}

int WriteMeasureValues(MeasureSet& set, WorksheetAccess& sheet, int entryIndex,
                       const double* values, int n, bool across, Status* error) {
    if (!set.writing || entryIndex < 0 || entryIndex >= kMeasureCount || n <= 0) return 0;
    const MeasureEntry& e = set.entries[entryIndex];
    for (int k = 0; k < n; ++k) {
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

std::string MeasureUnitsLabel(const Calibration& cal, int type, Status* error) {
    int index = -1;
    for (int i = 0; i < kMeasureCount; ++i)
        if (kCatalogue[i].type == type) index = i;
    if (index < 0) {
        if (error) *error = Status(kInternalErrorClass, MessageText(22642));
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
    for (const MeasureEntry& e : set.entries) last = std::max(last, e.firstCol + e.nCols);
    last = std::min(last, sheet.columnCount());
    for (int c = 0; c < last; ++c) sheet.SetColumnTitle(c, "");
    for (const MeasureEntry& e : set.entries) {
        if (!e.selected) continue;
        const std::string label = MeasureUnitsLabel(cal, e.type);
        if (label.empty()) continue;
        for (int k = 0; k < e.nCols && e.firstCol + k < sheet.columnCount(); ++k)
            sheet.SetColumnTitle(e.firstCol + k, "(" + label + ")");
    }
}

int ColumnFooterId(const MeasureSet& set, int column) {
    for (const MeasureEntry& e : set.entries)
        if (e.selected && e.firstCol == column) return e.headerId;
    return 0;
}

Status FormatMeasureAssignments(const MeasureSet& set, std::string* out) {
    std::string text;
    for (const MeasureEntry& e : set.entries) {
        text += e.selected ? std::to_string(e.firstCol + 1) + "," : std::string("x,");
        if (text.size() > 246) return Status(22762);
    }
    *out = text;
    return {};
}

Status ParseMeasureAssignments(MeasureSet& set, std::string_view text, int sheetColumns) {
    if (text.empty()) return {};
    const std::string_view t = text.substr(0, std::min<size_t>(text.size(), 256));
    size_t pos = 0;
    for (MeasureEntry& e : set.entries) {
        if (pos >= t.size()) return Status(22764);
        if (t[pos] == 'x') {
            e.selected = false;
            pos += 2;
            continue;
        }
        e.selected = true;
        size_t p = pos;
        while (p < t.size() && (t[p] == ' ' || t[p] == '\t')) ++p;
        long v = 0;
        size_t digits = 0;
        while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) {
            if (v <= sheetColumns) v = v * 10 + (t[p] - '0');
            ++p;
            ++digits;
        }
        if (digits == 0 || v == 0 || v + e.nCols - 1 > sheetColumns) return Status(22763);
        e.firstCol = static_cast<int>(v - 1);
        while (p < t.size() && t[p] != ',') ++p;
        if (p >= t.size()) return Status(22764);
        pos = p + 1;
    }
    return {};
}

int SelectCollectionTask(MeasureSet& set, Prompter* prompter, bool noviceWarnings) {
    int cls = 0;
    for (const MeasureEntry& e : set.entries)
        if (e.selected) cls = std::max(cls, e.cls);
    if (cls == 0) {
        if (noviceWarnings && prompter)
            MessageBoxById(*prompter, 22806, MB_OK | MB_ICONINFORMATION);
        cls = MEAS_POINT;
    }
    set.collectClass = cls;
    return cls;
}

void EnterFloodMode(MeasureSet& set) {
    for (int i : {kIdxXY, kIdxSlope, kIdxAngle, kIdxDist, kIdxInten})
        set.entries[i].selected = false;
}

// ---- Setup dialogs ----

bool SetupFields::has(int entryIndex) const {
    return entryIndex >= 0 && entryIndex < kMeasureCount &&
           (kCatalogue[entryIndex].dialogs & dialog) != 0;
}

SetupFields InitSetupFields(const MeasureSet& set, int dialog) {
    SetupFields f;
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

int SuggestedColumn(const SetupFields& f, int sheetColumns) {
    int last = 0;
    for (int i = 0; i < kMeasureCount; ++i) {
        if (!f.has(i) || !f.checked[i]) continue;
        const long c = ParseColumnText(f.column[i]);
        if (c < 1 || c > sheetColumns) continue;
        last = std::max<long>(last, c + kCatalogue[i].nCols - 1);
    }
    return last + 1;
}

void SetEntryChecked(SetupFields& f, int entryIndex, bool on, int sheetColumns) {
    if (!f.has(entryIndex)) return;
    f.checked[entryIndex] = on;
    f.column[entryIndex] = on ? std::to_string(SuggestedColumn(f, sheetColumns)) : std::string();
}

void SetEntryColumnText(SetupFields& f, int entryIndex, std::string text) {
    if (!f.has(entryIndex)) return;
    f.checked[entryIndex] = !text.empty();
    f.column[entryIndex] = std::move(text);
}

void SelectAll(SetupFields& f, int sheetColumns) {
    for (int i = 0; i < kMeasureCount; ++i) {
        if (!f.has(i)) continue;
        if (f.column[i].empty()) f.column[i] = std::to_string(SuggestedColumn(f, sheetColumns));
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

SetupCheck ValidateOverlayChoices(const SetupFields& f, Prompter& prompter) {
    SetupCheck r;
    const int s = f.sourceOverlay, n = f.labelingOverlay, a = f.axisOverlay;
    const struct {
        bool when;
        int id;
    } questions[] = {{f.drawObjNumbers && n < s, 22725},
                     {f.drawMajMinAxes && a < s, 22726},
                     {f.drawObjNumbers && n == s, 22727},
                     {f.drawMajMinAxes && a == s, 22728}};
    for (const auto& q : questions) {
        if (!q.when) continue;
        if (AskNo(prompter, q.id, MB_OKCANCEL | MB_ICONQUESTION)) {
            r.status = Status::Cancelled();
            r.focusSource = true;
            return r;
        }
    }
    return r;
}

SetupCheck ValidateSetup(const SetupFields& f, Prompter& prompter, bool noviceWarnings,
                         int sheetColumns) {
    SetupCheck r;
    // 1. Valid column numbers, whole ranges inside the sheet.
    for (int i = 0; i < kMeasureCount; ++i) {
        if (!f.has(i) || !f.checked[i]) continue;
        if (!ValidColumn(f.column[i], kCatalogue[i].nCols, sheetColumns)) {
            r.status = Status(22671);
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
            if (ParseColumnText(f.column[i]) == ParseColumnText(f.column[j])) {
                r.status = Status(22672);
                r.focusEntry = j;
                return r;
            }
        }
    }
    // 3. Nothing selected.
    if (!any && noviceWarnings && AskNo(prompter, 22802, MB_YESNO | MB_ICONQUESTION)) {
        r.status = Status::Cancelled();
        return r;
    }
    // 4. Further columns of multi-column types must not be another type's first column.
    for (int i = 0; i < kMeasureCount; ++i) {
        if (!f.has(i) || !f.checked[i] || kCatalogue[i].nCols == 1) continue;
        const long c = ParseColumnText(f.column[i]);
        for (int j = 0; j < kMeasureCount; ++j) {
            if (!f.has(j) || !f.checked[j] || j == i) continue;
            const long cj = ParseColumnText(f.column[j]);
            if (cj > c && cj <= c + kCatalogue[i].nCols - 1) {
                r.status = Status(22673);
                r.focusEntry = j;
                return r;
            }
        }
    }
    // 5. Line width (manual dialog).
    if ((f.dialog & kDlgManual) && f.checked[kIdxLineInten]) {
        const long w = ParseColumnText(f.lineWidth);
        if (w <= 0 || w % 2 == 0) {
            r.status = Status(22807);
            r.focusLineWidth = true;
            return r;
        }
        bool object = false;
        for (int i = 0; i < kMeasureCount; ++i)
            if (f.has(i) && f.checked[i] && kCatalogue[i].cls == MEAS_OBJECT) object = true;
        if (w > 1 && object && noviceWarnings &&
            AskNo(prompter, 22809, MB_YESNO | MB_ICONQUESTION)) {
            r.status = Status::Cancelled();
            return r;
        }
    }
    // Flood threshold method: the active method's field.
    if (f.dialog & kDlgFlood) {
        if (f.floodManual && !NumberInRange(f.floodLevel, 0, 255)) {
            r.status = Status(22675);
            r.focusThreshold = true;
            return r;
        }
        if (!f.floodManual && !NumberInRange(f.floodRange, 0, 100)) {
            r.status = Status(22674);
            r.focusThreshold = true;
            return r;
        }
    }
    return ValidateOverlayChoices(f, prompter);
}

void StoreSetup(MeasureSet& set, const SetupFields& f) {
    for (int i = 0; i < kMeasureCount; ++i) {
        if (!f.has(i)) continue;
        if (!f.checked[i]) {
            set.entries[i].selected = false;
            continue;
        }
        const int c = static_cast<int>(ParseColumnText(f.column[i])) - 1;
        const int n = set.entries[i].nCols;
        for (int j = 0; j < kMeasureCount; ++j) {
            MeasureEntry& e = set.entries[j];
            if (j != i && e.selected && Overlaps(e.firstCol, e.nCols, c, n)) e.selected = false;
        }
        set.entries[i].selected = true;
        set.entries[i].firstCol = c;
    }
    if (f.dialog & kDlgFlood) {
        set.floodManual = f.floodManual ? 1 : 0;
        set.floodDarker = f.floodDarker ? 1 : 0;
        set.floodLevel = static_cast<int>(ParseColumnText(f.floodLevel));
        set.floodRange = static_cast<int>(ParseColumnText(f.floodRange));
    }
}

}  // namespace orvel
