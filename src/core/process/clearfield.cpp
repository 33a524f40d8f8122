/*
 * Evens out the brightness of an 8-bit grey image by dividing it by a clearfield image and
 * stretching the ratios back onto the grey range the image itself used. CorrectByClearfield does
 * this in two row-parallel passes: the first fills a ratio table and a histogram,
 * ClearfieldRangeOf turns the histogram into two levels, and the second writes the output. When
 * there is no clearfield, MakePseudoClearfield builds one from the image's own cell maxima, joined
 * by DrawPseudoLine first down the grid columns and then along the rows. ApplyClearfield and
 * MakePseudoClearfieldRecord wrap these for open images and hand over a result only on success.
 */
#include "core/process/clearfield.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "core/base/field_checks.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/parallel.h"
#include "core/base/string_table.h"
#include "core/process/duplicate.h"
#include "core/process/result_record.h"

namespace orvel {
namespace {

// The text names the axis and the bounds of a valid number of divisions.
MessageArg DivisionsArg(const char* axis) {
    // The bounds repeat the 2 and 8 tested by MakePseudoClearfieldUnguarded and ReadDivisions and
    // shown by DivisionsWarningText, so they have to change together.
    return MessageArg::List({axis, 2, 8});
}
// Compared with a strict "greater than", so it takes 21 pixels to reach a range end; a handful of
// stray dark or bright pixels cannot stretch the range.
constexpr int kRangeCount = 20;

}  // namespace

// Each end is found by summing inwards from its side until the sum passes the limit. With 15
// pixels at level 40 and 10 at level 41, the sums are 15 and then 25, so lo is 41. An image whose
// pixels all share one level gives lo = hi and fails, as does an empty histogram, where both stay
// −1; `out` is then left alone.
Status ClearfieldRangeOf(const std::array<uint32_t, 256>& counts, ClearfieldRange& out) {
    int lo = -1, hi = -1;
    uint64_t sum = 0;
    for (int v = 1; v <= 254 && lo < 0; ++v) {
        sum += counts[static_cast<size_t>(v)];
        if (sum > kRangeCount) lo = v;
    }
    sum = 0;
    for (int v = 254; v >= 1 && hi < 0; --v) {
        sum += counts[static_cast<size_t>(v)];
        if (sum > kRangeCount) hi = v;
    }
    if (lo < 0 || hi < 0 || hi <= lo)
        return Status(msg::ImageError, MessageText(msg::InsufficientDynamicRange));
    out = {lo, hi};
    return {};
}

static Status CorrectByClearfieldUnguarded(const Dib& image, const Dib& clearfield, Dib& result,
                                           Progress& progress) {
    if (!DibIsGray8(image)) return Status(msg::ClearfieldImageNotMono);
    if (!DibIsGray8(clearfield)) return Status(msg::ClearfieldNotMono);
    const int w = std::min(image.width(), clearfield.width());
    const int h = std::min(image.height(), clearfield.height());
    // Limits the polled rows to at most 19 a pass: for h = 480 this is 26, so rows 0, 26 … 468 are
    // polled.
    const int every = h / 19 + 1;
    std::vector<float> ratio;
    Dib out = DibCreate(w, h, 8);
    try {
        ratio.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    } catch (const std::bad_alloc&) {
        return Status(msg::InsufficientMemory);
    }
    if (out.null()) return Status(msg::InsufficientMemory);
    std::array<uint32_t, 256> counts{};

    progress.SetText(MessageText(msg::ClearfieldCorrection), MessageText(msg::DividingImages));
    // Bands count into their own tables (integer sums, so the order they are added in does
    // not matter); a zero clearfield run anywhere fails the whole correction.
    std::mutex mutex;
    bool zeroRun = false;
    const auto polls = [&](int y) { return y % every == 0; };
    const int grain = RowsForPixels(w);
    if (!ParallelRows(
            0, h, grain, polls,
            [&](int y) { return progress.Step(y, 2 * static_cast<int64_t>(h)); },
            [&](int y0, int y1) {
                // A table for each band means the mutex is taken once at the band's end rather
                // than for every pixel.
                std::array<uint32_t, 256> local{};
                for (int y = y0; y < y1; ++y) {
                    const uint8_t* g = image.row(y);
                    const uint8_t* c = clearfield.row(y);
                    float* q = ratio.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
                    for (int x = 0; x < w; ++x) {
                        int cv = c[x];
                        if (cv == 0) {
                            // Neighbours are read from the clearfield itself, never from a
                            // substituted value. In 80 0 0 90 the first zero takes 80 and the
                            // second, whose left neighbour is also 0, takes 90. At either end of a
                            // row there is only one neighbour, so two zeros there are enough to
                            // fail.
                            if (x > 0) cv = c[x - 1];
                            if (cv == 0 && x < w - 1) cv = c[x + 1];
                            if (cv == 0) {
                                std::lock_guard lock(mutex);
                                zeroRun = true;
                                // The band's counts are dropped here, which does no harm because
                                // zeroRun ends the correction before the counts are used.
                                return;
                            }
                        }
                        const float r = static_cast<float>(g[x]) / static_cast<float>(cv);
                        if (r > 1.0f) {
                            q[x] = 1.0f;
                        } else {
                            q[x] = r;
                            // The histogram counts the image's own level, not the ratio; a ratio
                            // of exactly 1 still counts.
                            ++local[g[x]];
                        }
                    }
                }
                std::lock_guard lock(mutex);
                for (size_t i = 0; i < 256; ++i) counts[i] += local[i];
            }))
        return Status::Cancelled();
    // A fault of the chosen clearfield, not of the program: a warning.
    if (zeroRun) return Status(msg::Warning, MessageText(msg::ClearfieldPixelZero));
    ClearfieldRange range;
    if (Status s = ClearfieldRangeOf(counts, range); !s) return s;

    progress.SetText(MessageText(msg::ClearfieldCorrection), MessageText(msg::RemappingImage));
    const auto lo = static_cast<float>(range.lo);
    const auto span = static_cast<float>(range.hi - range.lo);
    if (!ParallelRows(
            0, h, grain, polls,
            [&](int y) {
                // Progress continues from h, since the two passes share one scale of 2h steps.
                return progress.Step(h + static_cast<int64_t>(y), 2 * static_cast<int64_t>(h));
            },
            [&](int y0, int y1) {
                for (int y = y0; y < y1; ++y) {
                    const float* q = ratio.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
                    uint8_t* o = out.row(y);
                    for (int x = 0; x < w; ++x) {
                        const float v = std::clamp(lo + span * q[x], 0.0f, 255.0f);
                        // The cast drops the fraction: with lo = 20, hi = 219 and ratio 0.5, v is
                        // 119.5 and the pixel becomes 119.
                        o[x] = static_cast<uint8_t>(static_cast<int>(v));
                    }
                }
            }))
        return Status::Cancelled();
    result = std::move(out);
    return {};
}

// Memory runs out only in allocations made before anything is committed, so the
// inputs are still as they were.
Status CorrectByClearfield(const Dib& image, const Dib& clearfield, Dib& result,
                           Progress& progress) {
    try {
        return CorrectByClearfieldUnguarded(image, clearfield, result, progress);
    } catch (const std::bad_alloc&) {
        return Status(msg::InsufficientMemory);
    }
}

// Needs nx of at least 2, or the division is by zero. For w = 640 and nx = 5, column 2 lies at 160
// and column 5 at 640, which is lowered to 639 because it indexes a real pixel.
int PseudoControlColumn(int w, int nx, int j) {
    const int x = static_cast<int>(static_cast<int64_t>(w) * (j - 1) / (nx - 1));
    return x >= w ? w - 1 : x;
}

// Not lowered like the columns: for h = 480 and ny = 5 the last row is 480, so the buffer drawn
// into needs at least h + 1 entries.
int PseudoControlRow(int h, int ny, int i) {
    return static_cast<int>(static_cast<int64_t>(h) * (i - 1) / (ny - 1));
}

// Steps along the longer axis and moves the shorter one whenever the error goes negative. From (0,
// 10) to (4, 12), major is 4 and minor 2, and the levels written are 10, 10, 11, 11, 12.
void DrawPseudoLine(int a, int u, int b, int w, uint8_t* buf) {
    const int dp = b - a, dl = w - u;
    const int sp = dp > 0 ? 1 : (dp < 0 ? -1 : 0);
    const int sl = dl > 0 ? 1 : (dl < 0 ? -1 : 0);
    const int ap = std::abs(dp), al = std::abs(dl);
    const bool positionMajor = ap >= al;
    const int major = std::max(ap, al), minor = std::min(ap, al);
    int err = major;
    int p = a, l = u;
    buf[p] = static_cast<uint8_t>(l);
    for (int k = 0; k < major; ++k) {
        err -= 2 * minor;
        if (err < 0) {
            err += 2 * major;
            p += sp;
            l += sl;
        } else if (positionMajor) {
            p += sp;
        } else {
            l += sl;
        }
        // Written after every step, so a steep line overwrites a position until it moves on: from
        // (0, 10) to (1, 13), position 0 ends at 11 and position 1 at 13.
        buf[p] = static_cast<uint8_t>(l);
    }
}

static Status MakePseudoClearfieldUnguarded(Dib& image, int nx, int ny, Progress& progress) {
    if (image.bitCount() != 8) return Status(msg::Requires8BitTypo);
    if (nx < 2 || nx > 8) return Status(msg::InvalidDivisions, DivisionsArg("X"));
    if (ny < 2 || ny > 8) return Status(msg::InvalidDivisions, DivisionsArg("Y"));
    const int w = image.width(), h = image.height();
    progress.SetText(MessageText(msg::ApplyingPseudoClearfield));
    Dib work = image;

    // Cell maxima, cell (i, j) counted from the bottom-left; leftover rows and columns at
    // the top and right belong to no cell.
    const int ch = h / ny, cw = w / nx;
    // Maxima are tied to control points that spread to the image edges, not to cell centres: for w
    // = 640 and nx = 5, the second cell covers columns 128 … 255 but its point is column 160.
    std::array<std::array<int, 8>, 8> cell{};
    SubProgress first(progress, 0, 30);
    for (int i = 0; i < ny; ++i) {
        if (first.Step(i, ny)) return Status::Cancelled();
        for (int y = i * ch; y < (i + 1) * ch; ++y) {
            const uint8_t* row = work.row(y);
            for (int j = 0; j < nx; ++j) {
                int m = cell[static_cast<size_t>(i)][static_cast<size_t>(j)];
                for (int x = j * cw; x < (j + 1) * cw; ++x) m = std::max(m, int{row[x]});
                cell[static_cast<size_t>(i)][static_cast<size_t>(j)] = m;
            }
        }
    }

    // Down each grid column: the profile holds the last control row, which lies at H.
    std::vector<uint8_t> profile(static_cast<size_t>(std::max(w, h)) + 5);
    for (int j = 1; j <= nx; ++j) {
        for (int i = 1; i < ny; ++i)
            DrawPseudoLine(PseudoControlRow(h, ny, i),
                           cell[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)],
                           PseudoControlRow(h, ny, i + 1),
                           cell[static_cast<size_t>(i)][static_cast<size_t>(j - 1)],
                           profile.data());
        // The maxima are complete by now, so overwriting pixels of `work` cannot affect them. Only
        // entries 0 … h − 1 of the profile are copied; the one at h just anchors the last line.
        const int x = PseudoControlColumn(w, nx, j);
        for (int y = 0; y < h; ++y) work.row(y)[x] = profile[static_cast<size_t>(y)];
    }

