/*
 * Runs the About box modally: Modal gets AboutDialogInit, which sets PassThroughNotify on the OK
 * item, so the ADM suites must be held throughout.
 */
#include "plugin/about_box.h"

#include "errors/error_dialog.h"
#include "slewline/resources.h"
#include "state/suite_table.h"

int32_t ShowAboutDialog(HostMessage* message)
{
    return ADMDialogSuiteRef()->Modal(message->self, "About Dialog", kAboutDialogId, 0, AboutDialogInit, NULL);
}

HostError HOSTCALL AboutDialogInit(DialogRef dialog)
{
    ADMItemSuiteRef()->SetNotifyProc(ADMDialogSuiteRef()->GetItem(dialog, kOkItem), PassThroughNotify);
    return 0;
}
