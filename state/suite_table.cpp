#include "state/suite_table.h"

#include <stdio.h>
#include <string.h>

// The system C runtime's own formatter on Windows, so that the DLL carries no formatter of its
// own; it leaves a text it cuts short unterminated, which the caller mends.
#if defined(_WIN32)
#define FormatText _snprintf
#else
#define FormatText snprintf
#endif

const void* gSuiteRefs[kSuiteRowCount];
int16_t SuiteNestCount;

#define SUITE_ENTRY(row, name, version) {name, version, &gSuiteRefs[k##row##Row]},
const SuiteEntry SuiteTable[kSuiteRowCount] = {SLEWLINE_SUITES(SUITE_ENTRY)};
#undef SUITE_ENTRY

// Shows which suite the host could not supply; only possible once the alert's own suite is held.
// The silent codes are shown by nothing, this alert included.
static void AlertAcquisitionFailure(HostError code, const SuiteEntry* entry)
{
    const ADMBasicSuite* adm = ADMBasicSuiteRef();
    if (adm == NULL || code == kSilentFailure || code == kStopFailure) return;
    char text[256];
    // Cleared, so that every byte the host may read is defined whatever the formatter writes.
    memset(text, 0, sizeof text);
    (void)FormatText(text, sizeof text, "Error: %d, suite: %s, version: %d!", (int)code, entry->name,
                     (int)entry->version);
    text[sizeof text - 1] = '\0';
    adm->ErrorAlert(text);
}

HostError AcquireSuites(const BasicSuite* basic)
{
    HostError result = 0;
    if (SuiteNestCount == 0) {
        for (int row = 0; row < kSuiteRowCount; ++row) {
            const SuiteEntry* entry = &SuiteTable[row];
            result = basic->AcquireSuite(entry->name, entry->version, entry->slot);
            // A table the plug-in cannot call through is given back at once and fails the message.
            if (result == 0 && *entry->slot == NULL) {
                basic->ReleaseSuite(entry->name, entry->version);
                result = kNullSuiteTable;
            }
            if (result != 0) {
                *entry->slot = NULL;
                AlertAcquisitionFailure(result, entry);
                break;
            }
        }
    }
    ++SuiteNestCount;
    return result;
}

HostError ReleaseSuites(const BasicSuite* basic)
{
    HostError result = 0;
    if (SuiteNestCount == 1) {
        for (int row = 0; row < kSuiteRowCount; ++row) {
            const SuiteEntry* entry = &SuiteTable[row];
            if (*entry->slot == NULL) continue;
            result = basic->ReleaseSuite(entry->name, entry->version);
            if (result != 0) break;
            *entry->slot = NULL;
        }
    }
    --SuiteNestCount;
    return result;
}