    // Along every row, through the grid columns' values.
    SubProgress second(progress, 30, 100);
    std::array<int, 8> xs{}, levels{};
    for (int j = 1; j <= nx; ++j) xs[static_cast<size_t>(j - 1)] = PseudoControlColumn(w, nx, j);
    for (int y = 0; y < h; ++y) {
        if (y % 10 == 0 && second.Step(y, h)) return Status::Cancelled();
        uint8_t* row = work.row(y);
        // The first grid column is 0 and the last w − 1, so the lines drawn from these levels
        // replace every pixel of the row and nothing of the source image remains.
        for (int j = 0; j < nx; ++j)
            levels[static_cast<size_t>(j)] = row[xs[static_cast<size_t>(j)]];
        for (int j = 0; j + 1 < nx; ++j)
            DrawPseudoLine(xs[static_cast<size_t>(j)], levels[static_cast<size_t>(j)],
                           xs[static_cast<size_t>(j + 1)], levels[static_cast<size_t>(j + 1)], row);
    }
    // Reached only after the last row, so a cancel in either stage leaves the caller's image
    // unchanged.
    image = std::move(work);
    return {};
}

Status MakePseudoClearfield(Dib& image, int nx, int ny, Progress& progress) {
    try {
        return MakePseudoClearfieldUnguarded(image, nx, ny, progress);
    } catch (const std::bad_alloc&) {
        return Status(msg::InsufficientMemory);
    }
}

