#pragma once
// Our drawing surfaces: 32-bit pixels 0x00RRGGBB, row by row. The value 0 (black) is the transparent
// colour of every keyed copy.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace veyra {

// Pixel memory. A buffer of a megabyte or more is mapped on its own, from a 2 MiB boundary so that the
// system can give it large pages, and the system fills in all its pages in one go: a start-up reads
// some twenty megabytes of sheets, and taking their small pages one fault at a time cost more than
// decoding the sheets.
void* MapPixelMemory(std::size_t bytes);
void UnmapPixelMemory(void* memory, std::size_t bytes);
#if defined(__SANITIZE_ADDRESS__)
// The address checker watches only the heap: under it every buffer comes from there.
inline constexpr std::size_t MappedPixelBytes = SIZE_MAX;
#else
inline constexpr std::size_t MappedPixelBytes = std::size_t{1} << 20;
#endif

template <class T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <class U>
    PixelAllocator(const PixelAllocator<U>&) noexcept // NOLINT(google-explicit-constructor)
    {
    }
    T* allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= MappedPixelBytes)
            return static_cast<T*>(MapPixelMemory(bytes));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= MappedPixelBytes)
            UnmapPixelMemory(p, bytes);
        else
            std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const PixelAllocator<U>&) const noexcept
    {
        return true;
    }
};

struct Surface {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t, PixelAllocator<std::uint32_t>> Pixels; // Width * Height, no padding

    // Width x height black pixels; an empty surface for a size of 0 or less.
    void Allocate(int width, int height);
    void Release();
    bool IsEmpty() const { return Width <= 0 || Height <= 0; }
    std::uint32_t* Row(int y) { return Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width); }
    const std::uint32_t* Row(int y) const { return Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width); }
    std::uint32_t At(int x, int y) const { return Row(y)[x]; }
};

// A caller's 32-bit image (for example a QImage's bits): Stride is in pixels.
struct PixelBuffer {
    std::uint32_t* Pixels = nullptr;
    int Width = 0;
    int Height = 0;
    int Stride = 0;
};

// True when the rectangle (x, y, w, h) lies wholly inside a width x height area.
constexpr bool RectInside(int x, int y, int w, int h, int width, int height)
{
    return x >= 0 && y >= 0 && w >= 0 && h >= 0 && w <= width - x && h <= height - y;
}

// Copies the w x h rectangle at (sx, sy) of src to (dx, dy) of dst. Nothing is clipped: when either
// rectangle does not lie wholly inside its surface, nothing is copied and the answer is false.
bool BlitOpaque(Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h);
// The same, but source pixels of value 0 leave the destination as it was. Runs the widest kernel the
// processor has: SSE2 everywhere, AVX2 or AVX-512 where present.
bool BlitKeyed(Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h);

// The opaque (non-zero) pixels of one rectangle of a surface, row by row, packed one after the other: a
// keyed copy from them touches only those pixels, where sprites are mostly black, and reads them in order
// rather than spread over a large sheet. Runs describe the pixels the rectangle held when they were built;
// BlitKeyedRuns builds them again when asked for another rectangle or surface memory, but not when pixels
// were rewritten in place: whoever rewrites a source surface clears its runs.
// One run of opaque pixels: its row and first column within the rectangle, and its length.
struct OpaqueRun {
    std::uint16_t Row;
    std::uint16_t Column;
    std::uint16_t Length;
};

struct OpaqueRuns {
    std::vector<OpaqueRun> Runs;           // row by row, left to right
    std::vector<std::uint32_t> Pixels;     // the runs' pixels
    const std::uint32_t* Origin = nullptr; // the rectangle's first pixel; nullptr: nothing built
    int Width = 0;
    int Height = 0;
    int Stride = 0;

    void Clear();
};

// BlitKeyed through the source rectangle's runs, built first when they describe something else.
bool BlitKeyedRuns(Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h, OpaqueRuns& runs);

// The keyed-copy kernels, for tests and benchmarks that compare them.
enum class KeyedKernel { Scalar, Sse2, Avx2, Avx512 };
bool KeyedKernelSupported(KeyedKernel kernel);
KeyedKernel ActiveKeyedKernel();
// BlitKeyed with a given kernel; false also when the processor lacks it.
bool BlitKeyedWith(KeyedKernel kernel, Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h);
// BlitKeyedRuns copying the runs with a given kernel's vectors (Scalar: the C library's copy); AVX-512
// uses AVX2's.
bool BlitKeyedRunsWith(KeyedKernel kernel, Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w,
                       int h, OpaqueRuns& runs);

} // namespace veyra
