#include "world/Surface.h"

#include "shell/LargePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>

#include <immintrin.h>

namespace veyra {

void* MapPixelMemory(std::size_t bytes)
{
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // The mapping ends at the last small page used: a large page is never taken for a part-used end.
    const std::size_t mapped = (bytes + page - 1) / page * page;
    void* area = ::mmap(nullptr, mapped + LargePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        throw std::bad_alloc();
    const auto begin = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t aligned = (begin + LargePageBytes - 1) & ~(std::uintptr_t{LargePageBytes} - 1);
    if (aligned > begin)
        ::munmap(area, aligned - begin);
    const std::uintptr_t end = aligned + mapped;
    if (begin + mapped + LargePageBytes > end)
        ::munmap(reinterpret_cast<void*>(end), begin + mapped + LargePageBytes - end);
    auto* memory = reinterpret_cast<void*>(aligned);
    ::madvise(memory, mapped, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    ::madvise(memory, mapped, MADV_POPULATE_WRITE); // only a hint: on failure the pages come one by one
#endif
    return memory;
}

void UnmapPixelMemory(void* memory, std::size_t bytes)
{
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    ::munmap(memory, (bytes + page - 1) / page * page);
}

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

// ---- copies through opaque runs ----

// Copies n pixels (n >= 1) of one run. The vector kernels copy whole vectors and end with one more vector
// ending at the run's last pixel, overlapping pixels already copied (the packed source never shares memory
// with the destination), so nothing outside the run is read or written. (Runs copied as a head and a
// tail of one size class, aligned stores, or AVX-512's masked stores all measured slower than this loop.)
inline void CopyRunScalar(std::uint32_t* d, const std::uint32_t* s, unsigned n)
{
    std::memcpy(d, s, n * sizeof(std::uint32_t));
}

// The short runs, below four pixels, alike for every vector kernel.
inline void CopyShortRun(std::uint32_t* d, const std::uint32_t* s, unsigned n)
{
    if (n >= 2) {
        std::uint64_t head;
        std::uint64_t tail;
        std::memcpy(&head, s, 8);
        std::memcpy(&tail, s + n - 2, 8);
        std::memcpy(d, &head, 8);
        std::memcpy(d + n - 2, &tail, 8);
    } else {
        d[0] = s[0];
    }
}

inline void CopyRunSse2(std::uint32_t* d, const std::uint32_t* s, unsigned n)
{
    if (n < 4) {
        CopyShortRun(d, s, n);
        return;
    }
    unsigned x = 0;
    for (; x + 4 <= n; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x)));
    if (x < n)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 4),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 4)));
}

__attribute__((target("avx2"))) inline void CopyRunAvx2(std::uint32_t* d, const std::uint32_t* s, unsigned n)
{
    if (n < 8) {
        if (n < 4) {
            CopyShortRun(d, s, n);
            return;
        }
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), head);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 4), tail);
        return;
    }
    unsigned x = 0;
    for (; x + 8 <= n; x += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x)));
    if (x < n)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 8),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + n - 8)));
}

// Copies a rectangle's runs to the destination whose first row is out. One flat loop over the runs: a
// loop per row around a loop per run cost more than the copies when most rows hold one run.
template <void (*Copy)(std::uint32_t*, const std::uint32_t*, unsigned)>
inline void CopyRuns(std::uint32_t* out, std::size_t outStride, const std::uint32_t* pixels, const OpaqueRun* run,
                     const OpaqueRun* end)
{
    for (; run != end; ++run) {
        Copy(out + run->Row * outStride + run->Column, pixels, run->Length);
        pixels += run->Length;
    }
}

// Each kernel's loop is flattened, so that the per-run copy is inlined in its own instruction set.
using RunsFn = void (*)(std::uint32_t* out, std::size_t outStride, const std::uint32_t* pixels, const OpaqueRun* run,
                        const OpaqueRun* end);
__attribute__((flatten)) void RunsScalar(std::uint32_t* out, std::size_t outStride, const std::uint32_t* pixels,
                                         const OpaqueRun* run, const OpaqueRun* end)
{
    CopyRuns<CopyRunScalar>(out, outStride, pixels, run, end);
}
__attribute__((flatten)) void RunsSse2(std::uint32_t* out, std::size_t outStride, const std::uint32_t* pixels,
                                       const OpaqueRun* run, const OpaqueRun* end)
{
    CopyRuns<CopyRunSse2>(out, outStride, pixels, run, end);
}
__attribute__((target("avx2"), flatten)) void RunsAvx2(std::uint32_t* out, std::size_t outStride,
                                                       const std::uint32_t* pixels, const OpaqueRun* run,
                                                       const OpaqueRun* end)
{
    CopyRuns<CopyRunAvx2>(out, outStride, pixels, run, end);
}

// Opaque rectangles: the rows of a graphic are short (tiles are 50 pixels wide), and a library call for
// each row cost more than copying it inline. The rows of one surface copied onto itself may overlap, and
// the overlapping tails of the vector copy would then read pixels already written: those go row by row
// through the C library's copy.
using RowsFn = void (*)(std::uint32_t* out, std::size_t outStride, const std::uint32_t* in, std::size_t inStride,
                        unsigned w, int h);

template <void (*Copy)(std::uint32_t*, const std::uint32_t*, unsigned)>
inline void CopyRows(std::uint32_t* out, std::size_t outStride, const std::uint32_t* in, std::size_t inStride,
                     unsigned w, int h)
{
    for (int y = 0; y < h; ++y, out += outStride, in += inStride)
        Copy(out, in, w);
}

