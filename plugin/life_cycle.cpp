// The plug-in's life cycle: the globals block from start-up to shut-down, parked with the host
// in the message's globals word while the library is unloaded.
#include "commands/angle_menu.h"
#include "errors/dialogs.h"
#include "plugin/globals.h"
#include "plugin/plugin_main.h"
#include "plugin/suite_table.h"

PluginGlobals* gPluginGlobals;

HostError OnStartup(HostMessage* message)
{
    void* block = NULL;
    HostError result = BlocksSuiteRef()->AllocateBlock(sizeof(PluginGlobals), "globals", &block);
    if (result != 0) return result;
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
    ShowAboutDialog(message);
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
