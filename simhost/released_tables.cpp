#include "simhost/released_tables.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "simhost/host_codes.h"

namespace simhost {

namespace {

struct Function {
    std::string_view table;  // "ArtSuite"
    const char* name;        // "ArtSuite.GetArtType"
    std::size_t position;
};

constexpr Function kFunctions[] = {
#define SLEWLINE_FUNCTION_ROW(table, member, position, result) {#table, #table "." #member, position},
    SLEWLINE_SUITE_FUNCTIONS(SLEWLINE_FUNCTION_ROW)
#undef SLEWLINE_FUNCTION_ROW
};
constexpr std::size_t kFunctionCount = std::size(kFunctions);

// What a position of a released table holds: reports the call and answers kHostFailure, which a
// function that answers with a code reads as a failure and one that answers a pointer or a flag
// reads as a value no host handed out. Every function of the boundary is cdecl, whose caller
// clears its arguments, so one that takes none serves them all.
template <std::size_t Index>
intptr_t HOSTCALL ReleasedFunction() noexcept
{
    NoteReleasedCall(kFunctions[Index].name);
    return kHostFailure;
}

template <std::size_t... Index>
std::array<SuiteSlot, kFunctionCount> MakeReleasedFunctions(std::index_sequence<Index...> /*indexes*/)
{
    std::array<SuiteSlot, kFunctionCount> out{};
    std::size_t k = 0;
    ((out[k++] = reinterpret_cast<SuiteSlot>(&ReleasedFunction<Index>)), ...);
    return out;
}

const std::array<SuiteSlot, kFunctionCount>& ReleasedFunctions()
{
    static const std::array<SuiteSlot, kFunctionCount> functions =
        MakeReleasedFunctions(std::make_index_sequence<kFunctionCount>());
    return functions;
}

// The contract's table type of a suite, by its name: "AI Art Suite" is "ArtSuite".
std::string_view TableOf(const std::string& name)
{
    struct Row {
        std::string_view name;
        std::string_view table;
    };
#define SLEWLINE_TABLE_ROW(row, name, version) {name, #row "Suite"},
    static constexpr Row rows[] = {SLEWLINE_SUITES(SLEWLINE_TABLE_ROW)};
#undef SLEWLINE_TABLE_ROW
    for (const Row& row : rows) {
        if (row.name == name) return row.table;
    }
    return {};
}

}  // namespace

const void* TableCopies::Copy(const std::string& name, const void* table, std::size_t size)
{
    unpoisoned_[name].push_back(tables_.size());
    Table& copy = tables_.emplace_back(Table{name, std::vector<SuiteSlot>(size / sizeof(SuiteSlot))});
    std::memcpy(copy.slots.data(), table, copy.slots.size() * sizeof(SuiteSlot));
    return copy.slots.data();
}

void TableCopies::NullAcquired(const std::string& name) { unpoisoned_[name].push_back(kNoCopy); }

void TableCopies::Released(const std::string& name)
{
    // The basic suite's table is the contract's BasicSuite; the others are named by their row.
    const std::string_view table = TableOf(name);
    auto held = unpoisoned_.find(name);
    if (held == unpoisoned_.end() || held->second.empty()) return;
    const std::size_t index = held->second.back();
    held->second.pop_back();
    if (index == kNoCopy) return;
    Table& copy = tables_[index];
    for (std::size_t k = 0; k < kFunctionCount; ++k) {
        const std::size_t slot = kFunctions[k].position - 1;
        if (kFunctions[k].table == table && slot < copy.slots.size()) copy.slots[slot] = ReleasedFunctions()[k];
    }
}

}  // namespace simhost
