#include <windows.h>

#include "checks/heap.h"
#include "simhost/pages.h"

namespace checks {

// The process's committed private memory, counted region by region: what a heap that grows takes
// from the system, whichever C runtime's heap it is (Wine's process counters do not follow it);
// less the pages the host keeps for itself, its selections' and its suite tables' copies.
std::optional<std::size_t> HeapInUse()
{
    std::size_t total = 0;
    MEMORY_BASIC_INFORMATION region{};
    const char* at = nullptr;
    while (VirtualQuery(at, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at) break;
        at = next;
    }
    if (total == 0) return std::nullopt;
    const std::size_t host = simhost::PagesCommitted();
    return total > host ? total - host : 0;
}

}  // namespace checks
