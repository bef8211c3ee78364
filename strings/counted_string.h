// Counted strings: a length byte (0 to 255) followed by that many bytes and no terminator. The host's
// menu and number services speak them; both conversions work in place.
#ifndef SLEWLINE_STRINGS_COUNTED_STRING_H
#define SLEWLINE_STRINGS_COUNTED_STRING_H

#include "slewline/messages.h"  // kCountedStringMax

// Turns the zero-terminated text in buffer into a counted string. A text of 256 bytes or more does
// not fit: the buffer is left as it was and null is returned. The terminator is overwritten.
unsigned char* ToCountedString(char* buffer);

// Turns the counted string in buffer into a zero-terminated text, which needs the buffer's length
// byte plus one: the n text bytes move down and a zero follows them.
char* ToTerminatedString(unsigned char* buffer);

#endif
