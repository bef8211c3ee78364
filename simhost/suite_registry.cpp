// Which suites the host has, by name and version.
#include <string_view>

#include "simhost/suites.h"

namespace simhost {

const AcquiredOnlySuite* AcquiredOnlySuiteTable()
{
    static const AcquiredOnlySuite suite = Placeholders<AcquiredOnlySuite>();
    return &suite;
}

const void* FindSuite(const std::string& name, int32_t version)
{
    struct Row {
        std::string_view name;
        int32_t version;
        const void* (*table)();
    };
    static const Row rows[] = {
        {kSPBlocksSuite, kSPBlocksSuiteVersion, [] { return static_cast<const void*>(BlocksSuiteTable()); }},
        {kSPAccessSuite, kSPAccessSuiteVersion, [] { return static_cast<const void*>(AcquiredOnlySuiteTable()); }},
        {kAIMdMemorySuite, kAIMdMemorySuiteVersion, [] { return static_cast<const void*>(MdMemorySuiteTable()); }},
        {kAIArtSuite, kAIArtSuiteVersion, [] { return static_cast<const void*>(ArtSuiteTable()); }},
        {kAIRealMathSuite, kAIRealMathSuiteVersion, [] { return static_cast<const void*>(AcquiredOnlySuiteTable()); }},
        {kAITextPathSuite, kAITextPathSuiteVersion, [] { return static_cast<const void*>(TextPathSuiteTable()); }},
        {kAIUserSuite, kAIUserSuiteVersion, [] { return static_cast<const void*>(UserSuiteTable()); }},
        {kAIMatchingArtSuite, kAIMatchingArtSuiteVersion,
         [] { return static_cast<const void*>(MatchingArtSuiteTable()); }},
        {kAIMenuSuite, kAIMenuSuiteVersion, [] { return static_cast<const void*>(MenuSuiteTable()); }},
        {kADMBasicSuite, kADMBasicSuiteVersion, [] { return static_cast<const void*>(ADMBasicSuiteTable()); }},
        {kADMDialogSuite, kADMDialogSuiteVersion, [] { return static_cast<const void*>(ADMDialogSuiteTable()); }},
        {kADMItemSuite, kADMItemSuiteVersion, [] { return static_cast<const void*>(ADMItemSuiteTable()); }},
        {kADMIconSuite, kADMIconSuiteVersion, [] { return static_cast<const void*>(AcquiredOnlySuiteTable()); }},
    };
    for (const Row& row : rows) {
        if (row.name == name && row.version == version) return row.table();
    }
    return nullptr;
}

}  // namespace simhost
