#include <windows.h>

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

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

// Single pages given back, committed, zeroed and readable again, for the next MapPages: a host that
// hands out a selection at every command then makes few system calls for it. Bounded; beyond, freed.
constexpr std::size_t kSparePages = 1024;
std::mutex gSpareLock;
std::vector<void*> gSpare;

}  // namespace

std::size_t PagesFor(std::size_t bytes)
{
    const std::size_t page = PageSize();
    return bytes == 0 ? page : (bytes + page - 1) / page * page;
}

void* MapPages(std::size_t bytes)
{
    if (PagesFor(bytes) == PageSize()) {
        const std::lock_guard<std::mutex> hold(gSpareLock);
        if (!gSpare.empty()) {
            void* page = gSpare.back();
            gSpare.pop_back();
            return page;
        }
    }
    void* pages = VirtualAlloc(nullptr, PagesFor(bytes), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (pages == nullptr) throw std::bad_alloc();
    return pages;
}

// Decommitted, the pages stay reserved, so that nothing else is given their addresses, and any access
// to them is an access violation; the memory no longer counts as the process's.
bool LockPages(void* pages, std::size_t bytes) { return VirtualFree(pages, PagesFor(bytes), MEM_DECOMMIT) != 0; }

void UnmapPages(void* pages, std::size_t bytes, bool locked)
{
    if (PagesFor(bytes) == PageSize()) {
        const std::lock_guard<std::mutex> hold(gSpareLock);
        // Committed again, a decommitted page reads as zeros.
        if (gSpare.size() < kSparePages &&
            (!locked || VirtualAlloc(pages, PageSize(), MEM_COMMIT, PAGE_READWRITE) != nullptr)) {
            if (!locked) std::memset(pages, 0, PageSize());
            gSpare.push_back(pages);
            return;
        }
    }
    VirtualFree(pages, 0, MEM_RELEASE);
}

void* ReserveNoAccess(std::size_t bytes)
{
    void* pages = VirtualAlloc(nullptr, PagesFor(bytes), MEM_RESERVE, PAGE_NOACCESS);
    if (pages == nullptr) throw std::bad_alloc();
    return pages;
}

}  // namespace simhost
