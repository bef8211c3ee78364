// The suite tables handed out, one copy per acquisition, so that a table the module keeps after
// its release can be told from one it holds: a release gives back the suite's latest acquisition
// still held, whose copy has its functions replaced by ones that report the call and fail it,
// naming the function, while the copies of its other holdings still serve.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "slewline/suites.h"

namespace simhost {

class TableCopies {
public:
    TableCopies() = default;
    ~TableCopies();
    TableCopies(const TableCopies&) = delete;
    TableCopies& operator=(const TableCopies&) = delete;

    // A copy of the table of bytes size for the suite name, valid until the host goes.
    const void* Copy(std::string_view name, const void* table, std::size_t size);
    // An acquisition of the suite that answered a null table: a holding with no copy.
    void NullAcquired(std::string_view name);
    // The suite's latest holding is given back: its copy reports and fails each call from now on.
    void Released(std::string_view name);

private:
    // The holdings by suite name, in the order they were acquired: each its copy and its number of
    // slots, or a null copy.
    struct Holding {
        SuiteSlot* slots;
        std::size_t count;
    };
    std::map<std::string, std::vector<Holding>, std::less<>> held_;
    // The copies live on whole pages of the host's own, taken a page at a time and kept until the
    // host goes: a module that keeps a released table must still find it poisoned, and the copies of
    // every message the host sends are not memory the module's heap grows by.
    struct Pages {
        void* start;
        std::size_t bytes;
    };
    std::vector<Pages> pages_;
    unsigned char* page_ = nullptr;  // the page copies are put on now
    std::size_t used_ = 0;           // its bytes given out
};

// The function a poisoned table's position held, as "Table.Member", for a call that came through it.
void NoteReleasedCall(const char* function) noexcept;

}  // namespace simhost
