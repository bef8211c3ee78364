// The suites the plug-in holds during one outermost host call, and their nested acquisition.
#ifndef SLEWLINE_STATE_SUITE_TABLE_H
#define SLEWLINE_STATE_SUITE_TABLE_H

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
extern const void* gSuiteRefs[kSuiteRowCount];

// How many AcquireSuites calls are open; only the outermost level talks to the host. The menu
// handlers acquire the suites again inside PluginMain's acquisition, so that they hold them
// whichever way they are reached; the count keeps that to one acquisition of each suite per host
// call, held until the call ends.
extern int16_t SuiteNestCount;

// Acquires the contract's suites in its order at the outermost level; returns the first failure.
HostError AcquireSuites(const BasicSuite* basic);
// Gives back what the outermost level holds, stopping at the first release that fails, and returns
// that failure. No caller uses the result: a failed release does not fail the message, and the
// suites not given back are acquired anew by the next message.
HostError ReleaseSuites(const BasicSuite* basic);

// Typed views of the held references; null when the suite is not held.
static inline const BlocksSuite* BlocksSuiteRef(void) { return (const BlocksSuite*)gSuiteRefs[kBlocksRow]; }
static inline const MdMemorySuite* MdMemorySuiteRef(void) { return (const MdMemorySuite*)gSuiteRefs[kMdMemoryRow]; }
static inline const ArtSuite* ArtSuiteRef(void) { return (const ArtSuite*)gSuiteRefs[kArtRow]; }
static inline const TextPathSuite* TextPathSuiteRef(void) { return (const TextPathSuite*)gSuiteRefs[kTextPathRow]; }
static inline const UserSuite* UserSuiteRef(void) { return (const UserSuite*)gSuiteRefs[kUserRow]; }
static inline const MatchingArtSuite* MatchingArtSuiteRef(void)
{
    return (const MatchingArtSuite*)gSuiteRefs[kMatchingArtRow];
}
static inline const MenuSuite* MenuSuiteRef(void) { return (const MenuSuite*)gSuiteRefs[kMenuRow]; }
static inline const ADMBasicSuite* ADMBasicSuiteRef(void) { return (const ADMBasicSuite*)gSuiteRefs[kADMBasicRow]; }
static inline const ADMDialogSuite* ADMDialogSuiteRef(void) { return (const ADMDialogSuite*)gSuiteRefs[kADMDialogRow]; }
static inline const ADMItemSuite* ADMItemSuiteRef(void) { return (const ADMItemSuite*)gSuiteRefs[kADMItemRow]; }

#endif
