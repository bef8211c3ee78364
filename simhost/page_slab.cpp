/*
 * Tracks each page of the slab by one bit in three bitmaps; a page with no bit set is in use and
 * unlocked. Take clears a ready bit, MarkLocked sets a held one, and GiveBack moves the page to
 * ready or locked. Start must come first, since PageOf divides by the page size.
 */
#include "simhost/page_slab.h"

#include <bit>
#include <cstdint>

namespace simhost {

void PageSlab::Start(unsigned char* base, std::size_t page)
{
    base_ = base;
    page_ = page;
    ready_.fill(~uint64_t{0});
    locked_.fill(0);
    held_.fill(0);
}

bool PageSlab::Holds(const void* memory) const
{
    const auto at = reinterpret_cast<std::uintptr_t>(memory);
    const auto base = reinterpret_cast<std::uintptr_t>(base_);
    // Subtracting after the at >= base test keeps the unsigned difference from wrapping.
    return base_ != nullptr && at >= base && at - base < kPages * page_;
}

unsigned char* PageSlab::TakeReady()
{
    for (std::size_t w = 0; w < ready_.size(); ++w) {
        if (ready_[w] == 0) continue;
        const auto bit = static_cast<std::size_t>(std::countr_zero(ready_[w]));
        ready_[w] &= ~(uint64_t{1} << bit);
        // Bit 3 of word 1 is page 67.
        return base_ + (w * 64 + bit) * page_;
    }
    return nullptr;
}

std::size_t PageSlab::PageOf(const void* memory) const
{
    return (reinterpret_cast<std::uintptr_t>(memory) - reinterpret_cast<std::uintptr_t>(base_)) / page_;
}

void PageSlab::MarkLocked(const void* memory, std::size_t bytes)
{
    const std::size_t first = PageOf(memory);
    for (std::size_t k = first; k < kPages && k < first + (bytes + page_ - 1) / page_; ++k)
        held_[k / 64] |= uint64_t{1} << (k % 64);
}

std::vector<std::pair<unsigned char*, std::size_t>> PageSlab::LockedSpans() const
{
    std::vector<std::pair<unsigned char*, std::size_t>> spans;
    std::size_t first = kPages;  // the span being gathered, from its first locked page given back
    std::size_t last = 0;
    const auto close = [&] {
        if (first != kPages) spans.emplace_back(base_ + first * page_, (last - first + 1) * page_);
        first = kPages;
    };
    for (std::size_t k = 0; k < kPages; ++k) {
        // Only a held page splits a span: with 2, 4 and 6 locked and 5 held, the spans are 2 to 4
        // and 6 alone.
        if (Bit(held_, k)) {
            close();
        } else if (Bit(locked_, k)) {
            if (first == kPages) first = k;
            last = k;
        }
    }
    // A span still open at the last page has no held page after it to close it.
    close();
    return spans;
}

void PageSlab::LockedMadeReady()
{
    // Take calls this last, because its ready callbacks still find their pages through locked_.
    for (std::size_t w = 0; w < locked_.size(); ++w) {
        ready_[w] |= locked_[w];
        locked_[w] = 0;
    }
}

void PageSlab::GiveBack(const void* memory, bool locked)
{
    const std::size_t k = PageOf(memory);
    const uint64_t bit = uint64_t{1} << (k % 64);
    // A held bit left set would keep LockedSpans from ever covering this page.
    held_[k / 64] &= ~bit;
    (locked ? locked_ : ready_)[k / 64] |= bit;
}

}  // namespace simhost
