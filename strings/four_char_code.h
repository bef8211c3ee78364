// Four-character codes as text. Both directions use memory order: character 1 is the code's least
// significant byte.
#ifndef SLEWLINE_STRINGS_FOUR_CHAR_CODE_H
#define SLEWLINE_STRINGS_FOUR_CHAR_CODE_H

#include "slewline/messages.h"

// Reads the first four characters of a counted key; characters past its length count as zero bytes.
FourCharCode ReadFourCharKey(const unsigned char* counted);

// Writes the code as a counted string of length 4 into buffer, which holds at least 5 bytes.
void WriteFourCharCode(FourCharCode code, unsigned char* buffer);

#endif
