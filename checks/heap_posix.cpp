#include <malloc.h>

#include "checks/heap.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SLEWLINE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SLEWLINE_ASAN 1
#endif
#if defined(SLEWLINE_ASAN)
// The sanitizer runtime's count of the bytes malloc has handed out and not had back (declared here:
// GCC installs the header that declares it outside the default include path).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();  // NOLINT(bugprone-reserved-identifier)
#endif

namespace checks {

std::optional<std::size_t> HeapInUse()
{
#if defined(SLEWLINE_ASAN)
    // The sanitizer's allocator serves every malloc of the process, the module's too.
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    const std::size_t bytes = info.uordblks + info.hblkhd;
    // Another allocator that took malloc's place answers with zeros.
    if (bytes == 0) return std::nullopt;
    return bytes;
#endif
}

}  // namespace checks
