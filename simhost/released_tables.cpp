#include "simhost/released_tables.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "simhost/host_codes.h"
#include "simhost/pages.h"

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

// The positions each suite's table holds, by the suite's name, and the functions that poison them:
// "AI Art Suite" is the contract's ArtSuite.
struct Poison {
    std::size_t slot;      // from 0
    std::size_t function;  // in kFunctions
};

std::span<const Poison> PoisonOf(std::string_view name)
{
    struct Row {
        std::string_view name;
        std::string_view table;
    };
#define SLEWLINE_TABLE_ROW(row, name, version) {name, #row "Suite"},
    static constexpr Row rows[] = {SLEWLINE_SUITES(SLEWLINE_TABLE_ROW)};
#undef SLEWLINE_TABLE_ROW
    static const std::vector<std::vector<Poison>> poisons = [] {
        std::vector<std::vector<Poison>> out;
        for (const Row& row : rows) {
            std::vector<Poison>& slots = out.emplace_back();
            for (std::size_t k = 0; k < kFunctionCount; ++k) {
                if (kFunctions[k].table == row.table) slots.push_back({kFunctions[k].position - 1, k});
            }
        }
        return out;
    }();
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        if (rows[r].name == name) return poisons[r];
    }
    return {};
}

}  // namespace

TableCopies::~TableCopies()
{
    for (const Pages& pages : pages_) UnmapPages(pages.start, pages.bytes);
}

const void* TableCopies::Copy(std::string_view name, const void* table, std::size_t size)
{
    const std::size_t page = PagesFor(1);
    const std::size_t bytes = (size + sizeof(SuiteSlot) - 1) / sizeof(SuiteSlot) * sizeof(SuiteSlot);
    auto mapped = [this](std::size_t wanted) {
        void* start = MapPages(wanted);
        pages_.push_back({start, wanted});
        return static_cast<unsigned char*>(start);
    };
    unsigned char* at = nullptr;
    if (bytes > page) {
        // A table larger than a page, which no suite of the contract is, gets pages of its own.
        at = mapped(bytes);
    } else {
        if (page_ == nullptr || page - used_ < bytes) {
            page_ = mapped(page);
            used_ = 0;
        }
        at = page_ + used_;
        used_ += bytes;
    }
    std::memcpy(at, table, size);
    auto found = held_.find(name);
    if (found == held_.end()) found = held_.emplace(std::string(name), std::vector<Holding>{}).first;
    found->second.push_back({reinterpret_cast<SuiteSlot*>(at), size / sizeof(SuiteSlot)});
    return at;
}

void TableCopies::NullAcquired(std::string_view name)
{
    auto found = held_.find(name);
    if (found == held_.end()) found = held_.emplace(std::string(name), std::vector<Holding>{}).first;
    found->second.push_back({nullptr, 0});
}

void TableCopies::Released(std::string_view name)
{
    auto held = held_.find(name);
    if (held == held_.end() || held->second.empty()) return;
    const Holding holding = held->second.back();
    held->second.pop_back();
    if (holding.slots == nullptr) return;
    for (const Poison& poison : PoisonOf(name)) {
        if (poison.slot < holding.count) holding.slots[poison.slot] = ReleasedFunctions()[poison.function];
    }
}

}  // namespace simhost
