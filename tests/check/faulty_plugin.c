// A small plug-in of this interface written from the contract alone, which adds one menu item,
// "Faulty", and carries one fault chosen when it is built (FAULT_...). slewline-host check must
// report each fault with the scenario and the finding the tests expect; built with no fault it
// passes every level.
#include <stddef.h>

#include "slewline/messages.h"
#include "slewline/resources.h"
#include "slewline/suites.h"

#if defined(_WIN32)
#define FAULTY_EXPORT __declspec(dllexport)
#else
#define FAULTY_EXPORT __attribute__((visibility("default")))
#endif
// The module that exports no entry point keeps its function to itself.
#if defined(FAULT_NO_ENTRY_POINT)
#undef FAULTY_EXPORT
#define FAULTY_EXPORT
#endif

#define kHostGroup "Type Plugins2"

static const BlocksSuite* blocks;
static const MdMemorySuite* memory;
static const MatchingArtSuite* matching;
static const MenuSuite* menu;
static const ADMBasicSuite* adm;
static const ADMDialogSuite* dialogs;
static void* globalsBlock;
static MenuItemHandle item;

typedef struct Row {
    const char* name;
    int32_t version;
    const void** table;
} Row;

static const Row kRows[] = {
    {kSPBlocksSuite, kSPBlocksSuiteVersion, (const void**)&blocks},
    {kAIMdMemorySuite, kAIMdMemorySuiteVersion, (const void**)&memory},
    {kAIMatchingArtSuite, kAIMatchingArtSuiteVersion, (const void**)&matching},
    {kAIMenuSuite, kAIMenuSuiteVersion, (const void**)&menu},
    {kADMBasicSuite, kADMBasicSuiteVersion, (const void**)&adm},
    {kADMDialogSuite, kADMDialogSuiteVersion, (const void**)&dialogs},
};
#define kRowCount (sizeof kRows / sizeof kRows[0])

static void Release(const BasicSuite* basic, size_t count)
{
    for (size_t k = 0; k < count; ++k) {
#if defined(FAULT_KEEPS_SUITE)
        if (kRows[k].table == (const void**)&menu) continue;
#endif
        basic->ReleaseSuite(kRows[k].name, kRows[k].version);
    }
}

static HostError Acquire(const BasicSuite* basic)
{
    for (size_t k = 0; k < kRowCount; ++k) {
        HostError result = basic->AcquireSuite(kRows[k].name, kRows[k].version, kRows[k].table);
#if !defined(FAULT_DEREFS_FAILED_TABLE)
        if (result == 0 && *kRows[k].table == NULL) result = kNullSuiteTable;
        if (result != 0) {
            Release(basic, k);
            return result;
        }
#else
        (void)result;  // the fault: whatever the answer, the table is used
#endif
    }
    return 0;
}

static HostError Startup(HostMessage* message)
{
#if defined(FAULT_HANGS_IN_STARTUP)
    for (volatile int forever = 1; forever;) {
    }
#endif
    HostError result = blocks->AllocateBlock(16, "globals", &globalsBlock);
    if (result != 0) return result;
    static const unsigned char kLabel[] =
        "\x06"
        "Faulty";
    MenuItemData data = {kHostGroup, kLabel};
    return menu->AddMenuItem(message->self, "Faulty", &data, 0, &item);
}

static HostError Go(MenuMessage* message)
{
    if (message->menuItem == NULL || message->menuItem != item) return 0;
    Art** selection = NULL;
    int32_t count = 0;
    HostError result = matching->GetSelectedArt(&selection, &count);
#if !defined(FAULT_KEEPS_SELECTION)
    if (selection != NULL) memory->DisposeHandle(selection);
#endif
#if defined(FAULT_ALERT_ON_SUCCESS)
    if (result == 0) adm->ErrorAlert("All is well.");
#endif
    return result;
}

// The About box: the faulty modules carry no dialog template, so only the one whose fault it is runs one.
static HostError About(HostMessage* message)
{
#if defined(FAULT_RUNS_A_MISSING_DIALOG)
    dialogs->Modal(message->self, "About Dialog", kAboutDialogId, 0, NULL, NULL);
#else
    (void)message;
#endif
    return 0;
}

static HostError Shutdown(HostMessage* message)
{
    if (globalsBlock != NULL) blocks->FreeBlock(globalsBlock);
    globalsBlock = NULL;
    message->globals = NULL;
    return 0;
}

FAULTY_EXPORT HostError HOSTCALL PluginMain(const char* caller, const char* selector, void* message)
{
    HostMessage* record = (HostMessage*)message;
    if (record == NULL || record->basic == NULL) return kNoMessageRecord;
    const BasicSuite* basic = record->basic;
    if (basic->IsEqual(caller, kSPAccessCaller)) {
        if (basic->IsEqual(selector, kUnloadSelector)) record->globals = globalsBlock;
        if (basic->IsEqual(selector, kReloadSelector)) globalsBlock = record->globals;
        return 0;
    }
    HostError result = Acquire(basic);
    if (result != 0) return result;
    if (basic->IsEqual(caller, kSPInterfaceCaller)) {
        if (basic->IsEqual(selector, kStartupSelector)) result = Startup(record);
        if (basic->IsEqual(selector, kShutdownSelector)) result = Shutdown(record);
        if (basic->IsEqual(selector, kAboutSelector)) result = About(record);
    } else if (basic->IsEqual(caller, kAIMenuCaller) && basic->IsEqual(selector, kMenuGoSelector)) {
        result = Go((MenuMessage*)message);
    }
    Release(basic, kRowCount);
    return result;
}