__attribute__((flatten)) void RowsScalar(std::uint32_t* out, std::size_t outStride, const std::uint32_t* in,
                                         std::size_t inStride, unsigned w, int h)
{
    CopyRows<CopyRunScalar>(out, outStride, in, inStride, w, h);
}
__attribute__((flatten)) void RowsSse2(std::uint32_t* out, std::size_t outStride, const std::uint32_t* in,
                                       std::size_t inStride, unsigned w, int h)
{
    CopyRows<CopyRunSse2>(out, outStride, in, inStride, w, h);
}
__attribute__((target("avx2"), flatten)) void RowsAvx2(std::uint32_t* out, std::size_t outStride,
                                                       const std::uint32_t* in, std::size_t inStride, unsigned w,
                                                       int h)
{
    CopyRows<CopyRunAvx2>(out, outStride, in, inStride, w, h);
}

__attribute__((target("avx512f"))) inline void CopyRowAvx512(std::uint32_t* d, const std::uint32_t* s, unsigned n)
{
    if (n < 16) {
        CopyRunAvx2(d, s, n);
        return;
    }
    unsigned x = 0;
    for (; x + 16 <= n; x += 16)
        _mm512_storeu_si512(d + x, _mm512_loadu_si512(s + x));
    if (x < n)
        _mm512_storeu_si512(d + n - 16, _mm512_loadu_si512(s + n - 16));
}

__attribute__((target("avx512f,avx2"), flatten)) void RowsAvx512(std::uint32_t* out, std::size_t outStride,
                                                               const std::uint32_t* in, std::size_t inStride,
                                                               unsigned w, int h)
{
    CopyRows<CopyRowAvx512>(out, outStride, in, inStride, w, h);
}

RunsFn RunsFor(KeyedKernel kernel)
{
    switch (kernel) {
    case KeyedKernel::Avx512:
    case KeyedKernel::Avx2: return RunsAvx2;
    case KeyedKernel::Sse2: return RunsSse2;
    default: return RunsScalar;
    }
}

// Runs are placed in 16 bits: wider or taller rectangles are copied by the keyed row kernel instead.
constexpr int MaxRunSide = 65535;

void BuildRuns(OpaqueRuns& runs, const Surface& src, int sx, int sy, int w, int h)
{
    runs.Runs.clear();
    runs.Pixels.clear();
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = src.Row(sy + y) + sx;
        int x = 0;
        while (x < w) {
            while (x < w && row[x] == 0)
                ++x;
            if (x == w)
                break;
            const int start = x;
            while (x < w && row[x] != 0)
                ++x;
            runs.Runs.push_back({static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(start),
                                 static_cast<std::uint16_t>(x - start)});
            runs.Pixels.insert(runs.Pixels.end(), row + start, row + x);
        }
    }
    runs.Origin = src.Row(sy) + sx;
    runs.Width = w;
    runs.Height = h;
    runs.Stride = src.Width;
}

bool KeyedRunsWith(RunsFn copy, KeyedRowFn fallback, Surface& dst, int dx, int dy, const Surface& src, int sx,
                   int sy, int w, int h, OpaqueRuns& runs)
{
    if (!RectInside(dx, dy, w, h, dst.Width, dst.Height) || !RectInside(sx, sy, w, h, src.Width, src.Height))
        return false;
    if (w == 0 || h == 0)
        return true;
    if (w > MaxRunSide || h > MaxRunSide)
        return KeyedWith(fallback, dst, dx, dy, src, sx, sy, w, h);
    if (runs.Origin != src.Row(sy) + sx || runs.Width != w || runs.Height != h || runs.Stride != src.Width)
        BuildRuns(runs, src, sx, sy, w, h);
    copy(dst.Row(dy) + dx, static_cast<std::size_t>(dst.Width), runs.Pixels.data(), runs.Runs.data(),
         runs.Runs.data() + runs.Runs.size());
    return true;
}

} // namespace

void OpaqueRuns::Clear()
{
    Runs.clear();
    Pixels.clear();
    Origin = nullptr;
    Width = Height = Stride = 0;
}

bool BlitOpaque(Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h)
{
    if (!RectInside(dx, dy, w, h, dst.Width, dst.Height) || !RectInside(sx, sy, w, h, src.Width, src.Height))
        return false;
    if (w == 0 || h == 0)
        return true;
    if (&dst == &src) {
        const std::size_t rowBytes = static_cast<std::size_t>(w) * sizeof(std::uint32_t);
        for (int y = 0; y < h; ++y)
            std::memcpy(dst.Row(dy + y) + dx, src.Row(sy + y) + sx, rowBytes);
        return true;
    }
    static const RowsFn rows = [] {
        switch (ActiveKeyedKernel()) {
        case KeyedKernel::Avx512: return RowsAvx512;
        case KeyedKernel::Avx2: return RowsAvx2;
        case KeyedKernel::Sse2: return RowsSse2;
        default: return RowsScalar;
        }
    }();
    rows(dst.Row(dy) + dx, static_cast<std::size_t>(dst.Width), src.Row(sy) + sx, static_cast<std::size_t>(src.Width),
         static_cast<unsigned>(w), h);
    return true;
}

bool BlitKeyedRunsWith(KeyedKernel kernel, Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w,
                       int h, OpaqueRuns& runs)
{
    if (!KeyedKernelSupported(kernel))
        return false;
    return KeyedRunsWith(RunsFor(kernel), RowFor(kernel), dst, dx, dy, src, sx, sy, w, h, runs);
}

bool BlitKeyedRuns(Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h, OpaqueRuns& runs)
{
    static const RunsFn copy = RunsFor(ActiveKeyedKernel());
    static const KeyedRowFn row = RowFor(ActiveKeyedKernel());
    return KeyedRunsWith(copy, row, dst, dx, dy, src, sx, sy, w, h, runs);
}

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
