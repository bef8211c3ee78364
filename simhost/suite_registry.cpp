// Which suites the host has, by name and version: every suite of the contract's list, each served
// by the table function its row names (ROWSuiteTable), so that a suite added to the list without a
// server here does not build, and names the function it lacks.
#include <cstring>
#include <string_view>

#include "simhost/suites.h"

namespace simhost {

const AcquiredOnlySuite* AcquiredOnlySuiteTable()
{
    static const AcquiredOnlySuite suite =
        Placeholders<AcquiredOnlySuite, "the table of SP Access Suite, AI Real Math Suite and ADM Icon Suite">();
    return &suite;
}

// The suites the plug-in only acquires share one table of placeholders.
const AcquiredOnlySuite* AccessSuiteTable() { return AcquiredOnlySuiteTable(); }
const AcquiredOnlySuite* RealMathSuiteTable() { return AcquiredOnlySuiteTable(); }
const AcquiredOnlySuite* ADMIconSuiteTable() { return AcquiredOnlySuiteTable(); }

const void* FindSuite(std::string_view name, int32_t version)
{
    struct Row {
        std::string_view name;
        int32_t version;
        const void* (*table)();
    };
#define SUITE_ROW(row, name, version) {name, version, [] { return static_cast<const void*>(row##SuiteTable()); }},
    static const Row rows[] = {SLEWLINE_SUITES(SUITE_ROW)};
#undef SUITE_ROW
    for (const Row& row : rows) {
        if (row.name == name && row.version == version) return row.table();
    }
    return nullptr;
}

std::size_t SuiteSize(std::string_view name, int32_t version)
{
    struct Row {
        std::string_view name;
        int32_t version;
        std::size_t size;
    };
#define SUITE_SIZE(row, name, version) {name, version, sizeof(*row##SuiteTable())},
    static const Row rows[] = {SLEWLINE_SUITES(SUITE_SIZE)};
#undef SUITE_SIZE
    for (const Row& row : rows) {
        if (row.name == name && row.version == version) return row.size;
    }
    return 0;
}

namespace {

template <class Function>
bool Served(Function function)
{
    SuiteSlot slot = nullptr;
    static_assert(sizeof slot == sizeof function);
    std::memcpy(&slot, &function, sizeof slot);
    return slot != nullptr && !IsPlaceholder(slot);
}

}  // namespace

std::vector<std::string> UnservedFunctions()
{
    std::vector<std::string> unserved;
#define SERVED(table, member, position, result) \
    if (!Served(table##Table()->member)) unserved.emplace_back(#table "." #member);
    SLEWLINE_SUITE_FUNCTIONS(SERVED)
#undef SERVED
    return unserved;
}

}  // namespace simhost
