#pragma once
// AVX2 lane arithmetic shared by the mixing code and the floors its
// benchmark measures it against. Only for x86-64; callers test the
// processor for AVX2 first.
#if defined(__x86_64__)
#include <immintrin.h>

// Within each 128-bit half, rows r[0..3] of four 32-bit values become
// columns: half h of r[k] then holds element k of half h of every row.
__attribute__((target("avx2"), always_inline)) inline void transpose4x4_halves_epi32(__m256i* r) {
  const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
  r[0] = _mm256_unpacklo_epi64(t0, t2);
  r[1] = _mm256_unpackhi_epi64(t0, t2);
  r[2] = _mm256_unpacklo_epi64(t1, t3);
  r[3] = _mm256_unpackhi_epi64(t1, t3);
}

// Rows r[0..7] of eight 32-bit values become columns: r[k] then holds
// element k of every row.
__attribute__((target("avx2"), always_inline)) inline void transpose8x8_epi32(__m256i* r) {
  transpose4x4_halves_epi32(r);
  transpose4x4_halves_epi32(r + 4);
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) {
    const __m256i low = _mm256_permute2x128_si256(r[k], r[k + 4], 0x20);
    r[k + 4] = _mm256_permute2x128_si256(r[k], r[k + 4], 0x31);
    r[k] = low;
  }
}
#endif
