#pragma once
// Inner pixel loops that gain from wider vectors are compiled twice on x86-64 with GCC: once
// for AVX2 and once for the baseline, and the loader picks the one the processor runs.

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__)
#define ORVEL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ORVEL_VECTOR_CLONES
#endif

// Hand-written AVX2 loops, chosen at run time where the processor has AVX2.
#if defined(__x86_64__) && defined(__GNUC__)
#define ORVEL_HAVE_AVX2_PATHS 1
#include <immintrin.h>
#else
#define ORVEL_HAVE_AVX2_PATHS 0
#endif
