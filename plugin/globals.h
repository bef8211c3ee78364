// The plug-in's globals block: allocated at start-up, parked with the host across an unload.
#ifndef SLEWLINE_PLUGIN_GLOBALS_H
#define SLEWLINE_PLUGIN_GLOBALS_H

#include "commands/angles.h"
#include "slewline/messages.h"

// Pointer-sized slots: slot 0 is unused, then one per angle item in menu order holds its menu item,
// and the last the basic suite of the start-up message.
typedef struct PluginGlobals {
    void* unused;
    MenuItemHandle angleItems[kAngleCount];
    const BasicSuite* startupBasic;
} PluginGlobals;

#define kGlobalsSlotCount (kAngleCount + 2)
static_assert(sizeof(PluginGlobals) == kGlobalsSlotCount * sizeof(void*), "one pointer-sized slot per field");

// The block itself, or null before start-up and after shut-down.
extern PluginGlobals* gPluginGlobals;

#endif
