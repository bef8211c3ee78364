// The suites the plug-in holds during one outermost host call, and their nested acquisition.
#ifndef SLEWLINE_PLUGIN_SUITE_TABLE_H
#define SLEWLINE_PLUGIN_SUITE_TABLE_H

#include "slewline/suites.h"

// Rows of the suite table, in the order they are acquired and released: the contract's list.
#define SUITE_ROW(row, name, version) k##row##Row,
enum SuiteRow { SLEWLINE_SUITES(SUITE_ROW) kSuiteRowCount };
#undef SUITE_ROW

typedef struct SuiteEntry {
    const char* name;
    int32_t version;
    const void** slot;  // receives the suite reference; null while the suite is not held
} SuiteEntry;

extern const SuiteEntry SuiteTable[kSuiteRowCount];
extern const void* SuiteRefs[kSuiteRowCount];

// How many AcquireSuites calls are open; only the outermost level talks to the host.
extern int16_t SuiteNestCount;

HostError AcquireSuites(const BasicSuite* basic);
HostError ReleaseSuites(const BasicSuite* basic);

// Typed views of the held references; null when the suite is not held.
static inline const BlocksSuite* BlocksSuiteRef(void) { return (const BlocksSuite*)SuiteRefs[kBlocksRow]; }
static inline const MdMemorySuite* MdMemorySuiteRef(void) { return (const MdMemorySuite*)SuiteRefs[kMdMemoryRow]; }
static inline const ArtSuite* ArtSuiteRef(void) { return (const ArtSuite*)SuiteRefs[kArtRow]; }
static inline const TextPathSuite* TextPathSuiteRef(void) { return (const TextPathSuite*)SuiteRefs[kTextPathRow]; }
static inline const UserSuite* UserSuiteRef(void) { return (const UserSuite*)SuiteRefs[kUserRow]; }
static inline const MatchingArtSuite* MatchingArtSuiteRef(void)
{
    return (const MatchingArtSuite*)SuiteRefs[kMatchingArtRow];
}
static inline const MenuSuite* MenuSuiteRef(void) { return (const MenuSuite*)SuiteRefs[kMenuRow]; }
static inline const ADMBasicSuite* ADMBasicSuiteRef(void) { return (const ADMBasicSuite*)SuiteRefs[kADMBasicRow]; }
static inline const ADMDialogSuite* ADMDialogSuiteRef(void) { return (const ADMDialogSuite*)SuiteRefs[kADMDialogRow]; }
static inline const ADMItemSuite* ADMItemSuiteRef(void) { return (const ADMItemSuite*)SuiteRefs[kADMItemRow]; }

#endif
