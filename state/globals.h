// The plug-in's globals block: allocated at start-up and cleared at once, parked with the host
// across an unload.
#ifndef SLEWLINE_STATE_GLOBALS_H
#define SLEWLINE_STATE_GLOBALS_H

#include "slewline/messages.h"
#include "slewline/resources.h"

// Pointer-sized slots: slot 0 is unused, then one per angle item in menu order (the contract's
// SLEWLINE_ANGLE_ITEMS) holds its menu item, and the last the basic suite of the start-up message.
typedef struct PluginGlobals {
    void* unused;
    MenuItemHandle angleItems[kAngleItemCount];
    const BasicSuite* startupBasic;
} PluginGlobals;

#define kGlobalsSlotCount (kAngleItemCount + 2)
static_assert(sizeof(PluginGlobals) == kGlobalsSlotCount * sizeof(void*), "one pointer-sized slot per field");

// The block itself, or null before start-up and after shut-down.
extern PluginGlobals* gPluginGlobals;

#endif
