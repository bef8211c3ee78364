// The handlers of the host's messages, and how the entry point the contract declares is defined
// and exported.
#ifndef SLEWLINE_PLUGIN_PLUGIN_MAIN_H
#define SLEWLINE_PLUGIN_PLUGIN_MAIN_H

#include "slewline/messages.h"

// C linkage for the entry point's definition, whether the plug-in's sources are read as C++ or as C
// (the contract declares it the same way).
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

HostError OnStartup(HostMessage* message);
HostError OnShutdown(HostMessage* message);
HostError OnAbout(HostMessage* message);
HostError OnUnload(HostMessage* message);
HostError OnReload(HostMessage* message);
HostError OnMenuMessage(const char* caller, const char* selector, HostMessage* message);

#endif
