// The suite tables handed out, one copy per acquisition, so that a table the module keeps after
// its release can be told from one it holds: a release gives back the suite's latest acquisition
// still held, whose copy has its functions replaced by ones that report the call and fail it,
// naming the function, while the copies of its other holdings still serve.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "slewline/suites.h"

namespace simhost {

class TableCopies {
public:
    // A copy of the table of bytes size for the suite name, valid until the host goes.
    const void* Copy(const std::string& name, const void* table, std::size_t size);
    // An acquisition of the suite that answered a null table: a holding with no copy.
    void NullAcquired(const std::string& name);
    // The suite's latest holding is given back: its copy reports and fails each call from now on.
    void Released(const std::string& name);

private:
    struct Table {
        std::string name;
        std::vector<SuiteSlot> slots;
    };
    std::deque<Table> tables_;
    static constexpr std::size_t kNoCopy = static_cast<std::size_t>(-1);
    // The holdings by suite name, in the order they were acquired: each its copy in tables_, or kNoCopy.
    std::map<std::string, std::vector<std::size_t>> unpoisoned_;
};

// The function a poisoned table's position held, as "Table.Member", for a call that came through it.
void NoteReleasedCall(const char* function) noexcept;

}  // namespace simhost
