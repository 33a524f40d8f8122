#pragma once
// Which hand-vectorised path the pixel kernels take. By default the widest one the processor
// runs; ORVEL_SIMD=off|sse2|avx2 narrows it so that every path can be run and compared on
// one machine. A mode wider than the processor supports is held to what it supports.

namespace orvel {

enum class SimdLevel : int { Off = 0, Sse2 = 1, Avx2 = 2, Avx512 = 3 };

/// The widest level the processor runs.
SimdLevel SupportedSimd();
/// The level the kernels use: SupportedSimd() narrowed by ORVEL_SIMD (read once).
SimdLevel ActiveSimd();
/// Overrides ORVEL_SIMD for the rest of the process (held to SupportedSimd()).
void SetSimdLevel(SimdLevel level);

/// "off", "sse2", "avx2" or "avx512".
const char* SimdLevelName(SimdLevel level);

inline bool UseAvx2() {
    return ActiveSimd() >= SimdLevel::Avx2;
}
inline bool UseSse2() {
    return ActiveSimd() >= SimdLevel::Sse2;
}

}  // namespace orvel
