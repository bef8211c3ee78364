#include "plugin/life_cycle.h"

#include <string.h>

#include "commands/angle_menu.h"
#include "plugin/about_box.h"
#include "state/globals.h"
#include "state/suite_table.h"

HostError OnStartup(HostMessage* message)
{
    void* block = NULL;
    HostError result = BlocksSuiteRef()->AllocateBlock(sizeof(PluginGlobals), "globals", &block);
    if (result != 0) return result;
    // Cleared before anything can fail: the host's memory may hold anything, and the angle slots
    // that a failing start-up leaves unwritten are still compared with every chosen item.
    memset(block, 0, sizeof(PluginGlobals));
    gPluginGlobals = (PluginGlobals*)block;
    gPluginGlobals->startupBasic = message->basic;
    return InstallAngleMenu(message);
}

HostError OnShutdown(HostMessage* message)
{
    // A reference of its own, so the table's reference stays as the outer acquisition set it.
    const void* blocks = NULL;
    HostError result = message->basic->AcquireSuite(kSPBlocksSuite, kSPBlocksSuiteVersion, &blocks);
    if (result == 0 && blocks == NULL) {
        message->basic->ReleaseSuite(kSPBlocksSuite, kSPBlocksSuiteVersion);
        result = kNullSuiteTable;
    }
    if (result == 0) {
        if (gPluginGlobals != NULL) {
            ((const BlocksSuite*)blocks)->FreeBlock(gPluginGlobals);
            gPluginGlobals = NULL;
        }
        message->basic->ReleaseSuite(kSPBlocksSuite, kSPBlocksSuiteVersion);
    }
    message->globals = NULL;
    return result;
}

HostError OnAbout(HostMessage* message)
{
    (void)ShowAboutDialog(message);
    return 0;
}

HostError OnUnload(HostMessage* message)
{
    message->globals = gPluginGlobals;
    return 0;
}

HostError OnReload(HostMessage* message)
{
    gPluginGlobals = (PluginGlobals*)message->globals;
    SuiteNestCount = 0;
    return 0;
}
