/*
 * Turns a worksheet into one byte image and back. Encoding appends header, titles and cell runs to
 * one growing vector and closes it with a CRC over the bytes before it. Decoding checks length,
 * magic and CRC first, then passes a single Reader through header, titles and columns in the order
 * they were written, so each stage starts where the one before stopped. Parsed data gathers in
 * local containers and reaches the sheet only after the last byte is accounted for, which is why a
 * fault leaves the sheet as it was.
 */
#include "core/worksheet/worksheet_wkz.h"

#include <array>
#include <cmath>
#include <cstring>

#include "core/base/bytes.h"
#include "core/base/msg.h"

namespace orvel {

namespace {

// 8 bytes of magic, 2 of version, 2 of flags, 8 of sheet size, 4 of number format and 8 for the
// two counts. A field added to the header has to change this sum, since the size check in
// CheckWkzFrame rests on it.
constexpr size_t kHeaderBytes = 32;
constexpr uint8_t kNumberCell = 1;
constexpr uint8_t kTextCell = 2;

// Built on the first call and kept. Entry i is the remainder after shifting i through eight bit
// steps: 128 shifts down to 1 in seven steps, and the eighth gives 0xEDB88320.
const std::array<uint32_t, 256>& CrcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

// The register starts with all bits set and is inverted at the end, so empty input gives 0.
uint32_t Crc32(const uint8_t* p, size_t n) {
    const auto& t = CrcTable();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = t[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

class Writer {
  public:
    void u8(uint8_t v) { out.push_back(v); }
    void u16(uint16_t v) {
        const size_t at = grow(2);
        PutLe16(&out[at], v);
    }
    void u32(uint32_t v) {
        const size_t at = grow(4);
        PutLe32(&out[at], v);
    }
    void f64(double v) {
        const size_t at = grow(8);
        PutLeDouble(&out[at], v);
    }
    void text(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    // Returns an index and not a pointer, because the resize may move the buffer.
    size_t grow(size_t n) {
        const size_t at = out.size();
        out.resize(at + n);
        return at;
    }
    std::vector<uint8_t> out;
};

// Reads fields with a check of every length against the bytes that are left.
class Reader {
  public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    size_t offset() const { return at_; }
    // Cannot wrap below zero, as the reads advance at_ only after comparing their length with this
    // value.
    size_t left() const { return n_ - at_; }
    bool u8(uint8_t& v) {
        if (left() < 1) return false;
        v = p_[at_++];
        return true;
    }
    bool u16(uint16_t& v) {
        if (left() < 2) return false;
        v = GetLe16(p_ + at_);
        at_ += 2;
        return true;
    }
    bool u32(uint32_t& v) {
        if (left() < 4) return false;
        v = GetLe32(p_ + at_);
        at_ += 4;
        return true;
    }
    bool f64(double& v) {
        if (left() < 8) return false;
        v = GetLeDouble(p_ + at_);
        at_ += 8;
        return true;
    }
    // The length is compared with what is left after its own four bytes, with no addition that
    // could overflow. A failure here can leave the position past the length, so callers take the
    // offset for their fault before they read.
    bool text(std::string& s) {
        uint32_t len;
        if (!u32(len) || len > left()) return false;
        s.assign(reinterpret_cast<const char*>(p_ + at_), len);
        at_ += len;
        return true;
    }

  private:
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
};

Status Fault(const std::string& what, size_t offset) {
    return Status(msg::PlainText, "The worksheet file is damaged or not a worksheet file: " + what +
                                      " at byte " + std::to_string(offset) + ".");
}

// Cells of one column as runs of consecutive rows: fn(first row, count).
template <class Fn>
void ForEachRun(const SheetColumn& col, Fn&& fn) {
    // Rows 2, 3, 4 and 7 give fn(2, 3) and fn(7, 1). This needs ForEachWord to report rows in
    // rising order; -1 in first means that no run is open yet.
    int first = -1, next = -1;
    col.ForEachWord([&](int row, double) {
        if (row != next) {
            if (first >= 0) fn(first, next - first);
            first = row;
        }
        next = row + 1;
    });
    // The last run has no later row to close it; an empty column makes no call.
    if (first >= 0) fn(first, next - first);
}

}  // namespace

uint32_t WkzChecksum(std::span<const uint8_t> bytes) {
    return Crc32(bytes.data(), bytes.size());
}

std::vector<uint8_t> EncodeWkz(const Worksheet& sheet) {
    Writer w;
    w.out.reserve(kHeaderBytes + sheet.CellCount() * 9 + 64);
    for (char c : kWkzMagic) w.u8(static_cast<uint8_t>(c));
    w.u16(kWkzVersion);
    w.u16(0);  // flags, none defined
    w.u32(static_cast<uint32_t>(sheet.columnCount()));
    w.u32(static_cast<uint32_t>(sheet.rowCount()));
    const WorksheetFormat& f = sheet.format();
    w.u8(static_cast<uint8_t>(f.sigDigits));
    w.u8(static_cast<uint8_t>(f.fracDigits));
    w.u8(static_cast<uint8_t>(f.format));
    w.u8(static_cast<uint8_t>(f.font));
    // The reader refuses column indices that do not rise, so this list and the next must come in
    // increasing order without repeats.
    const std::vector<int> titled = sheet.TitledColumns();
    w.u32(static_cast<uint32_t>(titled.size()));
    const std::vector<int> used = sheet.ColumnsInUse();
    w.u32(static_cast<uint32_t>(used.size()));
    for (int c : titled) {
        w.u32(static_cast<uint32_t>(c));
        w.text(sheet.ColumnTitle(c));
    }
    for (int c : used) {
        const SheetColumn& col = *sheet.FindColumn(c);
        uint32_t runs = 0;
        // The run count stands before the runs, so the column is walked twice: once to count, once
        // to write.
        ForEachRun(col, [&](int, int) { ++runs; });
        w.u32(static_cast<uint32_t>(c));
        w.u32(runs);
        ForEachRun(col, [&](int first, int count) {
            w.u32(static_cast<uint32_t>(first));
            w.u32(static_cast<uint32_t>(count));
            for (int r = first; r < first + count; ++r) {
                const double word = col.Word(r);
                if (cell_word::IsNumber(word)) {
                    w.u8(kNumberCell);
                    w.f64(word);
                } else {
                    w.u8(kTextCell);
                    w.text(col.Text(r));
                }
            }
        });
    }
    w.u32(Crc32(w.out.data(), w.out.size()));
    // out is a member, so a plain return would copy the whole image.
    return std::move(w.out);
}

namespace {

// The fixed fields that follow the magic.
struct WkzHeader {
    uint32_t columns = 0, rows = 0, titleCount = 0, columnCount = 0;
    uint8_t sig = 0, frac = 0, format = 0, font = 0;
};

// The magic and the checksum, which covers every byte before its own four.
Status CheckWkzFrame(std::span<const uint8_t> bytes) {
    if (bytes.size() < kHeaderBytes + 4) return Fault("the file is too short", 0);
    if (std::memcmp(bytes.data(), kWkzMagic, sizeof kWkzMagic) != 0)
        return Fault("the file does not begin with \"ORVELWKZ\"", 0);
    const size_t body = bytes.size() - 4;
    if (Crc32(bytes.data(), body) != GetLe32(bytes.data() + body))
        return Fault("the checksum does not match", body);
    return {};
}

// The frame has been checked, so the header is all there: only its values can be wrong.
Status ReadWkzHeader(Reader& r, const Worksheet& sheet, WkzHeader& h) {
    uint8_t skip;
    for (size_t i = 0; i < sizeof kWkzMagic; ++i) r.u8(skip);
    uint16_t version = 0, flags = 0;
    r.u16(version);
    r.u16(flags);
    if (version != kWkzVersion)
        return Fault("version " + std::to_string(version) + " is not supported", 8);
    if (flags != 0) return Fault("unknown flags", 10);
    r.u32(h.columns);
    r.u32(h.rows);
    // A file made from a smaller sheet is accepted; one that needs more columns or rows than this
    // sheet has is not.
    if (h.columns == 0 || h.columns > static_cast<uint32_t>(sheet.columnCount()) || h.rows == 0 ||
        h.rows > static_cast<uint32_t>(sheet.rowCount()))
        return Fault("the sheet size is out of range", 12);
    r.u8(h.sig);
    r.u8(h.frac);
    r.u8(h.format);
    r.u8(h.font);
    if (h.sig < 1 || h.sig > 17 || h.frac > 17 || h.format > 2 || h.font > 2)
        return Fault("the number format is out of range", 20);
    r.u32(h.titleCount);
    r.u32(h.columnCount);
    // Each title needs at least 8 bytes and each column 16, so bigger counts cannot be real.
    if (h.titleCount > r.left() / 8 || h.titleCount > h.columns)
        return Fault("the title count is out of range", 24);
    if (h.columnCount > r.left() / 16 || h.columnCount > h.columns)
        return Fault("the column count is out of range", 28);
    return {};
}

Status ReadWkzTitles(Reader& r, const WkzHeader& h, std::map<int, std::string>& titles) {
    // Starting at -1 lets column 0 pass, and the signed 64-bit type keeps the comparison from
    // turning -1 into a huge unsigned number.
    long long last = -1;
    for (uint32_t i = 0; i < h.titleCount; ++i) {
        const size_t at = r.offset();
        uint32_t c;
        std::string t;
        if (!r.u32(c) || !r.text(t)) return Fault("a title runs past the end", at);
        if (c >= h.columns || static_cast<long long>(c) <= last)
            return Fault("a title's column is out of order or range", at);
        last = c;
        // The strict order above makes the end the right hint and rules out duplicates. An empty
        // title is valid input but is not stored.
        if (!t.empty()) titles.emplace_hint(titles.end(), static_cast<int>(c), std::move(t));
    }
    return {};
}

Status ReadWkzCell(Reader& r, int row, SheetColumn& col) {
    const size_t cellAt = r.offset();
    uint8_t type;
    if (!r.u8(type)) return Fault("a cell runs past the end", cellAt);
    if (type == kNumberCell) {
        double v;
        if (!r.f64(v)) return Fault("a number runs past the end", cellAt);
        col.PutNumber(row, v);  // a NaN reads "Undefined"
    } else if (type == kTextCell) {
        std::string t;
        if (!r.text(t)) return Fault("a text runs past the end", cellAt);
        col.PutText(row, t);
    } else {
        return Fault("a cell has an unknown type", cellAt);
    }
    return {};
}

// Runs of consecutive rows, in increasing order and within the sheet.
Status ReadWkzRuns(Reader& r, uint32_t runs, const WkzHeader& h, SheetColumn& col) {
    // Lowest row the next run may start at: after first 2 and count 3 it is 5, so runs may touch
    // but not overlap.
    long long nextFree = 0;
    for (uint32_t k = 0; k < runs; ++k) {
        const size_t runAt = r.offset();
        uint32_t first, count;
        if (!r.u32(first) || !r.u32(count)) return Fault("a run runs past the end", runAt);
        // The smallest cell takes 5 bytes, a type and an empty text's length, so the count is
        // bounded before the loop starts. The sum is taken in 64 bits because two 32-bit values
        // could wrap past the row limit.
        if (count == 0 || count > r.left() / 5 || first < nextFree ||
            static_cast<uint64_t>(first) + count > h.rows)
            return Fault("a run's rows are out of order or range", runAt);
        for (uint32_t j = 0; j < count; ++j)
            if (Status s = ReadWkzCell(r, static_cast<int>(first + j), col); !s) return s;
        nextFree = static_cast<long long>(first) + count;
    }
    return {};
}

Status ReadWkzColumns(Reader& r, const WkzHeader& h, Worksheet::Columns& cols) {
    long long last = -1;
    for (uint32_t i = 0; i < h.columnCount; ++i) {
        const size_t at = r.offset();
        uint32_t c, runs;
        if (!r.u32(c) || !r.u32(runs)) return Fault("a column runs past the end", at);
        if (c >= h.columns || static_cast<long long>(c) <= last)
            return Fault("a column is out of order or range", at);
        // 13 bytes are one run header of 8 and the smallest cell of 5. A column with no runs is
        // refused, so the writer may list only columns that hold cells.
        if (runs == 0 || runs > r.left() / 13) return Fault("a column's run count is bad", at);
        last = c;
        if (c >= cols.size()) cols.resize(static_cast<size_t>(c) + 1);
        if (Status s = ReadWkzRuns(r, runs, h, cols[c]); !s) return s;
    }
    return {};
}

}  // namespace

Status DecodeWkz(std::span<const uint8_t> bytes, Worksheet& sheet) {
    if (Status s = CheckWkzFrame(bytes); !s) return s;
    // Ends before the CRC, so the trailer cannot be read as cell data.
    Reader r(bytes.data(), bytes.size() - 4);
    WkzHeader h;
    if (Status s = ReadWkzHeader(r, sheet, h); !s) return s;
    std::map<int, std::string> titles;
    if (Status s = ReadWkzTitles(r, h, titles); !s) return s;
    Worksheet::Columns cols;
    if (Status s = ReadWkzColumns(r, h, cols); !s) return s;
    // A matching CRC does not prove that the counts cover the whole body, so leftovers are a fault
    // as well.
    if (r.left() != 0) return Fault("unexpected bytes follow the last column", r.offset());

    // First change to the sheet; the fault returns above come before it.
    sheet.Assign(std::move(cols), std::move(titles));
    sheet.setFormat({h.sig, h.frac, h.format, h.font});
    return {};
}

}  // namespace orvel
