/*
 * Keeps the cells of one column in one of two layouts and switches between them as the column
 * fills or empties. In the dense layout words_ is indexed by row; in the sparse one words_[i]
 * belongs to row rows_[i], so both vectors must change together. Single writes pass through Store,
 * which finds the place with Slot and keeps count_ and texts_ right. Writers finish with Settle,
 * which trims the column and chooses the layout from count_, so a wrong count would lead to a
 * wrong choice.
 */
#include "core/worksheet/sheet_column.h"

#include <algorithm>

namespace orvel {

namespace {

using cell_word::Holds;
using cell_word::kEmptyBits;
using cell_word::kTextBits;
using cell_word::kUndefinedBits;

// Below this many rows a column is dense whatever it holds: 4 KB is less than the bookkeeping
// of a sorted list would save.
constexpr size_t kDenseFloor = 512;

// Dense costs 8 bytes a row, sparse 12 a cell: a dense column turns sparse when it spans more
// than 3 rows per cell, a sparse one dense when it spans at most 1.5; the gap between the two
// keeps a column that hovers near one ratio from changing kind on every write.
bool TooSparseForDense(size_t rows, size_t cells) {
    // A column spanning 900 rows turns sparse when it falls to 299 cells (900 > 897) and dense
    // again when it reaches 600 (1800 <= 1800). Between those counts it keeps the layout it has.
    return rows > kDenseFloor && rows > 3 * cells;
}
bool FullEnoughForDense(size_t rows, size_t cells) {
    return rows <= kDenseFloor || 2 * rows <= 3 * cells;
}

const double kEmpty = cell_word::Word(kEmptyBits);

}  // namespace

double SheetColumn::Word(int row) const {
    if (row < 0) return kEmpty;
    if (dense_) return static_cast<size_t>(row) < words_.size() ? words_[row] : kEmpty;
    // In the sparse layout the position found in rows_, not the row number, is the index into
    // words_.
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), row);
    return it != rows_.end() && *it == row ? words_[static_cast<size_t>(it - rows_.begin())]
                                           : kEmpty;
}

// The row is needed besides the word because a text word is only a marker; the string is looked up
// in texts_ by row. An empty word gives the monostate cell, which differs from a text cell holding
// an empty string.
Cell SheetColumn::CellOf(int row, double word) const {
    if (cell_word::IsNumber(word)) return word;
    if (Holds(word, kUndefinedBits)) return std::string(cell_word::kUndefinedText);
    if (Holds(word, kTextBits)) {
        const auto it = texts_.find(row);
        return it == texts_.end() ? std::string() : it->second;
    }
    return {};
}

Cell SheetColumn::At(int row) const {
    return CellOf(row, Word(row));
}

std::string SheetColumn::Text(int row) const {
    const double word = Word(row);
    if (Holds(word, kUndefinedBits)) return std::string(cell_word::kUndefinedText);
    if (!Holds(word, kTextBits)) return {};
    const auto it = texts_.find(row);
    return it == texts_.end() ? std::string() : it->second;
}

// A new slot is created empty and count_ is left alone; Store sees the empty word and counts the
// cell. The reference is good until the next change to words_.
double& SheetColumn::Slot(int row) {
    const size_t r = static_cast<size_t>(row);
    if (dense_) {
        if (r < words_.size()) return words_[r];
        // Growing to a far row would leave the column mostly empty words.
        if (TooSparseForDense(r + 1, count_ + 1)) {
            // After the switch control falls through to the sparse insertion below. A first cell
            // in row 1000 of an empty column takes this path, since 1001 rows for one cell is too
            // sparse.
            MakeSparse();
        } else {
            words_.resize(r + 1, kEmpty);
            return words_[r];
        }
    }
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), row);
    // The index is taken before the insertion, which invalidates the iterator, and serves to
    // insert into words_ at the same position.
    const auto i = it - rows_.begin();
    if (it == rows_.end() || *it != row) {
        rows_.insert(it, row);
        words_.insert(words_.begin() + i, kEmpty);
    }
    return words_[static_cast<size_t>(i)];
}

