#include "base/string_table.h"

#include <algorithm>
#include <iterator>

namespace orvel {
namespace {

// Sorted by id.
constexpr StringEntry kStrings[] = {
    {16050, "Note: %s"},
    {16070, "Missing Error Text Error:\nID %u"},
    {16090, "Warning: %s"},
    {16100, "Internal Error: %s"},
    {16110, "Fatal Error: %s"},
    {16120, "Software Performance Report Error:\n%s"},
    {16210, "Can't display dialog box:\n%s"},
    {16250, "There is insufficient memory or resources for this operation.  Please close one or more applications and try again (%s)."},
    {16270, "Can't lock memory"},
    {16280, "Can't unlock memory"},
    {16290, "There is insufficient memory for this operation.  Please close one or more applications and try again."},
    {16300, "Can't free memory"},
    {16390, "This operation requires an image.\nSelect 'Open...' from the 'File' menu to open an image."},
    {16410, "Image Error: %s"},
    {16420, "An error has occurred accessing pixels in an image"},
    {16735, "Operation canceled at your request."},
    {18149, "Invalid string"},
    {19001, "Handle is NULL"},
    {22504, "Unable to lock the image structure."},
    {22526, "There is insufficient memory or resources for this operation.  Please close one or more applications and try again."},
    {22642, "Unexpected index, value, or case statement test value encountered."},
};

}  // namespace

const char* LookupString(int id) {
    const auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                     [](const StringEntry& e, int v) { return e.id < v; });
    return (it != std::end(kStrings) && it->id == id) ? it->text : nullptr;
}

std::span<const StringEntry> StringTable() { return kStrings; }

}  // namespace orvel
