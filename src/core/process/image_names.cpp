#include "process/image_names.h"

#include <atomic>

#include "base/messages.h"
#include "base/string_table.h"

namespace orvel {
namespace {
std::atomic<int> counter{0};
}

std::string MakeImageName() {
    const char* format = LookupString(22743);
    return FormatMessage(format ? format : "Image%d", MessageArg(++counter));
}

int LastImageNumber() {
    return counter.load();
}
void SetLastImageNumber(int n) {
    counter.store(n);
}

}  // namespace orvel
