#pragma once

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Vorel {

// The four channels of an RGBA8 pixel in the lanes of one vector, so that a
// kernel computes them together; each lane does exactly the scalar
// arithmetic of its channel.
typedef std::int32_t PixelLanes __attribute__((vector_size(16)));
typedef float PixelReals __attribute__((vector_size(16)));

inline PixelLanes widenPixel(const std::uint8_t* pixel) {
#ifdef __SSE2__
    int packed;
    std::memcpy(&packed, pixel, 4);
    const __m128i zero = _mm_setzero_si128();
    return (PixelLanes)_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero),
                                          zero);
#else
    return PixelLanes{pixel[0], pixel[1], pixel[2], pixel[3]};
#endif
}

// Lanes of 0..255 back into the pixel's bytes.
inline void narrowPixel(PixelLanes lanes, std::uint8_t* pixel) {
#ifdef __SSE2__
    const __m128i words = _mm_packs_epi32((__m128i)lanes, (__m128i)lanes);
    const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(pixel, &packed, 4);
#else
    for (int lane = 0; lane < 4; ++lane)
        pixel[lane] = static_cast<std::uint8_t>(lanes[lane]);
#endif
}

} // namespace Vorel
