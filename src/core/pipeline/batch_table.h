#pragma once
// The one table of a batch run: a `file` column, then the pipeline's own columns, one row per
// object of each image in input order.

#include <optional>
#include <string>
#include <vector>

namespace orvel {

struct BatchRow {
    std::string file;
    std::vector<std::optional<double>> values;  ///< nullopt: an empty field
};

/// CSV of the table (header `file`, then `columns`) through the worksheet's CSV writer, so
/// quoting and number forms are the program's. Tables longer than a worksheet are written
/// one sheet-full at a time.
std::string EncodeBatchTable(const std::vector<std::string>& columns,
                             const std::vector<BatchRow>& rows);

}  // namespace orvel
