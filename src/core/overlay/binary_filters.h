#pragma once
// Cellular-logic filters on 1-bit planes: erosions and dilations that can keep connectivity,
// keep or delete isolated pixels, split objects or reduce objects to their boundary.
//
// Neighbourhood code of pixel P at (x, y), y counted from the bottom row as the plane stores
// it: bit 0 (x−1, y−1), 1 (x, y−1), 2 (x+1, y−1), 3 (x+1, y), 4 (x+1, y+1), 5 (x, y+1),
// 6 (x−1, y+1), 7 (x−1, y), 8 P itself. Bits 0 … 7 go once round P. For a code, n = set
// neighbours, z = 8 − n, r = 0/1 changes going once round (even, 0 … 8; r ≥ 4 means the set
// neighbours form two or more runs).
//
// A filter is a 512-entry table (255 = set, 0 = clear) giving P's new value for each code,
// applied to all pixels at once (parallel) or in four subfields one after the other
// (sequential).

#include <array>
#include <cstdint>
#include <vector>

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/base/status.h"
#include "core/image/dib.h"
#include "core/image/image_record.h"

namespace orvel {

using CellTable = std::array<uint8_t, 512>;

int NeighbourhoodCode(ConstPlaneView plane, int x, int y);
int SetNeighbours(int code);
int Transitions(int code);

/// A table of the two families: erosion E(t, u) (a set P stays when n > t or r > u; with
/// keepResidues also when it has no set neighbour) or dilation D(t, u) (a clear P is set when
/// z ≤ t and r ≤ u).
struct CellRule {
    bool erosion = true;
    int t = 0;
    int u = 0;
    bool keepResidues = false;
    bool operator==(const CellRule&) const = default;
};
CellTable BuildCellTable(const CellRule& rule);

/// The filter kinds, numbered as the dialog's radios.
enum class BinaryFilterKind : int {
    Erode = 0,
    KeepResidues = 1,
    SplitObjects = 2,
    ErodePreserveShape = 3,
    Dilate = 4,
    DilateResidues = 5,
    DontMerge = 6,
    DilatePreserveShape = 7,
    DeleteResidues = 8,
    Boundary = 9,
};

/// The dialog's settings (source and destination are overlay indexes 0 … 3).
struct BinaryFilterSettings {
    int source = 0;
    int destination = 2;
    BinaryFilterKind kind = BinaryFilterKind::Erode;
    int iterations = 1;  ///< 1 … 100
    int edgeSpeed = 3;   ///< 1 … 5; t = edge speed + 2 for kinds 0 and 4
};

/// Checks the enabled fields only: iterations for kinds 0 … 7 (msg::BadBinaryIterations), edge
/// speed for kinds 0 and 4 (msg::BadEdgeSpeed).
Status ValidateBinaryFilter(const BinaryFilterSettings& settings);

/// What a kind runs: its rules (three for the preserve-shape kinds: t = 5, 6, 7), the rule of
/// each pass, the applier and the number of passes (1 for kinds 8 and 9).
struct BinaryFilterPlan {
    std::vector<CellRule> rules;
    std::vector<int> passRule;  ///< index into rules for each pass
    bool sequential = false;
    int passes() const { return static_cast<int>(passRule.size()); }
};
BinaryFilterPlan PlanBinaryFilter(const BinaryFilterSettings& settings);

/// Filters `source` into `dest` (made a plane of the source's size and colours unless it is
/// one already). Parallel kinds change only pixels 2 … width − 3, 2 … height − 3; sequential
/// kinds only columns 1 … width − 4 of rows 2 … height − 3, in subfields 1 … 4 by bottom-up
/// row parity (even rows x mod 4 = 2, 1, 3, 0; odd rows 0, 3, 1, 2). Every other pixel of
/// `dest` is the source's. `dest` may be `source`. Works 64 pixels at a time, each pass one
/// sweep over the rows holding three of them. On Cancel `dest` is partly filtered (and so is
/// `source` when it is `dest`): RunBinaryFilter restores it from its backup. Validates first.
Status FilterPlane(const Dib& source, Dib& dest, const BinaryFilterSettings& settings,
                   Progress& progress);

/// One Apply on the record: the source overlay must exist (msg::Warning wrapping
/// msg::SourceOverlayMissing); an absent destination is created; at the end the destination is
/// modified and displayed. A Cancel or failure leaves the destination entry exactly as it was,
/// flags included.
Status RunBinaryFilter(ImageRecord& record, const BinaryFilterSettings& settings,
                       Progress& progress);

/// The bit-sliced form of a rule on 64 pixels at once: `nb[k]` holds code bit k of each
/// pixel (k = 0 … 8). Exposed so tests can check it against the table.
uint64_t ApplyCellRule(const CellRule& rule, const uint64_t (&nb)[9]);

}  // namespace orvel
