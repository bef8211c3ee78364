// The host's memory that stops a module at a wrong use: selection memory taken back is named while
// it is kept, and no more of it is kept than the bound; a string fill puts the trap's address in
// every whole word it writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "simhost/guarded_memory.h"
#include "simhost/page_slab.h"
#include "simhost/pages.h"
#include "simhost/string_fill.h"

namespace {

std::uintptr_t At(const void* memory, std::size_t offset) { return reinterpret_cast<std::uintptr_t>(memory) + offset; }

std::string Words(simhost::LockedWords found) { return found.words != nullptr ? found.words : "(none)"; }

TEST(GuardedMemory, MemoryTakenBackIsNamedWhileKeptAndTheOldestGoesAtTheBound)
{
    const int owner = 0;
    const int other = 0;
    // All mapped first, so that no address freed to make room is given out again while the test looks.
    void* others = simhost::MapPages(1);
    std::vector<void*> regions;
    for (std::size_t k = 0; k <= simhost::kLockedRegions; ++k) regions.push_back(simhost::MapPages(100));
    simhost::LockAway(&other, others, 1, "handle-after-dispose", "the other host's");
    for (std::size_t k = 0; k < regions.size(); ++k)
        simhost::LockAway(&owner, regions[k], 100, "handle-after-dispose", "region " + std::to_string(k));
    // The first two went to make room (the other host's was the oldest); every byte of a region's pages
    // is named by its words, and the byte after its last page is not.
    EXPECT_EQ(simhost::LockedAt(At(others, 0)).rule, nullptr);
    EXPECT_EQ(simhost::LockedAt(At(regions[0], 0)).rule, nullptr);
    EXPECT_STREQ(simhost::LockedAt(At(regions[1], 99)).rule, "handle-after-dispose");
    EXPECT_EQ(Words(simhost::LockedAt(At(regions[1], simhost::PagesFor(100) - 1))), "region 1");
    EXPECT_EQ(Words(simhost::LockedAt(At(regions.back(), 0))), "region " + std::to_string(simhost::kLockedRegions));
    EXPECT_NE(Words(simhost::LockedAt(At(regions.back(), simhost::PagesFor(100)))),
              "region " + std::to_string(simhost::kLockedRegions));
    simhost::ReleaseLocked(&owner);
    EXPECT_EQ(simhost::LockedAt(At(regions.back(), 0)).rule, nullptr);
}

// The slab's bookkeeping on memory of the test's: pages go out lowest first; a page given back
// locked waits until no ready page is left, and then the locked ones are made ready together, in
// spans that leave out every page still locked in use; when that fails they stay locked.
TEST(GuardedMemory, ASlabHandsOutReadyPagesFirstAndTheLockedOnesTogetherOnceNoneIsLeft)
{
    constexpr std::size_t kPage = 64;
    std::vector<unsigned char> memory(simhost::PageSlab::kPages * kPage);
    simhost::PageSlab slab;
    slab.Start(memory.data(), kPage);
    using Spans = std::vector<std::pair<unsigned char*, std::size_t>>;
    Spans unlocked;
    std::vector<unsigned char*> readied;
    bool unlocks = true;
    const auto take = [&] {
        return slab.Take(
            [&](unsigned char* first, std::size_t bytes) {
                unlocked.emplace_back(first, bytes);
                return unlocks;
            },
            [&](unsigned char* at) { readied.push_back(at); });
    };
    for (std::size_t k = 0; k < simhost::PageSlab::kPages; ++k) ASSERT_EQ(take(), memory.data() + k * kPage);
    EXPECT_EQ(take(), nullptr);
    EXPECT_TRUE(unlocked.empty()) << "no page waits";
    unsigned char* page = memory.data();
    slab.MarkLocked(page + 300 * kPage, kPage);
    slab.GiveBack(page + 700 * kPage, true);
    slab.GiveBack(page + 5 * kPage, true);
    slab.GiveBack(page + 8 * kPage, true);
    slab.GiveBack(page + 9 * kPage, false);
    EXPECT_EQ(take(), page + 9 * kPage);
    EXPECT_TRUE(unlocked.empty()) << "a ready page goes out before any locked one is made ready";

    unlocks = false;
    EXPECT_EQ(take(), nullptr);
    EXPECT_TRUE(readied.empty()) << "pages whose unlocking failed stay locked";

    unlocks = true;
    unlocked.clear();
    EXPECT_EQ(take(), page + 5 * kPage);
    EXPECT_EQ(unlocked, (Spans{{page + 5 * kPage, 4 * kPage}, {page + 700 * kPage, kPage}}));
    EXPECT_EQ(readied, (std::vector<unsigned char*>{page + 5 * kPage, page + 8 * kPage, page + 700 * kPage}));
    EXPECT_EQ(take(), page + 8 * kPage);
    EXPECT_EQ(take(), page + 700 * kPage);
    unlocked.clear();
    EXPECT_EQ(take(), nullptr);
    EXPECT_TRUE(unlocked.empty()) << "the page still locked in use is not made ready";
    EXPECT_FALSE(slab.Holds(page + memory.size()));
    EXPECT_TRUE(slab.Holds(page + memory.size() - 1));
}

// The system's side: a single page locked and given back comes out again readable, writable and
// zero, once the others are taken.
TEST(GuardedMemory, ALockedPageGivenBackComesOutAgainAsZeros)
{
    auto* locked = static_cast<unsigned char*>(simhost::MapPages(1));
    std::memset(locked, 0xAB, simhost::PagesFor(1));
    ASSERT_TRUE(simhost::LockPages(locked, 1));
    simhost::UnmapPages(locked, 1, true);
    std::vector<unsigned char*> taken;
    bool again = false;
    for (std::size_t k = 0; k <= simhost::PageSlab::kPages && !again; ++k) {
        taken.push_back(static_cast<unsigned char*>(simhost::MapPages(1)));
        again = taken.back() == locked;
    }
    ASSERT_TRUE(again);
    std::vector<unsigned char> zeros(simhost::PagesFor(1), 0);
    EXPECT_EQ(std::memcmp(locked, zeros.data(), zeros.size()), 0);
    locked[0] = 1;
    for (unsigned char* page : taken) simhost::UnmapPages(page, 1);
}

TEST(GuardedMemory, AStringFillPutsTheTrapInEveryWholeWordAndLeavesTheStringAlone)
{
    alignas(16) char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    simhost::FillWithTrap(buffer, 5, 61, "filled by call 3");
    EXPECT_EQ(std::string(buffer, 5), "xxxxx");
    EXPECT_EQ(std::string(buffer + 61, 3), "xxx");
    // The whole words within [5, 61): from the first multiple of a word's size after 5.
    for (std::size_t at = sizeof(std::uintptr_t); at + sizeof(std::uintptr_t) <= 61; at += sizeof(std::uintptr_t)) {
        std::uintptr_t word = 0;
        std::memcpy(&word, buffer + at, sizeof word);
        const simhost::LockedWords found = simhost::TrapAt(word);
        EXPECT_STREQ(found.rule, "index-string") << at;
        EXPECT_EQ(Words(found), "filled by call 3");
        // A field read through the word, a little way past it, is in the trap too.
        EXPECT_STREQ(simhost::TrapAt(word + 64).rule, "index-string");
    }
    EXPECT_EQ(simhost::TrapAt(At(buffer, 0)).rule, nullptr);
}

}  // namespace
