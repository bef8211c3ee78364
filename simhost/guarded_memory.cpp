#include "simhost/guarded_memory.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "simhost/pages.h"

namespace simhost {

namespace {

// Past the end of every block and array: as many bytes as four pointers on either platform.
constexpr std::size_t kGuardBytes = 32;
constexpr unsigned char kGuardByte = 0xFD;

// The guard as it is written: the host checks every guard at every call the module makes.
constexpr auto kGuard = [] {
    std::array<unsigned char, kGuardBytes> guard{};
    guard.fill(kGuardByte);
    return guard;
}();

bool Intact(const void* memory, std::size_t bytes)
{
    return std::memcmp(static_cast<const unsigned char*>(memory) + bytes, kGuard.data(), kGuardBytes) == 0;
}

// One region taken back. start is set last and cleared first, so that a signal handler that reads
// the table while the host changes it sees a whole entry or none.
struct Locked {
    std::atomic<void*> start{nullptr};
    std::size_t bytes = 0;
    const void* owner = nullptr;
    const char* rule = nullptr;
    char words[320] = {};
};

Locked gLocked[kLockedRegions];
// The next entry to fill: the oldest when all are taken.
std::size_t gNextLocked = 0;

void Release(Locked& entry)
{
    if (void* start = entry.start.exchange(nullptr); start != nullptr) UnmapPages(start, entry.bytes, true);
}

}  // namespace

std::size_t BlockBytes(std::size_t size) { return size + kGuardBytes; }

void* NewBlock(std::size_t size)
{
    // On pages of its own, so that FreeBlock can make it unreadable.
    auto* block = static_cast<unsigned char*>(MapPages(BlockBytes(size)));
    std::memset(block, 0xA5, size);
    std::memset(block + size, kGuardByte, kGuardBytes);
    return block;
}

bool BlockGuardIntact(const void* block, std::size_t size) { return Intact(block, size); }

void FreeBlockMemory(void* block, std::size_t size) { UnmapPages(block, BlockBytes(size)); }

std::size_t SelectionArrayBytes(std::size_t entries) { return entries * sizeof(Art) + kGuardBytes; }

Art* NewSelectionArray(std::size_t entries)
{
    // Fresh pages read as zeros: every entry null.
    void* memory = MapPages(SelectionArrayBytes(entries));
    std::memset(static_cast<unsigned char*>(memory) + entries * sizeof(Art), kGuardByte, kGuardBytes);
    return static_cast<Art*>(memory);
}

bool ArrayGuardIntact(const Art* array, std::size_t entries) { return Intact(array, entries * sizeof(Art)); }

void FreeSelectionArray(Art* array, std::size_t entries) { UnmapPages(array, SelectionArrayBytes(entries)); }

Art** NewSelectionHandle(Art* array)
{
    auto** handle = static_cast<Art**>(MapPages(sizeof(Art*)));
    *handle = array;
    return handle;
}

void FreeSelectionHandle(Art** handle) { UnmapPages(handle, sizeof(Art*)); }

namespace {

// Keeps a region locked away in the table, the oldest entry going back to make room.
void Keep(const void* owner, void* memory, std::size_t bytes, const char* rule, const std::string& words)
{
    Locked& entry = gLocked[gNextLocked];
    gNextLocked = (gNextLocked + 1) % kLockedRegions;
    Release(entry);
    entry.bytes = PagesFor(bytes);
    entry.owner = owner;
    entry.rule = rule;
    const std::size_t length = std::min(words.size(), sizeof entry.words - 1);
    std::memcpy(entry.words, words.data(), length);
    entry.words[length] = '\0';
    entry.start.store(memory);
}

}  // namespace

void LockAway(const void* owner, void* memory, std::size_t bytes, const char* rule, const std::string& words)
{
    if (!LockPages(memory, bytes)) {
        // Memory the system will not lock is given back: a read of it still stops the module.
        UnmapPages(memory, bytes);
        return;
    }
    Keep(owner, memory, bytes, rule, words);
}

void LockAwayBoth(const void* owner, const LockedRegion& first, const LockedRegion& second, const char* rule)
{
    auto* a = static_cast<unsigned char*>(first.memory);
    auto* b = static_cast<unsigned char*>(second.memory);
    // Pages next to each other are locked in one call.
    unsigned char* low = a < b ? a : b;
    const std::size_t lowBytes = PagesFor(a < b ? first.bytes : second.bytes);
    const std::size_t highBytes = PagesFor(a < b ? second.bytes : first.bytes);
    if (low + lowBytes != (a < b ? b : a) || !LockPages(low, lowBytes + highBytes)) {
        LockAway(owner, first.memory, first.bytes, rule, first.words);
        LockAway(owner, second.memory, second.bytes, rule, second.words);
        return;
    }
    Keep(owner, first.memory, first.bytes, rule, first.words);
    Keep(owner, second.memory, second.bytes, rule, second.words);
}

void ReleaseLocked(const void* owner)
{
    for (Locked& entry : gLocked) {
        if (entry.start.load() != nullptr && entry.owner == owner) Release(entry);
    }
}

LockedWords LockedAt(std::uintptr_t address)
{
    for (const Locked& entry : gLocked) {
        const auto start = reinterpret_cast<std::uintptr_t>(entry.start.load());
        if (start != 0 && address >= start && address - start < entry.bytes) return {entry.rule, entry.words};
    }
    return {nullptr, nullptr};
}

}  // namespace simhost
