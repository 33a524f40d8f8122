/*
 * Gives the kernel an madvise hint for a large buffer.
 */
#include "core/base/huge_pages.h"

#include <cstdint>

#include <sys/mman.h>

namespace orvel {

void AdviseHugePages(const void* p, size_t bytes) {
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    if (!p || bytes < 4 * kHuge) return;
    const auto at = reinterpret_cast<uintptr_t>(p);
    // Rounds inwards: 8 MB starting at 3 MB gives 4 MB to 10 MB, leaving neighbouring memory out.
    const uintptr_t first = (at + kHuge - 1) & ~(kHuge - 1), end = (at + bytes) & ~(kHuge - 1);
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace orvel