// The word must not be the empty one, or count_ would include a cell that is not there. When a
// text replaces a text the old string stays for PutText to overwrite.
void SheetColumn::Store(int row, double word) {
    double& slot = Slot(row);
    if (Holds(slot, kEmptyBits))
        ++count_;
    else if (Holds(slot, kTextBits) && !Holds(word, kTextBits))
        texts_.erase(row);
    slot = word;
}

void SheetColumn::PutNumber(int row, double value) {
    Store(row, cell_word::NumberWord(value));
    Settle();
}

void SheetColumn::PutText(int row, std::string_view text) {
    if (text == cell_word::kUndefinedText) {
        Store(row, cell_word::Word(kUndefinedBits));
    } else {
        Store(row, cell_word::Word(kTextBits));
        texts_.insert_or_assign(row, std::string(text));
    }
    Settle();
}

void SheetColumn::Put(int row, const Cell& cell) {
    if (const double* d = std::get_if<double>(&cell))
        PutNumber(row, *d);
    else if (const std::string* s = std::get_if<std::string>(&cell))
        PutText(row, *s);
    else
        Erase(row, row);
}

void SheetColumn::PutNumbers(int first, const double* values, int count) {
    if (count <= 0) return;
    const size_t end = static_cast<size_t>(first) + static_cast<size_t>(count);
    // The layout is decided once for the whole block, before any growth, so a block far below the
    // last cell does not first allocate all the rows between.
    if (dense_ && end > words_.size() && TooSparseForDense(end, count_ + count)) MakeSparse();
    if (dense_) {
        if (end > words_.size()) words_.resize(end, kEmpty);
        double* w = words_.data() + first;
        // The loop writes numbers and adds no texts, so if there are none at the start the lookup
        // for old strings can be skipped throughout.
        const bool texts = !texts_.empty();
        for (int i = 0; i < count; ++i) {
            if (Holds(w[i], kEmptyBits))
                ++count_;
            else if (texts && Holds(w[i], kTextBits))
                texts_.erase(first + i);
            w[i] = cell_word::NumberWord(values[i]);
        }
    } else {
        for (int i = 0; i < count; ++i) Store(first + i, cell_word::NumberWord(values[i]));
    }
    Settle();
}

void SheetColumn::Erase(int first, int last) {
    // Clipping to the used rows lets callers pass any range; an empty column gives last = -1 and
    // returns here.
    first = std::max(first, 0);
    last = std::min(last, usedRows() - 1);
    if (first > last) return;
    if (dense_) {
        for (int r = first; r <= last; ++r) {
            double& w = words_[static_cast<size_t>(r)];
            if (Holds(w, kEmptyBits)) continue;
            if (Holds(w, kTextBits)) texts_.erase(r);
            w = kEmpty;
            --count_;
        }
    } else {
        const auto lo = std::lower_bound(rows_.begin(), rows_.end(), first);
        const auto hi = std::upper_bound(lo, rows_.end(), last);
        const auto i = lo - rows_.begin(), j = hi - rows_.begin();
        // Texts are removed by row number, while rows_ and words_ are cut by the positions i to j,
        // which are taken before the erasures invalidate the iterators.
        texts_.erase(texts_.lower_bound(first), texts_.upper_bound(last));
        count_ -= static_cast<size_t>(j - i);
        rows_.erase(lo, hi);
        words_.erase(words_.begin() + i, words_.begin() + j);
    }
    Settle();
}

