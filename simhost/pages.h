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
// Gives pages mapped by MapPages(bytes) back, locked or not. A single page comes from a slab of
// them and goes back to it, for a later MapPages: at once when it was not locked, and, when it was,
// with the other locked ones, which stay unreadable until no other single page is left. Larger
// runs go back to the system.
void UnmapPages(void* pages, std::size_t bytes, bool locked = false);
// PagesFor(bytes) bytes of address space reserved and never accessible.
void* ReserveNoAccess(std::size_t bytes);
#if defined(_WIN32)
// The bytes of what MapPages handed out that are committed now: the host's own memory, which
// Windows counts as the process's with the module's.
std::size_t PagesCommitted();
#endif

}  // namespace simhost
