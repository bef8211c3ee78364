/*
 * Keeps count of what a plug-in holds, so that each release, free or disposal is checked against
 * what was handed out. One that matches nothing returns false and leaves the records alone. The
 * Take methods empty what they return, so the caller must act on the result.
 */
#include "simhost/ledger.h"

namespace simhost {

bool Ledger::SuiteReleased(std::string_view name)
{
    auto found = suites_.find(name);
    // A suite's entry stays when its count reaches 0: the next message acquires it again.
    if (found == suites_.end() || found->second == 0) return false;
    --found->second;
    return true;
}

int Ledger::SuitesHeld() const
{
    int total = 0;
    for (const auto& [name, count] : suites_) total += count;
    return total;
}

std::vector<std::string> Ledger::HeldSuites() const
{
    std::vector<std::string> out;
    for (const auto& [name, count] : suites_) out.insert(out.end(), static_cast<std::size_t>(count), name);
    return out;
}

bool Ledger::BlockFreed(void* block)
{
    auto found = blocks_.find(block);
    if (found == blocks_.end()) return false;
    // The entry is moved out before the erase destroys it; FreedBefore can then name the block
    // until BlockAllocated gets the same address again.
    freed_[block] = std::move(found->second);
    blocks_.erase(found);
    return true;
}

const std::string* Ledger::FreedBefore(void* block) const
{
    auto found = freed_.find(block);
    return found == freed_.end() ? nullptr : &found->second.name;
}

std::vector<std::pair<void*, std::size_t>> Ledger::TakeBlocks()
{
    std::vector<std::pair<void*, std::size_t>> out;
    out.reserve(blocks_.size());
    for (const auto& [block, info] : blocks_) out.emplace_back(block, info.size);
    // Blocks taken here do not pass into freed_, so FreedBefore does not learn of them.
    blocks_.clear();
    return out;
}

bool Ledger::HandleDisposed(void* handle) { return handles_.erase(handle) == 1; }

std::vector<const void*> Ledger::TakeHandedOut(void* handle)
{
    auto found = handedOut_.find(handle);
    if (found == handedOut_.end()) return {};
    std::vector<const void*> entries = std::move(found->second);
    handedOut_.erase(found);
    return entries;
}

}  // namespace simhost