// A row at or past the end of the column has nothing below it to move, so the call does nothing.
// The words and the texts are moved separately, and both must follow the same rule.
void SheetColumn::ShiftRows(int row, long long count) {
    if (count == 0 || row < 0 || row >= usedRows()) return;
    if (dense_) {
        if (count > 0) {
            words_.insert(words_.begin() + row, static_cast<size_t>(count), kEmpty);
        } else {
            // Fewer rows are removed when the column ends first: with 12 rows, row 10 and count
            // -5, two words go.
            const size_t n = std::min<size_t>(static_cast<size_t>(-count), words_.size() - row);
            const auto b = words_.begin() + row, e = b + static_cast<std::ptrdiff_t>(n);
            count_ -= static_cast<size_t>(
                std::count_if(b, e, [](double w) { return !Holds(w, kEmptyBits); }));
            words_.erase(b, e);
        }
    } else {
        auto lo = std::lower_bound(rows_.begin(), rows_.end(), row);
        if (count < 0) {
            const long long end = row - count;  // first row that stays
            const auto hi =
                std::lower_bound(lo, rows_.end(), end, [](int r, long long e) { return r < e; });
            const auto i = lo - rows_.begin(), j = hi - rows_.begin();
            count_ -= static_cast<size_t>(j - i);
            words_.erase(words_.begin() + i, words_.begin() + j);
            lo = rows_.erase(lo, hi);
        }
        // Each row moves by the same amount, so rows_ stays ascending. For a removal the rows that
        // would collide have been erased above.
        for (auto it = lo; it != rows_.end(); ++it) *it = static_cast<int>(*it + count);
    }
    if (!texts_.empty()) {
        std::map<int, std::string> moved;
        // With row 10 and count -3, texts in rows 10 to 12 are dropped and the one in row 13 moves
        // to 10. Keys are rebuilt in ascending order, so the end is the right hint for each
        // insertion.
        for (auto& [r, t] : texts_) {
            if (r < row)
                moved.emplace_hint(moved.end(), r, std::move(t));
            else if (count > 0 || r >= row - count)
                moved.emplace_hint(moved.end(), static_cast<int>(r + count), std::move(t));
        }
        texts_ = std::move(moved);
    }
    Settle();
}

void SheetColumn::Settle() {
    // In a dense column usedRows() is the size of words_, so trailing empty words would report
    // rows that hold nothing.
    if (dense_) {
        while (!words_.empty() && Holds(words_.back(), kEmptyBits)) words_.pop_back();
        if (words_.empty()) {
            words_ = {};  // an emptied column gives its memory back
        } else if (TooSparseForDense(words_.size(), count_)) {
            MakeSparse();
        }
    } else if (rows_.empty()) {
        *this = SheetColumn();
    } else if (FullEnoughForDense(static_cast<size_t>(usedRows()), count_)) {
        MakeDense();
    }
}

void SheetColumn::MakeSparse() {
    std::vector<int> rows;
    std::vector<double> words;
    rows.reserve(count_);
    words.reserve(count_);
    // ForEachWord reads words_ according to dense_, so the new lists are built aside and the
    // members and the flag change after the walk.
    ForEachWord([&](int r, double w) {
        rows.push_back(r);
        words.push_back(w);
    });
    rows_ = std::move(rows);
    words_ = std::move(words);
    dense_ = false;
}

void SheetColumn::MakeDense() {
    // The size comes from usedRows(), which still reads the last entry of rows_ here, so rows_ and
    // dense_ must change later.
    std::vector<double> words(static_cast<size_t>(usedRows()), kEmpty);
    for (size_t i = 0; i < rows_.size(); ++i) words[static_cast<size_t>(rows_[i])] = words_[i];
    words_ = std::move(words);
    rows_ = {};
    dense_ = true;
}

// Two columns in different layouts can be equal, since the other side is read through Word. Equal
// counts make one walk enough: if every cell here has its match there, the other column has no
// cell left over. Comparing bits tells 0 from -0 and treats two missing values as equal.
bool SheetColumn::SameCells(const SheetColumn& o) const {
    if (count_ != o.count_ || usedRows() != o.usedRows() || texts_ != o.texts_) return false;
    bool same = true;
    ForEachWord([&](int r, double w) {
        same = same && std::bit_cast<uint64_t>(w) == std::bit_cast<uint64_t>(o.Word(r));
    });
    return same;
}

}  // namespace orvel
