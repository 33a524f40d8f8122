#include "core/overlay/binary_filters.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/parallel.h"
#include "core/base/simd.h"
#include "core/overlay/overlay_status.h"
#include "core/overlay/plane_operations.h"
#include "core/overlay/plane_words.h"

namespace orvel {

namespace {

// Subfield k (1 … 4): the column residue mod 4 on even and on odd rows.
constexpr int kSubfieldEven[4] = {2, 1, 3, 0};
constexpr int kSubfieldOdd[4] = {0, 3, 1, 2};

using W = uint64_t;

// Bit-sliced sum of eight one-bit inputs: s[0] … s[3], least significant first.
__attribute__((always_inline)) inline void Count8(const W (&b)[8], W (&s)[4]) {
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
    bool countAlways;  // the count condition holds for every code (dilation with t ≥ 8)
    bool countNever;   // … for no code (erosion with t ≥ 8)
    int ringMode;      // 0: r > u never (u ≥ 8); 1: r > 0; 2: general
    W countMask[4];    // bits of the count threshold
    W ringMask[4];     // bits of u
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
    const W(&b)[8] = reinterpret_cast<const W(&)[8]>(nb);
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

// ---- Row kernels -------------------------------------------------------------------------
// A pass works on whole rows of words: for row y the nine code bits of every pixel come from
// nine word arrays (the rows below, at and above y, each as it is and shifted one pixel
// either way). The rule is a template, so its thresholds fold into a few Boolean operations,
// and each kernel is compiled twice, for AVX2 and for the baseline, chosen at run time.

struct RowArgs {
    const W* b[9];  // code bit k of word i is b[k][i]
    const W* col;   // columns the pass may change
    W rowMask;      // … and the pixels of this row it may change (subfields)
    W* out;
    int n;
};

template <int K>
__attribute__((always_inline)) inline W CountAbove(const W (&s)[4]) {  // n > K for a constant K
    if constexpr (K < 0) {
        return ~W{0};
    } else if constexpr (K >= 8) {
        return 0;
    } else {
        W gt = 0, eq = ~W{0};
        for (int i = 3; i >= 0; --i) {
            if ((K >> i) & 1) {
                eq &= s[i];
            } else {
                gt |= eq & s[i];
                eq &= ~s[i];
            }
        }
        return gt;
    }
}

template <bool Erosion, int T, int U, bool Keep>
__attribute__((always_inline)) inline W EvalRule(const W (&nb)[9]) {
    const W(&b)[8] = reinterpret_cast<const W(&)[8]>(nb);
    const W p = nb[8];
    constexpr int K =
        Erosion ? T : 7 - T;  // erosion keeps P when n > t; dilation sets it when n > 7 − t
    W count;
    if constexpr (K < 0 || K >= 8) {
        count = K < 0 ? ~W{0} : 0;
    } else {
        W s[4];
        Count8(b, s);
        count = CountAbove<K>(s);
    }
    W ring;  // r > u
    if constexpr (U >= 8) {
        ring = 0;
    } else if constexpr (U <= 0) {
        const W any = b[0] | b[1] | b[2] | b[3] | b[4] | b[5] | b[6] | b[7];
        const W all = b[0] & b[1] & b[2] & b[3] & b[4] & b[5] & b[6] & b[7];
        ring = any & ~all;
    } else {
        W x[8], s[4];
        for (int k = 0; k < 8; ++k) x[k] = b[k] ^ b[(k + 1) & 7];
        Count8(x, s);
        ring = CountAbove<U>(s);
    }
    if constexpr (Erosion) {
        W keep = p & (count | ring);
        if constexpr (Keep) keep |= p & ~(b[0] | b[1] | b[2] | b[3] | b[4] | b[5] | b[6] | b[7]);
        return keep;
    } else {
        return p | (count & ~ring);
    }
}

template <bool Erosion, int T, int U, bool Keep>
__attribute__((always_inline)) inline void RowBody(const RowArgs& a) {
    const W* __restrict b0 = a.b[0];
    const W* __restrict b1 = a.b[1];
    const W* __restrict b2 = a.b[2];
    const W* __restrict b3 = a.b[3];
    const W* __restrict b4 = a.b[4];
    const W* __restrict b5 = a.b[5];
    const W* __restrict b6 = a.b[6];
    const W* __restrict b7 = a.b[7];
    const W* __restrict b8 = a.b[8];
    const W* __restrict col = a.col;
    W* __restrict out = a.out;
    const W rowMask = a.rowMask;
    for (int i = 0; i < a.n; ++i) {
        const W nb[9] = {b0[i], b1[i], b2[i], b3[i], b4[i], b5[i], b6[i], b7[i], b8[i]};
        const W m = col[i] & rowMask;
        out[i] = (EvalRule<Erosion, T, U, Keep>(nb) & m) | (nb[8] & ~m);
    }
}

template <bool Erosion, int T, int U, bool Keep>
__attribute__((target("avx2"))) void RowAvx2(const RowArgs& a) {
    RowBody<Erosion, T, U, Keep>(a);
}

template <bool Erosion, int T, int U, bool Keep>
void RowBaseline(const RowArgs& a) {
    RowBody<Erosion, T, U, Keep>(a);
}

using RowFn = void (*)(const RowArgs&);

bool HasAvx2() {
    return UseAvx2();
}

template <bool Erosion, int U, bool Keep, int T = 0>
RowFn KernelFor(int t) {
    if constexpr (T > 9) {
        return nullptr;
    } else {
        if (t == T)
            return HasAvx2() ? &RowAvx2<Erosion, T, U, Keep> : &RowBaseline<Erosion, T, U, Keep>;
        return KernelFor<Erosion, U, Keep, T + 1>(t);
    }
}

template <bool Erosion, bool Keep>
RowFn KernelForU(const CellRule& r) {
    switch (r.u) {
        case 0:
            return KernelFor<Erosion, 0, Keep>(r.t);
        case 3:
            return KernelFor<Erosion, 3, Keep>(r.t);
        case 8:
            return KernelFor<Erosion, 8, Keep>(r.t);
        default:
            return nullptr;
    }
}

// The kernel of a rule, or null for a rule outside the compiled set (those of no filter kind).
RowFn KernelOf(const CellRule& r) {
    if (!r.erosion) return KernelForU<false, false>(r);
    return r.keepResidues ? KernelForU<true, true>(r) : KernelForU<true, false>(r);
}

// Any rule, evaluated with its thresholds at run time.
void RowGeneric(const Compiled& c, const RowArgs& a) {
    for (int i = 0; i < a.n; ++i) {
        W nb[9];
        for (int k = 0; k < 9; ++k) nb[k] = a.b[k][i];
        const W m = a.col[i] & a.rowMask;
        a.out[i] = (Evaluate(c, nb) & m) | (nb[8] & ~m);
    }
}

// Pixel x − 1 and x + 1 of a padded row (a zero word on either side), for every x.
void Shifted(const W* c, int n, W* left, W* right) {
    for (int i = 0; i < n; ++i) {
        left[i] = (c[i] >> 1) | (c[i - 1] << 63);
        right[i] = (c[i] << 1) | (c[i + 1] >> 63);
    }
}

// Three consecutive input rows as words, each as it is and shifted either way, kept in a
// ring: a pass reads each row once and holds no more than this.
class Window {
  public:
    Window(int n, int width)
        : n_(n), width_(width), buf_(static_cast<size_t>(3 * (3 * n + 2)), 0) {}
    W* c(int y) { return slot(y) + 1; }
    W* l(int y) { return slot(y) + n_ + 2; }
    W* r(int y) { return slot(y) + 2 * n_ + 2; }
    void Load(const Dib& plane, int y) {
        W* row = c(y);
        planewords::LoadRow(plane.row(y), plane.stride(), row, n_);
        row[n_ - 1] &= planewords::TailMask(width_);
        Shifted(row, n_, l(y), r(y));
    }

  private:
    W* slot(int y) {
        return buf_.data() + static_cast<size_t>(y % 3) * static_cast<size_t>(3 * n_ + 2);
    }
    int n_, width_;
    std::vector<W> buf_;
};

// Rows r0 … r1 − 1 of one pass from `in` to `out` (distinct planes): pixels of rows yLo … yHi
// under the column mask and the row-parity mask are recomputed, every other pixel is copied.
// Rows depend only on `in`, so any split of the rows gives the same plane.
void PassRows(const CellRule& rule, const Dib& in, Dib& out, int yLo, int yHi, const W* colMask,
              W evenMask, W oddMask, int r0, int r1) {
    const int w = in.width(), n = planewords::WordsPerRow(w);
    const size_t stride = in.stride();
    const RowFn kernel = KernelOf(rule);
    const Compiled generic = Compile(rule);
    Window win(n, w);
    std::vector<W> result(static_cast<size_t>(n));
    bool loaded = false;
    for (int y = r0; y < r1; ++y) {
        if (y < yLo || y > yHi) {
            std::memcpy(out.row(y), in.row(y), stride);
            continue;
        }
        if (!loaded) {
            win.Load(in, y - 1);
            win.Load(in, y);
            loaded = true;
        }
        win.Load(in, y + 1);
        RowArgs a{{win.l(y - 1), win.c(y - 1), win.r(y - 1), win.r(y), win.r(y + 1), win.c(y + 1),
                   win.l(y + 1), win.l(y), win.c(y)},
                  colMask,
                  (y & 1) ? oddMask : evenMask,
                  result.data(),
                  n};
        if (kernel)
            kernel(a);
        else
            RowGeneric(generic, a);
        uint8_t* o = out.row(y);
        std::memset(o, 0, stride);
        planewords::StoreRow(result.data(), n, o, stride);
    }
}

// One sweep over the rows on the worker threads, polling on the caller at every tenth row
// counted over the sweeps of a pass (`polled`, the count so far).
void Pass(const CellRule& rule, const Dib& in, Dib& out, int yLo, int yHi, const W* colMask,
          W evenMask, W oddMask, Progress& progress, int& polled, bool& cancel) {
    const int h = in.height();
    const int base = polled + 1;
    cancel = !ParallelRows(
        0, h, RowsForPixels(in.width(), 1 << 17), [&](int y) { return (base + y) % 10 == 0; },
        [&](int y) { return progress.Step(y, h); },
        [&](int y0, int y1) {
            PassRows(rule, in, out, yLo, yHi, colMask, evenMask, oddMask, y0, y1);
        });
    polled += h;
}

// Columns lo … hi as word masks.
std::vector<W> ColumnMask(int n, int lo, int hi) {
    std::vector<W> m(static_cast<size_t>(n), 0);
    for (int x = std::max(lo, 0); x <= hi; ++x)
        m[static_cast<size_t>(x >> 6)] |= W{1} << (63 - (x & 63));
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

int SetNeighbours(int code) {
    return std::popcount(static_cast<unsigned>(code & 0xFF));
}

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
    W out = 0;
    const W all = ~W{0};
    RowArgs a{{&nb[0], &nb[1], &nb[2], &nb[3], &nb[4], &nb[5], &nb[6], &nb[7], &nb[8]},
              &all,
              all,
              &out,
              1};
    if (const RowFn kernel = KernelOf(rule))
        kernel(a);
    else
        RowGeneric(Compile(rule), a);
    return out;
}

Status ValidateBinaryFilter(const BinaryFilterSettings& s) {
    const int kind = static_cast<int>(s.kind);
    if (kind < 0 || kind > 9)
        return WrappedStatus(msg::InternalError, msg::OverlaysInternalFailure);
    if (kind <= 7 && (s.iterations < 1 || s.iterations > 100))
        return Status(msg::BadBinaryIterations);
    if ((kind == 0 || kind == 4) && (s.edgeSpeed < 1 || s.edgeSpeed > 5))
        return Status(msg::BadEdgeSpeed);
    return {};
}

BinaryFilterPlan PlanBinaryFilter(const BinaryFilterSettings& s) {
    BinaryFilterPlan plan;
    int passes = s.iterations;
    switch (s.kind) {
        case BinaryFilterKind::Erode:
            plan.rules = {{true, s.edgeSpeed + 2, 3}};
            break;
        case BinaryFilterKind::KeepResidues:
            plan.rules = {{true, 6, 3, true}};
            plan.sequential = true;
            break;
        case BinaryFilterKind::SplitObjects:
            plan.rules = {{true, 7, 8}};
            break;
        case BinaryFilterKind::ErodePreserveShape:
            plan.rules = {{true, 5, 3}, {true, 6, 3}, {true, 7, 3}};
            break;
        case BinaryFilterKind::Dilate:
            plan.rules = {{false, s.edgeSpeed + 2, 8}};
            break;
        case BinaryFilterKind::DilateResidues:
            plan.rules = {{false, 7, 8}};
            break;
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
    for (int k = 0; k < std::max(passes, 0); ++k)
        plan.passRule.push_back(cycled ? kCycle[k % 6] : 0);
    return plan;
}

Status FilterPlane(const Dib& source, Dib& dest, const BinaryFilterSettings& settings,
                   Progress& progress) {
    if (Status v = ValidateBinaryFilter(settings); !v) return v;
    if (source.null() || source.bitCount() != 1)
        return WrappedStatus(msg::InternalError, msg::OverlaysInternalFailure);
    using namespace planewords;
    const BinaryFilterPlan plan = PlanBinaryFilter(settings);
    const int w = source.width(), h = source.height(), n = WordsPerRow(w);
    if (dest.null() || dest.bitCount() != 1 || dest.width() != w || dest.height() != h) {
        Dib fresh = DibCreate(w, h, 1);
        if (fresh.null()) return WrappedStatus(msg::Warning, msg::CantAllocateMemory);
        fresh.setColor(0, source.color(0));
        fresh.setColor(1, source.color(1));
        dest = std::move(fresh);
    }
    const std::vector<W> parallelCols = ColumnMask(n, 2, w - 3);
    const std::vector<W> sequentialCols = ColumnMask(n, 1, w - 4);
    progress.SetText(MessageText(msg::BinaryFilter), MessageText(msg::ApplyingBinaryFilter));
    bool cancel = false;
    const int passes = plan.passes();
    const int subfields = plan.sequential ? 4 : 1;
    // Sweeps go back and forth between the destination and a scratch plane (an eighth of a
    // byte a pixel), so that no sweep writes the plane it reads and rows can be shared out;
    // the first target is chosen so that the last sweep lands in the destination.
    const int sweeps = passes * subfields;
    Dib original, scratch;
    if (sweeps > 0 && &source == &dest) original = source;
    if (sweeps > 1) {
        scratch = DibCreate(w, h, 1);
        if (scratch.null()) return WrappedStatus(msg::Warning, msg::CantAllocateMemory);
    }
    const Dib* in = original.null() ? &source : &original;
    int sweep = 0;
    for (int pass = 0; pass < passes && !cancel; ++pass) {
        progress.SetRange(pass * 100 / passes, (pass + 1) * 100 / passes);
        const CellRule& rule =
            plan.rules[static_cast<size_t>(plan.passRule[static_cast<size_t>(pass)])];
        int polled = -1;
        for (int f = 0; f < subfields && !cancel; ++f, ++sweep) {
            const W even = plan.sequential ? W{0x8888888888888888} >> kSubfieldEven[f] : ~W{0};
            const W odd = plan.sequential ? W{0x8888888888888888} >> kSubfieldOdd[f] : ~W{0};
            Dib& out = (sweeps - 1 - sweep) % 2 == 0 ? dest : scratch;
            Pass(rule, *in, out, 2, h - 3,
                 plan.sequential ? sequentialCols.data() : parallelCols.data(), even, odd, progress,
                 polled, cancel);
            in = &out;
        }
    }
    if (passes == 0 && &source != &dest) dest = source;
    if (cancel) return Status::Cancelled();
    return {};
}

Status RunBinaryFilter(ImageRecord& record, const BinaryFilterSettings& settings,
                       Progress& progress) {
    if (Status v = ValidateBinaryFilter(settings); !v) return v;
    const auto user = [](int i) { return i >= 0 && i < kUserOverlayCount; };
    if (!user(settings.source) || !user(settings.destination))
        return WrappedStatus(msg::InternalError, msg::OverlaysInternalFailure);
    const OverlayPlane& src = record.planes[static_cast<size_t>(settings.source)];
    if (!src.created()) return WrappedStatus(msg::Warning, msg::SourceOverlayMissing);
    OverlayPlane& dst = record.planes[static_cast<size_t>(settings.destination)];
    OverlayPlane backup = dst;
    if (!dst.created() && CreateOverlayPlane(record, settings.destination) != kPlaneCreated) {
        dst = std::move(backup);
        return WrappedStatus(msg::InternalError, msg::UnableAllocateOverlay);
    }
    Status s = FilterPlane(src.bitmap, dst.bitmap, settings, progress);
    if (!s) {
        dst = std::move(backup);
        return s;
    }
    dst.modified = 1;
    dst.displayed = 1;
    return {};
}

}  // namespace orvel
