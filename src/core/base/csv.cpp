/*
 * Writes fields with the quoting their dialect needs, and reads them back with a scanner that
 * walks the text once. CsvReader::Next returns one line per call and keeps its place between calls
 * in pos_, the offset of the next unread character, and next_, the line number that goes with it.
 * Once an error is set, each later call returns false. Texts and numbers are not told apart while
 * reading: fields keep their raw text and a quoted mark, which IsCsvHeader and ParseCsvNumber
 * interpret afterwards.
 */
#include "core/base/csv.h"

#include <charconv>
#include <cmath>

#include "core/base/text_util.h"

namespace orvel {

void AppendCsvField(std::string& out, std::string_view text, const CsvDialect& dialect,
                    bool forceQuote) {
    const char sep = dialect.separator;
    bool quote = forceQuote;
    if (dialect.clipboard) {
        // A quote inside the text needs no quoting here, only one at the front, which the reader
        // could take for an opening quote: 5" pipe is written as it stands.
        quote = quote || (!text.empty() && text.front() == '"');
        for (char c : text)
            if (c == sep || c == '\n' || c == '\r') quote = true;
    } else {
        // An empty text is quoted so that it reads back as a text, not as a missing value.
        quote = quote || text.empty() || IsBlank(text.front()) || IsBlank(text.back());
        for (char c : text)
            if (c == sep || c == '"' || c == '\n' || c == '\r') quote = true;
    }
    if (!quote) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        // Inner quotes are doubled, so say "hi" is written as "say ""hi""".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void AppendCsvLine(std::string& out, const std::vector<std::string>& fields,
                   const CsvDialect& dialect) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += dialect.separator;
        AppendCsvField(out, fields[i], dialect);
    }
    out += '\n';
}

std::string CsvReal(double value) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

bool ParseCsvNumber(std::string_view field, double& value) {
    field = TrimBlanks(field);
    if (field.empty()) return false;
    if (field.front() == '+') field.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
    // The number must fill the whole field, so "12abc" fails, and so does "1e999", which is out of
    // range. `value` is left untouched on failure.
    if (ec != std::errc() || end != field.data() + field.size() || std::isnan(v)) return false;
    value = v;
    return true;
}

bool IsCsvHeader(const std::vector<CsvField>& fields) {
    for (const CsvField& f : fields) {
        // Quoted digits count as text, so a line holding "1","2" in quotes is a header.
        if (f.quoted) return true;
        double v;
        if (!TrimBlanks(f.text).empty() && !ParseCsvNumber(f.text, v)) return true;
    }
    return false;
}

CsvReader::CsvReader(std::string_view text, const CsvDialect& dialect)
    : text_(text), dialect_(dialect) {
    // The casts matter where char is signed: 0xEF would be negative and never compare equal.
    if (text_.size() >= 3 && static_cast<unsigned char>(text_[0]) == 0xEF &&
        static_cast<unsigned char>(text_[1]) == 0xBB &&
        static_cast<unsigned char>(text_[2]) == 0xBF)
        pos_ = 3;  // a byte-order mark from spreadsheet exports
}

bool CsvReader::Next(std::vector<CsvField>& fields) {
    fields.clear();
    if (!error_.empty() || pos_ >= text_.size()) return false;
    line_ = next_;
    const char sep = dialect_.separator;
    const size_t size = text_.size();
    // A tab that serves as the separator must not be skipped as a blank, or empty fields would
    // vanish.
    auto blank = [&](char c) { return IsBlank(c) && c != sep; };
    // The quoted text from just after an opening quote at `from`; `end` is set past the
    // closing quote, or to npos when the quote never closes.
    auto readQuoted = [&](size_t from, size_t& end, int& lines) {
        std::string q;
        lines = 0;
        size_t j = from;
        while (j < size) {
            const char c = text_[j++];
            if (c == '"') {
                if (j < size && text_[j] == '"') {
                    q += '"';
                    ++j;
                    continue;
                }
                end = j;
                return q;
            }
            if (c == '\n') ++lines;
            q += c;
        }
        end = std::string_view::npos;
        return q;
    };
    for (;;) {
        CsvField f;
        bool done = false;
        if (!dialect_.clipboard) {
            // Blanks before an opening quote belong to the layout, not the text.
            size_t p = pos_;
            while (p < size && blank(text_[p])) ++p;
            // pos_ has not moved yet, so when no quote follows, the leading blanks remain part of
            // the plain field.
            if (p < size && text_[p] == '"') {
                size_t end;
                int lines;
                f.text = readQuoted(p + 1, end, lines);
                if (end == std::string_view::npos) {
                    error_ = "a quoted field does not end";
                    return false;
                }
                // Line breaks inside the quotes still count as text lines, so later line numbers
                // stay right.
                next_ += lines;
                pos_ = end;
                while (pos_ < size && blank(text_[pos_])) ++pos_;
                if (pos_ < size && text_[pos_] != sep && text_[pos_] != '\n' &&
                    text_[pos_] != '\r') {
                    line_ = next_;
                    error_ = "text follows a closing quote";
                    return false;
                }
                f.quoted = done = true;
            }
        } else if (pos_ < size && text_[pos_] == '"') {
            size_t end;
            int lines;
            std::string q = readQuoted(pos_ + 1, end, lines);
            // When the closing quote is not followed by a separator or line end, pos_ stays put
            // and the field is read again as plain text, quotes included: "a"b keeps both quotes.
            if (end != std::string_view::npos &&
                (end == size || text_[end] == sep || text_[end] == '\n' || text_[end] == '\r')) {
                f.text = std::move(q);
                next_ += lines;
                pos_ = end;
                f.quoted = done = true;
            }
        }
        if (!done) {
            const size_t begin = pos_;
            while (pos_ < size && text_[pos_] != sep && text_[pos_] != '\n') ++pos_;
            f.text.assign(text_.substr(begin, pos_ - begin));
            while (!f.text.empty() && f.text.back() == '\r') f.text.pop_back();
        }
        fields.push_back(std::move(f));
        // A plain field runs on to the "\n" and drops its trailing "\r", so only a quoted field
        // stops here. "\r\n" is taken as one line end.
        if (pos_ < size && text_[pos_] == '\r') {  // after a quoted field
            ++pos_;
            if (pos_ < size && text_[pos_] == '\n') ++pos_;
            ++next_;
            return true;
        }
        // A final "\n" adds no empty line, because the next call finds pos_ at the end. A final
        // separator does add an empty field: "a," gives two.
        if (pos_ >= size || text_[pos_] == '\n') {
            ++pos_;
            ++next_;
            return true;
        }
        ++pos_;  // the separator
    }
}

}  // namespace orvel
