/*
 * Expands the .def entries into a constant array and searches it by id, which works only while
 * those entries stay in ascending order.
 */
#include "core/base/string_table.h"

#include <algorithm>
#include <iterator>

namespace orvel {
namespace {

// Sorted by id (looked up by binary search).
constexpr StringEntry kStrings[] = {
#define ORVEL_STRING(id, name, text) {id, text},
#include "core/base/string_table.def"
#undef ORVEL_STRING
};

}  // namespace

const char* LookupString(int id) {
    const auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                     [](const StringEntry& e, int v) { return e.id < v; });
    // lower_bound stops at the next higher id when `id` is absent, hence the equality test.
    return (it != std::end(kStrings) && it->id == id) ? it->text : nullptr;
}

std::span<const StringEntry> StringTable() {
    return kStrings;
}

}  // namespace orvel
