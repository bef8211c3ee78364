#include <malloc.h>

#include "checks/heap.h"

namespace checks {

std::optional<std::size_t> HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    const std::size_t bytes = info.uordblks + info.hblkhd;
    // A sanitizer's allocator answers with zeros.
    if (bytes == 0) return std::nullopt;
    return bytes;
}

}  // namespace checks
