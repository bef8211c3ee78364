// The plug-in's globals block: allocated at start-up, parked with the host across an unload.
#ifndef SLEWLINE_HOST_GLOBALS_H
#define SLEWLINE_HOST_GLOBALS_H

#include "host/messages.h"

#define kAngleCount 9

// Eleven pointer-sized slots: slot 0 is unused, slots 1 to 9 hold the angle menu items in menu
// order, slot 10 the basic suite of the start-up message.
typedef struct PluginGlobals {
    void* unused;
    MenuItemHandle angleItems[kAngleCount];
    const BasicSuite* startupBasic;
} PluginGlobals;

static_assert(sizeof(PluginGlobals) == kGlobalsSlotCount * sizeof(void*), "eleven pointer-sized slots");

// The block itself, or null before start-up and after shut-down.
extern PluginGlobals* gPluginGlobals;

#endif
