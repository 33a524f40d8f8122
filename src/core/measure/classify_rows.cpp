/*
 * Checks the typed fields of a classification and runs it on worksheet rows. ClassifyRows gathers
 * the used classes and features, reads each needed cell once to prove it holds a finite number,
 * then computes a mean and spread per class and feature, and last scores each data row and writes
 * its class. That order matters: the later passes ignore the status of a read because the first
 * pass has already tested the same cells.
 */
#include "core/measure/classify_rows.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/worksheet/worksheet_access.h"

namespace orvel {

// Tests fields in the order of their focus numbers and stops at the first bad one. Classes 1 and 2
// are required, while classes 3 and 4 are skipped when their start row is 0; features 2 and 3 are
// skipped likewise when 0.
Status CheckClassifyFields(const ClassifyParams& p, int sheetRows, int sheetColumns, int* focus) {
    auto range = [&](int a, int b) { return a >= 1 && b >= a && b <= sheetRows; };
    auto fail = [&](int id, int f) {
        if (focus) *focus = f;
        return Status(id);
    };
    for (int k = 0; k < 4; ++k) {
        if (k >= 2 && p.trainStart[k] == 0) continue;
        if (!range(p.trainStart[k], p.trainEnd[k])) return fail(msg::InvalidColumnOrRange, k);
    }
    if (!range(p.dataStart, p.dataEnd)) return fail(msg::InvalidColumnOrRange, 4);
    for (int f = 0; f < 3; ++f) {
        if (f > 0 && p.feature[f] == 0) continue;
        if (p.feature[f] < 1 || p.feature[f] > sheetColumns)
            return fail(msg::InvalidColumnNumber, 5 + f);
    }
    if (p.resultsColumn < 1 || p.resultsColumn > sheetColumns)
        return fail(msg::InvalidColumnNumber, 8);
    return {};
}

Status ClassifyRows(WorksheetAccess& sheet, const ClassifyParams& params) {
    struct Cls {
        int number, start, end;
    };
    std::vector<Cls> classes;
    for (int k = 0; k < 4; ++k) {
        int s = params.trainStart[k], e = params.trainEnd[k];
        if (s == 0) continue;
        // Start 5 with end 0 becomes rows 5 to 5, and 7 to 3 becomes 3 to 7, so the loops below
        // can count upwards.
        if (e == 0) e = s;
        if (s > e) std::swap(s, e);
        classes.push_back({k + 1, s, e});
    }
    if (classes.size() < 2) return Status(msg::NeedTwoClasses);
    std::vector<int> features;
    for (int c : params.feature)
        if (c > 0) features.push_back(c);
    if (features.empty()) return Status(msg::NeedOneFeature);

    // Takes 1-based rows and columns, as the error message shows them, and subtracts 1 for the
    // sheet's 0-based access.
    auto value = [&](int row, int col, double* v) -> Status {
        bool isNumber = false;
        *v = sheet.GetWorksheetValue(row - 1, col - 1, &isNumber);
        if (!isNumber || !std::isfinite(*v))
            return Status(msg::InvalidFeatureValue, MessageArg::List({row, col}));
        return {};
    };
    int dataStart = params.dataStart, dataEnd = params.dataEnd;
    if (dataStart > dataEnd) std::swap(dataStart, dataEnd);
    // Every cell is checked before anything is written.
    for (const Cls& c : classes)
        for (int f : features)
            for (int r = c.start; r <= c.end; ++r) {
                double v;
                if (Status s = value(r, f, &v); !s) return s;
            }
    for (int f : features)
        for (int r = dataStart; r <= dataEnd; ++r) {
            double v;
            if (Status s = value(r, f, &v); !s) return s;
        }

    std::vector<std::vector<double>> mean(classes.size()), spread(classes.size());
    for (size_t k = 0; k < classes.size(); ++k) {
        const Cls& c = classes[k];
        const int n = c.end - c.start + 1;
        for (int f : features) {
            double sum = 0, v;
            for (int r = c.start; r <= c.end; ++r) {
                value(r, f, &v);
                sum += v;
            }
            const double m = sum / n;
            double s = 1.0;
            // Training values 2, 4, 6 give mean 4, squared deviations summing to 8 and spread
            // sqrt(8 / 2) = 2; a data value of 7 then adds ((7 − 4) / 2)² = 2.25 to the distance.
            // One row would divide by n − 1 = 0, so it keeps 1.
            if (n > 1) {
                double ss = 0;
                for (int r = c.start; r <= c.end; ++r) {
                    value(r, f, &v);
                    ss += (v - m) * (v - m);
                }
                s = std::sqrt(ss / (n - 1));
                // Equal training values give spread 0, which would divide by zero in the scoring
                // below.
                if (!std::isfinite(s) || s < 1e-15) s = 1.0;
            }
            mean[k].push_back(m);
            spread[k].push_back(s);
        }
    }
    // Means are final and a row is read in full before its result is written, so the results
    // column may also be a feature column.
    for (int r = dataStart; r <= dataEnd; ++r) {
        int bestClass = 0;
        double best = 0;
        for (size_t k = 0; k < classes.size(); ++k) {
            double d = 0, v;
            for (size_t f = 0; f < features.size(); ++f) {
                value(r, features[f], &v);
                const double z = (v - mean[k][f]) / spread[k][f];
                d += z * z;
            }
            // bestClass 0 means no class has been scored yet. Classes are visited in rising
            // number, so the strict comparison leaves a tie with the lower one.
            if (bestClass == 0 || d < best) {
                best = d;
                bestClass = classes[k].number;
            }
        }
        // A failed write ends the loop; results already written to earlier rows are not undone
        // here.
        if (Status s = sheet.PutWorksheetValue(r - 1, params.resultsColumn - 1, bestClass); !s)
            return s;
    }
    return {};
}

}  // namespace orvel
