#include <sys/mman.h>
#include <unistd.h>

#include <new>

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

}  // namespace

std::size_t PagesFor(std::size_t bytes)
{
    const std::size_t page = PageSize();
    return bytes == 0 ? page : (bytes + page - 1) / page * page;
}

void* MapPages(std::size_t bytes) { return Map(bytes, PROT_READ | PROT_WRITE); }

bool LockPages(void* pages, std::size_t bytes) { return mprotect(pages, PagesFor(bytes), PROT_NONE) == 0; }

void UnmapPages(void* pages, std::size_t bytes) { munmap(pages, PagesFor(bytes)); }

void* ReserveNoAccess(std::size_t bytes) { return Map(bytes, PROT_NONE); }

}  // namespace simhost
