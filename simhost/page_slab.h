// The bookkeeping of the single pages the host hands out, all from one run of address space: which
// are free and ready (readable, writable, zero), which were given back locked and wait, and which
// are in use. Locked pages are made ready together, in one call to the system for the span that
// holds them all, when no ready page is left; the system calls are the caller's (pages_*.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace simhost {

class PageSlab {
public:
    static constexpr std::size_t kPages = 2048;

    bool Mapped() const { return base_ != nullptr; }
    // The slab is the kPages pages of page bytes from base, every one free and ready.
    void Start(unsigned char* base, std::size_t page);
    bool Holds(const void* memory) const;

    // The lowest ready page, now in use; null when none is ready.
    unsigned char* TakeReady();
    // The span from the lowest locked page given back to the end of the highest, empty when none
    // waits.
    std::pair<unsigned char*, std::size_t> LockedSpan() const;
    // Calls each(page) for every locked page given back.
    template <class Each>
    void ForEachLocked(Each each) const
    {
        for (std::size_t k = 0; k < kPages; ++k) {
            if (Bit(locked_, k)) each(base_ + k * page_);
        }
    }
    // The locked pages given back are ready now: the caller made their span readable and writable
    // and cleared them.
    void LockedMadeReady();
    // A page in use is free again: ready (the caller cleared it) or, locked, waiting.
    void GiveBack(const void* memory, bool locked);

private:
    using Bits = std::array<uint64_t, kPages / 64>;
    static bool Bit(const Bits& bits, std::size_t k) { return (bits[k / 64] >> (k % 64) & 1u) != 0; }

    unsigned char* base_ = nullptr;
    std::size_t page_ = 0;
    Bits ready_{};
    Bits locked_{};
};

}  // namespace simhost