// `out` is written only when the text passes the check, so a refused entry keeps the caller's
// previous value.
Status ReadDivisions(const std::string& text, const char* axis, int& out) {
    const auto v = CheckIntegerInRange(text, 2, 8);
    if (!v) return Status(msg::InvalidDivisions, DivisionsArg(axis));
    out = *v;
    return {};
}

std::string DivisionsWarningText(const char* axis) {
    const char* format = LookupString(msg::InvalidDivisions);
    // Without a format string in the table, the message is built from the axis name alone.
    if (!format) return MessageText(msg::InvalidDivisions, axis);
    return FormatMessageArgs(format, {MessageArg(axis), MessageArg(2), MessageArg(8)});
}

Status MakePseudoClearfieldRecord(const ImageRecord& image, int nx, int ny, Progress& progress,
                                  ImageRecord& out) {
    // Stricter than MakePseudoClearfield, which tests only the bit depth.
    if (!DibIsGray8(image.image)) return Status(msg::ClearfieldImageNotMono);
    if (nx < 2 || nx > 8) return Status(msg::InvalidDivisions, "X");
    if (ny < 2 || ny > 8) return Status(msg::InvalidDivisions, "Y");
    ImageRecord duplicate;
    if (Status s = DuplicateImage(image, duplicate); !s) return s;
    // The field is drawn in its own Dib because ResultRecord still needs the duplicate's record;
    // `out` is assigned once nothing can fail any more.
    Dib field = duplicate.image;
    if (Status s = MakePseudoClearfield(field, nx, ny, progress); !s) return s;
    out = ResultRecord(duplicate, std::move(field));
    out.hasFile = 0;
    return {};
}

Status ApplyClearfield(ImageDocument& image, const ImageDocument& clearfield,
                       const ClearfieldOptions& options, Prompter& prompter, Progress& progress) {
    // Both images are checked before the prompt, so nobody is asked to confirm a correction that
    // would then be refused.
    if (!DibIsGray8(image.record().image)) return Status(msg::ClearfieldImageNotMono);
    if (!DibIsGray8(clearfield.record().image)) return Status(msg::ClearfieldNotMono);
    if (!ConfirmReplacing(image.record(), msg::ClearfieldModifiesImage,
                          options.confirmModifications, prompter))
        return Status::Cancelled();
    Dib result;
    if (Status s =
            CorrectByClearfield(image.record().image, clearfield.record().image, result, progress);
        !s)
        return s;
    // The document changes only here, after both inputs have been read, which is why the image may
    // also serve as its own clearfield.
    ReplaceWithResult(image, std::move(result));
    return {};
}

}  // namespace orvel
