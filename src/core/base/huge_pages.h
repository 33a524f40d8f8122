#pragma once
// Huge pages behind large buffers, where the system grants them on request.

#include <cstddef>

namespace orvel {

/// Asks for huge pages behind the whole 2 MB pages of [p, p + bytes), before the buffer is
/// first touched: a fresh large image or label workspace then takes a few hundred page faults
/// instead of tens of thousands, which is most of the kernel time of reading and counting a
/// big image. Buffers under 8 MB are left alone; a refusal changes nothing but the speed.
void AdviseHugePages(const void* p, size_t bytes);

}  // namespace orvel
