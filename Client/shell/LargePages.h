#pragma once
// Buffers of megabytes: the first touch of every small page is a fault that costs more than filling the
// page, so they ask the system for 2 MiB pages where it offers them.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace veyra {

inline constexpr std::size_t LargePageBytes = std::size_t{2} << 20;

// Asks for large pages over the whole large pages that lie inside the buffer. Only a hint: without large
// pages nothing changes.
inline void AdviseLargePages(void* memory, std::size_t bytes)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (begin + LargePageBytes - 1) & ~(std::uintptr_t{LargePageBytes} - 1);
    const std::uintptr_t last = (begin + bytes) & ~(std::uintptr_t{LargePageBytes} - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace veyra
