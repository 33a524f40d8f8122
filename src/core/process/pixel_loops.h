#pragma once
// Inner pixel loops that gain from wider vectors are marked ORVEL_KERNEL: they are inlined
// into band routines that are compiled twice on x86-64, once for AVX2 (ORVEL_TARGET_AVX2) and
// once for the baseline, and ActiveSimd() (base/simd.h) picks one at run time, so
// ORVEL_SIMD can force either.

#include "core/base/simd.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define ORVEL_KERNEL [[gnu::always_inline]] inline
#define ORVEL_TARGET_AVX2 __attribute__((target("avx2")))
// Hand-written AVX2 loops, chosen at run time where UseAvx2() holds.
#define ORVEL_HAVE_AVX2_PATHS 1
#include <immintrin.h>
#else
#define ORVEL_KERNEL inline
#define ORVEL_TARGET_AVX2
#define ORVEL_HAVE_AVX2_PATHS 0
#endif

// Defines NameAvx2 and NameBase as the two compilations of the band routine Name (an
// ORVEL_KERNEL function returning void), and NameFor() choosing between them.
#define ORVEL_DISPATCH_BAND(Name, Params, Args)       \
    ORVEL_TARGET_AVX2 void Name##Avx2 Params {        \
        Name Args;                                    \
    }                                                 \
    void Name##Base Params {                          \
        Name Args;                                    \
    }                                                 \
    inline auto Name##For() {                         \
        return UseAvx2() ? &Name##Avx2 : &Name##Base; \
    }
