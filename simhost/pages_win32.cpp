#include <windows.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "simhost/page_slab.h"
#include "simhost/pages.h"

namespace simhost {

namespace {

std::size_t PageSize()
{
    static const std::size_t size = [] {
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        return static_cast<std::size_t>(info.dwPageSize);
    }();
    return size;
}

// The single pages, from one reservation made at the first need: a host that hands out a selection
// at every command then makes one system call for each page it locks, and one for many it unlocks;
// beyond the slab, and for longer runs, pages come from the system one allocation each.
std::mutex gSlabLock;
PageSlab gSlab;

// The bytes of pages handed out by MapPages, the slab's included, that are committed now.
std::atomic<std::size_t> gCommitted{0};

void* Commit(std::size_t bytes)
{
    void* pages = VirtualAlloc(nullptr, PagesFor(bytes), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (pages == nullptr) throw std::bad_alloc();
    gCommitted.fetch_add(PagesFor(bytes));
    return pages;
}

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
            void* slab = VirtualAlloc(nullptr, PageSlab::kPages * PageSize(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
            if (slab != nullptr) {
                gSlab.Start(static_cast<unsigned char*>(slab), PageSize());
                gCommitted.fetch_add(PageSlab::kPages * PageSize());
            }
        }
        // With none ready, the locked pages given back are committed again, all in one call: they
        // read as zeros, and the pages among them still committed stay as they are.
        unsigned char* page = gSlab.Take(
            [](unsigned char* first, std::size_t bytes) {
                return VirtualAlloc(first, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr;
            },
            [](unsigned char*) { gCommitted.fetch_add(PageSize()); });
        if (page != nullptr) return page;
    }
    return Commit(bytes);
}

// Decommitted, the pages stay reserved, so that nothing else is given their addresses, and any access
// to them is an access violation; the memory no longer counts as the process's.
bool LockPages(void* pages, std::size_t bytes)
{
    if (VirtualFree(pages, PagesFor(bytes), MEM_DECOMMIT) == 0) return false;
    gCommitted.fetch_sub(PagesFor(bytes));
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
    // Locked pages were no longer counted.
    if (!locked) gCommitted.fetch_sub(PagesFor(bytes));
    VirtualFree(pages, 0, MEM_RELEASE);
}

void* ReserveNoAccess(std::size_t bytes)
{
    void* pages = VirtualAlloc(nullptr, PagesFor(bytes), MEM_RESERVE, PAGE_NOACCESS);
    if (pages == nullptr) throw std::bad_alloc();
    return pages;
}

std::size_t PagesCommitted() { return gCommitted.load(); }

}  // namespace simhost
