#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <new>

#include "simhost/page_slab.h"
#include "simhost/pages.h"

namespace simhost {

namespace {

std::size_t PageSize()
{
    static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

void* Map(std::size_t bytes, int protection)
{
    void* pages = mmap(nullptr, PagesFor(bytes), protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    return pages;
}

// The single pages, from one mapping made at the first need: a host that hands out a selection at
// every command then makes one system call for each page it locks, and one for many it unlocks;
// beyond the slab, and for longer runs, pages come from the system one mapping each.
std::mutex gSlabLock;
PageSlab gSlab;

// Makes a span of the slab's pages readable and writable again, in one call; pages among them that
// already are stay as they are.
bool Unlock(unsigned char* first, std::size_t bytes) { return mprotect(first, bytes, PROT_READ | PROT_WRITE) == 0; }

}  // namespace

std::size_t PagesFor(std::size_t bytes)
{
    const std::size_t page = PageSize();
    return bytes == 0 ? page : (bytes + page - 1) / page * page;
}

void* MapPages(std::size_t bytes)
{
    if (PagesFor(bytes) == PageSize()) {
        const std::lock_guard<std::mutex> hold(gSlabLock);
        if (!gSlab.Mapped()) {
            void* slab = mmap(nullptr, PageSlab::kPages * PageSize(), PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (slab != MAP_FAILED) gSlab.Start(static_cast<unsigned char*>(slab), PageSize());
        }
        // With none ready, the locked pages given back are made ready, all in one call; cleared,
        // they read as zeros again, as a page fresh from the system does.
        unsigned char* page = gSlab.Take(Unlock, [](unsigned char* locked) { std::memset(locked, 0, PageSize()); });
        if (page != nullptr) return page;
    }
    return Map(bytes, PROT_READ | PROT_WRITE);
}

bool LockPages(void* pages, std::size_t bytes)
{
    if (mprotect(pages, PagesFor(bytes), PROT_NONE) != 0) return false;
    const std::lock_guard<std::mutex> hold(gSlabLock);
    if (gSlab.Holds(pages)) gSlab.MarkLocked(pages, PagesFor(bytes));
    return true;
}

void UnmapPages(void* pages, std::size_t bytes, bool locked)
{
    {
        const std::lock_guard<std::mutex> hold(gSlabLock);
        if (gSlab.Holds(pages)) {
            if (!locked) std::memset(pages, 0, PageSize());
            gSlab.GiveBack(pages, locked);
            return;
        }
    }
    munmap(pages, PagesFor(bytes));
}

void* ReserveNoAccess(std::size_t bytes) { return Map(bytes, PROT_NONE); }

}  // namespace simhost
