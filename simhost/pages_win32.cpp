#include <windows.h>

#include <new>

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

}  // namespace

std::size_t PagesFor(std::size_t bytes)
{
    const std::size_t page = PageSize();
    return bytes == 0 ? page : (bytes + page - 1) / page * page;
}

void* MapPages(std::size_t bytes)
{
    void* pages = VirtualAlloc(nullptr, PagesFor(bytes), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (pages == nullptr) throw std::bad_alloc();
    return pages;
}

// Decommitted, the pages stay reserved, so that nothing else is given their addresses, and any access
// to them is an access violation; the memory no longer counts as the process's.
bool LockPages(void* pages, std::size_t bytes) { return VirtualFree(pages, PagesFor(bytes), MEM_DECOMMIT) != 0; }

void UnmapPages(void* pages, std::size_t /*bytes*/) { VirtualFree(pages, 0, MEM_RELEASE); }

void* ReserveNoAccess(std::size_t bytes)
{
    void* pages = VirtualAlloc(nullptr, PagesFor(bytes), MEM_RESERVE, PAGE_NOACCESS);
    if (pages == nullptr) throw std::bad_alloc();
    return pages;
}

}  // namespace simhost
