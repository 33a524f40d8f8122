#include "core/worksheet/worksheet_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <utility>
#include <vector>

#include "core/base/msg.h"
#include "core/worksheet/worksheet_csv.h"
#include "core/worksheet/worksheet_wkz.h"
#include "file_size_limit.h"
#include "temp_dir.h"

namespace orvel {
namespace {

// Numbers that lose digits in any short decimal form, texts that look like numbers, and
// the cells a measurement leaves behind.
// `farCell` puts a cell in the sheet's last row and column (cheap in wkz, but a CSV of it
// would be a gigabyte of commas).
Worksheet Fixture(bool farCell = true) {
    Worksheet ws;
    ws.PutWorksheetValue(0, 0, 0.1 + 0.2);
    ws.PutWorksheetValue(1, 0, -1.0 / 3.0);
    ws.PutWorksheetValue(2, 0, 6.02214076e23);
    ws.PutWorksheetValue(3, 0, 5e-324);
    ws.PutWorksheetValue(4, 0, std::numeric_limits<double>::quiet_NaN());
    ws.PutWorksheetValue(6, 0, -0.0);
    ws.PutWorksheetText(0, 2, "12");
    ws.PutWorksheetText(1, 2, "a, \"quoted\"\nline");
    ws.PutWorksheetText(2, 2, " padded ");
    ws.PutWorksheetText(3, 2, "");
    ws.PutWorksheetText(4, 2, "Column 9");
    if (farCell)
        ws.PutWorksheetValue(kSheetRows - 1, kSheetColumns - 1, 42);
    else
        ws.PutWorksheetValue(300, 40, 42);
    ws.SetColumnTitle(0, "(µm)");
    ws.SetColumnTitle(2, "Notes, etc.");
    return ws;
}

void ExpectSameCells(const Worksheet& a, const Worksheet& b) {
    ASSERT_EQ(a.ColumnsInUse(), b.ColumnsInUse());
    for (int c : a.ColumnsInUse()) {
        const SheetColumn* col = a.FindColumn(c);
        const SheetColumn* it = b.FindColumn(c);
        ASSERT_NE(it, nullptr) << c;
        ASSERT_EQ(col->cellCount(), it->cellCount()) << c;
        std::vector<std::pair<int, Cell>> cells;
        col->ForEachCell([&](int r, const Cell& cell) { cells.emplace_back(r, cell); });
        for (const auto& [r, cell] : cells) {
            const Cell other = b.cell(r, c);
            ASSERT_EQ(cell.index(), other.index()) << c << "," << r;
            if (const double* d = std::get_if<double>(&cell)) {
                EXPECT_EQ(std::signbit(*d), std::signbit(std::get<double>(other)));
                EXPECT_EQ(*d, std::get<double>(other)) << c << "," << r;
            } else {
                EXPECT_EQ(std::get<std::string>(cell), std::get<std::string>(other));
            }
        }
    }
    for (int c : a.TitledColumns()) EXPECT_EQ(a.ColumnTitle(c), b.ColumnTitle(c));
    EXPECT_EQ(a.TitledColumns(), b.TitledColumns());
}

TEST(WorksheetFiles, WkzAndCsvRoundTripEveryCellExactly) {
    test::TempDir dir;
    for (const char* name : {"sheet.wkz", "sheet.CSV"}) {
        const std::string path = dir / name;
        Worksheet ws = Fixture(!IsCsvFileName(path));
        ws.setFormat({6, 3, kFormatScientific, 2});
        ASSERT_TRUE(WriteWorksheetFile(ws, path).ok()) << name;
        Worksheet back;
        back.PutWorksheetValue(1, 1, 99);  // replaced wholly
        ASSERT_TRUE(ReadWorksheetFile(path, back).ok()) << name;
        ExpectSameCells(ws, back);
        EXPECT_FALSE(back.modified());
        if (IsCsvFileName(path))
            EXPECT_EQ(back.format(), WorksheetFormat());  // CSV keeps no format
        else
            EXPECT_EQ(back.format(), ws.format());
    }
}

TEST(WorksheetFiles, CsvReadsOtherSpreadsheetsExports) {
    Worksheet ws;
    const std::string text =
        "\xEF\xBB\xBFName,Value,Column 3\r\n"
        "a,1.5,\r\n"
        "\"b\", -2e3 ,\"7\"\r\n"
        ",,\r\n"
        "c,nan,inf";
    ASSERT_TRUE(DecodeCsv(text, ws).ok());
    EXPECT_EQ(ws.ColumnTitle(0), "Name");
    EXPECT_EQ(ws.ColumnTitle(2), "");
    bool n;
    EXPECT_EQ(ws.GetWorksheetValue(0, 1, &n), 1.5);
    EXPECT_EQ(ws.GetWorksheetValue(1, 1, &n), -2000);
    EXPECT_EQ(ws.GetWorksheetText(1, 2), "7");  // quoted stays text
    EXPECT_EQ(ws.GetWorksheetText(3, 1), "nan");
    EXPECT_TRUE(std::isinf(ws.GetWorksheetValue(3, 2, &n)));
    EXPECT_EQ(ws.ColumnUsedRows(0), 4);  // the empty line is an empty row

    Worksheet untouched = Fixture();
    for (const char* bad : {"a\n\"open", "a\n\"x\"y,1"}) {
        const Status s = DecodeCsv(bad, untouched);
        EXPECT_EQ(s.id(), msg::PlainText) << bad;
        EXPECT_NE(s.arg().text().find("line 2"), std::string::npos) << s.arg().text();
    }
    ExpectSameCells(Fixture(), untouched);
    std::string wide = "h\n";
    for (int i = 0; i < kSheetColumns; ++i) wide += "1,";
    EXPECT_EQ(DecodeCsv(wide + "1\n", untouched).id(), msg::PlainText);
}

// Titles are free text: quotes, separators, line breaks and texts that look like numbers must
// all come back as the same titles, not as extra columns, rows or cells.
TEST(WorksheetFiles, CsvTitlesWithQuotesCommasAndLineBreaksRoundTrip) {
    Worksheet ws;
    const char* titles[] = {"say \"hi\"", "area, px", "two\nlines", "7",
                            " padded ",   "\"",       "x\r\ny"};
    for (int c = 0; c < 7; ++c) {
        ws.SetColumnTitle(c, titles[c]);
        ws.PutWorksheetValue(0, c, c + 0.5);
    }
    Worksheet back;
    ASSERT_TRUE(DecodeCsv(EncodeCsv(ws), back).ok());
    ExpectSameCells(ws, back);
    EXPECT_EQ(back.ColumnUsedRows(0), 1);
}

// A first line of numbers is data, whether the file came from another program or from a
// sheet exported without titles.
TEST(WorksheetFiles, CsvNumericFirstLineIsData) {
    Worksheet ws;
    ASSERT_TRUE(DecodeCsv("1,2.5\n3,4\n", ws).ok());
    EXPECT_TRUE(ws.TitledColumns().empty());
    bool n = false;
    EXPECT_EQ(ws.GetWorksheetValue(0, 1, &n), 2.5);
    EXPECT_EQ(ws.ColumnUsedRows(0), 2);
    // An empty field does not make a header, a quoted number does (it is text).
    ASSERT_TRUE(DecodeCsv("1,,3\n", ws).ok());
    EXPECT_TRUE(ws.TitledColumns().empty());
    EXPECT_EQ(ws.ColumnUsedRows(2), 1);
    ASSERT_TRUE(DecodeCsv("\"1\",2\n3,4\n", ws).ok());
    EXPECT_EQ(ws.ColumnTitle(0), "1");
    EXPECT_EQ(ws.ColumnUsedRows(0), 1);

    Worksheet numbers;
    numbers.PutWorksheetValue(0, 0, 0.1 + 0.2);
    numbers.PutWorksheetValue(0, 3, -7);
    numbers.PutWorksheetValue(5, 1, 1e-300);
    Worksheet back;
    ASSERT_TRUE(DecodeCsv(EncodeCsv(numbers, {.header = false}), back).ok());
    ExpectSameCells(numbers, back);
}

TEST(WorksheetFiles, CsvExportsReadBackToTheSameCells) {
    // A tab is a blank elsewhere, but here it separates: a quoted text next to it must not
    // swallow it (the sheet below came back from its own export as an error).
    Worksheet ws;
    ws.PutWorksheetText(0, 0, "u\r1");
    ws.PutWorksheetText(0, 1, "x");
    ws.PutWorksheetText(1, 1, " padded ");
    const CsvOptions tabs{.header = false, .separator = '\t'};
    const std::string text = EncodeCsv(ws, tabs);
    Worksheet back;
    ASSERT_TRUE(DecodeCsv(text, back, tabs).ok()) << text;
    ExpectSameCells(ws, back);
    ASSERT_TRUE(DecodeCsv("\t\"q\"\t3\n", back, tabs).ok());
    EXPECT_EQ(back.GetWorksheetText(0, 1), "q");
    bool n;
    EXPECT_EQ(back.GetWorksheetValue(0, 2, &n), 3);

    // A first cell that starts with a byte-order mark is not taken for the file's own.
    Worksheet bom;
    bom.PutWorksheetText(0, 0, "\xEF\xBB\xBFx");
    ASSERT_TRUE(DecodeCsv(EncodeCsv(bom, tabs), back, tabs).ok());
    ExpectSameCells(bom, back);
}

// The report names what is wrong and where, so a damaged file can be looked at by hand.
TEST(WorksheetFiles, DamagedWkzReportNamesTheFaultAndItsOffset) {
    const std::vector<uint8_t> good = EncodeWkz(Fixture(false));
    // Header 0 … 31; titles at 32 (column 0, "(µm)") and 45 (column 2); column 0 at 64, its
    // first run at 72 (rows 0 … 4), its first cell at 80.
    struct Case {
        size_t at;
        uint8_t value;
        const char* text;
    } const cases[] = {
        {8, 2, "version 2 is not supported at byte 8"},
        {10, 1, "unknown flags at byte 10"},
        {20, 0, "the number format is out of range at byte 20"},
        {32, 3, "a title's column is out of order or range at byte 45"},
        {76, 0, "a run's rows are out of order or range at byte 72"},
        {80, 7, "a cell has an unknown type at byte 80"},
    };
    auto sealed = [](std::vector<uint8_t> body) {
        const uint32_t crc = WkzChecksum(body);
        for (int k = 0; k < 4; ++k) body.push_back(static_cast<uint8_t>(crc >> (8 * k)));
        return body;
    };
    const std::vector<uint8_t> body(good.begin(), good.end() - 4);
    ASSERT_EQ(body[32], 0);
    ASSERT_EQ(body[45], 2);
    ASSERT_EQ(body[76], 5);
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = body;
        bad[c.at] = c.value;
        Worksheet ws;
        const Status s = DecodeWkz(sealed(bad), ws);
        EXPECT_EQ(s.id(), msg::PlainText) << c.text;
        EXPECT_NE(s.arg().text().find(c.text), std::string::npos) << s.arg().text();
    }
    std::vector<uint8_t> longer = body;
    longer.push_back(0);
    Worksheet ws;
    const std::string tail =
        "unexpected bytes follow the last column at byte " + std::to_string(body.size());
    EXPECT_NE(DecodeWkz(sealed(longer), ws).arg().text().find(tail), std::string::npos);
    std::vector<uint8_t> flipped = good;
    flipped.back() ^= 1;
    const std::string crc = "the checksum does not match at byte " + std::to_string(body.size());
    EXPECT_NE(DecodeWkz(flipped, ws).arg().text().find(crc), std::string::npos);
    EXPECT_TRUE(DecodeWkz(sealed(body), ws).ok());
}

TEST(WorksheetFiles, DamagedWkzIsRefusedAndChangesNothing) {
    const std::vector<uint8_t> good = EncodeWkz(Fixture());
    Worksheet ws;
    ws.PutWorksheetValue(0, 0, 5);
    // Every truncation and a flipped bit in every byte of the header and first records.
    for (size_t n = 0; n < good.size(); n += (n < 200 ? 1 : 97)) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(DecodeWkz(cut, ws).id(), msg::PlainText) << n;
    }
    for (size_t i = 0; i < std::min<size_t>(good.size(), 200); ++i) {
        std::vector<uint8_t> bad = good;
        bad[i] ^= 0x10;
        EXPECT_EQ(DecodeWkz(bad, ws).id(), msg::PlainText) << i;
    }
    EXPECT_EQ(ws.CellCount(), 1u);
    bool number;
    EXPECT_EQ(ws.GetWorksheetValue(0, 0, &number), 5);
}

