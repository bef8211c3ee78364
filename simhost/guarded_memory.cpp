#include "simhost/guarded_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace simhost {

namespace {

// Past the end of every block and array: as many bytes as four pointers on either platform.
constexpr std::size_t kGuardBytes = 32;
constexpr unsigned char kGuardByte = 0xFD;

void* Allocate(std::size_t bytes)
{
    void* memory = std::malloc(bytes + kGuardBytes);
    if (memory == nullptr) throw std::bad_alloc();
    std::memset(static_cast<unsigned char*>(memory) + bytes, kGuardByte, kGuardBytes);
    return memory;
}

bool Intact(const void* memory, std::size_t bytes)
{
    const unsigned char* guard = static_cast<const unsigned char*>(memory) + bytes;
    for (std::size_t k = 0; k < kGuardBytes; ++k) {
        if (guard[k] != kGuardByte) return false;
    }
    return true;
}

// What a poisoned entry points at: an address of the host's, never handed out as art.
const char kDisposedMark = 0;

}  // namespace

void* NewBlock(std::size_t size)
{
    void* block = Allocate(size);
    std::memset(block, 0xA5, size);
    return block;
}

bool BlockGuardIntact(const void* block, std::size_t size) { return Intact(block, size); }

void FreeBlockMemory(void* block) { std::free(block); }

Art* NewSelectionArray(std::size_t entries)
{
    void* memory = Allocate(entries * sizeof(Art));
    auto* array = static_cast<Art*>(memory);
    for (std::size_t k = 0; k < entries; ++k) array[k] = nullptr;
    return array;
}

bool ArrayGuardIntact(const Art* array, std::size_t entries) { return Intact(array, entries * sizeof(Art)); }

void FreeSelectionArray(Art* array) { std::free(array); }

void PoisonSelectionArray(Art* array, std::size_t entries)
{
    const std::size_t slots = entries + kGuardBytes / sizeof(Art);
    for (std::size_t k = 0; k < slots; ++k) array[k] = DisposedEntry();
}

Art DisposedEntry() { return reinterpret_cast<Art>(const_cast<char*>(&kDisposedMark)); }

}  // namespace simhost
