#include "world/Surface.h"

#include <cstring>

#include <emmintrin.h>

namespace veyra {

void Surface::Allocate(int width, int height)
{
    if (width <= 0 || height <= 0) {
        Release();
        return;
    }
    Width = width;
    Height = height;
    Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
}

void Surface::Release()
{
    Width = 0;
    Height = 0;
    Pixels.clear();
    Pixels.shrink_to_fit();
}

bool BlitOpaque(Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h)
{
    if (!RectInside(dx, dy, w, h, dst.Width, dst.Height) || !RectInside(sx, sy, w, h, src.Width, src.Height))
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(w) * sizeof(std::uint32_t);
    for (int y = 0; y < h; ++y)
        std::memcpy(dst.Row(dy + y) + dx, src.Row(sy + y) + sx, rowBytes);
    return true;
}

namespace {

// One row: four pixels at a time, a source pixel of 0 selecting the destination's pixel.
inline void KeyedRow(std::uint32_t* d, const std::uint32_t* s, int w)
{
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x + 4));
        const __m128i k0 = _mm_cmpeq_epi32(s0, zero);
        const __m128i k1 = _mm_cmpeq_epi32(s1, zero);
        const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        const __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_or_si128(_mm_and_si128(k0, d0), s0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x + 4), _mm_or_si128(_mm_and_si128(k1, d1), s1));
    }
    for (; x + 4 <= w; x += 4) {
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        const __m128i k0 = _mm_cmpeq_epi32(s0, zero);
        const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_or_si128(_mm_and_si128(k0, d0), s0));
    }
    for (; x < w; ++x) {
        if (s[x] != 0)
            d[x] = s[x];
    }
}

} // namespace

bool BlitKeyed(Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h)
{
    if (!RectInside(dx, dy, w, h, dst.Width, dst.Height) || !RectInside(sx, sy, w, h, src.Width, src.Height))
        return false;
    for (int y = 0; y < h; ++y)
        KeyedRow(dst.Row(dy + y) + dx, src.Row(sy + y) + sx, w);
    return true;
}

} // namespace veyra
