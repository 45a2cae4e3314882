#include "world/Surface.h"

#include "shell/LargePages.h"

#include <cstdint>
#include <cstring>

#include <immintrin.h>

namespace veyra {

void Surface::Allocate(int width, int height)
{
    if (width <= 0 || height <= 0) {
        Release();
        return;
    }
    Width = width;
    Height = height;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (Pixels.capacity() < count) {
        Pixels.clear();
        Pixels.shrink_to_fit();
        Pixels.reserve(count);
        AdviseLargePages(Pixels.data(), count * sizeof(std::uint32_t));
    }
    Pixels.assign(count, 0u);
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

// Keyed copy of one row: a source pixel of 0 leaves the destination's pixel. Each kernel works on whole
// vectors; a row end that is not a whole vector is done as one more vector ending at the row's last
// pixel, overlapping pixels already done (the copy gives the same result when repeated), so nothing
// outside the row is read or written.
using KeyedRowFn = void (*)(std::uint32_t* d, const std::uint32_t* s, int w);

void KeyedRowScalar(std::uint32_t* d, const std::uint32_t* s, int w)
{
    for (int x = 0; x < w; ++x) {
        if (s[x] != 0)
            d[x] = s[x];
    }
}

inline __m128i Keyed4(__m128i src, __m128i dst)
{
    return _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi32(src, _mm_setzero_si128()), dst), src);
}

void KeyedRowSse2(std::uint32_t* d, const std::uint32_t* s, int w)
{
    if (w < 4) {
        KeyedRowScalar(d, s, w);
        return;
    }
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x + 4));
        // Sprites are drawn on black: wholly clear groups are common and need no destination read.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(s0, s1), _mm_setzero_si128())) == 0xFFFF)
            continue;
        const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        const __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), Keyed4(s0, d0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x + 4), Keyed4(s1, d1));
    }
    auto four = [&](int at) {
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
        const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at), Keyed4(s0, d0));
    };
    if (x + 4 <= w) {
        four(x);
        x += 4;
    }
    if (x < w)
        four(w - 4);
}

__attribute__((target("avx2"))) inline void Keyed8Avx2(std::uint32_t* d, const std::uint32_t* s)
{
    const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    if (_mm256_testz_si256(src, src))
        return;
    const __m256i clear = _mm256_cmpeq_epi32(src, _mm256_setzero_si256());
    const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_or_si256(_mm256_and_si256(clear, dst), src));
}

__attribute__((target("avx2"))) void KeyedRowAvx2(std::uint32_t* d, const std::uint32_t* s, int w)
{
    if (w < 8) {
        KeyedRowSse2(d, s, w);
        return;
    }
    int x = 0;
    for (; x + 8 <= w; x += 8)
        Keyed8Avx2(d + x, s + x);
    if (x < w)
        Keyed8Avx2(d + w - 8, s + w - 8);
}

// With masked stores the destination is never read: only the source's non-zero pixels are written.
__attribute__((target("avx512f"))) void KeyedRowAvx512(std::uint32_t* d, const std::uint32_t* s, int w)
{
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        const __m512i src = _mm512_loadu_si512(s + x);
        _mm512_mask_storeu_epi32(d + x, _mm512_test_epi32_mask(src, src), src);
    }
    if (x < w) {
        // Masked-off lanes are neither read nor written.
        const auto inRow = static_cast<__mmask16>((1u << (w - x)) - 1u);
        const __m512i src = _mm512_maskz_loadu_epi32(inRow, s + x);
        _mm512_mask_storeu_epi32(d + x, _mm512_test_epi32_mask(src, src), src);
    }
}

KeyedRowFn RowFor(KeyedKernel kernel)
{
    switch (kernel) {
    case KeyedKernel::Avx512: return KeyedRowAvx512;
    case KeyedKernel::Avx2: return KeyedRowAvx2;
    case KeyedKernel::Sse2: return KeyedRowSse2;
    default: return KeyedRowScalar;
    }
}

KeyedKernel Widest()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return KeyedKernel::Avx512;
    if (__builtin_cpu_supports("avx2"))
        return KeyedKernel::Avx2;
    return KeyedKernel::Sse2;
}

bool KeyedWith(KeyedRowFn row, Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h)
{
    if (!RectInside(dx, dy, w, h, dst.Width, dst.Height) || !RectInside(sx, sy, w, h, src.Width, src.Height))
        return false;
    for (int y = 0; y < h; ++y)
        row(dst.Row(dy + y) + dx, src.Row(sy + y) + sx, w);
    return true;
}

} // namespace

bool KeyedKernelSupported(KeyedKernel kernel)
{
    __builtin_cpu_init();
    switch (kernel) {
    case KeyedKernel::Avx512: return __builtin_cpu_supports("avx512f") != 0;
    case KeyedKernel::Avx2: return __builtin_cpu_supports("avx2") != 0;
    default: return true;
    }
}

KeyedKernel ActiveKeyedKernel()
{
    static const KeyedKernel kernel = Widest();
    return kernel;
}

bool BlitKeyedWith(KeyedKernel kernel, Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h)
{
    if (!KeyedKernelSupported(kernel))
        return false;
    return KeyedWith(RowFor(kernel), dst, dx, dy, src, sx, sy, w, h);
}

bool BlitKeyed(Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h)
{
    static const KeyedRowFn row = RowFor(ActiveKeyedKernel());
    return KeyedWith(row, dst, dx, dy, src, sx, sy, w, h);
}

} // namespace veyra
