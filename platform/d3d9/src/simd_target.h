// Marks functions compiled for AVX2 inside files built for the baseline processor: GCC
// takes the file's target pragma, clang only these attributes. Callers choose such code at
// run time, on processors that have AVX2.
#pragma once

#define HK_AVX2 __attribute__((target("avx2")))
#define HK_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
