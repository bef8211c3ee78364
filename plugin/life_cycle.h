// The handlers of the "SP Interface" and "SP Access" messages: the plug-in's life cycle, from
// start-up to shut-down, with the About box on the way and the globals block parked with the host
// in the message's globals word while the library is unloaded.
#ifndef SLEWLINE_PLUGIN_LIFE_CYCLE_H
#define SLEWLINE_PLUGIN_LIFE_CYCLE_H

#include "slewline/messages.h"

HostError OnStartup(HostMessage* message);
HostError OnShutdown(HostMessage* message);
HostError OnAbout(HostMessage* message);
HostError OnUnload(HostMessage* message);
HostError OnReload(HostMessage* message);

#endif
