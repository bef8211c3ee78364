// What the plug-in holds of the host's: suites, blocks and handles, and every misuse seen.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace simhost {

// A call the ABI does not allow, with the id of the checker's rule it breaks (checks/rules.h).
struct Violation {
    std::string rule;
    std::string what;
};

struct Block {
    std::size_t size = 0;
    std::string name;
};

class Ledger {
public:
    void SuiteAcquired(std::string_view name)
    {
        auto found = suites_.find(name);
        if (found == suites_.end()) found = suites_.emplace(std::string(name), 0).first;
        ++found->second;
    }
    // False when the suite was not held: nothing changes.
    bool SuiteReleased(std::string_view name);
    int SuitesHeld() const;
    bool Holds(const std::string& name) const
    {
        auto found = suites_.find(name);
        return found != suites_.end() && found->second > 0;
    }
    // The suites held now, by name, as often as each is held.
    std::vector<std::string> HeldSuites() const;

    void BlockAllocated(void* block, Block info)
    {
        freed_.erase(block);
        blocks_[block] = std::move(info);
    }
    // False when the block is not given out: nothing changes.
    bool BlockFreed(void* block);
    // A block BlockFreed took back, as it was given out.
    const Block& FreedBlock(void* block) const { return freed_.at(block); }
    // The name of a block freed before and not given out again since, or null: a second free of it.
    const std::string* FreedBefore(void* block) const;
    // Hands every block (with its size) and handle still given out back to the host, which frees
    // them.
    std::vector<std::pair<void*, std::size_t>> TakeBlocks();
    std::map<void*, std::size_t> TakeHandles() { return std::exchange(handles_, {}); }
    const std::map<void*, Block>& Blocks() const { return blocks_; }

    // A selection handle and the number of entries of the array behind it.
    void HandleGiven(void* handle, std::size_t entries)
    {
        handles_[handle] = entries;
        ++handlesGiven_;
    }
    bool HandleDisposed(void* handle);
    // A handle given back (its memory and its array's made unreadable, guarded_memory.h), and
    // whether the handle was given back before.
    void NoteDisposed(void* handle) { disposed_.insert(handle); }
    // The entries of a selection array as the host handed it out, to compare with what comes back;
    // the entries kept for the handle, taken out of the ledger.
    void HandedOut(void* handle, std::vector<const void*> entries) { handedOut_[handle] = std::move(entries); }
    std::vector<const void*> TakeHandedOut(void* handle);
    bool Disposed(void* handle) const { return disposed_.contains(handle); }
    // Whether this is the first overrun found past the block or array at memory.
    bool FirstOverrun(const void* memory) { return overruns_.insert(memory).second; }
    // The array behind a handle that a failed query handed out, made unreadable at once: no
    // selection, and the host's to keep locked (not to move, compare or free) until it goes.
    void ArrayLockedAtFailure(void* handle) { lockedArrays_.insert(handle); }
    bool ArrayLocked(void* handle) const { return lockedArrays_.contains(handle); }
    const std::map<void*, std::size_t>& Handles() const { return handles_; }
    std::size_t LiveHandles() const { return handles_.size(); }
    int HandlesGiven() const { return handlesGiven_; }

    // A call the ABI does not allow: a release of a suite not held, a free of a block the host did
    // not give out, a placeholder position called. Tests expect none.
    void Violation(std::string rule, std::string what) { violations_.push_back({std::move(rule), std::move(what)}); }
    const std::vector<simhost::Violation>& Violations() const { return violations_; }

private:
    std::map<std::string, int, std::less<>> suites_;
    std::map<void*, Block> blocks_;
    std::map<void*, Block> freed_;  // the blocks freed, until given out again
    std::map<void*, std::size_t> handles_;
    std::map<void*, std::vector<const void*>> handedOut_;
    std::set<void*> disposed_;
    std::set<void*> lockedArrays_;
    std::set<const void*> overruns_;
    int handlesGiven_ = 0;
    std::vector<simhost::Violation> violations_;
};

}  // namespace simhost
