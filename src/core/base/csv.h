#pragma once
// The one reader and writer of comma- (or tab-) separated text: worksheet files, the
// worksheet's clipboard text and the batch tool's tables all go through it.
//
// A field is quoted with '"' and a quote inside it doubled; a quoted field may hold the
// separator and line breaks. Lines end with "\n" or "\r\n". Numbers are written in their
// shortest form that reads back as exactly the same double, with "." as the decimal point.
//
// Two dialects:
// - CSV (the default): a field is quoted when it holds the separator, a quote or a line
//   break, begins or ends with a blank, is empty where emptiness matters, or when the caller
//   asks (a text that would read back as a number). Reading allows blanks around a quoted
//   field; anything else after a closing quote, or a quote that never closes, is an error.
// - Clipboard text, as spreadsheets put it on the clipboard: only a field that holds the
//   separator or a line break or begins with a quote is quoted, and on reading a quote makes a
//   quoted field only when it opens the field and closes right before a separator or the end
//   of the line; any other quote is text, and nothing is an error.

#include <string>
#include <string_view>
#include <vector>

namespace orvel {

struct CsvDialect {
    char separator = ',';
    bool clipboard = false;
};
inline constexpr CsvDialect kCsv{',', false};
inline constexpr CsvDialect kClipboardText{'\t', true};

/// One field as read: its text and whether it was quoted (a quoted field is always text for
/// callers that tell numbers from texts).
struct CsvField {
    std::string text;
    bool quoted = false;
};

/// Appends `text` as one field, quoted as the dialect needs; `forceQuote` quotes it anyway.
void AppendCsvField(std::string& out, std::string_view text, const CsvDialect& dialect = kCsv,
                    bool forceQuote = false);
/// Appends the fields separated by the dialect's separator, then "\n".
void AppendCsvLine(std::string& out, const std::vector<std::string>& fields,
                   const CsvDialect& dialect = kCsv);

/// The shortest text that reads back as exactly `value` ("inf", "-inf", "nan" for those).
std::string CsvReal(double value);
/// A number as a whole field: blanks around it and a leading "+" allowed; "nan" is not one.
bool ParseCsvNumber(std::string_view field, double& value);

/// True when the line is a header: some field of it is not a number (an empty field counts
/// as neither). A line of numbers, or of nothing, is data.
bool IsCsvHeader(const std::vector<CsvField>& fields);

/// Reads text line by line (a quoted field may span lines). A byte-order mark at the start
/// is skipped.
class CsvReader {
  public:
    explicit CsvReader(std::string_view text, const CsvDialect& dialect = kCsv);
    /// Reads the next line into `fields` (at least one field); false at the end of the text
    /// or on an error (see error()).
    bool Next(std::vector<CsvField>& fields);
    /// The text line (1-based) where the line last read began, or where the error lies.
    int line() const { return line_; }
    /// Empty, or what is wrong ("a quoted field does not end", "text follows a closing quote").
    const std::string& error() const { return error_; }

  private:
    std::string_view text_;
    CsvDialect dialect_;
    size_t pos_ = 0;
    int next_ = 1;  // the line the next field starts on
    int line_ = 0;
    std::string error_;
};

}  // namespace orvel
