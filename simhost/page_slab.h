// The bookkeeping of the single pages the host hands out, all from one run of address space: which
// are free and ready (readable, writable, zero), which were given back locked and wait, which are in
// use and locked, and which in use. Locked pages given back are made ready together when no ready
// page is left, in one call to the system for each span that holds them and no page still locked in
// use; the system calls are the caller's (pages_*.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace simhost {

class PageSlab {
public:
    static constexpr std::size_t kPages = 2048;

    bool Mapped() const { return base_ != nullptr; }
    // The slab is the kPages pages of page bytes from base, every one free and ready.
    void Start(unsigned char* base, std::size_t page);
    bool Holds(const void* memory) const;

    // The lowest ready page, now in use. With none ready, the locked pages given back are made
    // ready first: unlock(first, bytes) makes each span that holds them readable and writable in one
    // call to the system, leaving out every page still locked in use (false: it failed, and they
    // stay locked); then ready(page) for each of them, which clears it or counts it. Null when no
    // page can be had.
    template <class Unlock, class Ready>
    unsigned char* Take(Unlock unlock, Ready ready)
    {
        if (unsigned char* page = TakeReady(); page != nullptr) return page;
        const std::vector<std::pair<unsigned char*, std::size_t>> spans = LockedSpans();
        if (spans.empty()) return nullptr;
        for (const auto& [first, bytes] : spans) {
            if (!unlock(first, bytes)) return nullptr;
        }
        for (std::size_t k = 0; k < kPages; ++k) {
            if (Bit(locked_, k)) ready(base_ + k * page_);
        }
        LockedMadeReady();
        return TakeReady();
    }
    // The pages of bytes from memory, in use, are locked now.
    void MarkLocked(const void* memory, std::size_t bytes);
    // A page in use is free again: ready (the caller cleared it) or, locked, waiting.
    void GiveBack(const void* memory, bool locked);

private:
    using Bits = std::array<uint64_t, kPages / 64>;
    unsigned char* TakeReady();
    // Each span from a locked page given back to the end of another, with no page still locked in
    // use among them.
    std::vector<std::pair<unsigned char*, std::size_t>> LockedSpans() const;
    void LockedMadeReady();
    static bool Bit(const Bits& bits, std::size_t k) { return (bits[k / 64] >> (k % 64) & 1u) != 0; }

    unsigned char* base_ = nullptr;
    std::size_t page_ = 0;
    std::size_t PageOf(const void* memory) const;

    Bits ready_{};
    Bits locked_{};  // given back locked
    Bits held_{};    // in use, locked
};

}  // namespace simhost
