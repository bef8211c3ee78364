// The suite tables the simulated host hands out.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "slewline/suites.h"

namespace simhost {

// The table of the named suite at that version, or null when the host has no such suite.
const void* FindSuite(std::string_view name, int32_t version);
// Its size in bytes (0 when there is no such suite).
std::size_t SuiteSize(std::string_view name, int32_t version);

const BasicSuite* BasicSuiteTable();
// How the user suite's StringToReal reads text: a decimal real, the whole text (a number too large
// for a real is an infinity of its sign); nullopt for text that is no number, which fails the call.
std::optional<float> NumberOfText(const std::string& text);

// A suite table's name, as a template argument.
template <std::size_t N>
struct TableName {
    char text[N]{};
    // Not explicit: a string literal names the table where Placeholders is used.
    constexpr TableName(const char (&name)[N])
    {
        for (std::size_t k = 0; k < N; ++k) text[k] = name[k];
    }
};

// Records that the plug-in called a position the contract leaves unnamed (counted from 1, as the
// contract counts them) and answers it with a failure, so that the module goes on and the finding
// names the function.
HostError PlaceholderCalled(const char* table, std::size_t position) noexcept;

template <TableName Table, std::size_t Position>
HostError HOSTCALL PlaceholderAt() noexcept
{
    return PlaceholderCalled(Table.text, Position + 1);
}

// Remembers a slot as a placeholder, for IsPlaceholder.
void NotePlaceholder(SuiteSlot slot);

// Whether a position holds a placeholder Placeholders wrote, or nothing at all.
bool IsPlaceholder(SuiteSlot slot);

// The contract's functions this host has no server for, as "Table.Member"; empty when it serves
// every one (suite_registry.cpp).
std::vector<std::string> UnservedFunctions();

// A suite whose every position holds its own placeholder, before the suite's functions are set.
template <class Suite, TableName Table>
Suite Placeholders()
{
    constexpr std::size_t kPositions = sizeof(Suite) / sizeof(SuiteSlot);
    static_assert(kPositions * sizeof(SuiteSlot) == sizeof(Suite), "a suite is a table of functions");
    Suite suite;
    [&suite]<std::size_t... Position>(std::index_sequence<Position...>) {
        const SuiteSlot slots[] = {std::bit_cast<SuiteSlot>(&PlaceholderAt<Table, Position>)...};
        std::memcpy(&suite, slots, sizeof suite);
        for (SuiteSlot slot : slots) NotePlaceholder(slot);
    }(std::make_index_sequence<kPositions>{});
    return suite;
}

// A suite the plug-in only acquires: sixteen placeholder positions.
struct AcquiredOnlySuite {
    SuiteSlot positions[16];
};

const AcquiredOnlySuite* AcquiredOnlySuiteTable();
const AcquiredOnlySuite* AccessSuiteTable();
const AcquiredOnlySuite* RealMathSuiteTable();
const AcquiredOnlySuite* ADMIconSuiteTable();
const BlocksSuite* BlocksSuiteTable();
const MdMemorySuite* MdMemorySuiteTable();
const ArtSuite* ArtSuiteTable();
const TextPathSuite* TextPathSuiteTable();
const UserSuite* UserSuiteTable();
const MatchingArtSuite* MatchingArtSuiteTable();
const MenuSuite* MenuSuiteTable();
const ADMBasicSuite* ADMBasicSuiteTable();
const ADMDialogSuite* ADMDialogSuiteTable();
const ADMItemSuite* ADMItemSuiteTable();

}  // namespace simhost
