// How the plug-in's entry points are defined and exported, whether its sources are read as C++ or
// as C (the contract declares PluginMain the same way).
#ifndef SLEWLINE_PLUGIN_ENTRY_POINT_H
#define SLEWLINE_PLUGIN_ENTRY_POINT_H

#include "slewline/messages.h"

#if defined(__cplusplus)
#define PLUGIN_LINKAGE extern "C"
#else
#define PLUGIN_LINKAGE
#endif

#if defined(_WIN32)
#define PLUGIN_EXPORT
#else
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#endif
