#include "simhost/ledger.h"

namespace simhost {

bool Ledger::SuiteReleased(const std::string& name)
{
    auto found = suites_.find(name);
    if (found == suites_.end()) return false;
    if (--found->second == 0) suites_.erase(found);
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

std::vector<void*> Ledger::TakeBlocks()
{
    std::vector<void*> out;
    out.reserve(blocks_.size());
    for (const auto& [block, info] : blocks_) out.push_back(block);
    blocks_.clear();
    return out;
}

std::vector<void*> Ledger::TakeHandles()
{
    std::vector<void*> out;
    out.reserve(handles_.size());
    for (const auto& [handle, entries] : handles_) out.push_back(handle);
    handles_.clear();
    return out;
}

bool Ledger::HandleDisposed(void* handle) { return handles_.erase(handle) == 1; }

std::vector<void*> Ledger::TakeDisposed()
{
    std::vector<void*> out(disposed_.begin(), disposed_.end());
    disposed_.clear();
    return out;
}

std::vector<const void*> Ledger::TakeHandedOut(void* handle)
{
    auto found = handedOut_.find(handle);
    if (found == handedOut_.end()) return {};
    std::vector<const void*> entries = std::move(found->second);
    handedOut_.erase(found);
    return entries;
}

}  // namespace simhost
