// The memory the host hands out: blocks, with guard bytes past their end so that a write beyond
// them is found at the next host call; selection arrays and the handles that point at them, each
// on pages of its own, guarded the same way, and made unreadable when DisposeHandle takes them
// back, so that a read through a disposed handle stops the module at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "slewline/messages.h"

namespace simhost {

// A block of size bytes, filled with 0xA5 so that reading an unwritten byte shows, then its guard,
// on pages of its own; the bytes it takes, its guard included.
void* NewBlock(std::size_t size);
bool BlockGuardIntact(const void* block, std::size_t size);
void FreeBlockMemory(void* block, std::size_t size);
std::size_t BlockBytes(std::size_t size);

// A selection array of entries null entries, then its guard.
Art* NewSelectionArray(std::size_t entries);
bool ArrayGuardIntact(const Art* array, std::size_t entries);
void FreeSelectionArray(Art* array, std::size_t entries);
// The bytes an array of entries takes, its guard included.
std::size_t SelectionArrayBytes(std::size_t entries);
// A selection handle: the word that holds array, which the host may move.
Art** NewSelectionHandle(Art* array);
void FreeSelectionHandle(Art** handle);

// What a read of memory made unreadable is: the rule of the checker's it breaks (checks/rules.h) and
// one line for people.
struct LockedWords {
    const char* rule;
    const char* words;
};

// Takes memory given out as bytes back: makes it unreadable and keeps its addresses out of reuse
// until ReleaseLocked(owner), with the rule a read of it breaks (a string that lasts) and words
// saying what it was. At most kLockedRegions are kept; the
// oldest goes back to the system to make room.
inline constexpr std::size_t kLockedRegions = 256;
void LockAway(const void* owner, void* memory, std::size_t bytes, const char* rule, const std::string& words);
// Two regions locked away as LockAway does each, in one call to the system when their pages are
// next to each other.
struct LockedRegion {
    void* memory;
    std::size_t bytes;
    std::string words;
};
void LockAwayBoth(const void* owner, const LockedRegion& first, const LockedRegion& second, const char* rule);
void ReleaseLocked(const void* owner);
// The words of the locked memory that holds address, or null words; safe in a signal handler.
LockedWords LockedAt(std::uintptr_t address);

}  // namespace simhost
