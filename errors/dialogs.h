// The About box and the "Plug-in Error" dialog: modal dialogs the host builds from the plug-in's
// templates; the plug-in only fills in their texts and passes OK on to the host.
#ifndef SLEWLINE_ERRORS_DIALOGS_H
#define SLEWLINE_ERRORS_DIALOGS_H

#include "errors/report_error.h"
#include "slewline/messages.h"
#include "slewline/resources.h"

// Runs the About box; returns what the modal run returns.
int32_t ShowAboutDialog(HostMessage* message);

// Runs the Error dialog showing text, when the dialog suite is held; always returns 0.
HostError ShowErrorDialog(HostMessage* message, ErrorText* text);

HostError HOSTCALL AboutDialogInit(DialogRef dialog);
HostError HOSTCALL ErrorDialogInit(DialogRef dialog);
void HOSTCALL PassThroughNotify(ItemRef item, NotifierRef notifier);

#endif
