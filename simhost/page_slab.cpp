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
}

bool PageSlab::Holds(const void* memory) const
{
    const auto at = reinterpret_cast<std::uintptr_t>(memory);
    const auto base = reinterpret_cast<std::uintptr_t>(base_);
    return base_ != nullptr && at >= base && at - base < kPages * page_;
}

unsigned char* PageSlab::TakeReady()
{
    for (std::size_t w = 0; w < ready_.size(); ++w) {
        if (ready_[w] == 0) continue;
        const auto bit = static_cast<std::size_t>(std::countr_zero(ready_[w]));
        ready_[w] &= ~(uint64_t{1} << bit);
        return base_ + (w * 64 + bit) * page_;
    }
    return nullptr;
}

std::pair<unsigned char*, std::size_t> PageSlab::LockedSpan() const
{
    std::size_t first = kPages;
    std::size_t last = 0;
    for (std::size_t w = 0; w < locked_.size(); ++w) {
        if (locked_[w] == 0) continue;
        const std::size_t low = w * 64 + static_cast<std::size_t>(std::countr_zero(locked_[w]));
        const std::size_t high = w * 64 + 63 - static_cast<std::size_t>(std::countl_zero(locked_[w]));
        if (first == kPages) first = low;
        last = high;
    }
    if (first == kPages) return {nullptr, 0};
    return {base_ + first * page_, (last - first + 1) * page_};
}

void PageSlab::LockedMadeReady()
{
    for (std::size_t w = 0; w < locked_.size(); ++w) {
        ready_[w] |= locked_[w];
        locked_[w] = 0;
    }
}

void PageSlab::GiveBack(const void* memory, bool locked)
{
    const auto k = (reinterpret_cast<std::uintptr_t>(memory) - reinterpret_cast<std::uintptr_t>(base_)) / page_;
    (locked ? locked_ : ready_)[k / 64] |= uint64_t{1} << (k % 64);
}

}  // namespace simhost
