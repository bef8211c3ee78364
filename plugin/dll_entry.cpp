// The DLL's entry point, the only code that runs when Windows maps or unmaps Slewline.aip. The
// plug-in needs nothing at load: the host calls PluginMain, and the DLL carries no C runtime
// start-up to run.
#include "plugin/entry_point.h"

PLUGIN_LINKAGE int32_t __stdcall SlewlineDllEntry(void* instance, uint32_t reason, void* reserved);

PLUGIN_LINKAGE int32_t __stdcall SlewlineDllEntry(void* instance, uint32_t reason, void* reserved)
{
    (void)instance;
    (void)reason;
    (void)reserved;
    return 1;  // TRUE: the load goes on
}
