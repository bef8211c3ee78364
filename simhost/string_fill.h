// What the host writes into a string buffer after the string and its terminator, up to the
// maxLength the module passed, as the contract lets a host: the address of memory that cannot be
// read, in every whole word. A module whose buffer is smaller than it says finds the words that
// follow the buffer (a pointer, a return address) overwritten with that address, and the first use
// of one stops it in memory whose words name the fill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "simhost/guarded_memory.h"

namespace simhost {

// Fills buffer[from, to) so that each word at an address that is a multiple of the word's size holds
// the trap's address; words say which call filled it, for a later fault there.
void FillWithTrap(char* buffer, std::size_t from, std::size_t to, const std::string& words);
// The words of the last fill when address lies in the trap, or null words; safe in a signal handler.
LockedWords TrapAt(std::uintptr_t address);

}  // namespace simhost
