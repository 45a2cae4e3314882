#pragma once
// Tables of several megabytes that start-up allocates once. They are asked for in 2 MiB pages where the
// system offers them: constructing the world touches each of its ~1900 small pages, and that first touch
// of a page is a fault that costs more than the construction itself.
#include "shell/LargePages.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace veyra {

template <class T>
struct LargeTableDelete {
    void operator()(T* table) const
    {
        table->~T();
        std::free(table);
    }
};

template <class T>
using LargeTablePtr = std::unique_ptr<T, LargeTableDelete<T>>;

template <class T, class... Args>
LargeTablePtr<T> MakeLargeTable(Args&&... args)
{
    static_assert(alignof(T) <= LargePageBytes);
    const std::size_t bytes = (sizeof(T) + LargePageBytes - 1) / LargePageBytes * LargePageBytes;
    void* memory = std::aligned_alloc(LargePageBytes, bytes);
    if (memory == nullptr)
        throw std::bad_alloc();
    AdviseLargePages(memory, bytes);
    try {
        return LargeTablePtr<T>(::new (memory) T(std::forward<Args>(args)...));
    } catch (...) {
        std::free(memory);
        throw;
    }
}

} // namespace veyra
