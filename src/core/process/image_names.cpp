/*
 * Builds names from a string-table format and an atomic counter, so concurrent callers get
 * different numbers.
 */
#include "core/process/image_names.h"

#include <atomic>

#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/string_table.h"

namespace orvel {
namespace {
std::atomic<int> counter{0};
}

std::string MakeImageName() {
    const char* format = LookupString(msg::ImageNumber);
    // Falls back to the literal format when the lookup gives null.
    return FormatMessage(format ? format : "Image%d", MessageArg(++counter));
}

int LastImageNumber() {
    return counter.load();
}
void SetLastImageNumber(int n) {
    counter.store(n);
}

}  // namespace orvel