TEST(WorksheetFiles, AFailedWriteKeepsTheOldFile) {
    test::TempDir dir;
    const std::string path = dir / "a.wkz";
    Worksheet small;
    small.PutWorksheetValue(0, 0, 1);
    ASSERT_TRUE(WriteWorksheetFile(small, path).ok());
    Worksheet big;
    for (int r = 0; r < 1000; ++r) big.PutWorksheetValue(r, 0, r);
    Status s;
    {
        test::FileSizeLimit limit(200);
        s = WriteWorksheetFile(big, path);
    }
    EXPECT_EQ(s.id(), msg::PlainText);
    Worksheet back;
    ASSERT_TRUE(ReadWorksheetFile(path, back).ok());
    EXPECT_EQ(back.CellCount(), 1u);
    EXPECT_EQ(ReadWorksheetFile(dir / "none.wkz", back).id(), msg::PlainText);
}

struct FileDialog {
    std::vector<std::optional<std::string>> answers;
    int asked = 0;
    AskFileName fn() {
        return [this](bool, const std::string&) -> std::optional<std::string> {
            return asked < static_cast<int>(answers.size()) ? answers[asked++] : std::nullopt;
        };
    }
};

TEST(WorksheetDocument, QuerySaveAsksOnlyWhenModified) {
    test::TempDir dir;
    WorksheetDocument doc;
    ScriptedPrompter p;
    FileDialog dlg;
    EXPECT_EQ(QuerySaveWorksheet(doc, p, dlg.fn()), 0);
    EXPECT_TRUE(p.ids().empty());

    doc.sheet.PutWorksheetValue(0, 0, 1);
    p.Push(kAnswerCancel);
    EXPECT_EQ(QuerySaveWorksheet(doc, p, dlg.fn()), msg::OperationCanceled);
    EXPECT_EQ(p.ids(), std::vector<int>{msg::SaveChangedWorksheet});
    EXPECT_EQ(p.log()[0].arg.text(), "Untitled");
    p.Push(kAnswerNo);
    EXPECT_EQ(QuerySaveWorksheet(doc, p, dlg.fn()), 0);

    // Yes on an untitled sheet asks for a name.
    dlg.answers = {dir / "first.wkz"};
    p.Push(kAnswerYes);
    EXPECT_EQ(QuerySaveWorksheet(doc, p, dlg.fn()), 0);
    EXPECT_EQ(doc.fileName, dir / "first.wkz");
    EXPECT_FALSE(doc.sheet.modified());
    EXPECT_EQ(doc.WindowTitle(), "Data Worksheet - first.wkz");
}

