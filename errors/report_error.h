// Turns a failing host code into a message from the error message list and a code text, and shows
// them in the Error dialog.
#ifndef SLEWLINE_ERRORS_REPORT_ERROR_H
#define SLEWLINE_ERRORS_REPORT_ERROR_H

#include "errors/error_dialog.h"
#include "slewline/messages.h"

// Shows the Error dialog for code; silent for 0, for the silent codes ("S!Fd" and "STOP"), without
// the dialog suites, and when the message cannot be read.
void ReportError(HostMessage* message, HostError code);

// Whether a key of the error list names code: "-" or a digit first makes it a number, which matches
// its value truncated toward zero when that is a code shown as a number (-65536 to 65535), and its
// low 16 bits read as signed; anything else is a four-character code. The key buffer is used up by
// the conversion.
bool ErrorKeyMatches(char* key, HostError code);

// Writes the code text: a decimal number when the upper 16 bits are all zero or all one, otherwise
// the four characters of the code in memory order.
void FormatErrorCode(HostError code, ErrorText* text);

#endif
