#pragma once

// Put before a function that is built twice, for the baseline and for AVX2, the processor
// choosing at load time (GCC's target clones). AVX2 alone brings no fused multiply-add, so
// both builds give the same bytes.
//
// Left out under ThreadSanitizer: the clones' instrumented ifunc resolver runs before the
// sanitizer's runtime has started and crashes every program at load.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define VESK_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VESK_AVX2_CLONES
#endif
