/*
 * Chooses the vector level for the kernels. Detect() asks the processor once, FromEnvironment()
 * can lower that answer, and Active() holds the outcome in an atomic that ActiveSimd() reads and
 * SetSimdLevel() replaces.
 */
#include "core/base/simd.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace orvel {
namespace {

SimdLevel Detect() {
#if defined(__x86_64__) && defined(__GNUC__)
    // Both features are required: with either one missing, the AVX2 test below decides.
    if (__builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw"))
        return SimdLevel::Avx512;
    if (__builtin_cpu_supports("avx2")) return SimdLevel::Avx2;
    return SimdLevel::Sse2;  // part of every x86-64 processor
#else
    return SimdLevel::Off;
#endif
}

SimdLevel FromEnvironment(SimdLevel supported) {
    const char* v = std::getenv("ORVEL_SIMD");
    if (!v || !*v) return supported;
    SimdLevel wanted = supported;
    if (std::strcmp(v, "off") == 0)
        wanted = SimdLevel::Off;
    else if (std::strcmp(v, "sse2") == 0)
        wanted = SimdLevel::Sse2;
    else if (std::strcmp(v, "avx2") == 0)
        wanted = SimdLevel::Avx2;
    // The enum values rise with width, so min() picks the narrower level: "avx2" on an SSE2
    // machine gives Sse2. Unrecognised text leaves `wanted` at `supported`.
    return std::min(wanted, supported);
}

std::atomic<int>& Active() {
    // Initialised on the first call, so later changes to the environment have no effect.
    static std::atomic<int> level{static_cast<int>(FromEnvironment(SupportedSimd()))};
    return level;
}

}  // namespace

SimdLevel SupportedSimd() {
    static const SimdLevel level = Detect();
    return level;
}

SimdLevel ActiveSimd() {
    return static_cast<SimdLevel>(Active().load(std::memory_order_relaxed));
}

void SetSimdLevel(SimdLevel level) {
    Active().store(static_cast<int>(std::min(level, SupportedSimd())), std::memory_order_relaxed);
}

const char* SimdLevelName(SimdLevel level) {
    switch (level) {
        case SimdLevel::Off:
            return "off";
        case SimdLevel::Sse2:
            return "sse2";
        case SimdLevel::Avx2:
            return "avx2";
        case SimdLevel::Avx512:
            return "avx512";
    }
    return "off";
}

}  // namespace orvel
