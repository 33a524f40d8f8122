// Worksheet throughput: 1,000,000 cells written in bulk (100 columns × 10,000 rows, as an
// automatic measurement writes them), then saved and loaded as wkz and as CSV; and the heap a
// numeric cell costs in a sheet filled as a full count fills it.

#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench.h"
#include "core/worksheet/worksheet.h"
#include "core/worksheet/worksheet_file.h"

namespace orvel::bench {
namespace {

constexpr int kColumns = 100;
constexpr int kRows = 10000;

void Fill(Worksheet& ws) {
    ws.BeginBulkWrite();
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) ws.PutWorksheetValue(r, c, r * 0.37 + c / 7.0);
    ws.EndBulkWrite();
}

// Heap bytes in use per numeric cell of a sheet of 40 columns × kSheetRows − 1 rows, written
// in bulk.
std::string MemoryPerCell(double, int) {
    const size_t before = mallinfo2().uordblks;
    auto ws = std::make_unique<Worksheet>();
    constexpr int columns = 40, rows = kSheetRows - 1;
    ws->BeginBulkWrite();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) ws->PutWorksheetValue(r, c, r * 0.37 + c);
    ws->EndBulkWrite();
    const double used = static_cast<double>(mallinfo2().uordblks - before);
    char buf[96];
    std::snprintf(buf, sizeof buf, "bytes_per_numeric_cell=%.1f cells=%zu", used / ws->CellCount(),
                  ws->CellCount());
    return buf;
}

const Register reg("worksheet", [] {
    auto sheet = std::make_shared<Worksheet>();
    const std::string dir = std::filesystem::temp_directory_path().string();
    const std::string wkz = TemporaryFile(dir + "/orvel_bench_sheet.wkz");
    const std::string csv = TemporaryFile(dir + "/orvel_bench_sheet.csv");
    std::vector<Comparison> out;
    out.push_back({"worksheet_memory_per_cell", {}, [] {}, {}, 1, &MemoryPerCell});
    out.push_back({"worksheet_bulk_write_1M",
                   {},
                   [] {
                       Worksheet ws;
                       Fill(ws);
                       DoNotOptimize(&ws);
                   },
                   {},
                   3});
    // Each step prepares what it needs, so any one of them can be run alone.
    auto filled = [sheet] {
        if (sheet->CellCount() == 0) Fill(*sheet);
    };
    out.push_back({"worksheet_save_wkz_1M",
                   filled,
                   [sheet, wkz] {
                       if (!WriteWorksheetFile(*sheet, wkz)) std::abort();
                   },
                   {},
                   3});
    out.push_back({"worksheet_load_wkz_1M",
                   [filled, sheet, wkz] {
                       filled();
                       WriteWorksheetFile(*sheet, wkz);
                   },
                   [wkz] {
                       Worksheet ws;
                       if (!ReadWorksheetFile(wkz, ws) || ws.CellCount() != 1000000u) std::abort();
                   },
                   {},
                   3});
    out.push_back({"worksheet_save_csv_1M",
                   filled,
                   [sheet, csv] {
                       if (!WriteWorksheetFile(*sheet, csv)) std::abort();
                   },
                   {},
                   3});
    out.push_back({"worksheet_load_csv_1M",
                   [filled, sheet, csv] {
                       filled();
                       WriteWorksheetFile(*sheet, csv);
                   },
                   [csv] {
                       Worksheet ws;
                       if (!ReadWorksheetFile(csv, ws) || ws.CellCount() != 1000000u) std::abort();
                   },
                   {},
                   3});
    return out;
});

}  // namespace
}  // namespace orvel::bench
