// The "Plug-in Error" dialog: a modal dialog the host builds from the plug-in's template; the
// plug-in only fills in its texts and passes OK on to the host.
#ifndef SLEWLINE_ERRORS_ERROR_DIALOG_H
#define SLEWLINE_ERRORS_ERROR_DIALOG_H

#include "slewline/messages.h"
#include "slewline/resources.h"

#define kErrorCodeSize 16

// What the Error dialog shows: two zero-terminated texts. The message is read straight into its
// buffer, with maxLength kErrorMessageMaxLength.
typedef struct ErrorText {
    char message[kIndexStringBufferSize];
    char code[kErrorCodeSize];
} ErrorText;

static_assert(kErrorMessageMaxLength <= kIndexStringBufferSize, "the message's read fits its buffer");

// Runs the Error dialog showing text, when the dialog suite is held; always returns 0, which
// ReportError does not read: what the dialog's run gives back changes nothing.
HostError ShowErrorDialog(HostMessage* message, ErrorText* text);

HostError HOSTCALL ErrorDialogInit(DialogRef dialog);

// The notify procedure of both dialogs' OK button: the host's own handling of the event.
void HOSTCALL PassThroughNotify(ItemRef item, NotifierRef notifier);

#endif
