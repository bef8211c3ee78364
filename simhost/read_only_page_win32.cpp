/*
 * Commits 4096 bytes, copies the record in while they are writable, then leaves them read-only
 * until the destructor releases them.
 */
#include <windows.h>

#include <cstring>
#include <stdexcept>

#include "simhost/read_only_page.h"

namespace simhost {

ReadOnlyPage::ReadOnlyPage(const void* bytes, std::size_t size) : size_(4096)
{
    if (size > size_) throw std::runtime_error("a read-only record larger than a page");
    page_ = VirtualAlloc(nullptr, size_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (page_ == nullptr) throw std::runtime_error("no page for a read-only record");
    std::memcpy(page_, bytes, size);
    // VirtualProtect fails without a place for the old protection, though old is never read.
    DWORD old = 0;
    if (!VirtualProtect(page_, size_, PAGE_READONLY, &old)) {
        VirtualFree(page_, 0, MEM_RELEASE);
        throw std::runtime_error("a page for a read-only record cannot be made read-only");
    }
}

// MEM_RELEASE requires size zero and frees the whole reservation.
ReadOnlyPage::~ReadOnlyPage() { VirtualFree(page_, 0, MEM_RELEASE); }

}  // namespace simhost
