// The suite tables handed out, one copy per acquisition, so that a table the module keeps after
// its release can be told from one it holds: once a suite is held no more, each copy of it has its
// functions replaced by ones that report the call and fail it, naming the function.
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
    // The suite is held no more: every copy of it reports and fails each call from now on.
    void Released(const std::string& name);

private:
    struct Table {
        std::string name;
        std::vector<SuiteSlot> slots;
    };
    std::deque<Table> tables_;
    std::map<std::string, std::vector<std::size_t>> unpoisoned_;  // by suite name, into tables_
};

// The function a poisoned table's position held, as "Table.Member", for a call that came through it.
void NoteReleasedCall(const char* function) noexcept;

}  // namespace simhost
