/*
 * Holds the plug-in's pointer to its globals block, null when loaded.
 */
#include "state/globals.h"

PluginGlobals* gPluginGlobals;
