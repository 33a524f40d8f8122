#pragma once
// Small drawn fixtures for the measurement tests: rows of text, top row first ('#' set).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/image/calibration.h"
#include "core/image/dib.h"
#include "core/image/image_record.h"
#include "core/measure/measure_catalogue.h"
#include "core/worksheet/worksheet.h"

namespace orvel::test {

/// A 1-bit plane from rows drawn top row first.
inline Dib PlaneFromRows(const std::vector<std::string>& rows) {
    const int h = static_cast<int>(rows.size());
    const int w = static_cast<int>(rows[0].size());
    Dib d = DibCreate(w, h, 1);
    MaskPrepare(d);
    PlaneView p = d.plane();
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x)
            if (rows[r][x] == '#') p.set(x, h - 1 - r, true);
    return d;
}

/// Rows of the plane, top row first.
inline std::vector<std::string> RowsOfPlane(const Dib& d) {
    std::vector<std::string> rows;
    const ConstPlaneView p = d.plane();
    for (int y = p.height - 1; y >= 0; --y) {
        std::string s;
        for (int x = 0; x < p.width; ++x) s += p.get(x, y) ? '#' : '.';
        rows.push_back(s);
    }
    return rows;
}

/// An 8-bit grey image of `w` × `h` filled with `level`.
inline Dib GreyImage(int w, int h, int level) {
    Dib d = DibCreate(w, h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d.row(y)[x] = static_cast<uint8_t>(level);
    return d;
}

/// An image record whose overlay 1 holds the drawn plane, over an 8-bit image of `level`.
inline ImageRecord RecordWithPlane(const std::vector<std::string>& rows, int level = 100) {
    ImageRecord r = CreateImageRecord("test");
    Dib plane = PlaneFromRows(rows);
    r.SetImage(GreyImage(plane.width(), plane.height(), level));
    r.planes[0].bitmap = plane;
    return r;
}

/// A measure set with exactly the given entry indexes selected at their default columns.
inline MeasureSet SetWith(std::initializer_list<int> indexes) {
    MeasureSet s = DefaultMeasureSet();
    for (auto& e : s.entries) e.selected = false;
    for (int i : indexes) s.entries[i].selected = true;
    return s;
}

/// Every object measure selected (the full automatic catalogue).
inline MeasureSet AllObjectMeasures() {
    MeasureSet s = DefaultMeasureSet();
    for (auto& e : s.entries) e.selected = e.cls == MEAS_OBJECT;
    return s;
}

/// A worksheet cell of entry `index`, value k, on `row`.
inline double Cell(const Worksheet& ws, const MeasureSet& s, int index, int row, int k = 0) {
    bool isNumber = false;
    const double v = ws.GetWorksheetValue(row, s.entries[index].firstCol + k, &isNumber);
    return isNumber ? v : MissingValue();
}

/// The three-point calibration mapping (0,0), (100,0), (100,100) to the given points.
inline Calibration ThreePoint(CalValue p0, CalValue p1, CalValue p2) {
    Calibration c = DefaultCalibration();
    c.calibrated[0][2] = p0;
    c.calibrated[1][2] = p1;
    c.calibrated[2][2] = p2;
    EXPECT_TRUE(SolveThreePoint(c).ok()) << "the fixture's points must be solvable";
    return c;
}

}  // namespace orvel::test
