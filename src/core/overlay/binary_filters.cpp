#include "overlay/binary_filters.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "base/messages.h"
#include "overlay/overlay_status.h"
#include "overlay/plane_operations.h"
#include "overlay/plane_words.h"

namespace orvel {

namespace {

constexpr int kBadIterations = 21001;
constexpr int kBadEdgeSpeed = 21002;
constexpr int kSourceMissing = 18060;
constexpr int kNoOverlay = 18054;
constexpr int kInternalsFailure = 18070;
constexpr int kFilterText = 22531;

// Subfield k (1 … 4): the column residue mod 4 on even and on odd rows.
constexpr int kSubfieldEven[4] = {2, 1, 3, 0};
constexpr int kSubfieldOdd[4] = {0, 3, 1, 2};

using W = uint64_t;

// Bit-sliced sum of eight one-bit inputs: s[0] … s[3], least significant first.
inline void Count8(const W (&b)[8], W (&s)[4]) {
    const W a1 = b[0] ^ b[1], s1 = a1 ^ b[2], c1 = (b[0] & b[1]) | (b[2] & a1);
    const W a2 = b[3] ^ b[4], s2 = a2 ^ b[5], c2 = (b[3] & b[4]) | (b[5] & a2);
    const W s3 = b[6] ^ b[7], c3 = b[6] & b[7];
    const W a4 = s1 ^ s2;
    s[0] = a4 ^ s3;
    const W k1 = (s1 & s2) | (s3 & a4);
    const W a5 = c1 ^ c2, t0 = a5 ^ c3, t1 = (c1 & c2) | (c3 & a5);
    s[1] = t0 ^ k1;
    const W t2 = t0 & k1;
    s[2] = t1 ^ t2;
    s[3] = t1 & t2;
}

// The pixels whose count exceeds the constant whose bits are given as all-ones / zero masks.
inline W GreaterThan(const W (&s)[4], const W (&tm)[4]) {
    W gt = 0, eq = ~W{0};
    for (int i = 3; i >= 0; --i) {
        gt |= eq & s[i] & ~tm[i];
        eq &= ~(s[i] ^ tm[i]);
    }
    return gt;
}

// A rule ready for the word loops.
struct Compiled {
    bool erosion;
    bool keep;
    bool countAlways;   // the count condition holds for every code (dilation with t ≥ 8)
    bool countNever;    // … for no code (erosion with t ≥ 8)
    int ringMode;       // 0: r > u never (u ≥ 8); 1: r > 0; 2: general
    W countMask[4];     // bits of the count threshold
    W ringMask[4];      // bits of u
};

Compiled Compile(const CellRule& r) {
    Compiled c{};
    c.erosion = r.erosion;
    c.keep = r.erosion && r.keepResidues;
    // Erosion keeps P when n > t; dilation sets P when z ≤ t, that is n > 7 − t.
    const int k = r.erosion ? r.t : 7 - r.t;
    c.countNever = k >= 8;
    c.countAlways = k < 0;
    const int kk = std::clamp(k, 0, 15);
    const int u = std::clamp(r.u, 0, 15);
    c.ringMode = r.u >= 8 ? 0 : (r.u <= 0 ? 1 : 2);
    for (int i = 0; i < 4; ++i) {
        c.countMask[i] = ((kk >> i) & 1) ? ~W{0} : 0;
        c.ringMask[i] = ((u >> i) & 1) ? ~W{0} : 0;
    }
    return c;
}

inline W Evaluate(const Compiled& c, const W (&nb)[9]) {
    const W (&b)[8] = reinterpret_cast<const W (&)[8]>(nb);
    const W p = nb[8];
    W any = 0, all = ~W{0};
    for (int k = 0; k < 8; ++k) {
        any |= b[k];
        all &= b[k];
    }
    W count;
    if (c.countNever) {
        count = 0;
    } else if (c.countAlways) {
        count = ~W{0};
    } else {
        W s[4];
        Count8(b, s);
        count = GreaterThan(s, c.countMask);
    }
    W ring;  // r > u
    if (c.ringMode == 0) {
        ring = 0;
    } else if (c.ringMode == 1) {
        ring = any & ~all;
    } else {
        W x[8], s[4];
        for (int k = 0; k < 8; ++k) x[k] = b[k] ^ b[(k + 1) & 7];
        Count8(x, s);
        ring = GreaterThan(s, c.ringMask);
    }
    if (c.erosion) {
        W keep = p & (count | ring);
        if (c.keep) keep |= p & ~any;
        return keep;
    }
    return p | (count & ~ring);
}

// One pass from `in` to `out` (h rows of n words): pixels of rows yLo … yHi under the column
// mask and the row-parity mask are recomputed, every other pixel is copied.
void Pass(const Compiled& c, const W* in, W* out, int h, int n, int yLo, int yHi,
          const W* colMask, W evenMask, W oddMask, Progress& progress, int& polled, bool& cancel) {
    for (int y = 0; y < h; ++y) {
        const W* row = in + static_cast<size_t>(y) * n;
        W* o = out + static_cast<size_t>(y) * n;
        if (++polled % 10 == 0 && progress.Step(y, h)) {
            cancel = true;
            return;
        }
        if (y < yLo || y > yHi) {
            std::copy(row, row + n, o);
            continue;
        }
        const W* below = row - n;
        const W* above = row + n;
        const W rowMask = (y & 1) ? oddMask : evenMask;
        for (int i = 0; i < n; ++i) {
            const W prevB = i > 0 ? below[i - 1] : 0, nextB = i + 1 < n ? below[i + 1] : 0;
            const W prevC = i > 0 ? row[i - 1] : 0, nextC = i + 1 < n ? row[i + 1] : 0;
            const W prevA = i > 0 ? above[i - 1] : 0, nextA = i + 1 < n ? above[i + 1] : 0;
            W nb[9];
            nb[0] = (below[i] >> 1) | (prevB << 63);  // (x − 1, y − 1)
            nb[1] = below[i];                         // (x, y − 1)
            nb[2] = (below[i] << 1) | (nextB >> 63);  // (x + 1, y − 1)
            nb[3] = (row[i] << 1) | (nextC >> 63);    // (x + 1, y)
            nb[4] = (above[i] << 1) | (nextA >> 63);  // (x + 1, y + 1)
            nb[5] = above[i];                         // (x, y + 1)
            nb[6] = (above[i] >> 1) | (prevA << 63);  // (x − 1, y + 1)
            nb[7] = (row[i] >> 1) | (prevC << 63);    // (x − 1, y)
            nb[8] = row[i];
            const W m = colMask[i] & rowMask;
            o[i] = (Evaluate(c, nb) & m) | (row[i] & ~m);
        }
    }
}

// Columns lo … hi as word masks.
std::vector<W> ColumnMask(int n, int lo, int hi) {
    std::vector<W> m(static_cast<size_t>(n), 0);
    for (int x = std::max(lo, 0); x <= hi; ++x) m[static_cast<size_t>(x >> 6)] |= W{1} << (63 - (x & 63));
    return m;
}

}  // namespace

int NeighbourhoodCode(ConstPlaneView plane, int x, int y) {
    static constexpr int dx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    static constexpr int dy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    const auto at = [&](int px, int py) {
        return px >= 0 && py >= 0 && px < plane.width && py < plane.height && plane.get(px, py);
    };
    int code = at(x, y) ? 256 : 0;
    for (int k = 0; k < 8; ++k)
        if (at(x + dx[k], y + dy[k])) code |= 1 << k;
    return code;
}

int SetNeighbours(int code) { return std::popcount(static_cast<unsigned>(code & 0xFF)); }

int Transitions(int code) {
    int r = 0;
    for (int k = 0; k < 8; ++k) r += ((code >> k) & 1) != ((code >> ((k + 1) & 7)) & 1);
    return r;
}

CellTable BuildCellTable(const CellRule& rule) {
    CellTable t{};
    for (int code = 0; code < 512; ++code) {
        const bool p = code & 256;
        const int n = SetNeighbours(code), z = 8 - n, r = Transitions(code);
        bool out;
        if (rule.erosion) {
            out = p && (n > rule.t || r > rule.u || (rule.keepResidues && n == 0));
        } else {
            out = p || (z <= rule.t && r <= rule.u);
        }
        t[static_cast<size_t>(code)] = out ? 255 : 0;
    }
    return t;
}

uint64_t ApplyCellRule(const CellRule& rule, const uint64_t (&nb)[9]) {
    return Evaluate(Compile(rule), nb);
}

Status ValidateBinaryFilter(const BinaryFilterSettings& s) {
    const int kind = static_cast<int>(s.kind);
    if (kind < 0 || kind > 9) return WrappedStatus(kInternalErrorClass, kInternalsFailure);
    if (kind <= 7 && (s.iterations < 1 || s.iterations > 100)) return Status(kBadIterations);
    if ((kind == 0 || kind == 4) && (s.edgeSpeed < 1 || s.edgeSpeed > 5)) return Status(kBadEdgeSpeed);
    return {};
}

BinaryFilterPlan PlanBinaryFilter(const BinaryFilterSettings& s) {
    BinaryFilterPlan plan;
    int passes = s.iterations;
    switch (s.kind) {
        case BinaryFilterKind::Erode: plan.rules = {{true, s.edgeSpeed + 2, 3}}; break;
        case BinaryFilterKind::KeepResidues:
            plan.rules = {{true, 6, 3, true}};
            plan.sequential = true;
            break;
        case BinaryFilterKind::SplitObjects: plan.rules = {{true, 7, 8}}; break;
        case BinaryFilterKind::ErodePreserveShape:
            plan.rules = {{true, 5, 3}, {true, 6, 3}, {true, 7, 3}};
            break;
        case BinaryFilterKind::Dilate: plan.rules = {{false, s.edgeSpeed + 2, 8}}; break;
        case BinaryFilterKind::DilateResidues: plan.rules = {{false, 7, 8}}; break;
        case BinaryFilterKind::DontMerge:
            plan.rules = {{false, 6, 3}};
            plan.sequential = true;
            break;
        case BinaryFilterKind::DilatePreserveShape:
            plan.rules = {{false, 5, 3}, {false, 6, 3}, {false, 7, 3}};
            break;
        case BinaryFilterKind::DeleteResidues:
            plan.rules = {{true, 0, 0}};
            passes = 1;
            break;
        case BinaryFilterKind::Boundary:
            plan.rules = {{true, 9, 0}};
            passes = 1;
            break;
    }
    const bool cycled = s.kind == BinaryFilterKind::ErodePreserveShape ||
                        s.kind == BinaryFilterKind::DilatePreserveShape;
    static constexpr int kCycle[6] = {0, 1, 1, 2, 1, 1};  // tables 5, 6, 6, 7, 6, 6
    for (int k = 0; k < std::max(passes, 0); ++k) plan.passRule.push_back(cycled ? kCycle[k % 6] : 0);
    return plan;
}

Status FilterPlane(const Dib& source, Dib& dest, const BinaryFilterSettings& settings,
                   Progress& progress) {
    if (Status v = ValidateBinaryFilter(settings); !v) return v;
    if (source.null() || source.bitCount() != 1) return WrappedStatus(kInternalErrorClass, kInternalsFailure);
    using namespace planewords;
    const BinaryFilterPlan plan = PlanBinaryFilter(settings);
    const int w = source.width(), h = source.height(), n = WordsPerRow(w);
    const size_t stride = source.stride();
    std::vector<W> a(static_cast<size_t>(n) * h), b(a.size());
    for (int y = 0; y < h; ++y) LoadRow(source.row(y), stride, a.data() + static_cast<size_t>(y) * n, n);
    for (int y = 0; y < h; ++y) a[static_cast<size_t>(y) * n + n - 1] &= TailMask(w);

    const std::vector<W> parallelCols = ColumnMask(n, 2, w - 3);
    const std::vector<W> sequentialCols = ColumnMask(n, 1, w - 4);
    std::vector<Compiled> rules;
    for (const CellRule& r : plan.rules) rules.push_back(Compile(r));
    progress.SetText(MessageText(22530), MessageText(kFilterText));
    bool cancel = false;
    const int passes = plan.passes();
    for (int pass = 0; pass < passes && !cancel; ++pass) {
        progress.SetRange(pass * 100 / passes, (pass + 1) * 100 / passes);
        const Compiled& c = rules[static_cast<size_t>(plan.passRule[static_cast<size_t>(pass)])];
        int polled = -1;
        if (!plan.sequential) {
            Pass(c, a.data(), b.data(), h, n, 2, h - 3, parallelCols.data(), ~W{0}, ~W{0},
                 progress, polled, cancel);
            std::swap(a, b);
            continue;
        }
        for (int f = 0; f < 4 && !cancel; ++f) {
            const W even = W{0x8888888888888888} >> kSubfieldEven[f];
            const W odd = W{0x8888888888888888} >> kSubfieldOdd[f];
            // The progress of a sequential pass is polled over its four sweeps.
            Pass(c, a.data(), b.data(), h, n, 2, h - 3, sequentialCols.data(), even, odd,
                 progress, polled, cancel);
            std::swap(a, b);
        }
    }
    if (cancel) return Status::Cancelled();
    Dib out;
    if (!dest.null() && dest.bitCount() == 1 && dest.width() == w && dest.height() == h)
        out = std::move(dest);
    else
        out = source;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = out.row(y);
        std::fill(row, row + stride, uint8_t{0});
        StoreRow(a.data() + static_cast<size_t>(y) * n, n, row, stride);
    }
    dest = std::move(out);
    return {};
}

Status RunBinaryFilter(ImageRecord& record, const BinaryFilterSettings& settings,
                       Progress& progress) {
    if (Status v = ValidateBinaryFilter(settings); !v) return v;
    const auto user = [](int i) { return i >= 0 && i < kUserOverlayCount; };
    if (!user(settings.source) || !user(settings.destination))
        return WrappedStatus(kInternalErrorClass, kInternalsFailure);
    const OverlayPlane& src = record.planes[static_cast<size_t>(settings.source)];
    if (!src.created()) return WrappedStatus(kWarningClass, kSourceMissing);
    OverlayPlane& dst = record.planes[static_cast<size_t>(settings.destination)];
    OverlayPlane backup = dst;
    if (!dst.created() && CreateOverlayPlane(record, settings.destination) != kPlaneCreated) {
        dst = std::move(backup);
        return WrappedStatus(kInternalErrorClass, kNoOverlay);
    }
    Status s = FilterPlane(src.hdib, dst.hdib, settings, progress);
    if (!s) {
        dst = std::move(backup);
        return s;
    }
    dst.fModified = 1;
    dst.fDisplayed = 1;
    return {};
}

}  // namespace orvel
