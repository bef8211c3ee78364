// The About box, shown for the "About" message: a modal dialog the host builds from the plug-in's
// template; the plug-in only passes its OK button on to the host.
#ifndef SLEWLINE_PLUGIN_ABOUT_BOX_H
#define SLEWLINE_PLUGIN_ABOUT_BOX_H

#include "slewline/messages.h"

// Runs the About box and returns what the modal run returns, which OnAbout does not read.
int32_t ShowAboutDialog(HostMessage* message);

HostError HOSTCALL AboutDialogInit(DialogRef dialog);

#endif