TEST(WorksheetDocument, LoadingOverAModifiedSheetStopsWhenTheSaveFailsOrIsCancelled) {
    test::TempDir dir;
    Worksheet other;
    other.PutWorksheetValue(0, 0, 77);
    ASSERT_TRUE(WriteWorksheetFile(other, dir / "other.wkz").ok());

    WorksheetDocument doc;
    doc.sheet.PutWorksheetValue(0, 0, 1);
    ScriptedPrompter p;
    FileDialog dlg;

    // Yes, then the name dialog is cancelled.
    p.Push(kAnswerYes);
    EXPECT_EQ(OpenWorksheetFile(doc, dir / "other.wkz", p, dlg.fn()), msg::OperationCanceled);
    // Yes, then the save fails (its folder does not exist): reported, and the load stops.
    p.Clear();
    dlg.answers = {dir / "missing/folder/x.wkz"};
    dlg.asked = 0;
    p.Push(kAnswerYes);
    EXPECT_EQ(OpenWorksheetFile(doc, dir / "other.wkz", p, dlg.fn()), msg::GeneralError);
    EXPECT_EQ(p.ids(), (std::vector<int>{msg::SaveChangedWorksheet, msg::PlainText}));
    bool n;
    EXPECT_EQ(doc.sheet.GetWorksheetValue(0, 0, &n), 1);
    EXPECT_TRUE(doc.sheet.modified());
    EXPECT_EQ(doc.fileName, "");

    // No: the file replaces the sheet.
    p.Push(kAnswerNo);
    EXPECT_EQ(OpenWorksheetFile(doc, dir / "other.wkz", p, dlg.fn()), 0);
    EXPECT_EQ(doc.sheet.GetWorksheetValue(0, 0, &n), 77);
    EXPECT_EQ(doc.fileName, dir / "other.wkz");

    // A damaged file is reported and leaves the sheet alone.
    { std::ofstream(dir / "bad.wkz") << "not a sheet"; }
    p.Clear();
    EXPECT_EQ(OpenWorksheetFile(doc, dir / "bad.wkz", p, dlg.fn()), msg::PlainText);
    EXPECT_EQ(doc.sheet.GetWorksheetValue(0, 0, &n), 77);
    EXPECT_EQ(doc.fileName, dir / "other.wkz");
}

}  // namespace
}  // namespace orvel
