#include "process/image_names.h"

#include <atomic>
#include <cstdio>

namespace orvel {
namespace {
std::atomic<int> counter{0};
}

std::string MakeImageName() {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Image%d", ++counter);
    return buf;
}

int LastImageNumber() {
    return counter.load();
}
void SetLastImageNumber(int n) {
    counter.store(n);
}

}  // namespace orvel
