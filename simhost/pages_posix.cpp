#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "simhost/pages.h"

namespace simhost {

namespace {

std::size_t PageSize()
{
    static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// Single pages given back, zeroed and readable again, for the next MapPages: a host that hands out
// a selection at every command then makes few system calls for it. Bounded; beyond, unmapped.
constexpr std::size_t kSparePages = 1024;
std::mutex gSpareLock;
std::vector<void*> gSpare;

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
    return Map(bytes, PROT_READ | PROT_WRITE);
}

bool LockPages(void* pages, std::size_t bytes) { return mprotect(pages, PagesFor(bytes), PROT_NONE) == 0; }

void UnmapPages(void* pages, std::size_t bytes, bool locked)
{
    if (PagesFor(bytes) == PageSize()) {
        const std::lock_guard<std::mutex> hold(gSpareLock);
        if (gSpare.size() < kSparePages && (!locked || mprotect(pages, PageSize(), PROT_READ | PROT_WRITE) == 0)) {
            std::memset(pages, 0, PageSize());
            gSpare.push_back(pages);
            return;
        }
    }
    munmap(pages, PagesFor(bytes));
}

void* ReserveNoAccess(std::size_t bytes) { return Map(bytes, PROT_NONE); }

}  // namespace simhost
