// Turns a failing host code into a message from the error message list and a code text, and shows
// them in the Error dialog.
#ifndef SLEWLINE_ERRORS_REPORT_ERROR_H
#define SLEWLINE_ERRORS_REPORT_ERROR_H

#include "errors/error_dialog.h"
#include "slewline/messages.h"

// Shows the Error dialog for code; silent for 0, for "STOP", without the dialog suites, and when
// the message cannot be read.
void ReportError(HostMessage* message, HostError code);

// Reads a key of the error list: "-" or a digit first makes it a number, kept as a signed 16-bit
// value; anything else is a four-character code. The key buffer is used up by the conversion.
HostError ParseErrorKey(char* key);

// Writes the code text: a decimal number when the upper 16 bits are all zero or all one, otherwise
// the four characters of the code in memory order.
void FormatErrorCode(HostError code, ErrorText* text);

#endif
