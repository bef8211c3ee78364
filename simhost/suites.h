// The suite tables the simulated host hands out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "slewline/suites.h"

namespace simhost {

// The table of the named suite at that version, or null when the host has no such suite.
const void* FindSuite(const std::string& name, int32_t version);
// Its size in bytes (0 when there is no such suite).
std::size_t SuiteSize(const std::string& name, int32_t version);

const BasicSuite* BasicSuiteTable();
// How the user suite's StringToReal reads text: a decimal real, the whole text (a number too large
// for a real is an infinity of its sign); nullopt for text that is no number, which fails the call.
std::optional<float> NumberOfText(const std::string& text);

// Fills every position of a suite with a function that reports a placeholder call, before the
// suite's own functions are set.
void FillPlaceholders(void* suite, std::size_t size);

// Whether a position holds the placeholder FillPlaceholders wrote, or nothing at all.
bool IsPlaceholder(SuiteSlot slot);

// The contract's functions this host has no server for, as "Table.Member"; empty when it serves
// every one (suite_registry.cpp).
std::vector<std::string> UnservedFunctions();

template <class Suite>
Suite Placeholders()
{
    Suite suite;
    FillPlaceholders(&suite, sizeof suite);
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
