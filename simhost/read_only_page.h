// A page of memory that holds a copy of some bytes and can be made read-only, as a host that keeps
// a message's record where the plug-in may not write keeps it.
#pragma once

#include <cstddef>

namespace simhost {

class ReadOnlyPage {
public:
    // A page holding a copy of size bytes from bytes (at most a page), made read-only; throws
    // std::runtime_error when the system gives no page.
    ReadOnlyPage(const void* bytes, std::size_t size);
    ~ReadOnlyPage();
    ReadOnlyPage(const ReadOnlyPage&) = delete;
    ReadOnlyPage& operator=(const ReadOnlyPage&) = delete;

    void* Bytes() const { return page_; }

private:
    void* page_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace simhost
