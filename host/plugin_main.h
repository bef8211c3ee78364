// The plug-in's only entry point and the handlers of the host's messages.
#ifndef SLEWLINE_HOST_PLUGIN_MAIN_H
#define SLEWLINE_HOST_PLUGIN_MAIN_H

#include "host/messages.h"

// C linkage for the entry point, whether the plug-in's sources are read as C++ or as C.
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

// Returned when the host passes no message record or one without a basic suite ("MSG?").
#define kNoMessageRecord ((HostError)0x4D53473F)

PLUGIN_LINKAGE PLUGIN_EXPORT HostError HOSTCALL PluginMain(const char* caller, const char* selector, void* message);

HostError OnStartup(HostMessage* message);
HostError OnShutdown(HostMessage* message);
HostError OnAbout(HostMessage* message);
HostError OnUnload(HostMessage* message);
HostError OnReload(HostMessage* message);
HostError OnMenuMessage(const char* caller, const char* selector, HostMessage* message);

#endif
