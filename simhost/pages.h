// Whole pages of memory straight from the system, which can be made unreadable: what the host gives
// out where a read after it takes the memory back must stop the reader at once, not read stale bytes.
#pragma once

#include <cstddef>

namespace simhost {

// bytes rounded up to whole pages: what is committed (on Windows each mapping also holds the
// 64 KiB of address space around it that the system gives out at once).
std::size_t PagesFor(std::size_t bytes);
// PagesFor(bytes) readable and writable bytes; throws std::bad_alloc when the system gives none.
void* MapPages(std::size_t bytes);
// Makes the pages neither readable nor writable, their addresses still held (on Windows their memory
// given back); false when the system refuses.
bool LockPages(void* pages, std::size_t bytes);
// Gives pages mapped by MapPages(bytes) back, locked or not: a single page is kept, zeroed and
// readable, for a later MapPages (up to a bound), larger runs go back to the system.
void UnmapPages(void* pages, std::size_t bytes, bool locked = false);
// PagesFor(bytes) bytes of address space reserved and never accessible.
void* ReserveNoAccess(std::size_t bytes);

}  // namespace simhost
