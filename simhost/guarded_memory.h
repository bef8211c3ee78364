// The memory the host hands out, with guard bytes past its end so that a write beyond it is found
// at the next host call, and the arrays of disposed selection handles poisoned so that an entry
// read after DisposeHandle is known when the module passes it back.
#pragma once

#include <cstddef>

#include "slewline/messages.h"

namespace simhost {

// A block of size bytes, filled with 0xA5 so that reading an unwritten byte shows, then its guard.
void* NewBlock(std::size_t size);
bool BlockGuardIntact(const void* block, std::size_t size);
void FreeBlockMemory(void* block);

// A selection array of entries null entries, then its guard.
Art* NewSelectionArray(std::size_t entries);
bool ArrayGuardIntact(const Art* array, std::size_t entries);
void FreeSelectionArray(Art* array);
// Fills a disposed array with DisposedEntry() (guard included), which is no art the host handed out.
void PoisonSelectionArray(Art* array, std::size_t entries);
Art DisposedEntry();

}  // namespace simhost
