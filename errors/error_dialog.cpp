/*
 * Runs a modal error dialog: inside Modal the host calls ErrorDialogInit to fill in the texts,
 * then PassThroughNotify when OK is pressed.
 */
#include "errors/error_dialog.h"

#include "state/suite_table.h"

HostError ShowErrorDialog(HostMessage* message, ErrorText* text)
{
    const ADMDialogSuite* dialogs = ADMDialogSuiteRef();
    // text travels as user data; the caller's buffer lives long enough because Modal returns only
    // after dismissal.
    if (dialogs != NULL) dialogs->Modal(message->self, "Error Dialog", kErrorDialogId, 0, ErrorDialogInit, text);
    return 0;
}

HostError HOSTCALL ErrorDialogInit(DialogRef dialog)
{
    // The dialog suites may be gone when the host calls back; then there is nothing to set.
    const ADMDialogSuite* dialogs = ADMDialogSuiteRef();
    const ADMItemSuite* items = ADMItemSuiteRef();
    if (dialogs == NULL || items == NULL) return 0;
    // Comes before the text check, so OK is hooked up even without user data.
    items->SetNotifyProc(dialogs->GetItem(dialog, kOkItem), PassThroughNotify);
    const ErrorText* text = (const ErrorText*)dialogs->GetUserData(dialog);
    if (text == NULL) return 0;
    items->SetText(dialogs->GetItem(dialog, kMessageItem), text->message);
    items->SetText(dialogs->GetItem(dialog, kCodeItem), text->code);
    return 0;
}

void HOSTCALL PassThroughNotify(ItemRef item, NotifierRef notifier)
{
    const ADMItemSuite* items = ADMItemSuiteRef();
    // The notify procedure replaces the host's handling, so without this call OK would not close
    // the dialog.
    if (items != NULL) items->DefaultNotify(item, notifier);
}
