/*
 * Maps one private anonymous page, copies the record in while it is writable, then leaves it
 * read-only until the destructor unmaps it.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "simhost/read_only_page.h"

namespace simhost {

ReadOnlyPage::ReadOnlyPage(const void* bytes, std::size_t size) : size_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)))
{
    if (size > size_) throw std::runtime_error("a read-only record larger than a page");
    void* page = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) throw std::runtime_error("no page for a read-only record");
    page_ = page;
    std::memcpy(page_, bytes, size);
    if (mprotect(page_, size_, PROT_READ) != 0) {
        // A constructor that throws gets no destructor call, so the page must be unmapped here or
        // it leaks.
        munmap(page_, size_);
        throw std::runtime_error("a page for a read-only record cannot be made read-only");
    }
}

ReadOnlyPage::~ReadOnlyPage() { munmap(page_, size_); }

}  // namespace simhost
